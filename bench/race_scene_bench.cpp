// A whole race frame of the generated island with five racers on the grid, built and drawn by each
// back end, with one view and with four, at 640 x 480 (and the 3D device at 1024 x 768 too): the
// scene build and, on the software back end, the software frame (sky, sea, ground, order table,
// borders); on the 3D device the scene build draws everything itself. The 3D device drawn by the
// graphics card (an SDL window; under Xvfb Mesa's software driver) also counts reading the frame
// back, which finishes it. Reports the frame time as a share of the 32 ms budget, as wall time and
// as the process's CPU time (every thread), and for the 3D device the ratios to the software back
// end's frame of the same views measured earlier in the same run. The attract demo's frame is the
// first demo's race (its course, racers and weather as the demo file sets them) on either back end;
// BM_DemoFrameInTurns measures it on both back ends in turns, for a ratio that machine drift leaves be.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/frame_marks.h"
#include "core/app_state.h"
#include "core/d3dapp.h"
#include "core/machine.h"
#include "core/screen_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "core/tpages.h"
#include "platform/devices/raster3d.h"
#include "platform/os/backend.h"
#include "platform/os/display_host.h"
#include "platform/os/files.h"
#include "platform/os/headless/headless.h"
#include "platform/os/headless/headless_display.h"
#include "platform/os/sdl/sdl_backend.h"
#include "platform/os/window.h"
#include "race/cameras.h"
#include "race/demo.h"
#include "race/race_state.h"
#include "raster/ground.h"
#include "raster/palette.h"
#include "raster/raster_state.h"
#include "raster/screen_passes.h"
#include "scene/scene.h"
#include "shell/gameflow.h"
#include "shell/shell_state.h"
#include "shell/winmain.h"

namespace {

double ProcessSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A frame's wall and CPU seconds (or their means over frames).
struct FrameTimes {
    double wall = 0, cpu = 0;
};
// The software back end's per frame at 640 x 480, by views (1 or 4; 0 the attract demo), for the 3D
// device's ratios.
FrameTimes SoftwareFrame[5];

// Opens the headless display at width x height x 16 on the chosen back end and sets up a grand-prix
// race on the island with `views` players (the first attract demo's race for views 0); false when
// the display or the tables fail.
bool SetUpRace(bool with3D, int views, int width, int height, bool onCard) {
    if (onCard) {
        std::unique_ptr<plat::Backend> sdl = plat::sdl::CreateSdlBackend(nullptr);
        if (!sdl) return false;
        plat::InstallBackend(std::move(sdl));
    } else {
        plat::InstallBackend(plat::headless::CreateHeadlessBackend());
    }
    plat::SetProgramFolder(ZARVOR_BUILD_DIR); // the generated data tree
    plat::headless::ResetDisplay();
    ResetShellState();
    D3DAppISetDefaults();
    RenderMode = RENDER_SOFT;
    DefaultGameSettings();
    plat::headless::ConfigureDisplayMachine(plat::DefaultDisplayMachine(with3D));
    if (!ExamineMachine()) return false;
    GameWindow = hWndMain = d3dappi.hwnd = plat::CreateGameWindow("BackBuffer", "BackBuffer");
    if (onCard && !plat::CurrentBackend().Gpu()) return false;
    RVOverrideDisplayMode(width, height, 16);
    if (!CreateD3DApp("")) return false;
    SWIDTH = d3dappi.RenderSize.cx, SHEIGHT = d3dappi.RenderSize.cy;
    if (!InitZarvoR_B()) return false;
    SetScreenDimensions();
    SetViewSize();
    SetMainViewport();
    Course = COURSE_ISLAND, GameMode = views > 1 ? 1 : 0, SubMode = SUB_RACE, PlaybackKind = PLAYBACK_LIVE;
    PLAYERCOUNT = VIEWCOUNT = views, RACERCOUNT = 5;
    for (int i = 0; i < PLAYERS; ++i) Players[i].type = int16_t(i); // as character select leaves them
    if (views == 0) {
        PlaybackKind = PLAYBACK_DEMO;
        DemoIndex = -1;
        if (!LoadNextDemo()) return false;
        views = VIEWCOUNT;
    }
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
    plat::InstallBackend(plat::headless::CreateHeadlessBackend());
}

// One measured frame: the scene built and drawn, and on the card read back. The software device's
// scenes may still be drawing on its row threads when the build returns: the frame ends when they are
// done.
void DrawRaceFrame(bool onCard) {
    ZARVOR_FRAME_START();
    DrawListCount = 0;
    BuildScene();
    if (RenderMode == RENDER_SOFT) S3D_RenderFrame();
    plat::raster::FinishTriangles();
    if (onCard) {
        plat::SurfaceDesc frame;
        if (d3dappi.lpBackBuffer->Lock(nullptr, &frame, 0, nullptr) == plat::DD_OK)
            d3dappi.lpBackBuffer->Unlock(nullptr);
    }
    ZARVOR_FRAME_END("race frame");
}

// One frame drawn and timed (wall and process CPU seconds), then presented outside the measure.
FrameTimes TimedFrame(bool onCard) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessSeconds();
    DrawRaceFrame(onCard);
    benchmark::ClobberMemory();
    const FrameTimes frame{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                           ProcessSeconds() - cpuStart};
    // Presenting is the platform's, outside the measured frame.
    if (RenderMode == RENDER_SOFT)
        d3dappi.lpFrontBuffer->Flip(nullptr, plat::DDFLIP_WAIT);
    else
        D3DAppShowBackBuffer();
    return frame;
}

void BM_RaceFrame(benchmark::State& state) {
    const bool with3D = state.range(0) != 0;
    const int views = int(state.range(1));
    const int width = int(state.range(2)), height = width == 1024 ? 768 : width == 320 ? 240 : 480;
    const bool onCard = state.range(3) != 0;
    // The software device's threads: 1 draws in the frame's own thread, 0 takes the default.
    const int threads = int(state.range(4));
    plat::raster::SetRowThreads(threads);
    if (!SetUpRace(with3D, views, width, height, onCard)) {
        state.SkipWithError(onCard ? "no OpenGL device, display or tables" : "no display or tables");
        TearDownRace();
        return;
    }
    double seconds = 0, cpu = 0;
    for (auto _ : state) {
        const FrameTimes frame = TimedFrame(onCard);
        seconds += frame.wall;
        cpu += frame.cpu;
    }
    const double perFrame = seconds / double(state.iterations());
    const double cpuPerFrame = cpu / double(state.iterations());
    state.counters["budget_share"] = perFrame / 0.032;
    state.counters["cpu_share"] = cpuPerFrame / 0.032;
    if (width == 640 && !onCard) {
        FrameTimes& ref = SoftwareFrame[views];
        if (!with3D) ref = {perFrame, cpuPerFrame};
        if (with3D && ref.wall > 0) {
            state.counters["over_software"] = perFrame / ref.wall;
            state.counters["cpu_over_software"] = cpuPerFrame / ref.cpu;
        }
    }
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(
        std::string(with3D ? (onCard ? "3D device on OpenGL" : "3D device") : "software 16-bit") + ", " +
        std::to_string(width) + "x" + std::to_string(height) + ", " +
        (views ? std::to_string(views) + " view(s), island grid, five racers" : "attract demo race") +
        (with3D && !onCard ? ", " + std::to_string(plat::raster::RowThreads()) + " thread(s)" : ""));
    plat::raster::SetRowThreads(0);
    TearDownRace();
}
// Arguments: 3D device, views (0 the attract demo), width, drawn by the graphics card, the software
// device's threads.
BENCHMARK(BM_RaceFrame)
    ->Args({0, 1, 640, 0, 0})
    ->Args({0, 4, 640, 0, 0})
    ->Args({0, 0, 640, 0, 0})
    ->Args({0, 1, 320, 0, 0})
    ->Args({0, 4, 320, 0, 0})
    ->Args({1, 0, 640, 0, 1})
    ->Args({1, 0, 640, 0, 0})
    ->Args({1, 1, 640, 0, 1})
    ->Args({1, 1, 640, 0, 0})
    ->Args({1, 4, 640, 0, 1})
    ->Args({1, 4, 640, 0, 0})
    ->Args({1, 1, 640, 0, 4})
    ->Args({1, 4, 640, 0, 4})
    ->Args({1, 1, 320, 0, 1})
    ->Args({1, 1, 1024, 0, 1})
    ->Args({1, 1, 1024, 0, 0})
    ->Args({1, 1, 640, 1, 0})
    ->Args({1, 1, 1024, 1, 0})
    ->Unit(benchmark::kMicrosecond);

// The attract demo's frame on both back ends in turns: every round sets the demo's race up on the
// software back end, times DEMO_ROUND_FRAMES frames, then does the same on the 3D device, so each
// ratio compares frames measured within a second of each other. A machine whose speed drifts over
// the minutes a whole run takes (other work, its clock) moves both sides of a round alike, where the
// ratios of BM_RaceFrame divide by a reference measured up to a minute earlier. Reports the median
// round's ratios and the medians of each side, per frame.
constexpr int DEMO_ROUND_FRAMES = 100;
// Frames drawn after each set-up before the timed ones: the first fill the caches and start the
// row threads.
constexpr int DEMO_WARM_FRAMES = 10;

// The demo frame on one back end: per-frame wall and CPU seconds over DEMO_ROUND_FRAMES frames; a
// negative wall when the race could not be set up.
FrameTimes DemoFrames(bool with3D, int threads) {
    plat::raster::SetRowThreads(threads);
    FrameTimes sum{};
    if (SetUpRace(with3D, 0, 640, 480, false)) {
        for (int i = 0; i < DEMO_WARM_FRAMES; ++i) TimedFrame(false);
        for (int i = 0; i < DEMO_ROUND_FRAMES; ++i) {
            const FrameTimes frame = TimedFrame(false);
            sum.wall += frame.wall;
            sum.cpu += frame.cpu;
        }
        sum.wall /= DEMO_ROUND_FRAMES;
        sum.cpu /= DEMO_ROUND_FRAMES;
    } else {
        sum.wall = -1;
    }
    plat::raster::SetRowThreads(0);
    TearDownRace();
    return sum;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_DemoFrameInTurns(benchmark::State& state) {
    const int threads = int(state.range(0)); // the software device's: 1 the frame's own thread, 0 the default
    std::vector<double> cpuRatio, wallRatio, softCpu, deviceCpu, deviceWall;
    for (auto _ : state) {
        const FrameTimes soft = DemoFrames(false, 0), device = DemoFrames(true, threads);
        if (soft.wall < 0 || device.wall < 0) {
            state.SkipWithError("no display or tables");
            return;
        }
        cpuRatio.push_back(device.cpu / soft.cpu);
        wallRatio.push_back(device.wall / soft.wall);
        softCpu.push_back(soft.cpu);
        deviceCpu.push_back(device.cpu);
        deviceWall.push_back(device.wall);
        state.SetIterationTime(device.wall);
    }
    if (cpuRatio.empty()) return;
    state.counters["cpu_over_software"] = Median(cpuRatio);
    state.counters["over_software"] = Median(wallRatio);
    state.counters["cpu_over_software_max"] = *std::max_element(cpuRatio.begin(), cpuRatio.end());
    state.counters["software_cpu_us"] = Median(softCpu) * 1e6;
    state.counters["device_cpu_us"] = Median(deviceCpu) * 1e6;
    state.counters["budget_share"] = Median(deviceWall) / 0.032;
    state.counters["cpu_share"] = Median(deviceCpu) / 0.032;
    plat::raster::SetRowThreads(threads);
    state.SetLabel("attract demo race, 640x480, 3D device (" + std::to_string(plat::raster::RowThreads()) +
                   " thread(s)) and software 16-bit in turns, " + std::to_string(DEMO_ROUND_FRAMES) +
                   " frames a side a round");
    plat::raster::SetRowThreads(0);
}
// Argument: the software device's threads. Each iteration is one round of both back ends.
BENCHMARK(BM_DemoFrameInTurns)->Arg(1)->Arg(0)->Iterations(9)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
