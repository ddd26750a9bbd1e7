// The results screen and the emerald results screen after a race set up on a loaded course, on
// the headless platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/cdaudio.h"
#include "core/core_state.h"
#include "data/data_state.h"
#include "data/palettes.h"
#include "data/texture_readers.h"
#include "frontend/display_modes.h"
#include "frontend/results_screen.h"
#include "frontend/screen_frame.h"
#include "frontend/screens.h"
#include "platform/calllog.h"
#include "race/net_game.h"
#include "race/object_state.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "race/sound.h"
#include "raster/palette.h"
#include "raster/raster_state.h"
#include "scene/race_display.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/support/golden.h"
#include "tests/support/screen_harness.h"

namespace {

using testing_support::ScreenBackEnd;
using testing_support::ScreenFrameRecord;
using testing_support::ScreenRun;

constexpr uint16_t ACCEPT = 0x0400, LEFT = 0x4000, RIGHT = 0x8000;
constexpr int AFTER_FADE_IN = 40;
constexpr int SLIDE = 30; // frames enough for the cursor to reach the next entry

int Kind = RESULTS_GRANDPRIX;
int RunResults() {
    return ResultsScreen(Kind);
}

class ResultsScreenTest : public testing_support::ScreenTest {
  protected:
    // A live race of `kind` just ended on `course` with `players` human players: the level loaded,
    // every human finished three laps of 30 s each, in places 1, 2, ...
    // The display opens once a test, on the back end of the first call.
    void OpenRace(ScreenBackEnd backEnd, int kind, int course = COURSE_CITY, int players = 1) {
        if (!opened_) OpenScreens(backEnd, false);
        opened_ = true;
        struct Mode {
            int32_t game, sub;
        };
        constexpr Mode modes[] = {{MODE_GRANDPRIX, SUB_RACE},       {MODE_MULTIPLAYER, SUB_RACE},
                                  {MODE_MULTIPLAYER, SUB_BALLOONS}, {MODE_TIMEATTACK, SUB_FORWARD},
                                  {MODE_TIMEATTACK, SUB_REVERSE},   {MODE_TIMEATTACK, SUB_BALLOONS},
                                  {MODE_TIMEATTACK, SUB_TAG}};
        Kind = kind;
        GameMode = modes[kind].game, SubMode = modes[kind].sub, Course = course;
        PLAYERCOUNT = VIEWCOUNT = players;
        RACERCOUNT = GameMode == MODE_GRANDPRIX ? 5 : players;
        PlaybackKind = PLAYBACK_LIVE, Weather = 0, NetworkResults = 0, GhostResult = 0;
        EmeraldPaletteSet = 0;
        for (int i = 0; i < PLAYERS; ++i) Players[i].type = int16_t((3 * i + 1) % CHARACTERS);
        for (int c = 0; c < 5; ++c) RacerCharacters[c] = Players[c].type;
        ProgressRecord = {};
        for (auto& block : ProgressRecord.CharacterRecords)
            std::fill(std::begin(block), std::end(block), 99999);
        for (auto& table : ProgressRecord.CourseRecords) std::fill(std::begin(table), std::end(table), 99999);
        InitLevel();
        for (int i = 0; i < PLAYERS; ++i) {
            Player& p = Players[i];
            p.laps = RACE_LAPS;
            p.position = int16_t(i + 1);
            for (int k = 0; k < RACE_LAPS; ++k) p.lapTimes[k] = 1800 + 10 * i + k;
            p.balloons = 0;
        }
        ASSERT_GT(TPageRoles[TPAGEROLE_BACKDROP], 0);
    }

    int32_t* CharacterRecord(int racer, int table) {
        return &ProgressRecord.CharacterRecords[Players[racer].type][PROGRESS_COURSES * table + Course - 1];
    }

    // Pads at frames counted from the end of the fade-in.
    void PadsAt(const std::vector<std::pair<int, uint16_t>>& presses, int base = AFTER_FADE_IN) {
        PressAt(base, presses);
    }

    // The menu sounds of a run (the racers' looped sounds left out).
    static std::vector<int> MenuSounds(const ScreenRun& run) {
        std::vector<int> out;
        for (int id : run.sounds)
            if (id < SFX_LOOP) out.push_back(id);
        return out;
    }

  private:
    bool opened_ = false;
};

// --- The row, input and the time limit -----------------------------------------------------------

TEST_F(ResultsScreenTest, TheRowDependsOnTheKindAndLeftOnItsFirstEntryDoesNothing) {
    struct Case {
        const char* what;
        int kind;
        bool network;
        int result;
    };
    const Case cases[] = {
        {"grand prix offers the action replay", RESULTS_GRANDPRIX, false, RESULTS_REPLAY},
        {"split screen starts on race again", RESULTS_MULTI_RACE, false, RESULTS_AGAIN},
        {"time attack starts on race again", RESULTS_TA_FORWARD, false, RESULTS_AGAIN},
        {"after a network race only leave", RESULTS_MULTI_RACE, true, RESULTS_LEAVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenRace(ScreenBackEnd::Soft16, c.kind);
        AfterNetworkRace = c.network ? 1 : 0;
        PadsAt({{0, LEFT}, {SLIDE, ACCEPT}});
        const ScreenRun run = RunScreen(RunResults);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(MenuSounds(run), std::vector<int>{SFX_MENU_ACCEPT}); // the left move played nothing
        EXPECT_EQ(ResultsWork.row, c.result);
    }
    AfterNetworkRace = 0;
}

TEST_F(ResultsScreenTest, InputWaitsForTheFadeAndTheSlidingCursor) {
    OpenRace(ScreenBackEnd::Soft16, RESULTS_MULTI_RACE, COURSE_CITY, 2);
    // Accept held through the fade-in does nothing; accept one frame after a move neither.
    std::vector<std::pair<int, uint16_t>> presses;
    for (int f = 0; f < 32; ++f) presses.push_back({f, ACCEPT});
    presses.push_back({AFTER_FADE_IN, RIGHT});
    presses.push_back({AFTER_FADE_IN + 1, ACCEPT});
    presses.push_back({AFTER_FADE_IN + SLIDE, RIGHT}); // right on entry 2: nothing
    presses.push_back({AFTER_FADE_IN + SLIDE + 1, ACCEPT});
    PadsAt(presses, 0);
    const ScreenRun run = RunScreen(RunResults);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, RESULTS_LEAVE);
    EXPECT_EQ(MenuSounds(run), (std::vector<int>{SFX_MENU_MOVE, SFX_MENU_ACCEPT}));
    // The fade-in lasts 32 frames.
    EXPECT_EQ(run.frames[31].fadeState, 1);
    EXPECT_EQ(run.frames[32].fadeState, 0);
}

TEST_F(ResultsScreenTest, LeavesAfterThreeMinutesWhateverWasPressedAndPlaysItsTrackOnce) {
    OpenRace(ScreenBackEnd::Soft16, RESULTS_GRANDPRIX);
    PadsAt({{0, RIGHT}});
    AtFrame(AFTER_FADE_IN + 10, [&] { Backend().AdvanceClock(179000); });
    const ScreenRun run = RunScreen(RunResults, 200);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, RESULTS_LEAVE);
    EXPECT_EQ(MenuSounds(run), (std::vector<int>{SFX_MENU_MOVE, SFX_MENU_BACK}));
    ASSERT_FALSE(run.music.empty());
    EXPECT_EQ(run.music.front(), "PlayCD(21)");
    EXPECT_EQ(std::count(run.music.begin(), run.music.end(), "PlayCD(21)"), 1);
    EXPECT_EQ(run.music.back(), "StopCD");
}

TEST_F(ResultsScreenTest, FramesAdvanceTheFrameCounterAndNothingOfTheRace) {
    OpenRace(ScreenBackEnd::Soft16, RESULTS_GRANDPRIX);
    // A racer still on its second lap, with an engine character, after the countdown: a race
    // frame would run its lap timer and start its loop sound.
    Players[0].type = 4;
    Players[0].laps = 1;
    Players[0].lapTimes[1] = 500;
    Countdown = 0, PodiumCounter = 0;
    const int32_t cycle3 = RaceCounters[CYCLE3];
    const uint8_t* word = RandomWordCursor;
    constexpr int FRAMES = 60;
    const ScreenRun run = RunScreen(RunResults, FRAMES);
    ASSERT_EQ(run.frames.size(), size_t(FRAMES));
    EXPECT_EQ(FrameCounter, FRAMES - 1); // from 0 at the set-up, one a frame after its present
    EXPECT_EQ(Players[0].lapTimes[1], 500);
    EXPECT_EQ(RaceCounters[CYCLE3], cycle3);
    EXPECT_EQ(RandomWordCursor, word);
    EXPECT_EQ(std::count_if(run.sounds.begin(), run.sounds.end(), [](int id) { return id >= SFX_LOOP; }), 0);
}

// --- Set-up --------------------------------------------------------------------------------------

TEST_F(ResultsScreenTest, PosesByKindAndResult) {
    struct Case {
        const char* what;
        int kind;
        int players;
        int place0; // player 0's place
        int laps1;  // player 1's laps
        int32_t ghost;
        bool record; // player 0's lap beats the course record
        int pose0, pose1;
    };
    const Case cases[] = {
        {"grand prix on the podium", RESULTS_GRANDPRIX, 1, 3, 3, 0, false, POSE_CHEER, -1},
        {"grand prix fourth", RESULTS_GRANDPRIX, 1, 4, 3, 0, false, POSE_SULK, -1},
        {"split screen: the winner cheers", RESULTS_MULTI_RACE, 2, 1, 3, 0, false, POSE_CHEER, POSE_SULK},
        {"balloon hunt: who finished cheers", RESULTS_MULTI_BALLOONS, 2, 2, 2, 0, false, POSE_CHEER,
         POSE_SULK},
        {"ghost beaten", RESULTS_TA_FORWARD, 1, 1, 3, 2, false, POSE_CHEER, -1},
        {"ghost not beaten", RESULTS_TA_REVERSE, 1, 1, 3, 1, true, POSE_SULK, -1},
        {"no ghost, a record", RESULTS_TA_FORWARD, 1, 1, 3, 0, true, POSE_CHEER, -1},
        {"no ghost, no record", RESULTS_TA_TAG, 1, 1, 3, 0, false, POSE_STAND, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenRace(ScreenBackEnd::Soft16, c.kind, COURSE_CITY, c.players);
        Players[0].position = int16_t(c.place0);
        Players[1].laps = int16_t(c.laps1);
        GhostResult = c.ghost;
        ProgressRecord.CourseRecords[COURSE_LAPBEST][Course - 1] = c.record ? 99999 : 1;
        ProgressRecord.CourseRecords[COURSE_TALAPBEST][Course - 1] = c.record ? 99999 : 1;
        ProgressRecord.CourseRecords[COURSE_TA1LAPBEST][Course - 1] = c.record ? 99999 : 1;
        ProgressRecord.CourseRecords[COURSE_TAGBEST][Course - 1] = 1;
        ProgressRecord.CourseRecords[COURSE_TARACEBEST][Course - 1] = c.record ? 99999 : 1;
        ProgressRecord.CourseRecords[COURSE_TA1RACEBEST][Course - 1] = c.record ? 99999 : 1;
        ClearInput();
        RunScreen(RunResults, 2);
        EXPECT_EQ(Players[0].animSequence, c.pose0);
        if (c.pose1 >= 0) {
            EXPECT_EQ(Players[1].animSequence, c.pose1);
        }
    }
    GhostResult = 0;
}

TEST_F(ResultsScreenTest, TheEmblemShowsTheGrandPrixPlaceForPlacesOneToFiveOnly) {
    for (int place : {4, 7}) {
        SCOPED_TRACE(place);
        OpenRace(ScreenBackEnd::Soft16, RESULTS_GRANDPRIX);
        Players[0].position = int16_t(place);
        const int page = TPageRoles[TPAGEROLE_MODELS];
        ASSERT_NE(SoftTPages[page], nullptr);
        const size_t bytes = size_t(256 * 256 * 2);
        ClearInput();
        RunScreen(RunResults, 2);
        std::vector<uint8_t> expected(SoftTPages[page], SoftTPages[page] + bytes);
        S3D_LoadTextureIntoTPageRAW("bin\\emap\\no4.raw", expected.data(), 128, 128, 0, 0);
        const bool shown = std::memcmp(expected.data(), SoftTPages[page], bytes) == 0;
        EXPECT_EQ(shown, place == 4);
        // The call log of a frame shows whether the emblem was drawn.
        ClearInput();
        plat::StartCallLog();
        std::vector<std::string> calls;
        AtFrame(1, [&] { calls = plat::CallLog(); });
        RunScreen(RunResults, 2);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "S3D_DrawEmblemModel") > 0, place == 4);
    }
}

// --- Time lines ----------------------------------------------------------------------------------

// The style of the time drawn with its first digit at (x, y) of the frame: 0 dashes, 1 normal,
// 2 record colour; -1 when there is none.
int TimeStyleAt(const ScreenFrameRecord& frame, int x, int y) {
    const int page = TPageRoles[TPAGEROLE_RACEDISPLAY2];
    for (const DrawListPrim& p : frame.prims) {
        if (p.page != page || p.v[0].x != x) continue;
        if (p.v[0].y == y + 14 && p.v[0].V == 146 * 65536) return TIMESTYLE_DASHES;
        if (p.v[0].y == y && p.v[0].V == 136 * 65536)
            return p.v[0].U >= 86 * 65536 ? TIMESTYLE_RECORD : TIMESTYLE_NORMAL;
    }
    return -1;
}

TEST_F(ResultsScreenTest, LineStylesFollowLapsAndRecords) {
    // Grand prix: player 0's laps 1800, 1801, 1802, two laps done. The records update first: lap 1
    // is the character's new best lap.
    OpenRace(ScreenBackEnd::Soft16, RESULTS_GRANDPRIX);
    Players[0].laps = 2;
    *CharacterRecord(0, CHAR_LAPBEST) = 1801;
    ClearInput();
    ScreenRun run = RunScreen(RunResults, 2);
    const ScreenFrameRecord& f = run.frames.back();
    EXPECT_EQ(*CharacterRecord(0, CHAR_LAPBEST), 1800);
    EXPECT_EQ(TimeStyleAt(f, 112, 216), TIMESTYLE_RECORD); // lap 1
    EXPECT_EQ(TimeStyleAt(f, 112, 256), TIMESTYLE_NORMAL); // lap 2
    EXPECT_EQ(TimeStyleAt(f, 112, 296), TIMESTYLE_DASHES); // lap 3: not completed
    EXPECT_EQ(TimeStyleAt(f, 488, 216), TIMESTYLE_DASHES); // total: not finished
    EXPECT_EQ(TimeStyleAt(f, 488, 256), TIMESTYLE_NORMAL); // best lap, equal but without three laps
    EXPECT_EQ(TimeStyleAt(f, 488, 296), TIMESTYLE_NORMAL); // best total

    // Time attack reverse, finished, equal to the reverse total record.
    OpenRace(ScreenBackEnd::Soft16, RESULTS_TA_REVERSE);
    *CharacterRecord(0, CHAR_TA1RACEBEST) = 5403;
    *CharacterRecord(0, CHAR_TA1LAPBEST) = 1700;
    ClearInput();
    run = RunScreen(RunResults, 2);
    const ScreenFrameRecord& g = run.frames.back();
    EXPECT_EQ(TimeStyleAt(g, 488, 216), TIMESTYLE_RECORD); // total equal to the record
    EXPECT_EQ(TimeStyleAt(g, 488, 256), TIMESTYLE_NORMAL); // best lap 1700
    EXPECT_EQ(TimeStyleAt(g, 488, 296), TIMESTYLE_RECORD); // best total
    EXPECT_EQ(TimeStyleAt(g, 112, 216), TIMESTYLE_NORMAL); // lap 1800

    // Split-screen balloon hunt: the first human who finished is the winner.
    struct Case {
        int laps0, laps1;
        int style;
    };
    for (const Case c : {Case{2, 3, TIMESTYLE_RECORD}, Case{2, 2, TIMESTYLE_DASHES}}) {
        OpenRace(ScreenBackEnd::Soft16, RESULTS_MULTI_BALLOONS, COURSE_CITY, 2);
        Players[0].laps = int16_t(c.laps0), Players[1].laps = int16_t(c.laps1);
        *CharacterRecord(1, CHAR_BALLOONBEST) = 1810 + 1811 + 1812;
        ClearInput();
        run = RunScreen(RunResults, 2);
        EXPECT_EQ(TimeStyleAt(run.frames.back(), 328, 304), c.style);
    }
}

// --- The item ring -------------------------------------------------------------------------------

// The screen centre of each balloon drawn by one ring: the draw list split into equal runs.
std::vector<std::pair<double, double>> RingCentres(int n, int racer) {
    auto draw = [&](int count) {
        DrawListCount = 0;
        S3D_ClearOrderTable();
        Players[racer].balloons = count;
        DrawItemRing(0, 0, 400, racer);
        return DrawListCount;
    };
    const int one = draw(1);
    const int all = draw(n);
    std::vector<std::pair<double, double>> out;
    if (one == 0) return out;
    for (int j = 0; one && j < all / one; ++j) {
        double sx = 0, sy = 0;
        for (int k = j * one; k < (j + 1) * one; ++k) sx += DrawList[k].v[0].x, sy += DrawList[k].v[0].y;
        out.push_back({sx / one, sy / one});
    }
    return out;
}

TEST_F(ResultsScreenTest, TheItemRingCirclesTheCollectedBalloonsBadInput) {
    OpenRace(ScreenBackEnd::Soft16, RESULTS_TA_BALLOONS);
    FrameCounter = 0;
    for (int j = 0; j < COLLECTEDBALLOONS; ++j) CollectedBalloons[0][j] = j;
    Players[0].balloons = 0;
    DrawListCount = 0;
    DrawItemRing(0, 0, 400, 0);
    EXPECT_EQ(DrawListCount, 0);

    // Four balloons a quarter turn apart: right, near, left, far of the character.
    const auto c4 = RingCentres(4, 0);
    ASSERT_EQ(c4.size(), 4u);
    const double cx = (c4[0].first + c4[2].first) / 2;
    EXPECT_GT(c4[0].first, c4[1].first + 10);
    EXPECT_NEAR(c4[1].first, cx, 2);
    EXPECT_NEAR(c4[3].first, cx, 2);
    EXPECT_LT(c4[2].first, cx - 10);

    // A sixth balloon from a peer or a frame's overlap: five drawn; an entry outside the balloons
    // is skipped.
    EXPECT_EQ(RingCentres(6, 0).size(), 5u);
    CollectedBalloons[0][1] = BALLOONS;
    CollectedBalloons[0][2] = -1;
    EXPECT_EQ(RingCentres(4, 0).size(), 2u);
    // A character outside the ten gets no ring.
    Players[0].type = CHARACTERS;
    EXPECT_TRUE(RingCentres(4, 0).empty());
}

// --- Emerald results -----------------------------------------------------------------------------

// The large emeralds of a frame (bucket 1): their top-left corners.
std::vector<std::pair<int, int>> NewEmeralds(const ScreenFrameRecord& frame) {
    std::vector<std::pair<int, int>> out;
    for (const auto& [bucket, chain] : frame.buckets)
        if (bucket == 1)
            for (int k : chain) out.push_back({frame.prims[size_t(k)].v[0].x, frame.prims[size_t(k)].v[0].y});
    std::sort(out.begin(), out.end());
    return out;
}

bool CaptionAt(const ScreenFrameRecord& frame, int x, int y) {
    for (const auto& [bucket, chain] : frame.buckets)
        if (bucket == 32)
            for (int k : chain)
                if (frame.prims[size_t(k)].v[0].x == x && frame.prims[size_t(k)].v[0].y == y) return true;
    return false;
}

TEST_F(ResultsScreenTest, EmeraldsOfAWinJoinTheOwnedSetAndStay) {
    OpenRace(ScreenBackEnd::Soft16, RESULTS_GRANDPRIX, COURSE_CITY);
    EmeraldFlags = 3;
    Players[0].position = 1;
    PadsAt({{0, ACCEPT}, {10, ACCEPT}}); // buttons change nothing
    const ScreenRun run = RunScreen(EmeraldResultsScreen);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(EmeraldWork[2], EMERALD_OWNED);
    EXPECT_EQ(EmeraldWork[1], EMERALD_OWNED);
    EXPECT_EQ(EmeraldWork[0], 0);
    EXPECT_EQ(EmeraldPaletteSet, 1);
    ASSERT_FALSE(run.music.empty());
    EXPECT_EQ(run.music.front(), "PlayCD(20)");
    EXPECT_TRUE(MenuSounds(run).empty());
    const std::vector<std::pair<int, int>> still = {{2 * 182 - 80, 16}, {2 * 272 - 80, 16}};
    EXPECT_EQ(NewEmeralds(run.frames[5]), still);
    EXPECT_EQ(NewEmeralds(run.frames[run.frames.size() - 2]), still);
    EXPECT_FALSE(CaptionAt(run.frames[5], 320, 40));
    // The fade-out starts in the first frame more than six whole seconds after the entry.
    const uint32_t entry = run.frames[0].clock - 32;
    for (const ScreenFrameRecord& f : run.frames)
        if (f.fadeState == 2) {
            EXPECT_GE(f.clock - entry, 7000u);
            EXPECT_LT(f.clock - entry, 7100u);
            break;
        }
}

TEST_F(ResultsScreenTest, EmeraldsOfAnotherPlaceFallAndStayUnowned) {
    OpenRace(ScreenBackEnd::Soft16, RESULTS_GRANDPRIX, COURSE_CITY);
    EmeraldFlags = 2;
    Players[0].position = 2;
    ProgressRecord.EmeraldStatus[3] = EMERALD_OWNED;
    ClearInput();
    const ScreenRun run = RunScreen(EmeraldResultsScreen);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, 1);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(EmeraldWork[i], i == 3 ? EMERALD_OWNED : 0) << i;
    EXPECT_EQ(run.music.front(), "PlayCD(19)");
    EXPECT_TRUE(CaptionAt(run.frames[5], 320, 40));
    // One large emerald at x 182 on the first fall state: still for two seconds, then falling.
    const uint32_t entry = run.frames[0].clock - 32;
    int lastY = -1000;
    bool fell = false;
    for (const ScreenFrameRecord& f : run.frames) {
        const auto gems = NewEmeralds(f);
        if (gems.empty()) {
            fell = fell || lastY > 400; // off the bottom
            continue;
        }
        ASSERT_EQ(gems.size(), 1u);
        EXPECT_EQ(gems[0].first, 2 * 182 - 80);
        if (f.clock - entry < 3000) {
            EXPECT_EQ(gems[0].second, 16);
        }
        if (f.clock - entry > 3200) {
            EXPECT_GT(gems[0].second, lastY);
        }
        lastY = gems[0].second;
    }
    EXPECT_TRUE(fell);
}

TEST_F(ResultsScreenTest, TheResultsScreenPutsTheCoursePaletteBackAfterTheEmeraldScreen) {
    OpenRace(ScreenBackEnd::Soft8, RESULTS_GRANDPRIX, COURSE_CITY);
    EmeraldFlags = 1;
    Players[0].position = 1;
    ClearInput();
    RunScreen(EmeraldResultsScreen, 2);
    ASSERT_EQ(EmeraldPaletteSet, 1);
    auto paletteIs = [](const CoursePaletteBytes& p) {
        for (int i = 1; i < PALETTE_ENTRIES; ++i)
            if (PaletteRGB[i].red != p[size_t(3 * i)] || PaletteRGB[i].green != p[size_t(3 * i + 1)] ||
                PaletteRGB[i].blue != p[size_t(3 * i + 2)])
                return false;
        return true;
    };
    EXPECT_FALSE(paletteIs(CityPalette));
    RunScreen(RunResults, 2);
    EXPECT_EQ(EmeraldPaletteSet, 0);
    EXPECT_TRUE(paletteIs(CityPalette));
    // In snow the snow palette comes back.
    EmeraldPaletteSet = 1, Weather = 2;
    RunScreen(RunResults, 2);
    EXPECT_TRUE(paletteIs(CitySnowPalette));
    Weather = 0;
}

// --- Reference frames ----------------------------------------------------------------------------

class ResultsFrames : public ResultsScreenTest, public testing::WithParamInterface<ScreenBackEnd> {
  protected:
    // The frame-th frame a run presents (1 the first).
    std::vector<uint32_t> FrameOf(int (*screen)(), int frame) {
        keepPictures = true;
        ClearInput();
        const ScreenRun run = RunScreen(screen, frame);
        keepPictures = false;
        EXPECT_EQ(run.pictures.size(), size_t(frame));
        width_ = run.width, height_ = run.height;
        return run.pictures.empty() ? std::vector<uint32_t>{} : run.pictures.back();
    }
    void Expect(const std::string& name, const std::vector<uint32_t>& picture) {
        testing_support::ExpectGolden("results/" + name + "_" + testing_support::BackEndName(GetParam()),
                                      picture, width_, height_);
    }
    int width_ = 0, height_ = 0;
};

// After the fade-in, drawn with FrameCounter 48: the ghost banner's blink is on.
constexpr int SHOWN_FRAME = 49;

TEST_P(ResultsFrames, GrandPrixFourthPlace) {
    OpenRace(GetParam(), RESULTS_GRANDPRIX, COURSE_CITY);
    Players[0].position = 4;
    Players[0].type = 2;
    Expect("grandprix", FrameOf(RunResults, SHOWN_FRAME));
}

// A network race that ended when the host closed the session: the other player a lap short, and
// under the entry row what became of the session, in the label font of the race display page.
TEST_P(ResultsFrames, ASessionLostInTheRaceSaysWhatBecameOfIt) {
    OpenRace(GetParam(), RESULTS_MULTI_RACE, COURSE_ISLAND, 2);
    Players[1].laps = 1;
    AfterNetworkRace = 1;
    int n = 0;
    for (const char* c = "THE HOST HAS CLOSED THE SESSION."; *c; ++c)
        NetRaceNotice[n++] = *c == ' ' ? 36 : *c == '.' ? 37 : *c - 'A';
    NetRaceNotice[n] = GLYPH_END;
    NetRaceNoticeEndedSession = 1;
    Expect("session_lost", FrameOf(RunResults, SHOWN_FRAME));
    AfterNetworkRace = 0;
    NetRaceNoticeEndedSession = 0;
}

TEST_P(ResultsFrames, EmeraldsMissed) {
    OpenRace(GetParam(), RESULTS_GRANDPRIX, COURSE_CITY);
    EmeraldFlags = 2;
    Players[0].position = 2;
    ProgressRecord.EmeraldStatus[0] = ProgressRecord.EmeraldStatus[5] = EMERALD_OWNED;
    Expect("emerald_missed", FrameOf(EmeraldResultsScreen, 40));
}

// The same frames at 8 bits per pixel, after the depth changed as the options change it: the
// course palette of the race (the emerald screen: its own) keeps the colours of the 16-bit frames.
TEST_F(ResultsFrames, EightBitFramesKeepTheColoursOfTheSixteenBitOnes) {
    struct Case {
        const char* name;
        int (*screen)();
        int frame;
        double bound;
    };
    // The results screen keeps the race's course palette at 8 bits, which holds its backdrop's
    // levels beside the course's own colours.
    const Case cases[] = {{"results", RunResults, SHOWN_FRAME, 0.03},
                          {"emerald_results", EmeraldResultsScreen, 40, 0.03}};
    std::vector<uint32_t> sixteen[2], eight[2];
    for (int depth : {16, 8}) {
        if (depth == 8) {
            ASSERT_EQ(AdjustColourDepth(-1), 1);
        }
        for (int k = 0; k < 2; ++k) {
            OpenRace(ScreenBackEnd::Soft16, RESULTS_GRANDPRIX, COURSE_CITY);
            EmeraldFlags = 2;
            Players[0].position = 2;
            (depth == 16 ? sixteen : eight)[k] = FrameOf(cases[k].screen, cases[k].frame);
        }
    }
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(cases[k].name);
        ASSERT_EQ(eight[k].size(), sixteen[k].size());
        testing_support::WriteDepthPair(std::string("eight_bit_") + cases[k].name, sixteen[k], eight[k],
                                        width_, height_);
        EXPECT_LE(testing_support::MeanChannelError(eight[k], sixteen[k]), cases[k].bound);
    }
}

INSTANTIATE_TEST_SUITE_P(BackEnds, ResultsFrames,
                         testing::Values(ScreenBackEnd::Soft8, ScreenBackEnd::Soft16,
                                         ScreenBackEnd::Device3D),
                         [](const testing::TestParamInfo<ScreenBackEnd>& param) {
                             return std::string(testing_support::BackEndName(param.param));
                         });

// The other kinds and the emerald win, on the 16-bit software back end.
class ResultsKindFrames : public ResultsFrames {};

TEST_P(ResultsKindFrames, SplitScreenTimeAttackBalloonsAndEmeraldsWon) {
    OpenRace(GetParam(), RESULTS_MULTI_RACE, COURSE_ISLAND, 2);
    Players[1].position = 1, Players[0].position = 2;
    Expect("split_screen", FrameOf(RunResults, SHOWN_FRAME));

    OpenRace(GetParam(), RESULTS_TA_FORWARD, COURSE_FACTORY);
    GhostResult = 2;
    Expect("time_attack", FrameOf(RunResults, SHOWN_FRAME));
    GhostResult = 0;

    OpenRace(GetParam(), RESULTS_TA_BALLOONS, COURSE_RUIN);
    Players[0].balloons = 4;
    for (int j = 0; j < 4; ++j) {
        CollectedBalloons[0][j] = j;
        Balloons[j].red = 255 * (j & 1), Balloons[j].green = 255 * (j >> 1), Balloons[j].blue = 200;
    }
    Expect("balloon_hunt", FrameOf(RunResults, SHOWN_FRAME));

    OpenRace(GetParam(), RESULTS_GRANDPRIX, COURSE_CITY);
    EmeraldFlags = 3;
    Players[0].position = 1;
    ProgressRecord.EmeraldStatus[4] = EMERALD_OWNED;
    Expect("emerald_won", FrameOf(EmeraldResultsScreen, 40));
}

// Four players: each figure stands in its quarter over the left end of that player's second and
// third lap times; the fourth player, a lap short, shows dashes for its last lap and total.
TEST_P(ResultsKindFrames, FourPlayerSplitScreenColumns) {
    OpenRace(GetParam(), RESULTS_MULTI_RACE, COURSE_CITY, 4);
    Players[3].laps = RACE_LAPS - 1;
    Expect("split_screen_four", FrameOf(RunResults, SHOWN_FRAME));
}

INSTANTIATE_TEST_SUITE_P(BackEnds, ResultsKindFrames, testing::Values(ScreenBackEnd::Soft16),
                         [](const testing::TestParamInfo<ScreenBackEnd>& param) {
                             return std::string(testing_support::BackEndName(param.param));
                         });

} // namespace
