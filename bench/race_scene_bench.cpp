// A whole race frame of the generated island at 640 x 480 with five racers on the grid, built and
// drawn by each back end, with one view and with four: the scene build and, on the software back
// end, the software frame (sky, sea, ground, order table, borders); on the 3D device the scene
// build draws everything itself. Reports the frame time as a share of the 32 ms budget.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "platform/backend.h"
#include "platform/display_host.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_display.h"
#include "platform/window.h"
#include "race/cameras.h"
#include "race/race_state.h"
#include "raster/ground.h"
#include "raster/palette.h"
#include "raster/raster_state.h"
#include "raster/screen_passes.h"
#include "scene/scene.h"
#include "shell/d3dapp.h"
#include "shell/gameflow.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/tpages.h"
#include "shell/winmain.h"

namespace {

// Opens the headless display in 640 x 480 x 16 on the chosen back end and sets up a grand-prix
// race on the island with `views` players; false when the display or the tables fail.
bool SetUpRace(bool with3D, int views) {
    plat::InstallBackend(plat::headless::CreateHeadlessBackend());
    plat::SetProgramFolder(ZARVOR_BUILD_DIR); // the generated data tree
    plat::headless::ResetDisplay();
    ResetShellState();
    D3DAppISetDefaults();
    RenderMode = RENDER_SOFT;
    DefaultGameSettings();
    plat::headless::ConfigureDisplayMachine(plat::DefaultDisplayMachine(with3D));
    if (!ExamineMachine()) return false;
    GameWindow = hWndMain = d3dappi.hwnd = plat::CreateGameWindow("BackBuffer", "BackBuffer");
    RVOverrideDisplayMode(640, 480, 16);
    if (!CreateD3DApp("")) return false;
    SWIDTH = d3dappi.RenderSize.cx, SHEIGHT = d3dappi.RenderSize.cy;
    if (!InitZarvoR_B()) return false;
    SetScreenDimensions();
    SetViewSize();
    SetMainViewport();
    Course = COURSE_ISLAND, GameMode = views > 1 ? 1 : 0, SubMode = SUB_RACE, PlaybackKind = PLAYBACK_LIVE;
    PLAYERCOUNT = VIEWCOUNT = views, RACERCOUNT = 5;
    for (int i = 0; i < PLAYERS; ++i) Players[i].type = int16_t(i); // as character select leaves them
    GameSettings.WeatherMode = 1;
    RunFlowStage(STAGE_RACE_SETUP);
    RaceStart();
    while (FadeState != 0) StepFade();
    InitPlayfieldQuads();
    for (int v = 0; v < views; ++v) {
        ResetChaseCamera(RacerTable[v], &ChaseCamera[v]);
        UpdateChaseCamera(RacerTable[v], v, v);
    }
    return true;
}

void TearDownRace() {
    D3DAppDestroy();
    FreeTPageBuffers();
    plat::headless::ResetDisplay();
}

void BM_RaceFrame(benchmark::State& state) {
    const bool with3D = state.range(0) != 0;
    const int views = int(state.range(1));
    if (!SetUpRace(with3D, views)) {
        state.SkipWithError("no display or tables");
        TearDownRace();
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        DrawListCount = 0;
        BuildScene();
        if (RenderMode == RENDER_SOFT) S3D_RenderFrame();
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Presenting is the platform's, outside the measured frame.
        if (RenderMode == RENDER_SOFT)
            d3dappi.lpFrontBuffer->Flip(nullptr, plat::DDFLIP_WAIT);
        else
            D3DAppShowBackBuffer();
    }
    const double perFrame = seconds / double(state.iterations());
    state.counters["budget_share"] = perFrame / 0.032;
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(std::string(with3D ? "3D device" : "software 16-bit") + ", " + std::to_string(views) +
                   " view(s), island grid, five racers");
    TearDownRace();
}
BENCHMARK(BM_RaceFrame)
    ->Args({0, 1})
    ->Args({0, 4})
    ->Args({1, 1})
    ->Args({1, 4})
    ->Unit(benchmark::kMicrosecond);

} // namespace
