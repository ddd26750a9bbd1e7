// Records the nine attract demos by driving them, on the data tree the generator wrote. Each demo's
// race is set up the way the attract loop sets it up, racer 0 is steered from the keyboard along the
// course's position points, and the game itself records the pad words and writes the demo file.
// Every file is then played back as a demo and must give the same racers frame by frame, with racer
// 0 over the line at least once. Last, a racer is driven into the walls of every course of the tree:
// a course that holds it for good fails the run. The courses are recorded and checked side by side,
// each in a process of its own.
//
//   zarvor_demo_maker --out FOLDER
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "core/app_state.h"
#include "core/cdaudio.h"
#include "core/d3dapp.h"
#include "core/input_devices.h"
#include "core/machine.h"
#include "core/pause_state.h"
#include "core/screen_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "frontend/input.h"
#include "platform/fnv.h"
#include "platform/os/backend.h"
#include "platform/os/files.h"
#include "platform/os/headless/headless.h"
#include "platform/os/window.h"
#include "platform/scancodes.h"
#include "race/demo.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "race/sound.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"
#include "scene/scene.h"
#include "shell/gameflow.h"
#include "shell/raceloop.h"
#include "shell/shell_state.h"
#include "shell/winmain.h"
#include "tools/sampledata/course_drive.h"
#include "tools/sampledata/course_layout.h"
#include "tools/sampledata/demos.h"

namespace {

namespace fs = std::filesystem;

// Racer state by pad word: after k words of the demo, a hash of every racer.
using StateByWord = std::map<int32_t, uint64_t>;

uint64_t RacersHash() {
    uint64_t h = plat::FNV_OFFSET_BASIS;
    auto mix = [&h](int64_t v) { h = plat::FnvWord(h, static_cast<uint64_t>(v)); };
    for (const Player& r : Players)
        for (int64_t v : {int64_t{r.x}, int64_t{r.y}, int64_t{r.z}, int64_t{r.pitch}, int64_t{r.heading},
                          int64_t{r.roll}, int64_t{r.vx}, int64_t{r.vy}, int64_t{r.vz},
                          int64_t{r.forwardSpeed}, int64_t{r.laps}, int64_t{r.position}, int64_t{r.rings}})
            mix(v);
    return h;
}

using sampledata::DrivingStyle;
// Tried in order until racer 0 finishes its lap.
constexpr DrivingStyle kStyles[] = {sampledata::kBrisk, sampledata::kSteady};

// The headless platform with a driver at the wheel: at the start of every frame it looks at racer
// 0 and holds the keys a player would, and it notes the racers' state against the words so far.
class DrivingBackend : public plat::headless::HeadlessBackend {
  public:
    // Driving with a style, or (null) watching a playback.
    void Start(const DrivingStyle* style) {
        style_ = style;
        states.clear();
        lapWord = -1;
        overrun = false;
    }

    bool PumpEvents() override {
        const int32_t words = style_ ? PadRecordCount : PadPlayPos;
        // The state right after each word's frame.
        if (Countdown <= kCountdownRecorded && words > 0) states.emplace(words, RacersHash());
        if (lapWord < 0 && Players[0].laps >= 1) lapWord = words;
        if (style_) Drive(*style_, words);
        return HeadlessBackend::PumpEvents();
    }

    StateByWord states;
    int32_t lapWord = -1; // words recorded when racer 0 first crossed the line
    bool overrun = false; // the word limit came before the first lap

  private:
    // Once the lap is done and shown for a while, the recording stops and the race fades out.
    void Drive(const DrivingStyle& style, int32_t words) {
        const bool done = lapWord >= 0 && words >= lapWord + kWordsAfterLap;
        if ((done || words >= kDemoWordLimit) && RaceEndCode == 0) {
            overrun = !done;
            PadStreamLength = PadRecordCount; // nothing more is recorded
            RaceEndCode = kEndedByPlayer;
            FadeState = 2;
            FadeStep = 16;
        }
        const uint16_t pad =
            RaceEndCode == 0 && Countdown == 0 ? sampledata::SteerAlongCourse(Players[0], style) : 0;
        SetKey(plat::DIK_UP, (pad & PAD_UP) != 0);
        SetKey(plat::DIK_LEFT, (pad & PAD_LEFT) != 0);
        SetKey(plat::DIK_RIGHT, (pad & PAD_RIGHT) != 0);
    }

    static constexpr int32_t kCountdownRecorded = 60; // pad words are taken from this countdown value on
    static constexpr int32_t kWordsAfterLap = 90;     // three seconds past the line
    static constexpr int32_t kDemoWordLimit = 6000;
    static constexpr int32_t kEndedByPlayer = 3;
    const DrivingStyle* style_ = nullptr;
};

DrivingBackend* Driver() {
    return static_cast<DrivingBackend*>(plat::headless::Headless());
}

intptr_t DemoWindowProc(plat::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return plat::DefWindowProc(window, message, wParam, lParam);
}

// The program's start-up up to the second stage, on the software display of the headless platform.
bool StartUp() {
    ResetShellState();
    DefaultGameSettings();
    GameSettings.CDMusic = 0;
    d3dappi = {};
    ExamineMachine();
    if (!plat::RegisterWindowClass("BackBuffer", DemoWindowProc)) return false;
    GameWindow = plat::CreateGameWindow("BackBuffer", "BackBuffer");
    if (!GameWindow) return false;
    D3DAppISetDefaults();
    d3dappi.hwnd = GameWindow;
    hWndMain = GameWindow;
    DefaultKeys();
    InitDirectInput();
    ChooseDisplayMode(1);
    if (!CreateD3DApp("")) return false;
    SWIDTH = d3dappi.RenderSize.cx;
    SHEIGHT = d3dappi.RenderSize.cy;
    if (SBPP == 8) Allocate8BitTextureArea();
    if (!InitZarvoR_B()) return false;
    SetScreenDimensions();
    SetViewSize();
    SetMainViewport();
    return true;
}

// The race of a demo from its set-up, as the attract loop starts it, run through the race loop;
// frames are simulated but not drawn. A recording is set up as a demo too and only then turned
// live: the race's random words are already drawn during the countdown, and a demo's countdown
// is shorter than a live race's.
void RunDemoRace(bool record) {
    PlaybackKind = PLAYBACK_DEMO;
    SetPlayerViewports();
    InitLevel();
    LevelLoaded = 1;
    FrameCounter = 0;
    FadeState = 1;
    FadeLevel = -256;
    FrameSkip = 1 << 20;
    TotalFrames = 0;
    RaceStart();
    if (record) {
        PlaybackKind = PLAYBACK_LIVE;
        PadStreamLength = PADBUFFER_SIZE;
        PadRecordCount = 0;
    }
    RunRaceFrameLoop();
    StopLoopingSfx();
    StopCD();
    LevelLoaded = 0;
}

std::string HostPath(const fs::path& root, const char* gamePath) {
    std::string p = gamePath;
    for (char& c : p)
        if (c == '\\') c = '/';
    return (root / p).string();
}

// Records demo `index` into its file with a driving style; an empty string when it was written and
// plays back as recorded, else what went wrong.
std::string RecordDemo(const fs::path& root, int index, const DrivingStyle& style) {
    const sampledata::DemoName& demo = sampledata::kDemos[index];
    const std::vector<uint8_t> header = sampledata::DemoHeader(index);
    if (!LoadDemoBytes(header.data(), header.size())) return "the game does not take its header";

    DrivingBackend* driver = Driver();
    driver->Start(&style);
    RunDemoRace(true);
    if (driver->overrun) return "racer 0 did not finish a lap";
    const StateByWord recorded = driver->states;
    const int32_t words = PadRecordCount;

    // The game writes a live race's demo under the second name of its course; the first demo of a
    // course is moved to its own name before the second is recorded.
    SaveDemo();
    const std::string written = HostPath(root, sampledata::kSavedDemos[demo.course - 1]);
    const std::string wanted = HostPath(root, demo.path);
    std::error_code ec;
    if (written != wanted) fs::rename(written, wanted, ec);
    if (ec) return "cannot move " + written + ": " + ec.message();

    if (!LoadDemo(demo.path)) return "the demo reader does not take the file";
    if (PadStreamLength != words) return "the file holds " + std::to_string(PadStreamLength) + " words";
    driver->Start(nullptr);
    RunDemoRace(false);
    if (driver->lapWord < 0) return "racer 0 does not finish a lap in the playback";
    for (const auto& [word, hash] : recorded) {
        auto played = driver->states.find(word);
        if (played == driver->states.end() || played->second != hash)
            return "the playback leaves the recording after word " + std::to_string(word);
    }
    std::printf("%s: %d words, racer 0 over the line at word %d\n", demo.path, words, driver->lapWord);
    return {};
}

// Run settings of the environment would change what the platform does (frame capture, input
// scripts, logs): the recording runs without them.
void ClearRunSettings() {
    for (const char* name :
         {"ZARVOR_PLATFORM", "ZARVOR_3D", "ZARVOR_555", "ZARVOR_FRAMES", "ZARVOR_MAX_FRAMES", "ZARVOR_INPUT",
          "ZARVOR_AUDIO", "ZARVOR_CALL_LOG", "ZARVOR_GL", "ZARVOR_NET_ADDR", "ZARVOR_NET_PORT",
          "ZARVOR_LOBBY", "ZARVOR_STATE_LOG"})
        unsetenv(name);
}

// The demos of course 1..5, in their table order: the game writes a live race's demo under one name
// per course, so a course's demos are recorded one after the other. False when one failed.
bool RecordCourseDemos(const fs::path& root, int course) {
    bool ok = true;
    for (int i = 0; i < sampledata::kDemoCount; ++i) {
        if (sampledata::kDemos[i].course != course) continue;
        std::string problems;
        for (const DrivingStyle& style : kStyles) {
            const std::string problem = RecordDemo(root, i, style);
            if (problem.empty()) {
                problems.clear();
                break;
            }
            problems += (problems.empty() ? "" : "; ") + problem;
        }
        if (problems.empty()) continue;
        std::fprintf(stderr, "zarvor_demo_maker: %s: %s\n", sampledata::kDemos[i].path, problems.c_str());
        ok = false;
    }
    return ok;
}

// A racer driven into the walls of a course: false when the course holds it for good.
bool CheckWalls(const sampledata::CourseSpec& spec) {
    sampledata::CourseFiles files;
    if (!plat::ReadWholeFile(spec.trackPath.c_str(), files.track) ||
        !plat::ReadWholeFile(spec.terrainPath.c_str(), files.terrain) ||
        !plat::ReadWholeFile(spec.routePath.c_str(), files.route)) {
        std::fprintf(stderr, "zarvor_demo_maker: the %s course files are missing\n", spec.name.c_str());
        return false;
    }
    const std::vector<std::string> problems = sampledata::FindWallPockets(spec, files);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "zarvor_demo_maker: %s\n", problem.c_str());
    return problems.empty();
}

// A piece of work in a forked copy of this process. Its output goes to files of its own, shown in
// the order the children were started, so the printout is the same at every run.
struct Child {
    pid_t pid = -1;
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
};

template <typename Work> Child StartChild(Work work) {
    Child child{-1, std::tmpfile(), std::tmpfile()};
    std::fflush(stdout);
    std::fflush(stderr);
    if (!child.out || !child.err) {
        std::fprintf(stderr, "zarvor_demo_maker: cannot make a file for a child's output\n");
        return child;
    }
    child.pid = fork();
    if (child.pid == 0) {
        dup2(fileno(child.out), STDOUT_FILENO);
        dup2(fileno(child.err), STDERR_FILENO);
        const bool ok = work();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(ok ? 0 : 1);
    }
    if (child.pid < 0) std::fprintf(stderr, "zarvor_demo_maker: cannot fork: %s\n", std::strerror(errno));
    return child;
}

void CopyOut(std::FILE* from, std::FILE* to) {
    std::rewind(from);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, from)) > 0;) std::fwrite(buffer, 1, n, to);
    std::fclose(from);
}

// Waits for a child and passes its output on; true when it succeeded.
bool FinishChild(Child& child) {
    int status = 0;
    const bool ran = child.pid > 0 && waitpid(child.pid, &status, 0) == child.pid;
    if (child.out) CopyOut(child.out, stdout);
    if (child.err) CopyOut(child.err, stderr);
    if (ran && WIFSIGNALED(status))
        std::fprintf(stderr, "zarvor_demo_maker: a child ended on signal %d\n", WTERMSIG(status));
    return ran && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--out") != 0) {
        std::fprintf(stderr, "usage: zarvor_demo_maker --out FOLDER\n");
        return 2;
    }
    const fs::path root = argv[2];
    ClearRunSettings();
    plat::InstallBackend(std::make_unique<DrivingBackend>());
    plat::SetProgramFolder(root.string());
    if (!StartUp()) {
        std::fprintf(stderr, "zarvor_demo_maker: the game did not start on %s\n", root.c_str());
        return 1;
    }
    // Each course's demos in a process of its own, and each course's wall check in another, all from
    // the started game: they share no file, so they run side by side.
    std::vector<Child> children;
    for (int course = 1; course <= int(std::size(sampledata::kSavedDemos)); ++course)
        children.push_back(StartChild([&root, course] { return RecordCourseDemos(root, course); }));
    for (const sampledata::CourseSpec& spec : sampledata::CourseSpecs())
        children.push_back(StartChild([&spec] { return CheckWalls(spec); }));
    int failed = 0;
    for (Child& child : children)
        if (!FinishChild(child)) ++failed;
    return failed ? 1 : 0;
}
