// The ending and the credits: the lay-out of the credits markup, the pages' places and views, the
// order of the pictures and the music, skipping, and the last page's ring of characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/cd_state.h"
#include "core/cdaudio.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "frontend/ending.h"
#include "frontend/frontend_state.h"
#include "frontend/screens.h"
#include "platform/calllog.h"
#include "platform/os/timer.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "scene/scene_state.h"
#include "shell/shell_state.h"
#include "tests/support/screen_harness.h"

namespace {

using testing_support::ScreenBackEnd;
using testing_support::ScreenRun;

constexpr uint16_t START = 0x0800, ACCEPT = 0x0400;
constexpr int FADE_IN = 30; // frames; the ending fades in at 12 a frame

struct Layout {
    int count;
    int32_t height;
    std::vector<CreditsGlyphEntry> glyphs;
};

Layout LayOut(const std::string& text, int32_t X = 320) {
    Layout l;
    l.glyphs.resize(CREDITS_GLYPH_LIST);
    l.count = LayOutCreditsText(text.c_str(), X, l.glyphs.data(), CREDITS_GLYPH_LIST, &l.height);
    l.glyphs.resize(size_t(std::max(l.count, 0)));
    return l;
}

TEST(CreditsMarkup, LinesSwitchFontsAndStackByTheirGlyphHeights) {
    InitCreditsFont();
    // Font 1 letters are 7 wide, font 0 letters 6 (E 5), each drawn twice as wide; font heights
    // 14, 12 and 10.
    const Layout two = LayOut("@1AB@0CE@x", 400);
    ASSERT_EQ(two.count, 4);
    EXPECT_EQ(two.glyphs[0].x, 400 - 14);
    EXPECT_EQ(two.glyphs[1].x, 400);
    EXPECT_EQ(two.glyphs[0].y, 0);
    EXPECT_EQ(two.glyphs[0].height, 14);
    EXPECT_EQ(two.glyphs[0].v, 86);
    EXPECT_EQ(two.glyphs[2].x, 400 - 11); // C and E: 12 + 10 wide
    EXPECT_EQ(two.glyphs[3].x, 400 - 11 + 12);
    EXPECT_EQ(two.glyphs[2].y, 2 * 14 + 6);
    EXPECT_EQ(two.glyphs[3].width, 5);
    EXPECT_EQ(two.height, 2 * 14 + 6 + 2 * 12);

    const struct {
        const char* what;
        std::string text;
        int count;
        int32_t height;
    } cases[] = {
        {"a line without glyphs keeps its height", "@0~~@0A@x", 1, 2 * 12 + 6 + 2 * 12},
        {"no end marker", "@0AB", 2, 24},
        {"bytes above 127 have no glyph",
         "@0\xC9"
         "A\xFF@x",
         1, 24},
        {"the third font has only the space", "@2 A@x", 1, 20},
        {"the apostrophe and the period", "@0'.@1'.@x", 4, 2 * 12 + 6 + 2 * 14},
        {"not markup", "AB", 0, 0},
    };
    for (const auto& c : cases) {
        const Layout l = LayOut(c.text);
        EXPECT_EQ(l.count, c.count) << c.what;
        EXPECT_EQ(l.height, c.height) << c.what;
    }
    // Emitting stops at the glyph list's end; the lay-out goes on to the text's end.
    const Layout longLine = LayOut("@0" + std::string(1100, 'A') + "@0A@x");
    EXPECT_EQ(longLine.count, CREDITS_GLYPH_LIST);
    EXPECT_EQ(longLine.height, 2 * 12 + 6 + 2 * 12);
}

class Ending : public testing_support::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        OpenScreens(ScreenBackEnd::Soft16, false);
        AllUnlocked = 0;
        RacerCharacters[0] = 2;
    }
    void TearDown() override {
        if (MciDeviceId) CloseCDDevice();
        MciDeviceId = 0;
        CDAudioAvailable = 0;
        AllUnlocked = 0;
        for (int32_t& s : ProgressRecord.CharacterStatus) s = 0;
        ScreenTest::TearDown();
    }
    // pad held in frames from..until.
    static void Hold(std::vector<uint16_t>& pads, uint16_t pad, int from, int until) {
        if (pads.size() <= size_t(until)) pads.resize(size_t(until) + 1, 0);
        for (int f = from; f <= until; ++f) pads[size_t(f)] |= pad;
    }
    // Start pressed once every `every` frames from the first fade-in on: each picture and page
    // moves on as soon as it has faded in.
    void PressStartEvery(int every, int frames) {
        std::vector<uint16_t> pads;
        for (int f = FADE_IN; f < frames; f += every) Hold(pads, START, f, f);
        SetPads(pads);
    }
    // The screens and the CD calls of the sequence, in order, as the call log saw them.
    std::vector<std::string> log_;
    void KeepLog(int frame) {
        AtFrame(frame, [this] {
            log_.clear();
            for (const std::string& e : plat::CallLog())
                if (e == "EndPictureScreen" || e == "CreditsPageScreen" || e.starts_with("PlayCD") ||
                    e == "StopCD")
                    log_.push_back(e);
        });
    }
};

// Software sprites of a credits page, in the order they were queued.
std::vector<DrawListPrim> QueuedSprites() {
    return std::vector<DrawListPrim>(DrawList, DrawList + DrawListCount);
}

TEST_F(Ending, PagesPlaceTheirArtAndTextAboutTheirPlace) {
    InitCreditsFont();
    const struct {
        int page;
        int32_t X;
        int32_t artW, artH; // texels of the art cell, drawn at twice the size
    } cases[] = {{0, 320, 112, 72}, {1, 480, 105, 80}, {4, 480, 130, 40}, {2, 160, 105, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        DrawListCount = 0;
        S3D_ClearOrderTable();
        DrawCreditsPage(c.page);
        const std::vector<DrawListPrim> sprites = QueuedSprites();
        ASSERT_GE(sprites.size(), 2u);
        const DrawListPrim& art = sprites[0];
        EXPECT_EQ(art.v[0].x, c.X - c.artW);
        EXPECT_EQ(art.v[2].x - art.v[0].x + 1, 2 * c.artW);
        EXPECT_EQ(art.v[2].y - art.v[0].y + 1, 2 * c.artH);
        // The text lies below the art, its lines centred on X.
        int32_t left = 640, right = 0;
        for (size_t i = 1; i < sprites.size(); ++i) {
            EXPECT_GE(sprites[i].v[0].y, art.v[2].y + 32);
            left = std::min(left, sprites[i].v[0].x), right = std::max(right, sprites[i].v[2].x + 1);
        }
        EXPECT_LE(std::abs((left + right) / 2 - c.X), 8);
    }
    // The last page adds two pictures from the font picture and has no art of its own.
    DrawListCount = 0;
    S3D_ClearOrderTable();
    DrawCreditsPage(36);
    const std::vector<DrawListPrim> last = QueuedSprites();
    ASSERT_GE(last.size(), 2u);
    EXPECT_EQ(last[last.size() - 2].v[0].x, 480 - 112);
    EXPECT_EQ(last[last.size() - 2].v[0].y, 48);
    EXPECT_EQ(last.back().v[0].x, 480 - 105);
    EXPECT_EQ(last.back().v[0].y, 280);
}

int PageToRun = 0;
int RunPage() {
    return CreditsPageScreen(PageToRun);
}

TEST_F(Ending, TheCourseViewIndexRunsRoundTenViewsOnEveryPage) {
    InitCreditsFont();
    const struct {
        int page;
        int32_t index;
        int viewPage;
        int32_t u, v, x, y;
    } cases[] = {{9, 8, 5, 0, 0, 160, 240},
                 {10, 9, 5, 128, 0, 480, 240},
                 {11, 0, 3, 0, 0, 160, 240},
                 {23, 3, 3, 128, 128, 480, 320}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        CreditsViewIndex = c.index;
        PageToRun = c.page;
        ClearInput();
        PressStartEvery(1000, FADE_IN + 1);
        const ScreenRun run = RunScreen(RunPage);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(CreditsViewIndex, (c.index + 1) % 10);
        const DrawListPrim& view = run.frames[FADE_IN].prims[0];
        EXPECT_EQ(view.page, c.viewPage);
        EXPECT_EQ(view.v[0].U >> 16, c.u);
        EXPECT_EQ(view.v[0].V >> 16, c.v);
        EXPECT_EQ(view.v[0].x, c.x - 128);
        EXPECT_EQ(view.v[0].y, c.y - 128);
    }
    // A page without a view moves the index on too.
    CreditsViewIndex = 4;
    PageToRun = 12;
    ClearInput();
    PressStartEvery(1000, FADE_IN + 1);
    ASSERT_TRUE(RunScreen(RunPage).finished);
    EXPECT_EQ(CreditsViewIndex, 5);
}

TEST_F(Ending, TheEmeraldsPictureComesFirstWithEverythingOpenAndTheMusicStartsAfterIt) {
    GameSettings.CDMusic = 1;
    if (!MciDeviceId) MciDeviceId = OpenCDDevice(); // start-up may have opened it already
    CDAudioAvailable = MciDeviceId != 0 ? 1 : 0;
    ASSERT_NE(MciDeviceId, 0);
    const struct {
        int32_t allUnlocked;
        std::vector<std::string> order;
    } cases[] = {
        {0, {"PlayCD(18)", "EndPictureScreen"}},
        {1, {"EndPictureScreen", "PlayCD(18)", "EndPictureScreen"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.allUnlocked);
        AllUnlocked = c.allUnlocked;
        // Start moves past the first picture; start with accept on the character's picture ends
        // the sequence there.
        std::vector<uint16_t> pads;
        if (c.allUnlocked) Hold(pads, START, FADE_IN, FADE_IN);
        const int skipAt = c.allUnlocked ? 2 * FADE_IN + 20 : FADE_IN;
        Hold(pads, START | ACCEPT, skipAt, skipAt);
        ClearInput();
        SetPads(pads);
        KeepLog(skipAt);
        const ScreenRun run = RunScreen([] { return EndCreditsSequence(); });
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(log_, c.order);
        ASSERT_FALSE(run.music.empty());
        EXPECT_EQ(run.music.back(), "StopCD");
        EXPECT_EQ(std::count(run.music.begin(), run.music.end(), "PlayCD(18)"), 1);
    }
}

TEST_F(Ending, StartGoesToTheNextPageAndStartWithAcceptEndsAtOnce) {
    // Start on the picture and on pages 0 and 1, then start with accept on page 2: no closing
    // picture.
    std::vector<uint16_t> pads;
    for (int k = 0; k < 3; ++k) Hold(pads, START, FADE_IN + 60 * k, FADE_IN + 60 * k);
    Hold(pads, START | ACCEPT, FADE_IN + 180, FADE_IN + 180);
    SetPads(pads);
    std::vector<std::string> screens;
    AtFrame(FADE_IN + 179, [&] { screens = plat::CallLog(); });
    const ScreenRun run = RunScreen([] { return EndCreditsSequence(); });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(std::count(screens.begin(), screens.end(), "EndPictureScreen"), 1);
    EXPECT_EQ(std::count(screens.begin(), screens.end(), "CreditsPageScreen"), 3);
    EXPECT_EQ(CreditsViewIndex, 3);
    ASSERT_FALSE(run.music.empty());
    EXPECT_EQ(run.music.back(), "StopCD");
}

TEST_F(Ending, TheLastPageTurnsEverySelectableCharacterInARingForTwentySeconds) {
    InitCreditsFont();
    // All ten are open: the ring takes as many as there are racer records.
    for (int32_t& s : ProgressRecord.CharacterStatus) s = CHARSTATUS_SELECTABLE;
    ProgressRecord.CharacterStatus[1] = 1; // shown but locked: not in the ring
    uint32_t entry = 0;
    AtFrame(0, [&] { entry = plat::TimeGetTime(); });
    int drawnPerFrame = 0;
    AtFrame(FADE_IN + 10, [&] {
        const auto log = plat::CallLog();
        drawnPerFrame = int(std::count(log.begin(), log.end(), "S3D_DrawMenuCharacter"));
    });
    const ScreenRun run = RunScreen([] { return CreditsPageScreen(36); }, 1000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(RACERCOUNT, PLAYERS);
    EXPECT_EQ(Players[0].type, 0);
    EXPECT_EQ(Players[1].type, 2);
    EXPECT_EQ(drawnPerFrame % PLAYERS, 0);
    EXPECT_GT(drawnPerFrame, 0);
    int out = -1;
    for (size_t i = 0; i < run.frames.size() && out < 0; ++i)
        if (run.frames[i].fadeState == 2) out = int(i);
    ASSERT_GT(out, 0);
    EXPECT_EQ(run.frames[size_t(out)].clock / 1000 - entry / 1000, 21u);
}

TEST_F(Ending, TheWholeSequenceRunsToTheClosingPicture) {
    AllUnlocked = 1;
    for (int32_t& s : ProgressRecord.CharacterStatus) s = CHARSTATUS_SELECTABLE;
    PressStartEvery(45, 4000);
    const ScreenRun run = RunScreen([] { return EndCreditsSequence(); }, 4000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, 1);
    // The emeralds, the character, 37 pages and the closing picture each faded in and out.
    int fadesIn = 0;
    for (size_t i = 1; i < run.frames.size(); ++i)
        fadesIn += run.frames[i].fadeState == 1 && run.frames[i - 1].fadeState != 1;
    EXPECT_EQ(fadesIn + (run.frames[0].fadeState == 1), 2 + CREDITS_PAGES + 1);
}

} // namespace
