/*
 * Drives a blocking screen function from inside its own presents. RunScreen installs an observer
 * that, at each presented frame, records what was queued and shown and then sets the input for the
 * next one. A screen still running at the frame limit is left by an exception thrown from that
 * observer and caught in RunScreen. OpenScreens has to come before a run, because it creates the
 * device, tables and keyboard the run uses, and TearDown releases them.
 */
#include "tests/support/screen_harness.h"

#include <cstdlib>
#include <filesystem>

#include "core/app_state.h"
#include "core/d3dapp.h"
#include "core/machine.h"
#include "core/screen_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "frontend/input.h"
#include "frontend/screen_frame.h"
#include "net/net_state.h"
#include "platform/calllog.h"
#include "platform/os/display_host.h"
#include "platform/os/events.h"
#include "platform/os/png_writer.h"
#include "platform/os/timer.h"
#include "platform/os/window.h"
#include "raster/palette.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "shell/winmain.h"
#include "tests/support/golden.h"
#include "tests/support/harness.h"

namespace testing_support {
namespace {

// The pad bit of each entry of a key set, in key-map order.
constexpr uint16_t KEY_SET_BITS[KEYMAP_KEYS] = {0x0800, 0x4000, 0x8000, 0x1000, 0x2000,
                                                0x0400, 0x0100, 0x0008, 0x0080, 0x0040};

// Thrown from the present when the frame limit is reached, caught by RunScreen.
struct FrameLimitReached {};

// Gives primitives as offsets from DrawList, so they index the copy in the frame record as well.
// The length check ends the walk if a chain loops back on itself.
std::vector<std::pair<int, std::vector<int>>> Buckets() {
    std::vector<std::pair<int, std::vector<int>>> out;
    if (!OrderTableBase || !DrawList) return out;
    for (int b = ORDERTABLE_BUCKETS - 1; b >= 0; --b) {
        std::vector<int> chain;
        for (const DrawListPrim* p = OrderTableBase[b]; p && chain.size() <= size_t(DRAWLIST_SIZE);
             p = p->next)
            chain.push_back(int(p - DrawList));
        if (!chain.empty()) out.push_back({b, std::move(chain)});
    }
    return out;
}

// Skips the name and its bracket: for "PlaySfx(12)" that is 8 characters, and atoi stops at the
// closing bracket.
int LoggedNumber(const std::string& entry, const std::string& name) {
    return std::atoi(entry.c_str() + name.size() + 1);
}

} // namespace

const char* BackEndName(ScreenBackEnd backEnd) {
    switch (backEnd) {
    case ScreenBackEnd::Soft8:
        return "soft8";
    case ScreenBackEnd::Soft15:
        return "soft15";
    case ScreenBackEnd::Soft16:
        return "soft16";
    case ScreenBackEnd::Device3D:
        return "device3d";
    }
    return "?";
}

uint8_t KeyForPadBit(uint16_t bit, int keySet) {
    // The position in KEY_SET_BITS is also the position in the key map: 0x4000 is entry 1, so it
    // gives KeyMaps[keySet][1].
    for (int e = 0; e < KEYMAP_KEYS; ++e)
        if (KEY_SET_BITS[e] == bit) return uint8_t(KeyMaps[keySet][e]);
    ADD_FAILURE() << "no key gives pad bit " << std::hex << bit;
    return 0;
}

void ScreenTest::SetUp() {
    DeviceTest::SetUp();
    LinkProgramInto(folder_.Path());
    if (!Handshake4) Handshake4 = plat::CreateEvent(true, true, "Handshake4");
}

void ScreenTest::TearDown() {
    // The observer refers to locals of RunScreen. An exception other than the frame limit leaves
    // it installed after those are gone, so it is removed before anything else here.
    Backend().SetPresentObserver(nullptr);
    plat::StopCallLog();
    plat::headless::StopDeviceCallLog();
    CloseDirectInput();
    FreeSoftTPages();
    ClosePaletteStuff();
    plat::CloseEvent(Handshake4);
    Handshake4 = nullptr;
    FrameBufferPtr = nullptr;
    // Cleared only when it points into this fixture's own vector, which dies with the fixture; a
    // list allocated elsewhere is left alone.
    if (!list_.empty() && DrawList == list_.data()) DrawList = nullptr;
    DeviceTest::TearDown();
    if (GameWindow) plat::DestroyGameWindow(GameWindow);
    GameWindow = nullptr;
}

// A failed ASSERT returns from this function only, leaving the later steps undone while the
// calling test carries on.
void ScreenTest::OpenScreens(ScreenBackEnd backEnd, bool menuScene) {
    DefaultGameSettings();
    GameSettings.Interlace = 0;
    plat::DisplayMachineConfig machine = plat::DefaultDisplayMachine(backEnd == ScreenBackEnd::Device3D);
    // Soft15 and Soft16 both ask for a 16-bit mode below; this flag is what tells them apart.
    machine.modes555 = backEnd == ScreenBackEnd::Soft15;
    const DisplayModeRecord mode{640, 480, backEnd == ScreenBackEnd::Soft8 ? 8 : 16};
    ASSERT_EQ(Create(machine, &mode), 1);
    ASSERT_EQ(RenderMode, backEnd == ScreenBackEnd::Device3D ? RENDER_D3D : RENDER_SOFT);
    SWIDTH = d3dappi.RenderSize.cx, SHEIGHT = d3dappi.RenderSize.cy;
    if (RenderMode == RENDER_SOFT && SBPP == 8) Allocate8BitTextureArea(); // as start-up does
    ASSERT_EQ(InitZarvoR_B(), 1);
    if (RenderMode == RENDER_SOFT && !DrawList) {
        // Start-up allocates the draw list once a process; a test run keeps its own.
        list_.assign(DRAWLIST_SIZE, DrawListPrim{});
        DrawList = list_.data();
    }
    SetScreenDimensions();
    SetViewSize();
    SetMainViewport();
    if (RenderMode == RENDER_SOFT && SBPP == 8) {
        InstallPalette(LogoPalette.data(), 0);
        CreateZarvoRPalette();
    }
    DefaultKeys();
    InitDirectInput();
    ResetFrontEndView();
    FadeLevel = -256, FadeState = 0, FadeStep = 8;
    if (menuScene) InitOptionStuff();
}

void ScreenTest::ApplyInput(int frame) {
    uint16_t pad = frame >= 0 && size_t(frame) < pads_.size() ? pads_[size_t(frame)] : 0;
    // Every key of the set is written each frame, so one whose bit is no longer in the pad word is
    // released. Handled bits are cleared, and what remains has no key: 0x4001 presses entry 1 and
    // leaves 0x0001 to be reported.
    for (int e = 0; e < KEYMAP_KEYS; ++e) {
        const int32_t code = KeyMaps[0][e];
        if (code >= 0 && code < 256) Backend().SetKey(uint8_t(code), (pad & KEY_SET_BITS[e]) != 0);
        pad &= uint16_t(~KEY_SET_BITS[e]);
    }
    EXPECT_EQ(pad, 0) << "pad bits without a key in frame " << frame;
    for (const HeldKey& k : keys_) {
        // A key is down if any of its spans covers the frame. Testing each span alone would let a
        // later one release it: with spans 2..4 and 10..12, the second would lift the key at frame
        // 3. This runs after the pad words, so for a key given both ways the spans decide.
        bool down = false;
        for (const HeldKey& other : keys_)
            down = down || (other.code == k.code && frame >= other.from && frame <= other.until);
        Backend().SetKey(k.code, down);
    }
    // Actions run last and can override the keys set above. They must not add or clear actions,
    // since this loop is walking that vector.
    for (auto& [at, action] : actions_)
        if (at == frame) action();
}

void ScreenTest::SetPresses(int first, const std::vector<std::pair<int, uint16_t>>& presses) {
    std::vector<uint16_t> pads;
    for (auto [frame, pad] : presses) {
        // With first 40, presses at 0 and 3 fill pads[40] and pads[43], and the frames between
        // stay 0. The sum must not be negative, as it becomes an unsigned index.
        const size_t at = size_t(first + frame);
        if (pads.size() <= at) pads.resize(at + 1, 0);
        pads[at] |= pad;
    }
    SetPads(std::move(pads));
}

void ScreenTest::PressAt(int first, const std::vector<std::pair<int, uint16_t>>& presses) {
    ClearInput();
    SetPresses(first, presses);
}

// If the screen returns before the limit, the picture compared is the last one it did present.
// keepPictures stays set for later runs of the same test.
void ScreenTest::ExpectLastPicture(int (*screen)(), int frames, const std::string& golden) {
    keepPictures = true;
    const ScreenRun run = RunScreen(screen, frames);
    ASSERT_FALSE(run.pictures.empty());
    ExpectGolden(golden, run.pictures.back(), run.width, run.height);
}

ScreenRun ScreenTest::RunScreen(int (*screen)(), int maxFrames) {
    ScreenRun run;
    // The backend's count carries on from earlier runs, so frames are numbered from here: with
    // base 120, a shown count of 121 is frame 1.
    const uint64_t base = Backend().FramesShown();
    const char* dir = std::getenv("ZARVOR_SCREEN_FRAMES");
    std::string framesDir;
    if (dir && *dir) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        framesDir = std::string(dir) + "/" + info->test_suite_name() + "." + info->name();
        std::filesystem::create_directories(framesDir);
    }
    TotalFrames = 0;
    plat::headless::StartDeviceCallLog();
    plat::StartCallLog();
    Backend().SetPresentObserver([&](uint64_t shown) {
        const int frame = int(shown - base); // frames of this run presented so far
        ScreenFrameRecord r;
        r.clock = Backend().PeekClock();
        r.fadeState = FadeState, r.fadeLevel = FadeLevel, r.pendingResult = PendingResult;
        if (RenderMode == RENDER_SOFT && DrawList) {
            // The count is clamped to the list's capacity so the copy stays inside it. The copied
            // next pointers still lead into the live list, which is why the chains are saved
            // separately as indices.
            r.prims.assign(DrawList, DrawList + std::max(0, std::min(DrawListCount, DrawListCapacity)));
            r.buckets = Buckets();
        }
        r.deviceCalls = plat::headless::DeviceCallLog();
        // Emptied after each copy so that the next record holds only its own frame's calls.
        plat::headless::ClearDeviceCallLog();
        r.hash = Backend().LastFrameHash();
        run.frames.push_back(std::move(r));
        run.width = Backend().LastFrameWidth(), run.height = Backend().LastFrameHeight();
        if (keepPictures) run.pictures.push_back(Backend().LastFrame());
        if (!framesDir.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%04d.png", frame);
            plat::WritePng(framesDir + name, Backend().LastFrame().data(), run.width, run.height);
        }
        // Thrown after recording, so a limit of 3 still keeps frame 3, but no input is applied for
        // it. The exception unwinds through the screen function itself.
        if (frame >= maxFrames) throw FrameLimitReached{};
        ApplyInput(frame);
    });
    // The observer first runs after a present, so input for frame 0 has to be set before the
    // screen is entered.
    ApplyInput(0);
    try {
        run.result = screen();
        run.finished = true;
    } catch (const FrameLimitReached&) {
        run.finished = false;
    }
    Backend().SetPresentObserver(nullptr);
    for (const std::string& e : plat::CallLog()) {
        // Sounds are reduced to their numbers, while music entries keep their whole text; other
        // logged calls are passed over.
        if (e.starts_with("PlaySfx("))
            run.sounds.push_back(LoggedNumber(e, "PlaySfx"));
        else if (e.starts_with("PlayCD(") || e == "StopCD")
            run.music.push_back(e);
    }
    plat::StopCallLog();
    plat::headless::StopDeviceCallLog();
    return run;
}

} // namespace testing_support
