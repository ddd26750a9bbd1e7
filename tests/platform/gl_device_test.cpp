// The 3D device drawn by the graphics card through OpenGL, in a real window (the test command gives
// it a virtual display, where Mesa's software driver stands in for a card). Its images are compared
// with the software device's reviewed ones: the card may place an edge or round a filter weight
// differently, so a few pixels may differ a little, but keyed texels, depth order and blends agree.
#include <gtest/gtest.h>

#include <GL/glcorearb.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/devices/device_recording.h"
#include "platform/devices/raster3d.h"
#include "platform/os/backend.h"
#include "platform/os/headless/headless.h"
#include "platform/os/png_writer.h"
#include "platform/os/sdl/gl_device.h"
#include "platform/os/sdl/sdl_backend.h"
#include "platform/os/window.h"
#include "platform/run_config.h"
#include "tests/platform/device_scenes.h"
#include "tests/support/display_fixture.h"
#include "tests/support/harness.h"

using namespace plat;
using namespace display_testing;

namespace {

// At most 1 % of the pixels differ by more than 8 levels in a channel, none by more than 64.
struct Difference {
    size_t over8 = 0, over64 = 0;
    int largest = 0;
};

Difference Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    Difference d;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        int most = 0;
        for (int shift : {0, 8, 16})
            most = std::max(most, std::abs(static_cast<int>(a[i] >> shift & 255) -
                                           static_cast<int>(b[i] >> shift & 255)));
        d.over8 += most > 8;
        d.over64 += most > 64;
        d.largest = std::max(d.largest, most);
    }
    return d;
}

// Where nearest-sampled pixel centres map exactly onto texel edges (the perspective floor's 32-texel
// squares, the sprite's disc and ring at whole texel steps), the software device's choice of texel
// rests on the rounding of its float steps along the span, which the card's interpolation does not
// share: there a pixel may take the texel next door, at full contrast. Those scenes are held to
// 1.5 % of pixels differing at all, by any amount.
bool HasTexelEdgeTies(const std::string& name) {
    return name == "perspective_quad" || name == "keyed_sprite";
}

void ExpectCloseToGolden(const std::string& name, const std::vector<uint32_t>& image, int w, int h) {
    std::string golden = testing_support::SourceDir() + "/tests/golden/raster3d/" + name + ".png";
    std::vector<uint32_t> expected;
    int ew = 0, eh = 0;
    ASSERT_TRUE(ReadPng(golden, expected, ew, eh)) << "missing reference image " << golden;
    ASSERT_EQ(ew, w);
    ASSERT_EQ(eh, h);
    Difference d = Compare(expected, image);
    bool close = HasTexelEdgeTies(name) ? d.over8 * 1000 <= expected.size() * 15
                                        : d.over8 * 100 <= expected.size() && d.over64 == 0;
    if (!close || std::getenv("ZARVOR_KEEP_GL_IMAGES")) {
        std::string actual = testing_support::BuildDir() + "/golden-actual/gl_" + name + ".png";
        std::filesystem::create_directories(std::filesystem::path(actual).parent_path());
        WritePng(actual, image.data(), w, h);
    }
    EXPECT_TRUE(close) << name << ": " << d.over8 << " pixels differ by more than 8, " << d.over64
                       << " by more than 64 (largest " << d.largest << ")";
}

// The card's device is tested wherever OpenGL works, a driver that renders in software included.
void ForceGl(RunConfig& c) {
    c.forceGl = true;
}

class GlDeviceTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display to make an OpenGL context on";
        forceGl_.emplace(ForceGl);
        std::string error;
        std::unique_ptr<plat::Backend> sdl = sdl::CreateSdlBackend(&error);
        if (!sdl) GTEST_SKIP() << "no SDL video: " << error;
        InstallBackend(std::move(sdl));
        headless::ResetDisplay();
        window_ = CreateGameWindow("GlDeviceTest", "GlDeviceTest");
        ASSERT_NE(window_, nullptr);
        if (!CurrentBackend().Gpu()) GTEST_SKIP() << sdl::LastDrawingReport();
    }
    void TearDown() override {
        if (window_) DestroyGameWindow(window_);
        headless::ResetDisplay();
        InstallBackend(headless::CreateHeadlessBackend());
        forceGl_.reset();
        DisplayTest::TearDown();
    }
    sdl::GlDevice& Card() { return static_cast<sdl::GlDevice&>(*CurrentBackend().Gpu()); }

    WindowHandle window_ = nullptr;
    std::optional<testing_support::ScopedRunConfig> forceGl_;
};

TEST_F(GlDeviceTest, GoldenScenesAgreeWithTheSoftwareDevice) {
    for (const GoldenScene& scene : GOLDEN_SCENES) {
        SCOPED_TRACE(scene.name);
        Scene3D s(64, 64, scene.is565);
        scene.draw(s);
        ExpectCloseToGolden(scene.name, s.Image(), s.width, s.height);
    }
}

// What the game writes into the locked back buffer stays under the triangles drawn after it, and
// what the card drew before the lock is there to read.
TEST_F(GlDeviceTest, LockedPixelsShowUnderLaterTriangles) {
    Scene3D s(64, 64);
    s.Clear(0, 0, 0);
    s.SetGameStates();
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    ASSERT_EQ(s.DrawQuad(Vertex(0, 0, 0.5f, 0xFF0000FF), Vertex(64, 0, 0.5f, 0xFF0000FF),
                         Vertex(64, 32, 0.5f, 0xFF0000FF), Vertex(0, 32, 0.5f, 0xFF0000FF)),
              DD_OK);
    SurfaceDesc d;
    ASSERT_EQ(s.target->Lock(nullptr, &d, 0, nullptr), DD_OK);
    auto row = [&](int y) {
        return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(d.pixels) + y * d.pitch);
    };
    EXPECT_EQ(row(10)[10], 0x001F); // the card's blue, read back
    EXPECT_EQ(row(40)[10], 0x0000);
    // Stripes of white on every fourth row.
    for (int y = 0; y < 64; y += 4) std::fill_n(row(y), 64, 0xFFFF);
    ASSERT_EQ(s.target->Unlock(nullptr), DD_OK);
    // A red square over the middle, after the unlock.
    ASSERT_EQ(s.DrawQuad(Vertex(16, 16, 0.4f, 0xFFFF0000), Vertex(48, 16, 0.4f, 0xFFFF0000),
                         Vertex(48, 48, 0.4f, 0xFFFF0000), Vertex(16, 48, 0.4f, 0xFFFF0000)),
              DD_OK);
    EXPECT_EQ(s.Pixel(4, 8), 0xFFFF);  // stripe over the blue
    EXPECT_EQ(s.Pixel(4, 9), 0x001F);  // blue between stripes
    EXPECT_EQ(s.Pixel(4, 44), 0xFFFF); // stripe on black
    EXPECT_EQ(s.Pixel(4, 45), 0x0000);
    EXPECT_EQ(s.Pixel(32, 20), 0xF800); // the square covers stripes and blue alike
    EXPECT_EQ(s.Pixel(32, 21), 0xF800);
}

// Bad draws and card failures come back as the codes the game handles, and drawing goes on.
TEST_F(GlDeviceTest, FailuresReturnTheDisplayCodes) {
    Scene3D s(16, 16);
    s.Clear(0, 0, 0);
    s.SetGameStates();
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    std::vector<TLVertex> v = {Vertex(0, 0, 0.5f, 0xFFFFFFFF), Vertex(16, 0, 0.5f, 0xFFFFFFFF),
                               Vertex(0, 16, 0.5f, 0xFFFFFFFF)};
    EXPECT_EQ(s.Draw(v, {0, 1, 3}), E_INVALIDARG); // an index past the vertices draws nothing
    EXPECT_EQ(s.Pixel(2, 2), 0);
    struct Case {
        uint32_t error;
        int32_t result;
    } cases[] = {{GL_OUT_OF_MEMORY, DDERR_OUTOFVIDEOMEMORY}, {GL_CONTEXT_LOST, DDERR_SURFACELOST}};
    for (const Case& c : cases) {
        Card().InjectGlError(c.error, 1);
        EXPECT_EQ(s.Draw(v, {0, 1, 2}), c.result);
    }
    EXPECT_EQ(s.Draw(v, {0, 1, 2}), DD_OK);
    EXPECT_EQ(s.Pixel(2, 2), 0xFFFF);
}

// A frame drawn by the card reaches the screen through the flip, as drawn.
TEST_F(GlDeviceTest, FlipPresentsTheCardsFrame) {
    Display* dd = nullptr;
    ASSERT_EQ(CreateDisplay(nullptr, &dd), DD_OK);
    dd->SetCooperativeLevel(window_, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    Surface* back = nullptr;
    Surface* front = CreateFlipChain(dd, 320, 240, 16, &back);
    ASSERT_NE(front, nullptr);
    {
        Scene3D s(dd, back);
        s.Clear(0, 0, 0);
        s.SetGameStates();
        s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0);
        ASSERT_EQ(s.DrawQuad(Vertex(100, 100, 0.5f, 0xFF00FF00), Vertex(200, 100, 0.5f, 0xFF00FF00),
                             Vertex(200, 200, 0.5f, 0xFF00FF00), Vertex(100, 200, 0.5f, 0xFF00FF00)),
                  DD_OK);
        s.device->EndScene();
        ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
        const uint32_t* shown = nullptr;
        int w = 0, h = 0;
        ASSERT_TRUE(ScreenImage(&shown, &w, &h));
        EXPECT_EQ(shown[150 * w + 150], 0x00FF00u);
        EXPECT_EQ(shown[50 * w + 50], 0u);
        s.device->BeginScene();
    }
    back->Release();
    front->Release();
    dd->Release();
}

// Scenes of the first attract demo race on the 3D device (the run's scene ends counted from 1; four
// race frames and the clears between them), recorded
// from a headless run of the game on the software device.
constexpr const char* DEMO_SCENES = "3500-3515";
constexpr uint64_t DEMO_FRAMES = 3700; // presented frames the run needs to get past them

std::vector<ReplayedScene> PlayInto(const DeviceRecording& recording, uint32_t* refused) {
    std::vector<ReplayedScene> scenes;
    Display* dd = nullptr;
    EXPECT_EQ(CreateDisplay(nullptr, &dd), DD_OK);
    if (!dd) return scenes;
    EXPECT_EQ(PlayDeviceRecording(
                  recording, dd, [&](const ReplayedScene& s) { scenes.push_back(s); }, refused),
              DD_OK);
    dd->Release();
    return scenes;
}

// The game's own frames, call for call: a recording of an attract demo played into the software
// device gives the recorded pictures exactly, and played into the card's device pictures close to
// them: at most 1 % of the pixels differ by more than 8 levels, as for the reviewed scenes.
class GlDemoReplay : public DisplayTest {};

TEST_F(GlDemoReplay, RecordedDemoFramesAgreeWithTheSoftwareDevice) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display to make an OpenGL context on";
    testing_support::TempFolder folder;
    testing_support::LinkProgramInto(folder.Path());
    const std::string file = folder / "demo.rec";
    testing_support::RunResult run =
        testing_support::RunProgram(folder.Path(),
                                    {{"ZARVOR_PLATFORM", "headless"},
                                     {"ZARVOR_3D", "1"},
                                     {"ZARVOR_MAX_FRAMES", std::to_string(DEMO_FRAMES)},
                                     {"ZARVOR_DEVICE_LOG", file},
                                     {"ZARVOR_DEVICE_LOG_SCENES", DEMO_SCENES}},
                                    600); // minutes on a loaded machine
    ASSERT_EQ(run.exitCode, 0) << run.output;
    DeviceRecording recording;
    std::string error;
    ASSERT_TRUE(ReadDeviceRecording(testing_support::ReadBytes(file), &recording, &error)) << error;
    size_t triangles = 0, textures = 0;
    for (const DeviceEvent& e : recording.events) {
        triangles += e.indices.size() / 3;
        textures += e.kind == DeviceEventKind::Texture;
    }
    // The demo race, not a menu: thousands of textured triangles a race frame.
    ASSERT_GT(triangles, 4u * 4000u) << "scenes " << DEMO_SCENES
                                     << " are not the demo race any more: move DEMO_SCENES to where the "
                                        "first attract demo's race is drawn";
    EXPECT_GT(textures, 4u);

    // Into the software device, on the headless backend.
    headless::ConfigureDisplayMachine(MachineWith3D());
    uint32_t refused = 0;
    std::vector<ReplayedScene> software = PlayInto(recording, &refused);
    EXPECT_EQ(refused, 0u);
    ASSERT_EQ(software.size(), 16u);
    for (size_t i = 0; i < software.size(); ++i) EXPECT_TRUE(software[i].sameAsRecorded) << "scene " << i + 1;

    // Into the card's device, in a window of the SDL backend.
    testing_support::ScopedRunConfig forceGl(ForceGl);
    std::string why;
    std::unique_ptr<plat::Backend> sdl = sdl::CreateSdlBackend(&why);
    if (!sdl) GTEST_SKIP() << "no SDL video: " << why;
    InstallBackend(std::move(sdl));
    headless::ResetDisplay();
    WindowHandle window = CreateGameWindow("GlDemoReplay", "GlDemoReplay");
    ASSERT_NE(window, nullptr);
    std::vector<ReplayedScene> card;
    if (CurrentBackend().Gpu()) {
        headless::ConfigureDisplayMachine(MachineWith3D());
        card = PlayInto(recording, &refused);
        EXPECT_EQ(refused, 0u);
    }
    why = sdl::LastDrawingReport();
    DestroyGameWindow(window);
    headless::ResetDisplay();
    InstallBackend(headless::CreateHeadlessBackend());
    if (card.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(card.size(), software.size());
    for (size_t i = 0; i < software.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "scene " << i + 1);
        Difference d = Compare(software[i].image, card[i].image);
        size_t pixels = software[i].image.size();
        EXPECT_LE(d.over8 * 100, pixels) << d.over8 << " pixels differ by more than 8";
        // The race display's banners are drawn one texel to a pixel, so every pixel centre lies on a
        // texel edge (see HasTexelEdgeTies): along their letters' outlines the card may take the
        // texel next door at full contrast. Those pixels stay under half a percent of the frame.
        EXPECT_LE(d.over64 * 200, pixels)
            << d.over64 << " pixels differ by more than 64 (largest " << d.largest << ")";
        if (std::getenv("ZARVOR_KEEP_GL_IMAGES")) {
            std::string base = testing_support::BuildDir() + "/golden-actual/demo_" + std::to_string(i + 1);
            std::filesystem::create_directories(std::filesystem::path(base).parent_path());
            WritePng(base + "_gl.png", card[i].image.data(), card[i].width, card[i].height);
            WritePng(base + "_software.png", software[i].image.data(), software[i].width, software[i].height);
        }
    }
}

// What draws the 3D device, by the settings and the driver, as the log says it.
TEST(GlDeviceChoice, TheSettingsAndTheDriverChooseWhatDraws) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    std::string card;
    {
        testing_support::ScopedRunConfig forceGl(ForceGl);
        std::string error;
        std::unique_ptr<Backend> sdl = sdl::CreateSdlBackend(&error);
        if (!sdl) GTEST_SKIP() << error;
        ASSERT_TRUE(sdl->OpenWindow("GlDeviceChoice"));
        if (!sdl->Gpu()) GTEST_SKIP() << sdl::LastDrawingReport();
        card = static_cast<sdl::GlDevice*>(sdl->Gpu())->Renderer();
        EXPECT_NE(sdl::LastDrawingReport().find("the 3D device draws through OpenGL"), std::string::npos);
        sdl->CloseWindow();
    }
    const bool softwareDriver = sdl::IsSoftwareRenderer(card);
    struct Case {
        const char* name;
        int device3D;
        bool useGl;
        bool gpu;           // the card draws
        const char* report; // part of the log line
    } cases[] = {
        {"unset", -1, true, !softwareDriver,
         softwareDriver ? "the 3D device draws in software (OpenGL renders in software here"
                        : "the 3D device draws through OpenGL"},
        {"ZARVOR_GL=0", -1, false, false, "the 3D device draws in software (ZARVOR_GL=0)"},
        {"ZARVOR_3D=0", 0, true, false, "the software renderer draws, there is no 3D device (ZARVOR_3D=0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::ScopedRunConfig settings([&](RunConfig& r) {
            r.device3D = c.device3D;
            r.useGl = c.useGl;
            r.forceGl = false;
        });
        std::string error;
        std::unique_ptr<Backend> sdl = sdl::CreateSdlBackend(&error);
        ASSERT_TRUE(sdl) << error;
        ASSERT_TRUE(sdl->OpenWindow("GlDeviceChoice"));
        EXPECT_EQ(sdl->Gpu() != nullptr, c.gpu);
        EXPECT_NE(sdl::LastDrawingReport().find(c.report), std::string::npos) << sdl::LastDrawingReport();
        sdl->CloseWindow();
    }
}

// Mesa's processor rasterisers by the names their contexts report; cards are not.
TEST(GlDeviceChoice, DriversThatRasteriseOnTheProcessorAreKnownByName) {
    struct Case {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(sdl::IsSoftwareRenderer(c.renderer), c.software) << c.renderer;
}

} // namespace
