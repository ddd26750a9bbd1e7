#include "shell/shutdown.h"

#include <algorithm>
#include <iterator>

#include "core/app_state.h"
#include "core/cdaudio.h"
#include "core/d3dapp.h"
#include "core/input_devices.h"
#include "core/machine_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "platform/calllog.h"
#include "platform/os/com.h"
#include "platform/os/window.h"
#include "race/race_state.h"
#include "race/sound.h"
#include "raster/palette.h"
#include "raster/texture_pages.h"
#include "scene/scene_state.h"
#include "shell/shell_state.h"

namespace {
template <typename T> void FreeArray(T*& p) {
    delete[] p;
    p = nullptr;
}
} // namespace

void ReleaseChooserDisplay() {
    plat::LogCall("ReleaseChooserDisplay");
    ReleaseObject(ChooserBack);
    ReleaseObject(ChooserFront);
    ReleaseObject(ChooserDD);
}

void FreeTrackArrays() {
    plat::LogCall("FreeTrackArrays");
    FreeCourseTables();
}

void FreeTextures() {
    plat::LogCall("FreeTextures");
    FreeSoftTPages();
}

void ShutDown() {
    plat::LogCall("ShutDown");
    if (ShutDownDone) plat::ExitProcess(0);
    ShutDownDone = 1;

    StopCD();
    FreeTrackArrays();
    // A demo or replay lowers the effects volume and a demo replaces the difficulty while it
    // plays: the player's own values are the ones saved.
    if (PlaybackKind != PLAYBACK_LIVE && GameSettings.CDMusic == 1) GameSettings.SfxVolume = SavedSfxVolume;
    if (PlaybackKind == PLAYBACK_DEMO) GameSettings.Difficulty = SavedDifficulty;

    // The autorun value is the system's, not the game's: it is put back first, so that a disk
    // the game's own files fill leaves it restored.
    RestoreCDAutoRun();
    SaveGameState();
    SavePadTypes();
    CloseCDDevice();
    plat::CoUninitialize();

    FreeArray(Parallax);
    FreeArray(ParallaxWork);
    FreeArray(Parallax2);
    Parallax2Ready = 0;
    FreeDrawList();
    // No bucket may keep pointing into the freed list.
    std::fill(std::begin(OrderTable), std::end(OrderTable), nullptr);
    DrawListCount = 0;
    FreeTextures();

    CloseDirectInput();
    CloseDirectSound();
    ClosePaletteStuff();
    D3DAppDestroy();

    plat::ShowCursor(true);
    plat::DestroyGameWindow(GameWindow);
    GameWindow = nullptr;
    plat::ExitProcess(0);
}

void QuitZarvoR() {
    plat::LogCall("QuitZarvoR");
    if (!EarlyExit) ShutDown();
    // The renderer chooser runs: the display device, the course arrays and the settings are not
    // set up yet, so nothing is saved.
    RestoreCDAutoRun();
    FreeTextures();
    CloseDirectInput();
    CloseDirectSound();
    ReleaseChooserDisplay();
    plat::DestroyGameWindow(GameWindow);
    GameWindow = nullptr;
    plat::ExitProcess(0);
}
