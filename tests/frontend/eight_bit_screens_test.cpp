// The front-end screens at 8 bits per pixel against the same frame at 16: each screen's palette
// is made from its own pictures, so the 8-bit frame keeps the colours of the 16-bit one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/random.h"
#include "data/data_state.h"
#include "frontend/display_modes.h"
#include "frontend/ending.h"
#include "frontend/frontend_state.h"
#include "frontend/screens.h"
#include "platform/png_writer.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "tests/support/golden.h"
#include "tests/support/screen_harness.h"

namespace {

using testing_support::ScreenBackEnd;

constexpr uint16_t START = 0x0800;

// The mean difference of two frames per channel, 0 (equal) to 1 (black against white).
double MeanError(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size() || a.empty()) return 1.0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16}) sum += std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255));
    return sum / (3.0 * 255.0 * double(a.size()));
}

// Both runs start the title from the same state: the card's wobble and colours, the frame
// counter and the random generator the sparkles draw from.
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

// Bounds: 0.03 where the screen's palette holds its pictures' colours. The title measures 0.036:
// its sky's gradient bands at 5 bits a channel and its scene's pale blocks lit through the light
// table are still a little off.
const ScreenCase CASES[] = {
    {"title", Title, false, 60, 0, 0.04},
    {"menu", Menu, true, 50, 0, 0.03},
    {"ending_picture", Ending, false, 40, 0, 0.03},
    {"credits", Credits, false, 100, 30, 0.03},
};

class EightBitScreens : public testing_support::ScreenTest, public testing::WithParamInterface<ScreenCase> {
  protected:
    std::vector<uint32_t> Picture(const ScreenCase& c) {
        ClearInput();
        if (c.startAt > 0) PressAt(c.startAt, {{0, START}});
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
    if (const std::string dir = testing_support::TestPictureDir(); !dir.empty()) {
        plat::WritePng(dir + "/eight_bit_" + c.name + "_16.png", sixteen.data(), SWIDTH, SHEIGHT);
        plat::WritePng(dir + "/eight_bit_" + c.name + "_8.png", eight.data(), SWIDTH, SHEIGHT);
    }
    EXPECT_LE(MeanError(eight, sixteen), c.bound);
}

INSTANTIATE_TEST_SUITE_P(Screens, EightBitScreens, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<ScreenCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
