// The game flow: which stage follows each screen result and race-loop exit, the globals each
// transition sets, the race set-up and start, after-race handling, the time-attack ghost rules and
// the emerald unlock.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/app_state.h"
#include "core/cd_state.h"
#include "core/frontend_words.h"
#include "core/pad_state.h"
#include "core/pause_state.h"
#include "core/screen_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "frontend/frontend_state.h"
#include "net/net_state.h"
#include "platform/calllog.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "scene/scene_state.h"
#include "shell/gameflow.h"
#include "shell/raceloop.h"
#include "shell/shell_state.h"
#include "shell/winmain.h"
#include "tests/support/program_fixture.h"

namespace {

// Puts the globals the flow reads back to a known start before each test. The tests then drive the
// flow at two levels: FlowAfterScreen and FlowAfterRaceLoop are handed a result and give only the
// transition, while RunFlowStage runs a whole stage, whose work is read from the call log.
class GameFlow : public testing_support::ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ResetShellState();
        DefaultGameSettings();
        InitZarvoR_B();
        NetworkGame = NetworkLobbyGame = NetHost = 0;
        // The scheme expected for a race whose description carries no flags; a test that wants
        // scheme 3 has to get it from the flow itself.
        NetSyncScheme = 1;
        RaceEndCode = TokenCount = EmeraldFlags = 0;
        PadRecordCount = PadPlayPos = 0;
        // An angle that leaves a live race unmirrored, whereas 0 would mirror it, so tests that do
        // not set the angle run the plain course.
        TitleLogoAngle = 2048;
        ProgressRecord = {};
        // The table is indexed by sub-mode, course and character. Clearing every entry keeps a
        // ghost stored by one test from counting as the ghost to beat in the next.
        for (auto& d : GhostPresent)
            for (auto& c : d)
                for (auto& k : c) k = 0;
        // Comes last so that calls made by the set-up above do not show up in a test's log.
        plat::StartCallLog();
    }
};

// One row of a table-driven test. The loop runs before, makes the transition, compares the stage
// it returns with next, and then runs check on the globals. Not every loop reads each column: the
// race-loop, after-race and results tables hold 0 as their stage, and the after-race loop ignores
// result too.
struct Transition {
    const char* what;
    int stage;
    // Runs after the loop has set its own common values, so a row states only what differs from
    // them.
    std::function<void()> before;
    int result;
    int next;
    std::function<void()> check;
};

// Fills the before and check columns that have nothing to do. The loops call both without testing
// them, and calling an empty std::function throws.
void Nothing() {}

} // namespace

// The rows share one set of globals with no reset between them, so a value a row does not set may
// come from an earlier row or from entering the stage. A new row should set in before whatever its
// outcome depends on.
TEST_F(GameFlow, ScreenResultsLeadToTheirStages) {
    const Transition table[] = {
        {"title lost", STAGE_TITLE, Nothing, SCREEN_LOST, STAGE_EXIT, Nothing},
        {"title demo", STAGE_TITLE, Nothing, 2, STAGE_RACE_ENTRY, [] { EXPECT_EQ(PlaybackKind, 1); }},
        {"title start", STAGE_TITLE, Nothing, 1, STAGE_FRONT_END, [] { EXPECT_EQ(PlaybackKind, 0); }},

        {"mode back", STAGE_MODE_MENU, Nothing, SCREEN_BACK, STAGE_TITLE, Nothing},
        {"mode grand prix", STAGE_MODE_MENU, [] { GameMode = MODE_TIMEATTACK, SubMode = SUB_BALLOONS; }, 1,
         STAGE_CHARACTER_SELECT,
         [] {
             // Both words were non-zero before the call (2 and 3), so zeros here show that the
             // transition wrote them.
             EXPECT_EQ(GameMode, 0);
             EXPECT_EQ(SubMode, 0);
         }},
        {"mode unknown entry", STAGE_MODE_MENU, [] { GameMode = MODE_TIMEATTACK; }, 7, STAGE_CHARACTER_SELECT,
         [] { EXPECT_EQ(GameMode, 0); }},
        {"mode time attack", STAGE_MODE_MENU, Nothing, 2, STAGE_TIME_ATTACK_MENU, Nothing},
        {"mode multiplayer", STAGE_MODE_MENU, Nothing, 3, STAGE_MULTIPLAYER_JOIN, Nothing},
        {"mode network", STAGE_MODE_MENU, Nothing, 4, STAGE_NETWORK_LOBBY, Nothing},
        {"mode options", STAGE_MODE_MENU, Nothing, 5, STAGE_OPTIONS, Nothing},
        {"mode idle", STAGE_MODE_MENU, Nothing, SCREEN_IDLE, STAGE_LOGOS, Nothing},
        {"mode lost", STAGE_MODE_MENU, Nothing, SCREEN_LOST, STAGE_EXIT, Nothing},

        {"time attack back", STAGE_TIME_ATTACK_MENU, Nothing, SCREEN_BACK, STAGE_MODE_MENU,
         [] { EXPECT_EQ(GameMode, 2); }},
        {"time attack forward", STAGE_TIME_ATTACK_MENU, Nothing, 1, STAGE_CHARACTER_SELECT,
         [] {
             EXPECT_EQ(SubMode, 0);
             EXPECT_EQ(RACERCOUNT, 1);
             EXPECT_EQ(PLAYERCOUNT, 1);
         }},
        {"time attack reverse", STAGE_TIME_ATTACK_MENU, Nothing, 2, STAGE_CHARACTER_SELECT,
         [] {
             EXPECT_EQ(SubMode, 1);
             EXPECT_EQ(RACERCOUNT, 1);
         }},
        {"time attack balloons", STAGE_TIME_ATTACK_MENU, Nothing, 3, STAGE_CHARACTER_SELECT,
         [] {
             EXPECT_EQ(SubMode, 3);
             EXPECT_EQ(RACERCOUNT, 1);
         }},
        {"time attack tag", STAGE_TIME_ATTACK_MENU, Nothing, 4, STAGE_CHARACTER_SELECT,
         [] {
             // Menu entries and sub-mode values are not in the same order: entries 1, 2, 3 and 4
             // give sub-modes 0, 1, 3 and 2.
             EXPECT_EQ(SubMode, 2);
             // Tag is the one time-attack entry raced by five; forward, reverse and balloons run
             // with a single racer.
             EXPECT_EQ(RACERCOUNT, 5);
         }},
        {"time attack idle", STAGE_TIME_ATTACK_MENU, Nothing, SCREEN_IDLE, STAGE_LOGOS, Nothing},

        {"join back", STAGE_MULTIPLAYER_JOIN, Nothing, SCREEN_BACK, STAGE_MODE_MENU,
         [] { EXPECT_EQ(GameMode, 1); }},
        {"join alone", STAGE_MULTIPLAYER_JOIN, Nothing, 1, STAGE_MODE_MENU, Nothing},
        {"join three", STAGE_MULTIPLAYER_JOIN, Nothing, 3, STAGE_MULTIPLAYER_MENU,
         [] { EXPECT_EQ(FlowPlayerCount, 3); }},
        {"join lost", STAGE_MULTIPLAYER_JOIN, Nothing, SCREEN_LOST, STAGE_EXIT, Nothing},

        {"multiplayer race", STAGE_MULTIPLAYER_MENU, [] { FlowPlayerCount = 3; }, 1, STAGE_CHARACTER_SELECT,
         [] {
             EXPECT_EQ(SubMode, 0);
             // The count chosen on the join screen travels here in FlowPlayerCount and sets
             // players, views and racers alike, so 3 joined give 3 of each.
             EXPECT_EQ(PLAYERCOUNT, 3);
             EXPECT_EQ(VIEWCOUNT, 3);
             EXPECT_EQ(RACERCOUNT, 3);
         }},
        {"multiplayer balloons", STAGE_MULTIPLAYER_MENU, [] { FlowPlayerCount = 2; }, 2,
         STAGE_CHARACTER_SELECT,
         [] {
             EXPECT_EQ(SubMode, 3);
             EXPECT_EQ(PLAYERCOUNT, 2);
         }},
        {"multiplayer back", STAGE_MULTIPLAYER_MENU, Nothing, SCREEN_BACK, STAGE_MODE_MENU, Nothing},

        {"lobby back", STAGE_NETWORK_LOBBY, Nothing, SCREEN_BACK, STAGE_MODE_MENU, Nothing},
        {"lobby idle", STAGE_NETWORK_LOBBY, Nothing, SCREEN_IDLE, STAGE_LOGOS, Nothing},
        {"lobby race", STAGE_NETWORK_LOBBY, [] { ePlyrCount = 3; }, 1, STAGE_RACE_SETUP,
         [] {
             EXPECT_EQ(NetworkGame, 1);
             EXPECT_EQ(NetworkLobbyGame, 1);
             EXPECT_EQ(GameMode, 1);
             // A network race shows one view on this machine however many take part, while players
             // and racers follow ePlyrCount. That is the difference from a local multiplayer race,
             // where the views match the players.
             EXPECT_EQ(VIEWCOUNT, 1);
             EXPECT_EQ(PLAYERCOUNT, 3);
             EXPECT_EQ(RACERCOUNT, 3);
         }},
        {"lobby race with a bad player count", STAGE_NETWORK_LOBBY, [] { ePlyrCount = 9; }, 1,
         STAGE_RACE_SETUP,
         [] {
             // A player count of 9 from the lobby is brought down to 4 instead of being used as it
             // came.
             EXPECT_EQ(PLAYERCOUNT, 4);
             EXPECT_EQ(RACERCOUNT, 4);
         }},

        {"options back", STAGE_OPTIONS, Nothing, 1, STAGE_MODE_MENU, Nothing},
        {"options load and save", STAGE_OPTIONS, Nothing, SCREEN_LOADSAVE, STAGE_LOAD_SAVE, Nothing},
        {"options ranking", STAGE_OPTIONS, Nothing, SCREEN_RANKING, STAGE_TIME_RANKING, Nothing},
        {"load and save done", STAGE_LOAD_SAVE, Nothing, 1, STAGE_OPTIONS, Nothing},
        {"load and save idle", STAGE_LOAD_SAVE, Nothing, SCREEN_IDLE, STAGE_LOGOS, Nothing},
        {"load and save lost", STAGE_LOAD_SAVE, Nothing, SCREEN_LOST, STAGE_EXIT, Nothing},
        {"ranking back", STAGE_TIME_RANKING, Nothing, SCREEN_BACK, STAGE_OPTIONS, Nothing},
        {"ranking idle", STAGE_TIME_RANKING, Nothing, SCREEN_IDLE, STAGE_LOGOS, Nothing},

        {"character back to time attack", STAGE_CHARACTER_SELECT, [] { FrontEndState[FE_RETURNMENU] = 6; },
         SCREEN_BACK, STAGE_TIME_ATTACK_MENU, Nothing},
        {"character back to multiplayer", STAGE_CHARACTER_SELECT, [] { FrontEndState[FE_RETURNMENU] = 7; },
         SCREEN_BACK, STAGE_MULTIPLAYER_MENU, Nothing},
        {"character back to the mode menu", STAGE_CHARACTER_SELECT, [] { FrontEndState[FE_RETURNMENU] = 3; },
         SCREEN_BACK, STAGE_MODE_MENU, Nothing},
        {"character chosen", STAGE_CHARACTER_SELECT, Nothing, 1, STAGE_COURSE_SELECT, Nothing},
        {"character idle", STAGE_CHARACTER_SELECT, Nothing, SCREEN_IDLE, STAGE_LOGOS, Nothing},

        {"course back", STAGE_COURSE_SELECT, Nothing, SCREEN_BACK, STAGE_CHARACTER_SELECT, Nothing},
        {"course chosen", STAGE_COURSE_SELECT,
         [] {
             // NetworkGame is set as if left over from an earlier network race; choosing a course
             // has to clear it.
             GameMode = MODE_GRANDPRIX, NetworkGame = 1;
             // Gives the five racers the characters 9, 8, 7, 6 and 5. As they all differ, a copy
             // into RacerCharacters that mixed up the slots would fail.
             for (int i = 0; i < 5; ++i) Players[i].type = static_cast<int16_t>(9 - i);
         },
         1, STAGE_RACE_ENTRY,
         [] {
             EXPECT_EQ(NetworkGame, 0);
             for (int i = 0; i < 5; ++i) EXPECT_EQ(RacerCharacters[i], 9 - i);
         }},
        {"course chosen for a time attack with ghosts on", STAGE_COURSE_SELECT,
         [] { GameMode = MODE_TIMEATTACK, SubMode = SUB_REVERSE, RACERCOUNT = 1, Players[0].type = 4; }, 1,
         STAGE_RACE_ENTRY,
         [] {
             // The ghost takes the player's own character, 4, even though the field stays at one
             // racer because no ghost was found.
             EXPECT_EQ(GhostCharacter, 4);
             EXPECT_EQ(RACERCOUNT, 1); // no ghost file
         }},
    };
    for (const Transition& t : table) {
        SCOPED_TRACE(t.what);
        // Entering the stage comes before the row's own set-up because entry writes globals as
        // well: the mode menu, for one, clears NetworkGame and resets the player, view and racer
        // counts. In the other order it would wipe out what the row had just set.
        EnterFlowStage(t.stage);
        t.before();
        EXPECT_EQ(FlowAfterScreen(t.stage, t.result), t.next);
        t.check();
    }
}

TEST_F(GameFlow, ModeMenuStartsFromOnePlayerOnNoCourse) {
    // Each global starts at a value other than the one expected below, so none of the checks can
    // pass on a value that was merely left alone.
    Course = COURSE_FACTORY, NetworkGame = 1, NetworkLobbyGame = 1, VIEWCOUNT = 4, PLAYERCOUNT = 4,
    RACERCOUNT = 2;
    EnterFlowStage(STAGE_MODE_MENU);
    EXPECT_EQ(Course, 0);
    EXPECT_EQ(NetworkGame, 0);
    EXPECT_EQ(NetworkLobbyGame, 0);
    EXPECT_EQ(VIEWCOUNT, 1);
    EXPECT_EQ(PLAYERCOUNT, 1);
    EXPECT_EQ(RACERCOUNT, 5);
}

// A quit does not come back from FlowAfterScreen with a next stage; it ends the program, and
// ExitCodeOf turns that end into the exit code compared here.
TEST_F(GameFlow, QuitFromAScreenShutsDownAndWritesTheSettings) {
    for (int stage : {STAGE_MODE_MENU, STAGE_OPTIONS, STAGE_CHARACTER_SELECT, STAGE_MULTIPLAYER_JOIN}) {
        SCOPED_TRACE(stage);
        // All four quits happen in the one process, so the flag is put back before each of them.
        ShutDownDone = 0;
        // Without the removal, the file written by the previous stage's quit could pass for this
        // one's.
        std::remove(HostPath("zarvor.inf").c_str());
        GameSettings.DrawDistance = 3; // a change made in the options
        EXPECT_EQ(ExitCodeOf([&] { FlowAfterScreen(stage, SCREEN_QUIT); }), 0);
        std::vector<uint8_t> bytes = testing_support::ReadBytes(HostPath("zarvor.inf"));
        // An ASSERT, because the next line reads byte 60 and must not do so in a file that is
        // absent or too short. A failure ends the test without trying the remaining stages.
        ASSERT_EQ(bytes.size(), 160u);
        // Byte 60 is the start of the sixteenth four-byte word, 15 * 4, and holds the draw
        // distance of 3 set above.
        EXPECT_EQ(bytes[15 * 4], 3);
    }
}

TEST_F(GameFlow, OptionsSaveTheSettingsWhateverTheResult) {
    // Two ordinary ways out and a lost display: the settings are written before the next stage is
    // decided on in any of them.
    for (int result : {1, SCREEN_LOADSAVE, SCREEN_LOST}) {
        std::remove(HostPath("zarvor.inf").c_str());
        FlowAfterScreen(STAGE_OPTIONS, result);
        EXPECT_TRUE(FileInFolder("zarvor.inf")) << result;
    }
}

// Quitting is the exit with the most outcomes, since it depends on the mode, on a network game
// and, in a hidden race, on the emerald flags and the course. Held emeralds lead to the
// hidden-race end stage, except on the emerald course itself, which goes back to the front end.
TEST_F(GameFlow, RaceLoopExitsLeadToTheirStages) {
    const Transition table[] = {
        {"race over", 0, Nothing, RACELOOP_END, STAGE_AFTER_RACE, Nothing},
        {"restart", 0, Nothing, RACELOOP_RESTART, STAGE_RACE_SETUP, Nothing},
        {"quit a local multiplayer race", 0, [] { GameMode = MODE_MULTIPLAYER, PLAYERCOUNT = 3; },
         RACELOOP_QUIT, STAGE_MULTIPLAYER_MENU, [] { EXPECT_EQ(FlowPlayerCount, 3); }},
        {"quit a network race", 0, [] { GameMode = MODE_MULTIPLAYER, NetworkGame = 1; }, RACELOOP_QUIT,
         STAGE_FRONT_END, Nothing},
        {"quit the hidden race with emeralds", 0,
         [] { GameMode = MODE_HIDDENRACE, EmeraldFlags = 1, Course = COURSE_CITY; }, RACELOOP_QUIT,
         STAGE_HIDDEN_RACE_END, Nothing},
        {"quit the hidden race on the emerald course", 0,
         [] { GameMode = MODE_HIDDENRACE, EmeraldFlags = 1, Course = COURSE_EMERALD; }, RACELOOP_QUIT,
         STAGE_FRONT_END, Nothing},
        {"quit a grand prix", 0, [] { GameMode = MODE_GRANDPRIX; }, RACELOOP_QUIT, STAGE_FRONT_END, Nothing},
        {"leave a demo", 0, [] { SavedDifficulty = 2, GameSettings.Difficulty = 0; }, RACELOOP_LEAVE_DEMO,
         STAGE_LOGOS, [] { EXPECT_EQ(GameSettings.Difficulty, 2); }},
        {"leave a replay", 0, Nothing, RACELOOP_LEAVE_REPLAY, STAGE_RESULTS, Nothing},
        {"flip failed", 0, Nothing, RACELOOP_LOST, STAGE_EXIT, Nothing},
    };
    for (const Transition& t : table) {
        SCOPED_TRACE(t.what);
        // Common start for each row. Course, PlaybackKind and the difficulty are not part of it,
        // so a row that depends on one of them sets it itself.
        GameMode = MODE_GRANDPRIX, NetworkGame = 0, EmeraldFlags = 0;
        t.before();
        EXPECT_EQ(FlowAfterRaceLoop(t.result), t.next);
        t.check();
    }
}

TEST_F(GameFlow, RaceEntryLoadsTheNextDemoOrGoesBack) {
    PlaybackKind = PLAYBACK_DEMO; // no demo loads yet
    // With no demo to play, the entry stage gives up on playback: it goes to the front end and
    // turns PlaybackKind back to 0, so that the next race is not taken for a demo.
    EXPECT_EQ(RunFlowStage(STAGE_RACE_ENTRY), STAGE_FRONT_END);
    EXPECT_EQ(PlaybackKind, 0);
    PlaybackKind = PLAYBACK_LIVE;
    EXPECT_EQ(RunFlowStage(STAGE_RACE_ENTRY), STAGE_RACE_SETUP);
}

TEST_F(GameFlow, RaceSetUpPreparesTheRace) {
    SWIDTH = 640, SHEIGHT = 480, PLAYERCOUNT = 3, PlaybackKind = PLAYBACK_LIVE;
    GameSettings.SoftLighting = 1, GameSettings.MiniMap = 0;
    EXPECT_EQ(RunFlowStage(STAGE_RACE_SETUP), STAGE_RACE_START);
    EXPECT_EQ(
        (std::vector<std::string>{"SetPlayerViewports", "ChooseWeather", "InitLevel", "ChooseRaceMusic"}),
        LoggedAmong({"SetPlayerViewports", "ChooseWeather", "InitLevel", "ChooseRaceMusic"}));
    EXPECT_EQ(LevelLoaded, 1);
    // Follows from SoftLighting being on; likewise ShowMiniMap below copies the setting of 0.
    EXPECT_EQ(TrackLightFlag, 0x40);
    EXPECT_EQ(ShowMiniMap, 0);
    // The 32768 pad words are split evenly among the players. For three players integer division
    // gives 10922 words each and leaves 2 unused.
    EXPECT_EQ(PadStreamLength, 32768 / 3);
    EXPECT_EQ(FadeState, 1);
    EXPECT_EQ(FadeLevel, -256);
    EXPECT_EQ(AllGo, 1);
    // The clip edges are inclusive, so a 640 by 480 screen ends at 639 and 479, while the centre
    // is half the full width, 320.
    EXPECT_EQ(ViewClipRight, 639);
    EXPECT_EQ(ViewClipBottom, 479);
    EXPECT_EQ(ViewCentreX, 320);
    EXPECT_EQ(ViewScaleX, 512);
    EXPECT_EQ(ViewScaleY, 512);

    // A replay keeps the stream length it was recorded with.
    PlaybackKind = PLAYBACK_REPLAY, PLAYERCOUNT = 1, PadStreamLength = 16384;
    RunFlowStage(STAGE_RACE_SETUP);
    EXPECT_EQ(PadStreamLength, 16384);
}

// A machine that is not the host builds its race from the description the host sent. The raw words
// are kept in GameInfo, and the globals the race runs on are derived from them after a range
// check.
TEST_F(GameFlow, HostsRaceDescriptionIsTakenAndCheckedBadInput) {
    struct Case {
        // The first five columns are what arrives in GameInfoIn; those on the next line are the
        // globals expected from it. The course index is not simply the course number less one: 2
        // gives course 4, 3 gives 3 and 4 gives 5.
        int16_t courseIndex, mode, weather, time, flags;
        int course, subMode, weatherOut, light, scheme;
    } cases[] = {
        {2, 1, 2, 3, 1, 4, 3, 2, 3, 3},
        {3, 0, 0, 0, 0, 3, 0, 0, 0, 1},
        {4, 0, 1, 1, 0, 5, 0, 1, 1, 1},
        {7, 5, 9, -1, 0, 1, 0, 0, 0, 1}, // out of range: the first course, a race, no weather
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.courseIndex);
        NetworkGame = 1, NetHost = 0, PlaybackKind = PLAYBACK_LIVE;
        // Cleared so that the course compared below can only have come from GameInfoIn.
        GameInfo = {};
        GameInfoIn = {};
        GameInfoIn.course = c.courseIndex, GameInfoIn.mode = c.mode, GameInfoIn.weather = c.weather;
        GameInfoIn.time = c.time, GameInfoIn.flags = c.flags;
        plat::StartCallLog();
        RunFlowStage(STAGE_RACE_SETUP);
        // The copy is taken unchanged, even the out-of-range 7; only Course, derived from it,
        // falls back to 1. Code that reads GameInfo directly must therefore do its own range
        // check.
        EXPECT_EQ(GameInfo.course, c.courseIndex);
        EXPECT_EQ(Course, c.course);
        EXPECT_EQ(SubMode, c.subMode);
        EXPECT_EQ(Weather, c.weatherOut);
        EXPECT_EQ(LightVariant, c.light);
        // Flags of 1 select scheme 3, and flags of 0 give scheme 1.
        EXPECT_EQ(NetSyncScheme, c.scheme);
        EXPECT_EQ(FrontEndState[FE_LOBBYFLAGS], c.flags);
        // Under scheme 3 the set-up leaves AllGo at 0, so the race is not yet released; under
        // scheme 1 it is released at once. DestroyThread is likewise called under scheme 3 and not
        // otherwise.
        EXPECT_EQ(AllGo, c.scheme == 3 ? 0 : 1);
        EXPECT_EQ(Logged("DestroyThread"), c.scheme == 3);
        // The weather came with the description. Choosing it here as well could give this machine
        // other weather than the host's.
        EXPECT_FALSE(Logged("ChooseWeather"));
        // Called directly instead of through its stage, as just its choice of HostSimulates
        // matters here. It relies on the NetSyncScheme that the set-up stage has just left.
        RaceStart();
        EXPECT_EQ(HostSimulates, c.scheme == 3 ? 1 : 0);
    }
}

// An angle of 0 mirrors a live race or a replay but not a demo; 2048 and 4095 mirror nothing. The
// effects volume changes only in playback with CD music on: 8 becomes 6, 1 stays 1, and 0 is
// raised to 1.
TEST_F(GameFlow, RaceStartSetsMirrorAndLowersPlaybackEffects) {
    struct Case {
        int playback, titleAngle, cdMusic, volume;
        // A saved value of -1 means that SavedSfxVolume is not checked for that row; it is not an
        // expected value.
        int mirror, volumeAfter, saved;
    } cases[] = {
        {0, 2048, 1, 8, 0, 8, -1}, {0, 0, 1, 8, 1, 8, -1},    {0, 4095, 1, 8, 0, 8, -1},
        {1, 0, 1, 8, 0, 6, 8},     {2, 0, 1, 8, 1, 6, 8},     {2, 2048, 1, 1, 0, 1, 1},
        {1, 2048, 1, 0, 0, 1, 0},  {1, 2048, 0, 8, 0, 8, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.playback << " " << c.titleAngle << " " << c.cdMusic << " " << c.volume);
        PlaybackKind = c.playback, TitleLogoAngle = c.titleAngle;
        GameSettings.CDMusic = c.cdMusic, GameSettings.SfxVolume = c.volume;
        // A value no row expects as a saved volume, so a check that follows cannot be met by what
        // the previous row saved.
        SavedSfxVolume = -1;
        EmeraldResultsShown = 1, Course = COURSE_ISLAND;
        EXPECT_EQ(RunFlowStage(STAGE_RACE_START), STAGE_AFTER_RACE);
        EXPECT_EQ(MirrorMode, c.mirror);
        if (c.saved >= 0) {
            EXPECT_EQ(SavedSfxVolume, c.saved);
        }
        EXPECT_EQ(FrontEndState[FE_INTERLACEFILL], 2);
        EXPECT_EQ(ScreenClearFrames, 2);
        // A live race clears the mark for its own results, while a demo or replay leaves it, since
        // the results that follow a replay still need to know that the emerald screen was shown.
        EXPECT_EQ(EmeraldResultsShown, c.playback == 0 ? 0 : 1);
        EXPECT_EQ(GameSettings.SfxVolume, c.volumeAfter);
    }
}

// What follows a race depends on how it was raced and how it ended. Five tokens and a place in the
// top three lead to the hidden-character race; otherwise grand prix, multiplayer and hidden races
// go to the podium. Time attacks, balloon hunts, replays and races whose podium is over go
// straight to the results.
TEST_F(GameFlow, AfterTheRace) {
    const Transition table[] = {
        {"attract demo", 0,
         [] {
             // The state playback leaves behind: 6 is the lowered effects volume and 8 the
             // player's own, which has to come back.
             PlaybackKind = PLAYBACK_DEMO, GameSettings.CDMusic = 1, GameSettings.SfxVolume = 6,
             SavedSfxVolume = 8;
             SavedDifficulty = 2, GameSettings.Difficulty = 0;
         },
         0, STAGE_LOGOS,
         [] {
             EXPECT_EQ(PlaybackKind, 0);
             EXPECT_EQ(GameSettings.SfxVolume, 8);
             EXPECT_EQ(GameSettings.Difficulty, 2);
         }},
        {"grand prix with five tokens in the top three", 0,
         [] { GameMode = MODE_GRANDPRIX, RaceEndCode = 1, TokenCount = 5, Players[0].position = 2; }, 0,
         STAGE_RACE_START,
         [] {
             // The grand-prix place is put aside because the hidden race gives the player a new
             // position; the emerald screen later needs the place from the grand prix.
             EXPECT_EQ(HiddenRacePlace, 2);
             EXPECT_EQ(RACERCOUNT, 2);
             EXPECT_EQ(RaceMusicState, 0);
             EXPECT_TRUE(Logged("UpdateRaceRecords"));
             EXPECT_TRUE(Logged("InitHiddenCharacterRace"));
         }},
        {"grand prix with five tokens in fourth place", 0,
         [] { GameMode = MODE_GRANDPRIX, RaceEndCode = 2, TokenCount = 5, Players[0].position = 4; }, 0,
         STAGE_RACE_START,
         [] {
             EXPECT_TRUE(Logged("InitPodium"));
             EXPECT_FALSE(Logged("InitHiddenCharacterRace"));
         }},
        {"multiplayer race", 0, [] { GameMode = MODE_MULTIPLAYER, SubMode = SUB_RACE, RaceEndCode = 1; }, 0,
         STAGE_RACE_START, [] { EXPECT_TRUE(Logged("InitPodium")); }},
        {"hidden-character race", 0, [] { GameMode = MODE_HIDDENRACE, RaceEndCode = 1; }, 0, STAGE_RACE_START,
         [] { EXPECT_TRUE(Logged("InitPodium")); }},
        {"after the podium", 0, [] { GameMode = MODE_GRANDPRIX, RaceEndCode = 4; }, 0, STAGE_RESULTS,
         [] { EXPECT_FALSE(Logged("InitPodium")); }},
        {"time attack", 0, [] { GameMode = MODE_TIMEATTACK, RaceEndCode = 1; }, 0, STAGE_RESULTS,
         [] { EXPECT_FALSE(Logged("InitPodium")); }},
        {"multiplayer balloon hunt", 0,
         [] { GameMode = MODE_MULTIPLAYER, SubMode = SUB_BALLOONS, RaceEndCode = 1; }, 0, STAGE_RESULTS,
         [] { EXPECT_FALSE(Logged("InitPodium")); }},
        {"replay", 0,
         [] {
             PlaybackKind = PLAYBACK_REPLAY, RaceEndCode = 1, GameSettings.CDMusic = 1,
             GameSettings.SfxVolume = 6;
             SavedSfxVolume = 8;
         },
         0, STAGE_RESULTS,
         [] {
             EXPECT_EQ(GameSettings.SfxVolume, 8);
             // Unlike a demo, a replay keeps its playback kind here and only gives the volume
             // back; it is the choice made on the results screen that returns to live play.
             EXPECT_EQ(PlaybackKind, 2);
         }},
    };
    for (const Transition& t : table) {
        SCOPED_TRACE(t.what);
        // Restarted for each row, as several rows check that InitPodium was not called and would
        // otherwise find the call of an earlier row.
        plat::StartCallLog();
        PlaybackKind = PLAYBACK_LIVE, GameMode = MODE_GRANDPRIX, SubMode = SUB_RACE, RaceEndCode = 0,
        TokenCount = 0, RACERCOUNT = 5;
        t.before();
        EXPECT_EQ(RunFlowStage(STAGE_AFTER_RACE), t.next);
        t.check();
    }
}

TEST_F(GameFlow, EndMarkerGoesBehindTheRecordedWordsWhenThereIsRoom) {
    // End code 4 sends the stage on to the results without setting up a podium, so the pad stream
    // is the only thing of interest here.
    PlaybackKind = PLAYBACK_LIVE, RaceEndCode = 4, PadStreamLength = 16384;
    PadRecordCount = 100;
    // A recognisable value in the slot just behind the last recorded word shows whether the marker
    // was written over it.
    PadBuffer[100] = 0x1234;
    RunFlowStage(STAGE_AFTER_RACE);
    EXPECT_EQ(PadBuffer[100], 0xFFFF);

    PadRecordCount = 16384; // the stream is full
    // With 16384 words recorded, the stream's last word is at index 16383. Index 16384 lies
    // outside the stream, so the marker is dropped and this word must survive.
    PadBuffer[16384] = 0x1234;
    RunFlowStage(STAGE_AFTER_RACE);
    EXPECT_EQ(PadBuffer[16384], 0x1234);

    PlaybackKind = PLAYBACK_REPLAY, PadRecordCount = 200; // a replay records nothing
    PadBuffer[200] = 0x1234;
    RunFlowStage(STAGE_AFTER_RACE);
    EXPECT_EQ(PadBuffer[200], 0x1234);
}

// Hands the choices to FlowAfterScreen, so the results screen itself does not run. In most modes 1
// races again and 2 leaves; 0 asks for the action replay, which a multiplayer race does not offer,
// so there it leads to the front end.
TEST_F(GameFlow, ResultsScreenChoices) {
    const Transition table[] = {
        {"multiplayer again", 0, [] { GameMode = MODE_MULTIPLAYER, VIEWCOUNT = 1, SavedViewCount = 3; }, 1,
         STAGE_RACE_SETUP, [] { EXPECT_EQ(VIEWCOUNT, 3); }},
        {"multiplayer leave", 0, [] { GameMode = MODE_MULTIPLAYER, RACERCOUNT = 3; }, 2,
         STAGE_MULTIPLAYER_MENU, [] { EXPECT_EQ(FlowPlayerCount, 3); }},
        {"multiplayer idle", 0, [] { GameMode = MODE_MULTIPLAYER, RACERCOUNT = 2; }, SCREEN_IDLE,
         STAGE_MULTIPLAYER_MENU, [] { EXPECT_EQ(FlowPlayerCount, 2); }},
        {"lobby race leave", 0, [] { GameMode = MODE_MULTIPLAYER, NetworkLobbyGame = 1; }, 2,
         STAGE_NETWORK_LOBBY, [] { EXPECT_EQ(NetworkLobbyGame, 0); }},
        {"multiplayer other", 0, [] { GameMode = MODE_MULTIPLAYER; }, 0, STAGE_FRONT_END, Nothing},
        {"time attack again with a ghost", 0,
         [] {
             GameMode = MODE_TIMEATTACK, SubMode = SUB_FORWARD, RACERCOUNT = 1, GhostLoaded = 1,
             GhostCharacter = 6;
             PadRecordCount = 500, PadPlayPos = 400;
         },
         1, STAGE_RACE_SETUP,
         [] {
             // The ghost joins as the second racer, which makes the field two. The record and play
             // positions go back to 0 so that the new race records from the start of its stream.
             EXPECT_EQ(RacerCharacters[1], 6);
             EXPECT_EQ(RACERCOUNT, 2);
             EXPECT_EQ(PadRecordCount, 0);
             EXPECT_EQ(PadPlayPos, 0);
         }},
        {"tag again", 0,
         [] { GameMode = MODE_TIMEATTACK, SubMode = SUB_TAG, RACERCOUNT = 5, RacerCharacters[1] = 1; }, 1,
         STAGE_RACE_SETUP,
         [] {
             // Tag has opponents of its own: no ghost takes over the second slot, and the field
             // stays at five.
             EXPECT_EQ(RacerCharacters[1], 1);
             EXPECT_EQ(RACERCOUNT, 5);
         }},
        {"time attack leave", 0, [] { GameMode = MODE_TIMEATTACK; }, 2, STAGE_FRONT_END, Nothing},
        {"action replay", 0,
         [] {
             // The three laps add up to the race total set below: 1800 + 1750 + 1790 = 5340.
             GameMode = MODE_GRANDPRIX, LapTimes[0][0] = 1800, LapTimes[0][1] = 1750, LapTimes[0][2] = 1790;
             RaceTotals[0] = 5340, Players[0].laps = 3, Players[0].position = 2;
         },
         0, STAGE_RACE_SETUP,
         [] {
             EXPECT_EQ(PlaybackKind, 2);
             EXPECT_TRUE(Logged("PlayReplayVoice"));
             // The replay goes through the race set-up again, so the laps, total, lap count and
             // place of the real race are put aside first.
             EXPECT_EQ(ReplayResultSave.LapTimes[1], 1750);
             EXPECT_EQ(ReplayResultSave.RaceTotal, 5340);
             EXPECT_EQ(ReplayResultSave.laps, 3);
             EXPECT_EQ(ReplayResultSave.position, 2);
         }},
        {"grand prix again", 0, [] { GameMode = MODE_GRANDPRIX, PlaybackKind = PLAYBACK_REPLAY; }, 1,
         STAGE_RACE_SETUP, [] { EXPECT_EQ(PlaybackKind, 0); }},
        {"emerald course won, leave", 0,
         [] { GameMode = MODE_GRANDPRIX, Course = COURSE_EMERALD, Players[0].position = 1; }, 2, STAGE_LOGOS,
         [] { EXPECT_TRUE(Logged("EndCreditsSequence")); }},
        {"emerald course second, leave", 0,
         [] { GameMode = MODE_GRANDPRIX, Course = COURSE_EMERALD, Players[0].position = 2; }, 2,
         STAGE_FRONT_END, [] { EXPECT_FALSE(Logged("EndCreditsSequence")); }},
        {"other course won, leave", 0,
         [] { GameMode = MODE_GRANDPRIX, Course = COURSE_FACTORY, Players[0].position = 1; }, 2,
         STAGE_FRONT_END, Nothing},
        {"grand prix idle", 0, [] { GameMode = MODE_GRANDPRIX; }, SCREEN_IDLE, STAGE_FRONT_END, Nothing},
        {"results lost", 0, [] { GameMode = MODE_GRANDPRIX; }, SCREEN_LOST, STAGE_EXIT, Nothing},
    };
    for (const Transition& t : table) {
        SCOPED_TRACE(t.what);
        plat::StartCallLog();
        PlaybackKind = PLAYBACK_LIVE, NetworkLobbyGame = 0, Course = COURSE_ISLAND;
        t.before();
        EXPECT_EQ(FlowAfterScreen(STAGE_RESULTS, t.result), t.next);
        t.check();
    }
}

TEST_F(GameFlow, ResultsAfterANetworkRaceCloseTheSession) {
    GameMode = MODE_MULTIPLAYER, SubMode = SUB_RACE, NetworkGame = 1, NetworkLobbyGame = 1;
    // Gives the stage an open session to close; the pointer has to be null again afterwards.
    lpDirectPlay3A = plat::CreateNetSession();
    EXPECT_EQ(RunFlowStage(STAGE_RESULTS), STAGE_NETWORK_LOBBY); // left alone, the results screen leaves
    EXPECT_EQ(NetworkGame, 0);
    // NetworkGame is already cleared at this point, so this separate mark is what still tells that
    // the results belong to a network race.
    EXPECT_EQ(NetworkResults, 1);
    EXPECT_EQ(lpDirectPlay3A, nullptr);
    EXPECT_EQ(
        LoggedAmong({"ChooseWeather", "CloseSession", "ReleaseDirectPlay", "ResultsScreen"}),
        (std::vector<std::string>{"ChooseWeather", "CloseSession", "ReleaseDirectPlay", "ResultsScreen"}));

    GameMode = MODE_GRANDPRIX, NetworkResults = 1;
    RunFlowStage(STAGE_RESULTS);
    // The next race that was not a network one takes the mark away again, so it does not stick to
    // later results.
    EXPECT_EQ(NetworkResults, 0);
}

TEST_F(GameFlow, HiddenCharacterRaces) {
    GameMode = MODE_HIDDENINTRO, RaceEndCode = 4;
    EXPECT_EQ(RunFlowStage(STAGE_RESULTS), STAGE_RACE_START);
    EXPECT_EQ(GameMode, 4);
    EXPECT_TRUE(Logged("StartHiddenCharacterRace"));

    // No mode is set before this call: it relies on the previous one having changed GameMode to 4,
    // the hidden race. The same stage therefore starts the race the first time and leads to its
    // end the second time.
    EXPECT_EQ(RunFlowStage(STAGE_RESULTS), STAGE_HIDDEN_RACE_END);
    // The emerald screen sees the grand-prix place, a win: the city's second emerald is owned.
    GameMode = MODE_HIDDENRACE, EmeraldFlags = 2, Course = COURSE_CITY, HiddenRacePlace = 1,
    Players[0].position = 3;
    EXPECT_EQ(RunFlowStage(STAGE_HIDDEN_RACE_END), STAGE_FRONT_END);
    // The hidden race ended in third place, but the grand-prix place of 1 was put back before the
    // emeralds were judged. With the 3 left in place, the win would not have counted.
    EXPECT_EQ(Players[0].position, 1);
    // The city's emeralds are entries 1 and 2. EmeraldFlags of 2 stands for one pick-up and fills
    // entry 1, so entry 2 has to stay 0.
    EXPECT_EQ(ProgressRecord.EmeraldStatus[1], 2);
    EXPECT_EQ(ProgressRecord.EmeraldStatus[2], 0);
    // The emeralds have been copied into the progress record by now, so the mark is cleared and no
    // later results screen takes them a second time.
    EXPECT_EQ(EmeraldResultsShown, 0);
    EXPECT_EQ(GameMode, 0);
    EXPECT_EQ(LoggedAmong({"EmeraldResultsScreen", "UpdateRaceRecords"}),
              (std::vector<std::string>{"EmeraldResultsScreen", "UpdateRaceRecords"}));

    // Without emeralds only the records are updated.
    plat::StartCallLog();
    GameMode = MODE_HIDDENRACE, EmeraldFlags = 0;
    EXPECT_EQ(RunFlowStage(STAGE_HIDDEN_RACE_END), STAGE_FRONT_END);
    EXPECT_FALSE(Logged("EmeraldResultsScreen"));
    EXPECT_TRUE(Logged("UpdateRaceRecords"));
}

// Adds a finished reverse race on the ruin course, with 3000 pad words recorded, to the game-flow
// start. Tests store a ghost, race against it with given lap times, and read back the result and
// the stored times.
class TimeAttackGhost : public GameFlow {
  protected:
    // Writes the laps as the race leaves them and applies the ghost rules directly, without a
    // results screen. The log starts just before that call, so a logged SaveGhost belongs to this
    // race.
    void Race(uint32_t lap1, uint32_t lap2, uint32_t lap3, int laps = 3) {
        GameMode = MODE_TIMEATTACK;
        Players[0].lapTimes[0] = static_cast<int32_t>(lap1);
        Players[0].lapTimes[1] = static_cast<int32_t>(lap2);
        Players[0].lapTimes[2] = static_cast<int32_t>(lap3);
        Players[0].laps = static_cast<int16_t>(laps);
        plat::StartCallLog();
        UpdateTimeAttackGhost();
    }
    void StoreGhost(uint32_t raceTime, uint32_t bestLap) {
        // The entry is picked by the current sub-mode, course and character, so these must be set
        // beforehand. Course counts from 1, hence the minus one; with no course, 0, the index
        // would fall before the table.
        GhostPresent[SubMode][Course - 1][Players[0].type] = 1;
        GhostRaceTime[SubMode][Course - 1][Players[0].type] = raceTime;
        GhostBestLap[SubMode][Course - 1][Players[0].type] = bestLap;
    }
    uint32_t StoredTime() const { return GhostRaceTime[SubMode][Course - 1][Players[0].type]; }
    uint32_t StoredLap() const { return GhostBestLap[SubMode][Course - 1][Players[0].type]; }

    void SetUp() override {
        // Must run first: it clears the ghost table and resets the settings, and would undo the
        // values set below.
        GameFlow::SetUp();
        // The data tree's ghost folder of the course raced.
        std::filesystem::create_directories(HostPath("ghost/reverse/ruin"));
        GameSettings.GhostOn = 1;
        // Racer 1 is the one the ghost drives. Giving both the same character makes a faster race
        // count as having beaten the ghost.
        SubMode = SUB_REVERSE, Course = COURSE_RUIN, Players[0].type = 3, Players[1].type = 3;
        GhostLoaded = 0, GhostSampleCount = 0;
        PadRecordCount = 3000;
        // Each word holds its own index, so a copied sample shows where in the recording it came
        // from.
        for (int i = 0; i < GHOSTSAMPLES_SIZE; ++i) PadBuffer[i] = static_cast<uint16_t>(i);
    }
};

TEST_F(TimeAttackGhost, FirstCompletedRaceBecomesTheGhost) {
    // Bits above the low 24 of a lap word are no part of its time.
    Race(1800 | 0x01000000, 1750, 1790);
    // 0 means that there was no ghost to beat, though the race is still stored as the new one.
    EXPECT_EQ(GhostResult, 0);
    // Sub-mode 1 is reverse, the ruin is course 4 and so index 3, and the character is 3.
    EXPECT_EQ(GhostPresent[1][3][3], 1);
    // 1800 + 1750 + 1790. Had the high bit of the first lap been counted, the total would be
    // larger by 16777216.
    EXPECT_EQ(StoredTime(), 5340u);
    EXPECT_EQ(StoredLap(), 1750u);
    EXPECT_EQ(GhostLoaded, 1);
    EXPECT_EQ(GhostSampleCount, 3000);
    EXPECT_EQ(GhostSamples[2999], 2999);
    // The copy covers the whole sample table, not just the 3000 words in use; GhostSampleCount
    // tells how many of them count.
    EXPECT_EQ(GhostSamples[GHOSTSAMPLES_SIZE - 1], GHOSTSAMPLES_SIZE - 1);
    EXPECT_TRUE(Logged("SaveGhost"));
}

// Whether the stored ghost is replaced depends on the time alone. GhostResult tells more: 2 for
// beating the ghost raced against, 1 for not beating it, and 0 when that ghost drove another
// character than the player's.
TEST_F(TimeAttackGhost, StoredGhostIsReplacedOnlyByAFasterRace) {
    struct Case {
        uint32_t stored;
        int16_t ghostRacer;
        int result;
        bool replaced;
    } cases[] = {
        {6000, 3, 2, true},  // beaten while racing along
        {5340, 3, 1, false}, // equal is not better
        {5000, 3, 1, false}, // not beaten
        {6000, 7, 0, true},  // faster, but the ghost raced as another character
        {5000, 7, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " " << c.ghostRacer);
        StoreGhost(c.stored, 1700);
        Players[1].type = c.ghostRacer;
        Race(1800, 1750, 1790);
        EXPECT_EQ(GhostResult, c.result);
        // The race takes 5340 in each case, so only a stored 6000 gives way; an equal 5340 stays.
        EXPECT_EQ(StoredTime(), c.replaced ? 5340u : c.stored);
        EXPECT_EQ(StoredLap(), 1700u); // the stored best lap is the smaller
        EXPECT_EQ(Logged("SaveGhost"), c.replaced);
    }
    // The other side of the best-lap rule: a stored 1800 is slower than this race's 1750 and gives
    // way. Racer 1 still has character 7 from the last case, which does not keep the lap from
    // being taken.
    StoreGhost(6000, 1800);
    Race(1800, 1750, 1790);
    EXPECT_EQ(StoredLap(), 1750u);
}

TEST_F(TimeAttackGhost, NoGhostWithoutThreeLapsGhostsOnAndAForwardOrReverseRace) {
    struct Case {
        const char* what;
        int laps, ghostOn, subMode;
    } cases[] = {
        {"two laps", 2, 1, 1},
        {"ghosts off", 3, 0, 1},
        {"tag", 3, 1, 2},
        {"balloon hunt", 3, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameSettings.GhostOn = c.ghostOn;
        // StoreGhost files under the current sub-mode, so reverse is set while the ghost is stored
        // and the case's own sub-mode only afterwards. The stored 9000 is slower than the 5340
        // raced, so in the first two cases nothing but the lap count or the setting can prevent a
        // replacement.
        SubMode = SUB_REVERSE;
        StoreGhost(9000, 3000);
        SubMode = c.subMode;
        // A value the rules do not give in these tests; finding 0 afterwards proves that the
        // result is reset even when no ghost is considered.
        GhostResult = 5;
        Race(1800, 1750, 1790, c.laps);
        EXPECT_EQ(GhostResult, 0);
        EXPECT_FALSE(Logged("SaveGhost"));
    }
}

TEST_F(TimeAttackGhost, LongRaceKeepsTheFramesThatFit) {
    PadRecordCount = 9000;
    Race(1800, 1750, 1790);
    // 9000 recorded words are more than the sample table holds, so the count stops at the table's
    // size.
    EXPECT_EQ(GhostSampleCount, GHOSTSAMPLES_SIZE);
}

TEST_F(TimeAttackGhost, ResultsScreenOfATimeAttackRunsTheGhostRules) {
    StoreGhost(6000, 1700);
    GameMode = MODE_TIMEATTACK, SubMode = SUB_REVERSE;
    // The laps are written by hand because Race would apply the ghost rules itself; here the
    // results stage has to do it.
    Players[0].lapTimes[0] = 1800, Players[0].lapTimes[1] = 1750, Players[0].lapTimes[2] = 1790;
    Players[0].laps = 3;
    EXPECT_EQ(RunFlowStage(STAGE_RESULTS), STAGE_FRONT_END); // left alone, the results screen leaves
    // 5340 beats the stored 6000, and the ghost has the player's character.
    EXPECT_EQ(GhostResult, 2);
    EXPECT_EQ(LoggedAmong({"SaveGhost", "ResultsScreen"}),
              (std::vector<std::string>{"SaveGhost", "ResultsScreen"}));
}

TEST_F(GameFlow, AllSevenEmeraldsUnlockTheTenthCharacterOnce) {
    // A 2 marks an emerald as owned. TakeEmeraldResults copies these seven words into the progress
    // record and then looks at whether all are owned.
    for (int32_t& e : EmeraldWork) e = 2;
    TakeEmeraldResults();
    EXPECT_EQ(ProgressRecord.CharacterStatus[9], 2);
    EXPECT_EQ(FrontEndState[FE_TENTHCHARACTER], 40);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(ProgressRecord.EmeraldStatus[i], 2);

    // Cleared by hand so that the second call can show it does not announce the same unlock again.
    FrontEndState[FE_TENTHCHARACTER] = 0;
    TakeEmeraldResults();
    EXPECT_EQ(FrontEndState[FE_TENTHCHARACTER], 0);
    EXPECT_EQ(ProgressRecord.CharacterStatus[9], 2);

    // Six of seven unlock nothing; a character shown but locked stays so.
    ProgressRecord = {};
    EmeraldWork[6] = 0;
    TakeEmeraldResults();
    EXPECT_EQ(ProgressRecord.CharacterStatus[9], 0);
    EXPECT_EQ(ProgressRecord.EmeraldStatus[5], 2);
    EXPECT_EQ(ProgressRecord.EmeraldStatus[6], 0);
    EmeraldWork[6] = 2;
    // With all seven owned again, the status of 1 is what holds the unlock back: only a status of
    // 0 is raised to 2.
    ProgressRecord.CharacterStatus[9] = 1;
    TakeEmeraldResults();
    EXPECT_EQ(ProgressRecord.CharacterStatus[9], 1);
    EXPECT_EQ(FrontEndState[FE_TENTHCHARACTER], 0);
}

TEST_F(GameFlow, GrandPrixResultsTakeTheEmeraldsWhenTheirScreenWasShown) {
    // A win on the city with both pick-ups brings the last two of the seven.
    for (int32_t& e : ProgressRecord.EmeraldStatus) e = 2;
    // Entries 1 and 2 are the two the city gives, and EmeraldFlags of 3 below stands for both
    // pick-ups, so this one race completes the set.
    ProgressRecord.EmeraldStatus[1] = ProgressRecord.EmeraldStatus[2] = 0;
    GameMode = MODE_GRANDPRIX, PlaybackKind = PLAYBACK_LIVE, EmeraldFlags = 3, Course = COURSE_CITY;
    Players[0].position = 1;
    EXPECT_EQ(RunFlowStage(STAGE_RESULTS), STAGE_FRONT_END);
    EXPECT_EQ(EmeraldResultsShown, 1);
    EXPECT_EQ(ProgressRecord.CharacterStatus[9], 2);
    EXPECT_EQ(LoggedAmong({"EmeraldResultsScreen", "ResultsScreen"}),
              (std::vector<std::string>{"EmeraldResultsScreen", "ResultsScreen"}));

    // The action replay defers the copy to the results that follow it.
    ProgressRecord = {};
    // Only the progress record was cleared; the emerald words worked out above and the mark that
    // their screen was shown are still there. Choosing the replay must leave both alone, so that
    // leaving the results, in the call after it, can still unlock the character.
    EXPECT_EQ(FlowAfterScreen(STAGE_RESULTS, 0), STAGE_RACE_SETUP);
    EXPECT_EQ(ProgressRecord.CharacterStatus[9], 0);
    EXPECT_EQ(FlowAfterScreen(STAGE_RESULTS, 2), STAGE_FRONT_END);
    EXPECT_EQ(ProgressRecord.CharacterStatus[9], 2);
}
