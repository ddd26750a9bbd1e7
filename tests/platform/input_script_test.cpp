#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/scancodes.h"
#include "platform/timer.h"
#include "platform/window.h"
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
