/*
 * Runs the program as a chain of stages: RunGameFlow hands the current stage to RunFlowStage,
 * which does the entry work, shows a screen or runs a race, and returns the next stage until
 * STAGE_EXIT comes back. FlowAfterScreen picks the next stage from a screen's result,
 * FlowAfterRaceLoop from the race loop's exit. The stages share their choices through globals such
 * as GameMode, SubMode, PlaybackKind and the racer, player and view counts. A race passes through
 * set-up, start, after-race and results; the podium re-enters at the start and so keeps the loaded
 * level.
 */
#include "shell/gameflow.h"

#include "core/app_state.h"
#include "core/cd_state.h"
#include "core/cdaudio.h"
#include "core/debug.h"
#include "core/frontend_words.h"
#include "core/pad_state.h"
#include "core/pause_state.h"
#include "core/screen_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "data/ghosts.h"
#include "frontend/results_screen.h"
#include "frontend/screens.h"
#include "net/net.h"
#include "platform/calllog.h"
#include "platform/os/backend.h"
#include "platform/os/timer.h"
#include "platform/run_config.h"
#include "race/demo.h"
#include "race/podium.h"
#include "race/race_ghost.h"
#include "race/race_music.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "race/sound.h"
#include "raster/palette.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "shell/raceloop.h"
#include "shell/shell_state.h"
#include "shell/shutdown.h"

namespace {

// The course of each place in the course menu, and the results-screen kind of each time-attack
// sub-mode.
constexpr int32_t kCourseOfIndex[5] = {1, 2, 4, 3, 5};
// Indexed by SubMode, whose order differs from the menu results below: tag stands before balloons
// here, while the time-attack menu returns 3 for balloons and 4 for tag.
constexpr int kKindOfSubMode[4] = {RESULTS_TA_FORWARD, RESULTS_TA_REVERSE, RESULTS_TA_TAG,
                                   RESULTS_TA_BALLOONS};

// What the menus return besides the results every screen may give (SCREEN_...).
constexpr int TITLE_DEMO = 2; // the title screen ran its time: the attract demo
// The menus reuse the same numbers: 2 is the time attack in the mode menu, reverse in the
// time-attack menu, balloons in the multiplayer menu and two players on the join screen. A result
// therefore has a meaning only together with its stage.
constexpr int MODEMENU_TIMEATTACK = 2;
constexpr int MODEMENU_MULTIPLAYER = 3;
constexpr int MODEMENU_NETWORK = 4;
constexpr int MODEMENU_OPTIONS = 5;
constexpr int TIMEATTACK_REVERSE = 2;
constexpr int TIMEATTACK_BALLOONS = 3;
constexpr int TIMEATTACK_TAG = 4;
constexpr int MULTIPLAYER_RACE = 1;
constexpr int MULTIPLAYER_BALLOONS = 2;
constexpr int MULTIPLAYER_JOIN_FEWEST = 2; // the join screen returns the player count, 2 and up
// RaceEndCode of a race that ended after its podium time.
constexpr int32_t RACEEND_PODIUM = 4;

// Which of the lost, quit and idle results a stage handles the usual way: lost ends the program,
// quit shuts down, idle stops the CD and goes back to the logos.
enum UsualResults { USUAL_LOST = 1, USUAL_QUIT = 2, USUAL_IDLE = 4, USUAL_ALL = 7 };

// The next stage for a usual result, or -1 when the result is not one the stage handles so.
int UsualResult(int result, int handled) {
    // STAGE_EXIT is 0, so callers must test the returned value with >= 0 and not for being
    // nonzero.
    if (result == SCREEN_LOST && (handled & USUAL_LOST)) return STAGE_EXIT;
    if (result == SCREEN_QUIT && (handled & USUAL_QUIT)) ShutDown();
    if (result == SCREEN_IDLE && (handled & USUAL_IDLE)) {
        StopCD();
        return STAGE_LOGOS;
    }
    return -1;
}

// UpdateTimeAttackGhost uses SubMode as the first index of the ghost tables once this test has
// passed, so the lower bound is needed as much as the upper one.
bool TimeAttackWithGhost() {
    return GameMode == MODE_TIMEATTACK && SubMode >= 0 && SubMode < SUB_TAG;
}

// A demo or replay plays with the effects lowered while CD music is on; this puts them back.
void RestorePlaybackSfxVolume() {
    // Must match the condition in RaceStart: with CD music off nothing was saved there, and
    // SavedSfxVolume could still hold a value from an earlier playback.
    if (GameSettings.CDMusic != 1) return;
    GameSettings.SfxVolume = SavedSfxVolume;
    SetSfxVolume();
}

// The current view becomes the whole screen, as the race set-up expects.
void SetWholeScreenView() {
    ViewportRecord whole{};
    whole.right = SWIDTH - 1;
    whole.bottom = SHEIGHT - 1;
    // The right clip edge in 10 and in 16 fraction bits, each the last value still inside the
    // screen: a width of 320 gives 320 * 1024 - 1 = 327679 and 320 * 65536 - 1 = 20971519.
    whole.clipRight10 = (SWIDTH << 10) - 1;
    // Shifted in 64 bits because a width of 32768 would overflow 32 bits before the 1 is taken
    // off.
    whole.clipRight16 = static_cast<int32_t>((static_cast<int64_t>(SWIDTH) << 16) - 1);
    whole.width = SWIDTH;
    whole.height = SHEIGHT;
    whole.centreX = SWIDTH / 2;
    whole.centreY = SHEIGHT / 2;
    // Scales are in 1/256 of a 320 x 240 screen: 640 x 480 gives 512 and 512, while 320 x 200
    // gives 256 across and 200 * 256 / 240 = 213 down. The focal length follows the horizontal
    // scale alone.
    whole.scaleX = SWIDTH * 256 / 320;
    whole.scaleY = SHEIGHT * 256 / 240;
    whole.focal = whole.scaleX;
    LoadViewGlobals(whole);
}

// A network race takes its set-up from the host's game description. The description came over the
// network: values outside their ranges fall back to the first course, a race, no weather.
void TakeNetworkGameInfo() {
    // The host keeps the description it holds itself; a joined machine replaces its own with the
    // received one, so both derive the race from the same words.
    if (!NetHost) GameInfo = GameInfoIn;
    const NetGameInfo& g = GameInfo;
    // The description carries the place in the course menu, not the course number: place 2 becomes
    // course 4, and a place of 7 falls back to course 1.
    Course = (g.course >= 0 && g.course < 5) ? kCourseOfIndex[g.course] : 1;
    SubMode = (g.mode == 1) ? 3 : 0;
    Weather = (g.weather >= 0 && g.weather <= 2) ? g.weather : 0;
    LightVariant = (g.time >= 0 && g.time <= 3) ? g.time : 0;
    // Bit 0 of the flags picks how the machines stay together: scheme 1 exchanges the pads every
    // frame, scheme 3 sends pads and synchronises the state.
    NetSyncScheme = (g.flags & 1) ? 3 : 1;
    FrontEndState[FE_LOBBYFLAGS] = g.flags;
    // Only scheme 3 ends the message thread here. Under scheme 1 it can live on until ResultsStage
    // or the end of RunGameFlow stops it.
    if (NetSyncScheme == 3) DestroyThread();
}

// Only a demo keeps its playback kind here; everything else becomes live, so a PLAYBACK_REPLAY
// left from before cannot leak into a new race. Replays themselves bypass this stage, going from
// the results straight to the set-up. When no demo can be loaded the flow turns to the front end
// instead of a race.
int RaceEntryStage() {
    if (PlaybackKind == PLAYBACK_DEMO) {
        if (!LoadNextDemo()) {
            PlaybackKind = PLAYBACK_LIVE;
            return STAGE_FRONT_END;
        }
    } else {
        PlaybackKind = PLAYBACK_LIVE;
    }
    return STAGE_RACE_SETUP;
}

// Settles weather, course and network scheme before InitLevel, then resets what one run of the
// race counts or fades. New races, restarts, rematches and replays all pass through here, so a
// value that must start fresh for each of them belongs here; one that must also be fresh for the
// podium belongs in RaceStart.
void RaceSetup() {
    SetPlayerViewports();
    if (!NetworkGame) ChooseWeather();
    if (NetworkGame) TakeNetworkGameInfo();
    InitLevel();
    DebugPrintf("InitLevel OK.\n");
    LevelLoaded = 1;
    TrackLightFlag = GameSettings.SoftLighting == 1 ? 0x40 : 0;
    ShowMiniMap = GameSettings.MiniMap;
    FrameCounter = 0;
    SetWholeScreenView();
    FunctionKeyLatch = 1;
    FadeState = 1;
    FadeLevel = -256; // the race fades in from black
    // Live players share the pad buffer evenly: two players get PADBUFFER_SIZE / 2 words each. A
    // demo or replay keeps the length it already has, because the race loop ends a demo when the
    // play position reaches it.
    if (PlaybackKind == PLAYBACK_LIVE) PadStreamLength = PADBUFFER_SIZE / (PLAYERCOUNT > 0 ? PLAYERCOUNT : 1);
    RaceMusicState = 0;
    ChooseRaceMusic();
    NetFrameNumber = 0;
    NetFirstFrameDone = 0;
    for (int32_t& go : NetGoReceived) go = 0;
    // A scheme 3 network race is the one kind that begins without the go; its per-player go words
    // were cleared just above.
    AllGo = (NetworkGame && NetSyncScheme == 3) ? 0 : 1;
}

} // namespace

// The podium and the hidden-character races come back here without a new course set-up.
void RaceStart() {
    // A title logo angle of 0 gives mirror mode 1 and an angle of 2048 gives 0. A demo ignores the
    // angle and always runs with 0.
    MirrorMode = PlaybackKind == PLAYBACK_DEMO ? 0 : 1 - TitleLogoAngle / 2048;
    if (Course != COURSE_EMERALD) InitWeather();
    FunctionKeyLatch = 1;
    GrabLatch = 1;
    FrameStartTime = plat::TimeGetTime();
    FrontEndState[FE_INTERLACEFILL] = 2;
    ScreenClearFrames = 2;
    // Set on a joined machine under scheme 3. Its race loop then leaves out the gates, the human
    // racers' moves and the racer physics.
    HostSimulates = (NetworkGame && !NetHost && NetSyncScheme == 3) ? 1 : 0;
    if (PlaybackKind != PLAYBACK_LIVE && GameSettings.CDMusic == 1) {
        // The volume is saved before it is lowered; running this twice within one playback would
        // save the lowered value as the original.
        SavedSfxVolume = GameSettings.SfxVolume;
        int lowered = GameSettings.SfxVolume * 3 / 4;
        // Three quarters in whole numbers, but at least 1: a volume of 10 becomes 7, and a volume
        // of 1 would become 0 and is held at 1.
        GameSettings.SfxVolume = lowered < 1 ? 1 : lowered;
        SetSfxVolume();
    }
    // A replay leaves the flag alone, so after it ResultsAfterScreen still knows that emerald
    // results are waiting to be taken into the progress record.
    if (PlaybackKind == PLAYBACK_LIVE) EmeraldResultsShown = 0;
}

namespace {

// Chooses what follows a race that ran to its end. A live race with end code 1 or 2 goes back to
// the race start for the podium or the hidden-character race; the podium ends with another code,
// fails the same test and so moves on to the results. Time attack and the balloon hunt have no
// podium and go there at once.
int AfterRaceStage() {
    StopLoopingSfx();
    StopCD();
    if (PlaybackKind == PLAYBACK_DEMO) {
        RestorePlaybackSfxVolume();
        // The demo ran with a difficulty of its own; the player's setting comes back before any
        // menu is shown.
        GameSettings.Difficulty = SavedDifficulty;
        PlaybackKind = PLAYBACK_LIVE;
        return STAGE_LOGOS;
    }
    const bool live = PlaybackKind == PLAYBACK_LIVE;
    const bool finished = RaceEndCode == 1 || RaceEndCode == 2;
    const bool balloonHunt = GameMode == MODE_MULTIPLAYER && SubMode == SUB_BALLOONS;
    if (live && finished && GameMode != MODE_TIMEATTACK && !balloonHunt) {
        const int place = Players[0].position;
        if (GameMode == MODE_GRANDPRIX && TokenCount == 5 && place >= 1 && place <= 3) {
            // The records are updated while the players still hold the grand prix result. The
            // place is kept aside too, because HiddenRaceEndStage needs it after another race has
            // used the same fields.
            UpdateRaceRecords();
            HiddenRacePlace = place;
            InitHiddenCharacterRace();
            RaceMusicState = 0;
            RACERCOUNT = 2;
        } else {
            InitPodium();
        }
        return STAGE_RACE_START;
    }
    // The end marker goes behind racer 0's recorded words when they left room for it.
    if (live && PadRecordCount >= 0 && PadRecordCount < PadStreamLength && PadRecordCount < PADBUFFER_SIZE)
        PadBuffer[PadRecordCount] = 0xFFFF;
    // A replay that is broken off never reaches this stage; the race loop restores the volume
    // itself in that case.
    if (PlaybackKind == PLAYBACK_REPLAY) RestorePlaybackSfxVolume();
    return STAGE_RESULTS;
}

int ResultsStage() {
    if (NetworkGame || NetworkLobbyGame) {
        // The thread is stopped first: it may be receiving from the session object released here.
        if (hMsgThreadHandle) DestroyThread();
        // NetworkLobbyGame stays set although the session ends here: ResultsAfterScreen reads it
        // to return to the lobby instead of the multiplayer menu.
        NetworkGame = 0;
        ChooseWeather();
        CloseSession();
        if (lpDirectPlay3A) ReleaseDirectPlay();
        NetworkResults = 1;
        plat::RaiseRunMark("network-results");
    } else {
        NetworkResults = 0;
    }
    switch (GameMode) {
    case MODE_MULTIPLAYER:
        // ResultsAfterScreen puts this count back before it sets up the viewports of a rematch.
        SavedViewCount = VIEWCOUNT;
        return FlowAfterScreen(
            STAGE_RESULTS, ResultsScreen(SubMode == SUB_RACE ? RESULTS_MULTI_RACE : RESULTS_MULTI_BALLOONS));
    case MODE_TIMEATTACK: {
        // Done before the screen is shown, so GhostResult and the ghost tables are already settled
        // when the results appear.
        UpdateTimeAttackGhost();
        int kind = (SubMode >= 0 && SubMode < 4) ? kKindOfSubMode[SubMode] : RESULTS_TA_FORWARD;
        return FlowAfterScreen(STAGE_RESULTS, ResultsScreen(kind));
    }
    case MODE_GRANDPRIX:
        // The live test keeps the emerald screen from coming up a second time when the same race
        // returns here after its replay.
        if (PlaybackKind == PLAYBACK_LIVE && EmeraldFlags != 0 && Course != COURSE_EMERALD) {
            EmeraldResultsScreen();
            EmeraldResultsShown = 1;
        }
        return FlowAfterScreen(STAGE_RESULTS, ResultsScreen(RESULTS_GRANDPRIX));
    case MODE_HIDDENINTRO:
        // The introduction runs through the race loop like a race. When it ends by its podium time
        // the real hidden-character race starts at STAGE_RACE_START, without a new set-up.
        if (RaceEndCode == RACEEND_PODIUM) {
            GameMode = MODE_HIDDENRACE;
            StartHiddenCharacterRace();
            return STAGE_RACE_START;
        }
        return STAGE_FRONT_END;
    case MODE_HIDDENRACE:
        return STAGE_HIDDEN_RACE_END;
    default:
        return STAGE_FRONT_END;
    }
}

// Closes the grand prix race that led to the hidden-character race. Its emerald results were held
// back until now, and its place is put back into Players[0] before the emerald screen is shown.
int HiddenRaceEndStage() {
    if (EmeraldFlags != 0 && Course != COURSE_EMERALD) {
        Players[0].position = static_cast<int16_t>(HiddenRacePlace);
        EmeraldResultsScreen();
        // The results are taken on the next line, so no later results screen may take them again.
        EmeraldResultsShown = 0;
        TakeEmeraldResults();
    }
    UpdateRaceRecords();
    GameMode = MODE_GRANDPRIX;
    return STAGE_FRONT_END;
}

// The same result means different things in each mode, so the mode is looked at first. A lost
// window ends the program in all of them.
int ResultsAfterScreen(int r) {
    if (r == SCREEN_LOST) return STAGE_EXIT;
    switch (GameMode) {
    case MODE_MULTIPLAYER:
        if (r == RESULTS_AGAIN) {
            VIEWCOUNT = SavedViewCount;
            SetPlayerViewports();
            return STAGE_RACE_SETUP;
        }
        if (r == RESULTS_LEAVE || r == SCREEN_IDLE) {
            // The multiplayer menu sets all the counts from FlowPlayerCount, so the number of
            // racers just used must be handed over for the menu to offer the same group again.
            FlowPlayerCount = RACERCOUNT;
            InitOptionStuff();
            if (NetworkLobbyGame) {
                NetworkLobbyGame = 0;
                return STAGE_NETWORK_LOBBY;
            }
            return STAGE_MULTIPLAYER_MENU;
        }
        return STAGE_FRONT_END;
    case MODE_TIMEATTACK:
        if (r != RESULTS_AGAIN) return STAGE_FRONT_END;
        // The second racer is given the ghost's character again before the set-up builds the
        // racers.
        if (SubMode < SUB_TAG) RacerCharacters[1] = GhostCharacter;
        PadRecordCount = 0;
        PadPlayPos = 0;
        // The first run may have had no ghost and one racer. UpdateTimeAttackGhost can have made a
        // ghost from it since, and the rerun then needs a second racer to carry it.
        if (RACERCOUNT == 1 && SubMode < SUB_TAG && GhostLoaded) RACERCOUNT = 2;
        return STAGE_RACE_SETUP;
    case MODE_GRANDPRIX:
        // Any choice but another replay leaves playback, so live is set first and only the replay
        // branch changes it.
        PlaybackKind = PLAYBACK_LIVE;
        if (r == RESULTS_REPLAY) {
            // The replay runs through the race code again and writes the same result fields, so
            // racer 0's laps, total and place are copied out first.
            for (int k = 0; k < 3; ++k) ReplayResultSave.LapTimes[k] = LapTimes[0][k];
            ReplayResultSave.RaceTotal = RaceTotals[0];
            ReplayResultSave.laps = Players[0].laps;
            ReplayResultSave.position = Players[0].position;
            PlaybackKind = PLAYBACK_REPLAY;
            PlayReplayVoice();
            return STAGE_RACE_SETUP;
        }
        // The replay branch has returned before this point, so the emeralds enter the progress
        // record only when the player finally moves on.
        if (EmeraldResultsShown) TakeEmeraldResults();
        if (r == RESULTS_AGAIN) return STAGE_RACE_SETUP;
        if (r == RESULTS_LEAVE && Course == COURSE_EMERALD && Players[0].position == 1) {
            ResetFrontEndView();
            EndCreditsSequence();
            return STAGE_LOGOS;
        }
        return STAGE_FRONT_END;
    default:
        return STAGE_FRONT_END;
    }
}

} // namespace

// Works in three steps: compare the race with the ghost stored for this sub-mode, course and
// character, replace the ghost when the race was faster or none was stored, and write it out.
// GhostResult stays 0 when there was nothing to compare, is 1 when the ghost held and 2 when it
// was beaten.
void UpdateTimeAttackGhost() {
    GhostResult = 0;
    uint32_t total = 0;
    // Only the low 24 bits of a lap time count. Three such values cannot overflow the 32-bit
    // total.
    for (int k = 0; k < 3; ++k) total += static_cast<uint32_t>(Players[0].lapTimes[k]) & 0xFFFFFF;
    const int d = SubMode, c = Course - 1, k = Players[0].type;
    if (GameSettings.GhostOn != 1 || !TimeAttackWithGhost() || Players[0].laps < 3) return;
    // Course and character become table indices below, so the ranges are tested before the first
    // access.
    if (c < 0 || c >= 5 || k < 0 || k >= 10) return;
    const bool present = GhostPresent[d][c][k] != 0;
    // The comparison counts only when the second racer was of the same character. An equal total
    // gives 1, and the next line likewise keeps the old ghost on a tie.
    if (present && Players[1].type == Players[0].type) GhostResult = total < GhostRaceTime[d][c][k] ? 2 : 1;
    if (present && total >= GhostRaceTime[d][c][k]) return;

    // The race becomes the new ghost. Without a stored ghost its best lap is this race's.
    const uint32_t storedTime = GhostRaceTime[d][c][k], storedBest = GhostBestLap[d][c][k];
    GhostRaceTime[d][c][k] = total;
    // UINT32_MAX loses to any 24-bit lap, so without a stored ghost the first lap sets the best.
    // With a stored best of 1200, laps of 1300, 1250 and 1190 give 1190.
    uint32_t best = present ? GhostBestLap[d][c][k] : UINT32_MAX;
    for (int lap = 0; lap < 3; ++lap) {
        uint32_t t = static_cast<uint32_t>(Players[0].lapTimes[lap]) & 0xFFFFFF;
        if (t < best) best = t;
    }
    GhostBestLap[d][c][k] = best;
    for (int i = 0; i < GHOSTSAMPLES_SIZE; ++i) GhostSamples[i] = PadBuffer[i];
    // Marks the samples in memory as usable, so a rerun chosen on the results screen can race them
    // without another LoadGhost.
    GhostLoaded = 1;
    // The ghost keeps the first frames that fit its buffer.
    GhostSampleCount = PadRecordCount < 0                   ? 0
                       : PadRecordCount > GHOSTSAMPLES_SIZE ? GHOSTSAMPLES_SIZE
                                                            : PadRecordCount;
    // Starts false, so the ghost counts as written only when SaveGhost says so.
    bool written = false;
    SaveGhost(&written);
    // A ghost that could not be written is not there: the table keeps what the files hold.
    if (!written) {
        GhostRaceTime[d][c][k] = storedTime;
        GhostBestLap[d][c][k] = storedBest;
        return;
    }
    GhostPresent[d][c][k] = 1;
}

// Status 2 counts as owned, so six emeralds at 2 and one at 1 unlock nothing. The unlock sets the
// character's status to 2, and the test for 0 keeps later calls from repeating it.
void TakeEmeraldResults() {
    bool allOwned = true;
    for (int i = 0; i < 7; ++i) {
        ProgressRecord.EmeraldStatus[i] = EmeraldWork[i];
        if (EmeraldWork[i] != 2) allOwned = false;
    }
    if (allOwned && ProgressRecord.CharacterStatus[9] == 0) {
        FrontEndState[FE_TENTHCHARACTER] = 40;
        ProgressRecord.CharacterStatus[9] = 2;
    }
}

void EnterFlowStage(int stage) {
    switch (stage) {
    case STAGE_TITLE:
        ResetFrontEndView();
        InitTitleStuff();
        break;
    case STAGE_MODE_MENU:
        // Whatever the flow did before, the mode menu starts from the grand prix line-up of one
        // player, one view and five racers. The grand prix branch of FlowAfterScreen relies on
        // this and sets only the mode; the other modes overwrite the counts.
        Course = COURSE_MENU;
        NetworkGame = 0;
        NetworkLobbyGame = 0;
        VIEWCOUNT = 1;
        PLAYERCOUNT = 1;
        RACERCOUNT = 5;
        break;
    case STAGE_TIME_ATTACK_MENU:
        GameMode = MODE_TIMEATTACK;
        break;
    case STAGE_MULTIPLAYER_JOIN:
        GameMode = MODE_MULTIPLAYER;
        break;
    case STAGE_NETWORK_LOBBY:
        // Cleared on entry and set again only when the lobby leads to a race, so backing out
        // leaves no lobby game behind.
        NetworkLobbyGame = 0;
        break;
    default:
        break;
    }
}

// Reads the result in the terms of its stage: the usual results first, then back, then the stage's
// own choices. The globals for the next stage are set only after those early returns, so leaving a
// menu does not start to configure a race.
int FlowAfterScreen(int stage, int r) {
    int usual;
    switch (stage) {
    case STAGE_TITLE:
        if (r == SCREEN_LOST) return STAGE_EXIT;
        // The test setting that opens the lobby goes on to the menus the first time, not to a demo.
        if (plat::Config().lobby && !LobbyOpenedFirst) return STAGE_FRONT_END;
        if (r == TITLE_DEMO) {
            PlaybackKind = PLAYBACK_DEMO;
            return STAGE_RACE_ENTRY;
        }
        return STAGE_FRONT_END;

    case STAGE_MODE_MENU:
        if ((usual = UsualResult(r, USUAL_ALL)) >= 0) return usual;
        switch (r) {
        case SCREEN_BACK:
            StopCD();
            return STAGE_TITLE;
        case MODEMENU_TIMEATTACK:
            return STAGE_TIME_ATTACK_MENU;
        case MODEMENU_MULTIPLAYER:
            return STAGE_MULTIPLAYER_JOIN;
        case MODEMENU_NETWORK:
            return STAGE_NETWORK_LOBBY;
        case MODEMENU_OPTIONS:
            return STAGE_OPTIONS;
        default: // the grand prix
            GameMode = MODE_GRANDPRIX;
            SubMode = SUB_RACE;
            return STAGE_CHARACTER_SELECT;
        }

    case STAGE_TIME_ATTACK_MENU:
        if ((usual = UsualResult(r, USUAL_ALL)) >= 0) return usual;
        if (r == SCREEN_BACK) return STAGE_MODE_MENU;
        // One racer is the base for every time attack. Tag raises it to five below, and a loaded
        // ghost raises it to two after the course is chosen.
        RACERCOUNT = 1;
        PLAYERCOUNT = 1;
        switch (r) {
        case TIMEATTACK_REVERSE:
            SubMode = SUB_REVERSE;
            break;
        case TIMEATTACK_BALLOONS:
            SubMode = SUB_BALLOONS;
            break;
        case TIMEATTACK_TAG: // against the four computer racers
            SubMode = SUB_TAG;
            RACERCOUNT = 5;
            break;
        default:
            SubMode = SUB_RACE;
            break; // forward
        }
        return STAGE_CHARACTER_SELECT;

    case STAGE_MULTIPLAYER_JOIN:
        if ((usual = UsualResult(r, USUAL_LOST | USUAL_QUIT)) >= 0) return usual;
        if (r == SCREEN_BACK || r < MULTIPLAYER_JOIN_FEWEST) return STAGE_MODE_MENU;
        // Held here until the multiplayer menu is answered, when it becomes the player, view and
        // racer count together: no computer racers, and one view for each player.
        FlowPlayerCount = r;
        return STAGE_MULTIPLAYER_MENU;

    case STAGE_MULTIPLAYER_MENU:
        if ((usual = UsualResult(r, USUAL_ALL)) >= 0) return usual;
        if (r == SCREEN_BACK) return STAGE_MODE_MENU;
        if (r == MULTIPLAYER_RACE) SubMode = SUB_RACE;
        if (r == MULTIPLAYER_BALLOONS) SubMode = SUB_BALLOONS;
        PLAYERCOUNT = VIEWCOUNT = RACERCOUNT = FlowPlayerCount;
        return STAGE_CHARACTER_SELECT;

    case STAGE_NETWORK_LOBBY: {
        if ((usual = UsualResult(r, USUAL_ALL)) >= 0) return usual;
        if (r == SCREEN_BACK) return STAGE_MODE_MENU;
        NetworkGame = 1;
        NetworkLobbyGame = 1;
        GameMode = MODE_MULTIPLAYER;
        // Each machine shows one view, although the race has as many racers as the session has
        // players.
        VIEWCOUNT = 1;
        // The session's player count sizes the race's tables: at least one, at most four.
        int players = ePlyrCount < 1 ? 1 : ePlyrCount > 4 ? 4 : ePlyrCount;
        PLAYERCOUNT = RACERCOUNT = players;
        // The racers take the characters the session's players chose.
        for (int i = 0; i < players; ++i) RacerCharacters[i] = Players[i].type;
        // Characters come from the session and the course from the host's description, so the
        // select screens and the entry stage are skipped.
        return STAGE_RACE_SETUP;
    }

    case STAGE_OPTIONS:
        // Saved before the result is looked at, so changed options are kept even when the window
        // was lost or the player quits.
        SaveGameState();
        if ((usual = UsualResult(r, USUAL_LOST | USUAL_QUIT)) >= 0) return usual;
        if (r == SCREEN_LOADSAVE) return STAGE_LOAD_SAVE;
        if (r == SCREEN_RANKING) return STAGE_TIME_RANKING;
        return STAGE_MODE_MENU;

    case STAGE_LOAD_SAVE:
    case STAGE_TIME_RANKING:
        if ((usual = UsualResult(r, USUAL_LOST | USUAL_IDLE)) >= 0) return usual;
        return STAGE_OPTIONS;

    case STAGE_CHARACTER_SELECT:
        if ((usual = UsualResult(r, USUAL_ALL)) >= 0) return usual;
        if (r == SCREEN_BACK) {
            if (FrontEndState[FE_RETURNMENU] == 6) return STAGE_TIME_ATTACK_MENU;
            if (FrontEndState[FE_RETURNMENU] == 7) return STAGE_MULTIPLAYER_MENU;
            return STAGE_MODE_MENU;
        }
        return STAGE_COURSE_SELECT;

    case STAGE_COURSE_SELECT:
        if ((usual = UsualResult(r, USUAL_ALL)) >= 0) return usual;
        if (r == SCREEN_BACK) return STAGE_CHARACTER_SELECT;
        if (TimeAttackWithGhost() && GameSettings.GhostOn == 1) {
            // Ghosts are stored by course and character, so this is the earliest stage where both
            // are known. A loaded ghost runs as the second racer.
            LoadGhost();
            if (GhostLoaded) RACERCOUNT = 2;
            GhostCharacter = Players[0].type;
        }
        for (int i = 0; i < PLAYERS; ++i) RacerCharacters[i] = Players[i].type;
        NetworkGame = 0;
        return STAGE_RACE_ENTRY;

    case STAGE_RESULTS:
        return ResultsAfterScreen(r);

    default:
        return STAGE_FRONT_END;
    }
}

int FlowAfterRaceLoop(int exit) {
    switch (exit) {
    case RACELOOP_END:
        return STAGE_AFTER_RACE;
    case RACELOOP_RESTART:
        return STAGE_RACE_SETUP;
    case RACELOOP_QUIT:
        if (GameMode == MODE_MULTIPLAYER && !NetworkGame && !NetworkLobbyGame) {
            // This path goes straight to the multiplayer menu and misses STAGE_FRONT_END, so it
            // does that stage's view and option set-up itself.
            FlowPlayerCount = PLAYERCOUNT;
            ResetFrontEndView();
            InitOptionStuff();
            return STAGE_MULTIPLAYER_MENU;
        }
        // Quitting the hidden-character race must not lose the emeralds of the grand prix race
        // before it, so its end stage still runs.
        if (GameMode == MODE_HIDDENRACE && EmeraldFlags != 0 && Course != COURSE_EMERALD)
            return STAGE_HIDDEN_RACE_END;
        return STAGE_FRONT_END;
    case RACELOOP_LEAVE_DEMO:
        // The race loop has already restored the effects volume when it returns this exit; only
        // the difficulty is left to put back.
        GameSettings.Difficulty = SavedDifficulty;
        return STAGE_LOGOS;
    case RACELOOP_LEAVE_REPLAY:
        return STAGE_RESULTS;
    case RACELOOP_LOST:
        return STAGE_EXIT;
    default:
        return STAGE_FRONT_END;
    }
}

// A stage runs in a fixed order: entry work, screen or race, transition. The entry work must come
// first because it sets globals such as GameMode for the screen that follows. An unknown stage
// leads to the front end.
int RunFlowStage(int stage) {
    EnterFlowStage(stage);
    switch (stage) {
    case STAGE_LOGOS:
        ResetFrontEndView();
        // Only an 8-bit screen draws through a palette, so the logo colours are installed just for
        // that depth.
        if (SBPP == 8) InstallPalette(LogoPalette.data(), 1);
        if (KobuLogoScreen() == SCREEN_LOST) return STAGE_EXIT;
        if (QuenwickLogoScreen() == SCREEN_LOST) return STAGE_EXIT;
        return STAGE_TITLE;
    case STAGE_TITLE:
        return FlowAfterScreen(stage, TitleScreen());
    case STAGE_FRONT_END:
        NetworkGame = 0;
        ResetFrontEndView();
        InitOptionStuff();
        // A run setting for tests: the lobby opens where the mode menu would first show, as the
        // mode menu's network entry would open it.
        if (plat::Config().lobby && !LobbyOpenedFirst) {
            // Set before the lobby opens, so later visits reach the mode menu and the title screen
            // can start demos again.
            LobbyOpenedFirst = 1;
            return STAGE_NETWORK_LOBBY;
        }
        return STAGE_MODE_MENU;
    case STAGE_MODE_MENU:
        return FlowAfterScreen(stage, ModeSelectScreen());
    case STAGE_TIME_ATTACK_MENU:
        return FlowAfterScreen(stage, TimeAttackModeSelectScreen());
    case STAGE_MULTIPLAYER_JOIN:
        return FlowAfterScreen(stage, MultiPlayerScreen());
    case STAGE_MULTIPLAYER_MENU:
        return FlowAfterScreen(stage, MultiPlayerModeSelectScreen());
    case STAGE_NETWORK_LOBBY:
        return FlowAfterScreen(stage, NetworkScreen());
    case STAGE_OPTIONS:
        return FlowAfterScreen(stage, OptionsScreen());
    case STAGE_LOAD_SAVE:
        return FlowAfterScreen(stage, LoadSaveScreen());
    case STAGE_TIME_RANKING:
        return FlowAfterScreen(stage, TimeRankingScreen());
    case STAGE_CHARACTER_SELECT:
        return FlowAfterScreen(stage, CharacterSelectScreen());
    case STAGE_COURSE_SELECT:
        return FlowAfterScreen(stage, CourseSelectScreen());
    case STAGE_RACE_ENTRY:
        return RaceEntryStage();
    case STAGE_RACE_SETUP:
        RaceSetup();
        return STAGE_RACE_START;
    case STAGE_RACE_START:
        RaceStart();
        return FlowAfterRaceLoop(RunRaceFrameLoop());
    case STAGE_AFTER_RACE:
        return AfterRaceStage();
    case STAGE_RESULTS:
        return ResultsStage();
    case STAGE_HIDDEN_RACE_END:
        return HiddenRaceEndStage();
    default:
        return STAGE_FRONT_END;
    }
}

// Each pass replaces the stage with its successor, so stages never call each other and the stack
// does not grow, however long the game runs.
int RunGameFlow() {
    int stage = STAGE_LOGOS;
    while (stage != STAGE_EXIT) {
        SetGameStage(1);
        stage = RunFlowStage(stage);
    }
    // The network message thread ends before the program does.
    if (hMsgThreadHandle) DestroyThread();
    return 0;
}
