// Window classes, the hidden window and the message loop calls.
#include <gtest/gtest.h>

#include <vector>

#include "platform/os/message_queue.h"
#include "platform/os/window.h"
#include "tests/support/harness.h"

namespace {

std::vector<uint32_t> seen; // messages the test procedure received

intptr_t RecordingProc(plat::WindowHandle, uint32_t message, uintptr_t, intptr_t) {
    seen.push_back(message);
    if (message == plat::MSG_DESTROY) plat::PostQuitMessage(0);
    return 7;
}

} // namespace

class WindowClasses : public testing_support::HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        seen.clear();
    }
};

TEST_F(WindowClasses, SeveralClassesEachRegisteredOnce) {
    EXPECT_TRUE(plat::RegisterWindowClass("Examining Machine", &RecordingProc));
    EXPECT_TRUE(plat::RegisterWindowClass("BackBuffer", &RecordingProc));
    EXPECT_FALSE(plat::RegisterWindowClass("BackBuffer", &RecordingProc));
    EXPECT_FALSE(plat::RegisterWindowClass("", &RecordingProc));
    EXPECT_FALSE(plat::RegisterWindowClass("Other", nullptr));
}

TEST_F(WindowClasses, AHiddenWindowNeverShowsAndEndsItsLoop) {
    EXPECT_EQ(plat::CreateHiddenWindow("Examining Machine", "Examining Machine"), nullptr); // no class
    ASSERT_TRUE(plat::RegisterWindowClass("Examining Machine", &RecordingProc));
    plat::WindowHandle w = plat::CreateHiddenWindow("Examining Machine", "Examining Machine");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(Backend().WindowOpen());
    EXPECT_EQ(plat::CreateHiddenWindow("Examining Machine", "again"), nullptr);
    plat::DestroyGameWindow(w);
    EXPECT_EQ(seen, (std::vector<uint32_t>{plat::MSG_CREATE, plat::MSG_DESTROY}));

    // The loop takes the messages up to the quit message, then finds the queue empty.
    plat::PostQuitMessage(3);
    plat::WindowMessage m;
    EXPECT_EQ(plat::GetMessage(&m), 0);
    EXPECT_EQ(m.message, plat::MSG_QUIT);
    EXPECT_EQ(plat::GetMessage(&m), 0);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_EQ(plat::GetMessage(&m), -1);
}

TEST_F(WindowClasses, DispatchReachesTheGameWindowsProcedure) {
    plat::WindowMessage m{plat::MSG_KEYDOWN, 0, 0};
    EXPECT_EQ(plat::DispatchMessage(&m), 0); // no window yet
    ASSERT_TRUE(plat::RegisterWindowClass("BackBuffer", &RecordingProc));
    plat::WindowHandle w = plat::CreateGameWindow("BackBuffer", "BackBuffer");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(plat::DispatchMessage(&m), 7);
    EXPECT_EQ(seen.back(), plat::MSG_KEYDOWN);
    plat::DestroyGameWindow(w);
}

// The message queue keeps its fixed room: past it a message is turned away, and the messages
// come out in the order they went in, also once the ring has wrapped.
TEST(MessageQueue, TurnsAwayWhatFindsItFullAndKeepsTheOrderAcrossTheWrap) {
    plat::MessageQueue q;
    uintptr_t posted = 0, expected = 0;
    auto post = [&] { return q.Post({plat::MSG_KEYDOWN, posted++, 0}); };
    for (size_t i = 0; i < plat::MESSAGEQUEUE_SLOTS; ++i) ASSERT_TRUE(post());
    EXPECT_FALSE(post()); // refused, and not taken later
    --posted;
    plat::WindowMessage m;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(q.Take(m));
        EXPECT_EQ(m.wParam, expected++);
    }
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(post());
    EXPECT_FALSE(q.Post({plat::MSG_KEYUP, 0, 0}));
    while (q.Take(m)) EXPECT_EQ(m.wParam, expected++);
    EXPECT_EQ(expected, posted);
    EXPECT_TRUE(q.Empty());
}
