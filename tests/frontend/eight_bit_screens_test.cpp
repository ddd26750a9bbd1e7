// The front-end screens at 8 bits per pixel against the same frame at 16: each screen's palette
// is made from its own pictures, so the 8-bit frame keeps the colours of the 16-bit one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/screen_state.h"
#include "data/data_state.h"
#include "frontend/display_modes.h"
#include "frontend/ending.h"
#include "frontend/frontend_state.h"
#include "frontend/screens.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "tests/support/golden.h"
#include "tests/support/screen_harness.h"

namespace {

using testing_support::ScreenBackEnd;

constexpr uint16_t START = 0x0800;
constexpr uint32_t CLOCK_PHASE = 4096; // the wobble's period in milliseconds

// Both runs start the title from the same state: the card's colours, the frame counter and the
// random generator the sparkles draw from (the wobble comes from the clock, aligned by the run).
int Title() {
    ResetFrontEndState();
    FrameCounter = 0;
    SRand(1);
    InitTitleStuff();
    return TitleScreen();
}

int Menu() {
    return ModeSelectScreen();
}

int Ending() {
    return EndPictureScreen(3);
}

int Credits() {
    AllUnlocked = 0;
    RacerCharacters[0] = 2;
    return EndCreditsSequence();
}

struct ScreenCase {
    const char* name;
    int (*screen)();
    bool menuScene;
    int frame;    // the frame compared, after the fade-in
    int startAt;  // START pressed for one frame here (0: never)
    double bound; // the largest mean error allowed
};

// Bound: 0.03, the pictures' colours held by the palette; the title's objects are drawn unlit and
// its card lit in the light table's coarse steps at 8 bits, which is most of what is left there.
const ScreenCase CASES[] = {
    {"title", Title, false, 60, 0, 0.03},
    {"menu", Menu, true, 50, 0, 0.03},
    {"ending_picture", Ending, false, 40, 0, 0.03},
    {"credits", Credits, false, 100, 30, 0.03},
};

class EightBitScreens : public testing_support::ScreenTest, public testing::WithParamInterface<ScreenCase> {
  protected:
    std::vector<uint32_t> Picture(const ScreenCase& c) {
        ClearInput();
        if (c.startAt > 0) PressAt(c.startAt, {{0, START}});
        // Both runs enter at the same phase of the clock, from which the title takes its card's
        // wobble.
        Backend().AdvanceClock(CLOCK_PHASE - Backend().PeekClock() % CLOCK_PHASE);
        keepPictures = true;
        const testing_support::ScreenRun run = RunScreen(c.screen, c.frame);
        keepPictures = false;
        EXPECT_EQ(run.pictures.size(), size_t(c.frame));
        return run.pictures.empty() ? std::vector<uint32_t>{} : run.pictures.back();
    }
};

TEST_P(EightBitScreens, TheEightBitFrameKeepsTheColoursOfTheSixteenBitOne) {
    const ScreenCase& c = GetParam();
    OpenScreens(ScreenBackEnd::Soft16, c.menuScene);
    const std::vector<uint32_t> sixteen = Picture(c);
    // The depth changes as the options screen changes it.
    ASSERT_EQ(AdjustColourDepth(-1), 1);
    ASSERT_EQ(SBPP, 8);
    const std::vector<uint32_t> eight = Picture(c);
    ASSERT_EQ(eight.size(), sixteen.size());
    testing_support::WriteDepthPair(std::string("eight_bit_") + c.name, sixteen, eight, SWIDTH, SHEIGHT);
    EXPECT_LE(testing_support::MeanChannelError(eight, sixteen), c.bound);
}

INSTANTIATE_TEST_SUITE_P(Screens, EightBitScreens, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<ScreenCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
