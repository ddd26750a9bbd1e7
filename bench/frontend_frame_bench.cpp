// Front-end screens at 640 x 480 x 16 on the 3D device (drawn by the software device) and on the
// software back end: the title, the mode menu, the options, character and course select, the
// results and the join screen, each entered afresh and measured over the frames after its fade-in.
// Reports the process CPU time per frame (every thread) and the wall time, as shares of the 32 ms
// budget, and on the 3D device the ratio to the software back end's figure measured in this run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "bench/frame_marks.h"
#include "core/app_state.h"
#include "core/d3dapp.h"
#include "core/input_devices.h"
#include "core/machine.h"
#include "core/screen_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "core/tpages.h"
#include "frontend/input.h"
#include "frontend/screen_frame.h"
#include "frontend/screens.h"
#include "platform/os/backend.h"
#include "platform/os/display_host.h"
#include "platform/os/events.h"
#include "platform/os/files.h"
#include "platform/os/headless/headless.h"
#include "platform/os/headless/headless_display.h"
#include "platform/os/window.h"
#include "raster/palette.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"
#include "scene/scene.h"
#include "scene/scene_state.h"
#include "shell/shell_state.h"
#include "shell/winmain.h"

namespace {

double ProcessSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

int Title() {
    InitTitleStuff();
    return TitleScreen();
}
int Results() {
    return ResultsScreen(0);
}

struct ScreenCase {
    const char* name;
    int (*screen)();
};
const ScreenCase SCREENS[] = {
    {"title", Title},
    {"mode menu", ModeSelectScreen},
    {"options", OptionsScreen},
    {"character select", CharacterSelectScreen},
    {"course select", CourseSelectScreen},
    {"results", Results},
    {"join", MultiPlayerScreen},
};
constexpr int SCREEN_COUNT = int(sizeof SCREENS / sizeof SCREENS[0]);

// The frames a run skips (the fade-in and the screen's first steps) and then measures.
constexpr int SKIPPED_FRAMES = 40, MEASURED_FRAMES = 60;

struct FramesDone {};

// The software back end's CPU time per frame of each screen, for the 3D device's ratio.
double SoftwareCpu[SCREEN_COUNT] = {};

bool OpenScreens(bool with3D, plat::headless::HeadlessBackend*& backend) {
    auto headless = plat::headless::CreateHeadlessBackend();
    backend = static_cast<plat::headless::HeadlessBackend*>(headless.get());
    plat::InstallBackend(std::move(headless));
    plat::SetProgramFolder(ZARVOR_BUILD_DIR); // the generated data tree
    plat::headless::ResetDisplay();
    ResetShellState();
    D3DAppISetDefaults();
    RenderMode = RENDER_SOFT;
    DefaultGameSettings();
    GameSettings.Interlace = 0;
    plat::headless::ConfigureDisplayMachine(plat::DefaultDisplayMachine(with3D));
    if (!Handshake4) Handshake4 = plat::CreateEvent(true, true, "Handshake4");
    if (!ExamineMachine()) return false;
    GameWindow = hWndMain = d3dappi.hwnd = plat::CreateGameWindow("BackBuffer", "BackBuffer");
    RVOverrideDisplayMode(640, 480, 16);
    if (!CreateD3DApp("")) return false;
    SWIDTH = d3dappi.RenderSize.cx, SHEIGHT = d3dappi.RenderSize.cy;
    if (!InitZarvoR_B()) return false;
    if (RenderMode == RENDER_SOFT && !DrawList) {
        // Start-up allocates the draw list once a process.
        static std::vector<DrawListPrim> list(DRAWLIST_SIZE);
        DrawList = list.data();
    }
    SetScreenDimensions();
    SetViewSize();
    SetMainViewport();
    DefaultKeys();
    InitDirectInput();
    ResetFrontEndView();
    FadeLevel = -256, FadeState = 0, FadeStep = 8;
    InitOptionStuff();
    return true;
}

void CloseScreens() {
    CloseDirectInput();
    FreeSoftTPages();
    ClosePaletteStuff();
    D3DAppDestroy();
    FreeTPageBuffers();
    plat::CloseEvent(Handshake4);
    Handshake4 = nullptr;
    if (GameWindow) plat::DestroyGameWindow(GameWindow);
    GameWindow = nullptr;
    plat::headless::ResetDisplay();
    plat::InstallBackend(plat::headless::CreateHeadlessBackend());
}

void BM_FrontEndScreen(benchmark::State& state) {
    const bool with3D = state.range(0) != 0;
    const int which = int(state.range(1));
    const ScreenCase& screen = SCREENS[which];
    plat::headless::HeadlessBackend* backend = nullptr;
    if (!OpenScreens(with3D, backend)) {
        state.SkipWithError("no display or tables");
        CloseScreens();
        return;
    }
    double cpu = 0, wall = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        int frame = 0;
        double cpuAt = 0;
        auto wallAt = std::chrono::steady_clock::now();
        TotalFrames = 0;
        backend->SetPresentObserver([&](uint64_t) {
            ++frame;
            const double now = ProcessSeconds();
            const auto wallNow = std::chrono::steady_clock::now();
            ZARVOR_FRAME_END(frame > SKIPPED_FRAMES ? "measured screen frame" : "screen frame");
            if (frame > SKIPPED_FRAMES) {
                cpu += now - cpuAt;
                wall += std::chrono::duration<double>(wallNow - wallAt).count();
                ++frames;
            }
            if (frame == SKIPPED_FRAMES + MEASURED_FRAMES) throw FramesDone{};
            cpuAt = now, wallAt = wallNow;
        });
        try {
            screen.screen();
        } catch (const FramesDone&) {
        }
        backend->SetPresentObserver(nullptr);
    }
    if (frames) {
        const double cpuPerFrame = cpu / double(frames);
        state.counters["cpu_share"] = cpuPerFrame / 0.032;
        state.counters["wall_share"] = wall / double(frames) / 0.032;
        if (!with3D) SoftwareCpu[which] = cpuPerFrame;
        if (with3D && SoftwareCpu[which] > 0)
            state.counters["cpu_over_software"] = cpuPerFrame / SoftwareCpu[which];
    }
    state.SetLabel(std::string(screen.name) + (with3D ? ", 3D device" : ", software 16-bit"));
    CloseScreens();
}

void ScreenArguments(benchmark::internal::Benchmark* b) {
    for (int s = 0; s < SCREEN_COUNT; ++s) b->Args({0, s})->Args({1, s});
}
// Arguments: the 3D device, the screen.
BENCHMARK(BM_FrontEndScreen)->Apply(ScreenArguments)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
