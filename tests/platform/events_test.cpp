/*
 * Checks events and threads through the results that waits, exit-code queries and joins hand back.
 * The first test stays on one thread and gives each wait a timeout of 0 or 5, so none can block
 * for good. The second parks a worker in an infinite wait, wakes it once by its event, then ends
 * it with a stop request and reads its return value as the exit code.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/os/events.h"

TEST(Events, ManualAndAutoResetAndTimeouts) {
    plat::EventHandle manual = plat::CreateEvent(true, false, "TestManual");
    plat::EventHandle autoReset = plat::CreateEvent(false, true, nullptr);
    EXPECT_EQ(plat::WaitForSingleObject(manual, 5), plat::WAIT_TIMEOUT);
    plat::SetEvent(manual);
    EXPECT_EQ(plat::WaitForSingleObject(manual, 0), plat::WAIT_OBJECT_0);
    EXPECT_EQ(plat::WaitForSingleObject(manual, 0), plat::WAIT_OBJECT_0); // stays set
    plat::ResetEvent(manual);
    EXPECT_EQ(plat::WaitForSingleObject(manual, 0), plat::WAIT_TIMEOUT);

    EXPECT_EQ(plat::WaitForSingleObject(autoReset, 0), plat::WAIT_OBJECT_0);
    EXPECT_EQ(plat::WaitForSingleObject(autoReset, 0), plat::WAIT_TIMEOUT); // reset by the wait

    // The same name gives the same event.
    EXPECT_EQ(plat::CreateEvent(false, false, "TestManual"), manual);
    // Closed twice, because the second CreateEvent of this name returned the same handle: two
    // creates, two closes.
    plat::CloseEvent(manual);
    plat::CloseEvent(manual);
    plat::CloseEvent(autoReset);
}

namespace {
struct Worker {
    plat::EventHandle go;
    std::atomic<int> woke{0};
};

uint32_t WaitForever(void* arg) {
    auto* w = static_cast<Worker*>(arg);
    // A stop request must also end the infinite wait. That return is not WAIT_OBJECT_0, so woke
    // stays unchanged and the loop condition lets the thread leave.
    while (!plat::ThreadStopRequested())
        if (plat::WaitForSingleObject(w->go, plat::INFINITE_WAIT) == plat::WAIT_OBJECT_0) ++w->woke;
    return 7;
}
} // namespace

TEST(Threads, SignalWakesAndStopEndsAnInfiniteWait) {
    Worker w;
    w.go = plat::CreateEvent(false, false, nullptr);
    plat::ThreadHandle t = plat::CreateThread(WaitForever, &w);
    uint32_t code = 0;
    ASSERT_TRUE(plat::GetExitCodeThread(t, &code));
    EXPECT_EQ(code, plat::STILL_ACTIVE);
    plat::SetEvent(w.go);
    plat::EventHandle tick = plat::CreateEvent(false, false, nullptr);
    // Nobody sets tick, so each wait on it is only a short pause; the loop leaves once the worker
    // has counted its wake.
    for (int i = 0; i < 5000 && w.woke == 0; ++i) plat::WaitForSingleObject(tick, 1);
    EXPECT_EQ(w.woke, 1);
    plat::CloseEvent(tick);
    plat::RequestThreadStop(t);
    ASSERT_TRUE(plat::JoinThread(t, 5000));
    ASSERT_TRUE(plat::GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(plat::CloseThread(t));
    // Closed after the join, since the worker waits on this handle.
    plat::CloseEvent(w.go);
}
