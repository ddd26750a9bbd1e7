#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/pause_state.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "frontend/frames.h"
#include "frontend/input.h"
#include "net/net_state.h"
#include "platform/calllog.h"
#include "platform/os/files.h"
#include "platform/os/headless/headless.h"
#include "platform/os/headless/headless_display.h"
#include "platform/os/timer.h"
#include "platform/os/window.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "shell/raceloop.h"
#include "shell/shell_state.h"
#include "tests/support/live_race_fixture.h"

namespace {

class RaceLoopTest : public LiveRaceTest {
  protected:
    static long Count(const std::vector<std::string>& log, const std::string& name) {
        return std::count(log.begin(), log.end(), name);
    }
};

} // namespace

TEST_F(RaceLoopTest, OnePassRunsItsStepsInOrder) {
    // Four finishers end the race in the first pass; the fade-out, already black, ends in the next.
    FinishCount = 4, FadeLevel = -256;
    // The demo goes into the data tree's demo folder.
    std::filesystem::create_directories(plat::ProgramFolder() + "/bin/demos");
    plat::StartCallLog();
    EXPECT_EQ(RunRaceFrameLoop(), RACELOOP_END);
    // A live grand-prix race that ends writes its demo.
    std::vector<std::string> expected = {"CheckRaceEnd",
                                         "SaveDemo",
                                         "OpenFile(bin\\demos\\island2.dem wb)",
                                         "SyncFolder(" + plat::ProgramFolder() + "/bin/demos)",
                                         "UpdateWeather",
                                         "UpdateParticles"};
    for (int i = 0; i < 5; ++i)
        for (const char* s : {"CheckRacerSurface", "UpdateRacerWater", "CheckGates", "ApplyItemCapsule"})
            expected.push_back(s);
    for (const char* s : {"UpdatePositions", "StepComputerRacers", "ToggleCameraView"}) expected.push_back(s);
    for (int i = 0; i < 5; ++i) expected.push_back("SelectRacerAnimation");
    for (int i = 0; i < 5; ++i) expected.push_back("EmitRacerParticles");
    for (const char* s : {"EmitFootprints", "UpdateRacerParticles", "UpdateHomingShots",
                          "UpdateCourseObjects", "AnimateCourseObjects", "InitPlayfieldQuads", "CheckPickups",
                          "UpdatePickupEffects", "UpdateChaseCamera", "AgeWeatherDecals", "SpawnWeatherDecal",
                          "UpdateBlinkTimers", "BuildScene", "TickRaceCounters", "S3D_RenderFrame"})
        expected.push_back(s);
    // The scene's drawers log inside BuildScene, and sounds and music wherever they play; their
    // order has tests of its own.
    auto log = plat::CallLog();
    std::erase_if(log, [](const std::string& s) {
        return s.starts_with("S3D_Draw") || s.starts_with("D3D_Draw") || s.starts_with("PlaySfx(") ||
               s.starts_with("PlayCD(");
    });
    ASSERT_GE(log.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + expected.size()), expected);
    EXPECT_EQ(TotalFrames, 2);
    EXPECT_EQ(RaceEndCode, 2);
}

TEST_F(RaceLoopTest, EmeraldCourseSkipsTheWeatherButNotTheParticles) {
    Course = COURSE_EMERALD;
    FinishCount = 4, FadeLevel = -256;
    plat::StartCallLog();
    RunRaceFrameLoop();
    const auto log = plat::CallLog();
    EXPECT_EQ(Count(log, "UpdateWeather"), 0);
    EXPECT_EQ(Count(log, "AgeWeatherDecals"), 0);
    EXPECT_GE(Count(log, "UpdateParticles"), 1);
    EXPECT_EQ(Count(log, "UpdateParticles"), Count(log, "TickRaceCounters"));
}

TEST_F(RaceLoopTest, ARaceEndingDuringAFadeInLoopsUntilTheFadeIsOver) {
    FinishCount = 4;
    FadeState = 1, FadeLevel = -256, FadeStep = 64;
    EXPECT_EQ(RunRaceFrameLoop(), RACELOOP_END);
    // The first pass fades in to -192, then the race end turns it into a fade-out of 16 a pass,
    // which passes -256 in the sixth pass.
    EXPECT_EQ(TotalFrames, 6);
    EXPECT_EQ(FadeState, 0);
    EXPECT_EQ(FadeLevel, -256);
}

TEST_F(RaceLoopTest, FrameSkipDrawsEveryOtherFrameAndPacesEveryPass) {
    FrameSkip = 1;
    // The race ends in the first pass; the fade-out from -192 takes five more.
    FinishCount = 4, FadeLevel = -192;
    plat::StartCallLog();
    const uint32_t start = Backend().PeekClock();
    RunRaceFrameLoop();
    const auto log = plat::CallLog();
    EXPECT_EQ(Count(log, "TickRaceCounters"), 6);
    EXPECT_EQ(Count(log, "BuildScene"), 3);
    EXPECT_EQ(Count(log, "S3D_RenderFrame"), 3);
    EXPECT_GE(Backend().PeekClock() - start, 6u * 32u);
}

TEST_F(RaceLoopTest, PacingHoldsAFrameTo32MillisecondsAndDoesNotMakeUpASlowOne) {
    uint32_t start = Backend().PeekClock();
    WaitFrameEnd(start);
    EXPECT_GE(Backend().PeekClock() - start, 32u);
    EXPECT_LE(Backend().PeekClock() - start, 33u);
    // A frame that already took 100 ms ends at once; the next frame gets no less than 32 ms.
    start = Backend().PeekClock() - 100;
    const uint32_t before = Backend().PeekClock();
    WaitFrameEnd(start);
    EXPECT_LE(Backend().PeekClock() - before, 1u);
}

TEST_F(RaceLoopTest, TheEndOfAnAttractDemoFadesOutToTheLogos) {
    PlaybackKind = PLAYBACK_DEMO;
    PadStreamLength = 3;
    FrameCounter = -1000;
    GameSettings.CDMusic = 1;
    SavedSfxVolume = 7;
    GameSettings.SfxVolume = 5;
    EXPECT_EQ(RunRaceFrameLoop(), RACELOOP_LEAVE_DEMO);
    EXPECT_EQ(PauseSelection, -1);
    EXPECT_EQ(FadeLevel, -256);
    EXPECT_EQ(GameSettings.SfxVolume, 7);
}

TEST_F(RaceLoopTest, StartDuringAReplayGoesBackToTheResults) {
    PlaybackKind = PLAYBACK_REPLAY;
    FrameCounter = -1000;
    Backend().SetScript(plat::headless::ParseInputScript("3 RETURN down\n", nullptr));
    EXPECT_EQ(RunRaceFrameLoop(), RACELOOP_LEAVE_REPLAY);
}

TEST_F(RaceLoopTest, PauseMenuRestartFadesOutAndRestarts) {
    FrameCounter = -1000;
    Backend().SetScript(plat::headless::ParseInputScript(
        "1 RETURN down\n4 RETURN up\n6 DOWN down\n8 DOWN up\n10 RETURN down\n", nullptr));
    plat::StartCallLog();
    EXPECT_EQ(RunRaceFrameLoop(), RACELOOP_RESTART);
    EXPECT_EQ(PauseSelection, 1);
    const auto log = plat::CallLog();
    // While paused nothing moves and the race counters stand still, but every frame is drawn.
    EXPECT_LT(Count(log, "TickRaceCounters"), 4);
    EXPECT_GT(Count(log, "S3D_RenderFrame"), 20);
    EXPECT_EQ(Count(log, "StopCD"), 1);
}

TEST_F(RaceLoopTest, AFailedSoftwareFlipEndsTheLoopWithTheWindowGone) {
    FrameCounter = -1000;
    plat::headless::InjectDisplayFault(plat::headless::DisplayCall::Flip, plat::DDERR_SURFACELOST, 1);
    EXPECT_EQ(RunRaceFrameLoop(), RACELOOP_LOST);
    EXPECT_EQ(LastResult, plat::DDERR_SURFACELOST);
    EXPECT_EQ(GameWindow, nullptr);
    EXPECT_EQ(TotalFrames, 0);
}
