/*
 * Builds a running single-player race by writing the game's globals directly, with no menus or
 * countdown run first. Set-up opens the window and input on top of the base fixture's device,
 * resets the race state, then lays out the screen from the device's render size. Tear-down undoes
 * this in nearly the reverse order, and the key helper feeds input in between.
 */
#include "tests/support/live_race_fixture.h"

#include "core/app_state.h"
#include "core/pause_state.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "frontend/input.h"
#include "net/net_state.h"
#include "platform/calllog.h"
#include "platform/os/window.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "shell/shell_state.h"

void LiveRaceTest::SetUp() {
    DeviceTest::SetUp();
    // A failed assertion returns from here at once, so none of the race state below is set in that
    // case.
    ASSERT_EQ(Create(plat::DefaultDisplayMachine(false)), 1);
    DefaultKeys();
    InitDirectInput();
    for (Player& p : Players) p = Player{};
    GameMode = MODE_GRANDPRIX, SubMode = SUB_RACE, Course = COURSE_ISLAND, PlaybackKind = PLAYBACK_LIVE,
    MirrorMode = 0, HostSimulates = 0;
    PLAYERCOUNT = 1, RACERCOUNT = 5, VIEWCOUNT = 1;
    NetworkGame = 0, NetworkLobbyGame = 0;
    Countdown = 0, PodiumCounter = 0, RaceEndCode = 0, StartTimer = 0, FrameCounter = 0, FinishCount = 0;
    FadeState = 0, FadeLevel = 0, FadeStep = 8;
    Paused = PauseLatch = PauseSelection = PauseChosen = PauseNavLatch = 0;
    PadStreamLength = PADBUFFER_SIZE, PadRecordCount = 0, PadPlayPos = 0;
    AnyPad = 0, FrameSkip = 0, TotalFrames = 0;
    RenderMode = RENDER_SOFT;
    RaceCounters[RACETYPE] = 0;
    GhostLoaded = 0, GhostSampleCount = 0;
    GameSettings.GhostOn = 1;
    GameSettings.CDMusic = 0;
    GameSettings.TrackParticles = 0;
    // The screen laid out for the device's back buffer, as start-up and race set-up do.
    SWIDTH = d3dappi.RenderSize.cx, SHEIGHT = d3dappi.RenderSize.cy;
    GameSettings.ViewSize = 4, GameSettings.Interlace = 0;
    // The layout calls come after the screen size, view size and view count they are meant to work
    // from.
    SetScreenDimensions();
    SetViewSize();
    SetMainViewport();
    SetPlayerViewports();
}

void LiveRaceTest::TearDown() {
    plat::StopCallLog();
    CloseDirectInput();
    DeviceTest::TearDown();
    // The window outlives the base tear-down, which still has the device to deal with.
    plat::DestroyGameWindow(GameWindow);
    GameWindow = nullptr;
}

void LiveRaceTest::Keys(std::initializer_list<uint8_t> down) {
    // Releasing all 256 codes first drops keys left from an earlier call. The counter is an int
    // because a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int c = 0; c < 256; ++c) Backend().SetKey(static_cast<uint8_t>(c), false);
    for (uint8_t c : down) Backend().SetKey(c, true);
}
