#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/os/events.h"
#include "platform/os/headless/headless.h"
#include "platform/os/timer.h"
#include "platform/os/window.h"
#include "platform/scancodes.h"
#include "tests/support/harness.h"

using plat::headless::ParseInputScript;

TEST(InputScriptBadInput, ParsesGoodLinesAndReportsTheRest) {
    std::vector<std::string> errors;
    auto events = ParseInputScript("# start\n"
                                   "10 RETURN down\n"
                                   "3 dik_up down   # comment\n"
                                   "12 RETURN up\n"
                                   "\n"
                                   "x UP down\n"
                                   "5 NOSUCHKEY down\n"
                                   "6 UP sideways\n"
                                   "-1 UP down\n"
                                   "7 UP down extra\n",
                                   &errors);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].frame, 3u);
    EXPECT_EQ(events[0].code, plat::DIK_UP);
    EXPECT_EQ(events[1].code, plat::DIK_RETURN);
    EXPECT_TRUE(events[1].down);
    EXPECT_FALSE(events[2].down);
    EXPECT_EQ(errors.size(), 5u);
}

TEST(ScanCodes, NamesRoundTrip) {
    for (int c = 0; c < 256; ++c) {
        const char* name = plat::ScanCodeName(static_cast<uint8_t>(c));
        if (name) {
            EXPECT_EQ(plat::ScanCodeFromName(name), c) << name;
        }
    }
    EXPECT_EQ(plat::ScanCodeFromName("DIK_NUMPADENTER"), plat::DIK_NUMPADENTER);
    EXPECT_EQ(plat::ScanCodeFromName("f12"), plat::DIK_F12);
    EXPECT_EQ(plat::ScanCodeFromName(""), 0);
}

class HeadlessClock : public testing_support::HeadlessTest {};

TEST_F(HeadlessClock, ScriptedKeysFollowPresentedFrames) {
    Backend().SetScript(ParseInputScript("0 A down\n2 A up\n2 B down\n", nullptr));
    const uint8_t* keys = Backend().KeyboardState();
    EXPECT_EQ(keys[plat::DIK_A], 0x80);
    uint32_t px = 0;
    plat::PresentFrame(&px, 1, 1);
    EXPECT_EQ(keys[plat::DIK_A], 0x80);
    plat::PresentFrame(&px, 1, 1);
    EXPECT_EQ(keys[plat::DIK_A], 0);
    EXPECT_EQ(keys[plat::DIK_B], 0x80);
    // Each key change is also a message in the queue.
    plat::WindowMessage m;
    int count = 0;
    while (plat::PeekMessageRemove(&m)) ++count;
    EXPECT_EQ(count, 3);

    // Each read of the virtual clock advances it by its step.
    uint32_t t0 = plat::TimeGetTime();
    EXPECT_EQ(plat::TimeGetTime(), t0 + 1);
    Backend().AdvanceClock(100);
    EXPECT_EQ(plat::TimeGetTime(), t0 + 102);
}

// Held to real time, the clock keeps to it. It runs no faster: reads that move it 300 ms take at
// least 300 ms of real time (a loaded machine only takes longer). It does not fall behind: reads
// that each come after a wait of a millisecond or more, as the network waits read it, see it move
// with real time, not a step a read. A jump of AdvanceClock is not held back: a read after a jump
// of a minute does not wait that minute (30 s allows for any load).
TEST_F(HeadlessClock, HeldToRealTimeItKeepsToRealTime) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    plat::HoldClockToRealTime(true);
    EXPECT_TRUE(Backend().ClockHeld());
    const uint32_t t0 = plat::TimeGetTime();
    uint32_t t = t0;
    while (t - t0 < 300) t = plat::TimeGetTime();
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));

    plat::EventHandle never = plat::CreateEvent(true, false, nullptr);
    const auto waitsStart = Clock::now();
    const uint32_t beforeWaits = plat::TimeGetTime();
    uint32_t reads = 0;
    for (; reads < 200; ++reads) {
        plat::WaitForSingleObject(never, 1);
        t = plat::TimeGetTime();
    }
    plat::CloseEvent(never);
    const auto realMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - waitsStart).count();
    EXPECT_GE(static_cast<int64_t>(t - beforeWaits) + 2, realMs) << reads << " reads";

    Backend().AdvanceClock(60000);
    const auto beforeRead = Clock::now();
    EXPECT_GE(plat::TimeGetTime() - t, 60001u);
    EXPECT_LT(Clock::now() - beforeRead, std::chrono::seconds(30));

    plat::HoldClockToRealTime(false);
    EXPECT_FALSE(Backend().ClockHeld());
    // A test that drives the clock itself turns the holds off.
    Backend().SetRealTimeHolds(false);
    plat::HoldClockToRealTime(true);
    EXPECT_FALSE(Backend().ClockHeld());
}

TEST_F(HeadlessClock, ScriptHoldsAtAWaitUntilItsMarkAndCountsOnFromThere) {
    std::vector<std::string> errors;
    Backend().SetScript(ParseInputScript("5 wait joined\n"
                                         "1 A down\n"
                                         "2 wait\n"
                                         "3 wait a b\n"
                                         "3 B down\n"
                                         "2 A up\n",
                                         &errors));
    EXPECT_EQ(errors.size(), 2u);
    const uint8_t* keys = Backend().KeyboardState();
    uint32_t px = 0;
    for (int f = 0; f < 20; ++f) plat::PresentFrame(&px, 1, 1);
    EXPECT_EQ(keys[plat::DIK_A], 0);
    // Raised from another thread, as the network thread does; a mark raised early also counts.
    std::thread([] { plat::RaiseRunMark("joined"); }).join();
    plat::PresentFrame(&px, 1, 1); // frame 21: the wait ends here
    EXPECT_EQ(keys[plat::DIK_A], 0);
    plat::PresentFrame(&px, 1, 1);
    EXPECT_EQ(keys[plat::DIK_A], 0x80);
    plat::PresentFrame(&px, 1, 1);
    EXPECT_EQ(keys[plat::DIK_A], 0);
    EXPECT_EQ(keys[plat::DIK_B], 0);
    plat::PresentFrame(&px, 1, 1);
    EXPECT_EQ(keys[plat::DIK_B], 0x80);
}

TEST(InputScriptBadInput, JoystickAndFocusLines) {
    std::vector<std::string> errors;
    auto events = ParseInputScript("0 JOY0 attach 10 Game pad  # a comment\n"
                                   "0 joy3 attach 2\n"
                                   "4 JOY0 BUTTON9 down\n"
                                   "5 JOY0 x 0\n"
                                   "6 JOY0 RZ 65535\n"
                                   "7 FOCUS lost\n"
                                   "8 JOY0 detach\n"
                                   "1 JOY16 attach 4\n" // no such place
                                   "1 JOY0 attach 33\n" // too many buttons
                                   "1 JOY0 BUTTON32 down\n"
                                   "1 JOY0 X 65536\n"
                                   "1 JOY0 X -1\n"
                                   "1 JOY0 W 10\n"
                                   "1 JOY0 detach now\n"
                                   "1 FOCUS maybe\n",
                                   &errors);
    ASSERT_EQ(events.size(), 7u);
    using Kind = plat::headless::ScriptEvent::Kind;
    EXPECT_EQ(events[0].kind, Kind::JoystickAttach);
    EXPECT_EQ(events[0].index, 10);
    EXPECT_EQ(events[0].name, "Game pad");
    EXPECT_EQ(events[1].joystick, 3);
    EXPECT_EQ(events[1].name, "Headless joystick 3");
    EXPECT_EQ(events[2].kind, Kind::JoystickButton);
    EXPECT_EQ(events[2].index, 9);
    EXPECT_EQ(events[3].kind, Kind::JoystickAxis);
    EXPECT_EQ(events[3].value, 0);
    EXPECT_EQ(events[4].index, 5);
    EXPECT_EQ(events[5].kind, Kind::Focus);
    EXPECT_FALSE(events[5].down);
    EXPECT_EQ(events[6].kind, Kind::JoystickDetach);
    EXPECT_EQ(errors.size(), 8u);
}

TEST_F(HeadlessClock, ScriptedJoysticksFollowPresentedFrames) {
    Backend().SetScript(
        ParseInputScript("0 JOY1 attach 6 Scripted pad\n1 JOY1 BUTTON2 down\n1 JOY1 X 0\n", nullptr));
    ASSERT_EQ(Backend().JoystickCount(), 1);
    plat::JoystickInfo info;
    ASSERT_TRUE(Backend().JoystickAt(0, info));
    EXPECT_STREQ(info.name, "Scripted pad");
    EXPECT_EQ(info.buttons, 6);
    plat::JoystickState s;
    ASSERT_TRUE(Backend().ReadJoystick(info.instance, s));
    EXPECT_EQ(s.rgbButtons[2], 0);
    uint32_t px = 0;
    plat::PresentFrame(&px, 1, 1);
    ASSERT_TRUE(Backend().ReadJoystick(info.instance, s));
    EXPECT_EQ(s.rgbButtons[2], 0x80);
    EXPECT_EQ(s.lX, 0);
}
