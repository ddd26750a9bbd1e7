// The menu backdrop: its page tinted at every depth and on the 3D device, and the waving sheet in
// the software draw list and through the 3D device.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "core/core_state.h"
#include "core/d3dbatch.h"
#include "core/screen_state.h"
#include "core/tpages.h"
#include "frontend/backdrop.h"
#include "frontend/screen_frame.h"
#include "platform/os/headless/headless_display.h"
#include "raster/palette.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/scene/course_fixture.h"
#include "tests/support/screen_harness.h"

namespace {

using plat::headless::DeviceCallKind;
using plat::headless::DeviceCallRecord;

constexpr int PAGE = MENU_BACKDROP_PAGE;
// Counted in texels, not bytes: the same loop bound serves the 16-bit view of a page and the 8-bit
// one.
constexpr int TEXELS = 256 * 256;

// A backdrop page in the given software depth, with TPageRoles pointing at it.
class BackdropTintTest : public ::testing::Test {
  protected:
    // SBPP and the backdrop's entry in TPageRoles are globals, so both are saved before a test
    // changes them and put back in TearDown.
    void SetUp() override {
        savedBpp_ = SBPP;
        savedRole_ = TPageRoles[TPAGEROLE_BACKDROP];
        TPageRoles[TPAGEROLE_BACKDROP] = PAGE;
    }
    void TearDown() override {
        FreeSoftTPages();
        FreePaletteTables();
        FreeTPageBuffers();
        SBPP = savedBpp_;
        TPageRoles[TPAGEROLE_BACKDROP] = savedRole_;
    }
    // Sets the depth before allocating the page. A test that goes through several depths calls
    // FreeSoftTPages between them, so that no page outlives the depth it was made for.
    uint16_t* Page16(int bpp) {
        SBPP = bpp;
        return reinterpret_cast<uint16_t*>(AllocateSoftTPage(PAGE));
    }
    // The palette goes in before the texture area is allocated; the 8-bit tests then take their
    // expected values from InverseColourTable.
    uint8_t* Page8() {
        SBPP = 8;
        InstallPalette(MenuPalette.data(), PALETTE_BUILD_ALL);
        Allocate8BitTextureArea();
        return SoftTPages[PAGE];
    }

  private:
    int savedBpp_ = 16;
    int32_t savedRole_ = 0;
};

TEST_F(BackdropTintTest, BlackTintMakesABlackPageAtEveryDepth) {
    for (int bpp : {15, 16}) {
        uint16_t* t = Page16(bpp);
        // 37 is odd and there are 65536 texels, so the products cut to 16 bits hit each possible
        // texel value exactly once: no starting value may survive a black tint.
        for (int i = 0; i < TEXELS; ++i) t[i] = uint16_t(i * 37);
        S3D_TintBackdropPage(0, 0, 0);
        EXPECT_TRUE(std::all_of(t, t + TEXELS, [](uint16_t v) { return v == 0; })) << bpp;
        FreeSoftTPages();
    }
    uint8_t* t8 = Page8();
    // Values 0 to 5 cover the four levels and two values past them.
    for (int i = 0; i < TEXELS; ++i) t8[i] = uint8_t(i % 6);
    S3D_TintBackdropPage(0, 0, 0);
    // A texel here is a palette index, so black is whatever entry the inverse table gives for
    // colour 0, which need not be index 0.
    const uint8_t black = InverseColourTable[0];
    EXPECT_TRUE(std::all_of(t8, t8 + TEXELS, [&](uint8_t v) { return v == black; }));
}

TEST_F(BackdropTintTest, TheFiveBlueBitsPickTheRampStep) {
    struct Case {
        int bpp, r, g, b;
        uint16_t texel, tinted;
    };
    // The blue bits choose step 0 to 31 of a ramp from black to the tint. With tint 128,64,255 at
    // 15 bits, step 16 gives about 66,33,131, and dropping three bits of each leaves 8,4,16. At 16
    // bits the five green bits sit in the upper five of green's six, hence the shift by 6.
    const Case cases[] = {
        // White at 16 bits: green's lowest bit stays 0.
        {16, 255, 255, 255, 0x001F, 0xFFDF},
        {16, 255, 255, 255, 0xFFE0, 0x0000}, // only the blue bits count
        {16, 0, 255, 0, 0x0010, 16 << 6},
        {15, 255, 255, 255, 0x001F, 0x7FFF},
        {15, 255, 255, 255, 0x0001, 0x0421},
        {15, 128, 64, 255, 0x001F, 16 << 10 | 8 << 5 | 31},
        {15, 128, 64, 255, 0x0010, 8 << 10 | 4 << 5 | 16},
    };
    for (const Case& c : cases) {
        uint16_t* t = Page16(c.bpp);
        t[0] = c.texel;
        S3D_TintBackdropPage(c.r, c.g, c.b);
        EXPECT_EQ(t[0], c.tinted) << c.bpp << " " << c.r << "," << c.g << "," << c.b << " " << c.texel;
        FreeSoftTPages();
    }
}

TEST_F(BackdropTintTest, EightBitsLeaveFourColours) {
    uint8_t* t = Page8();
    for (int i = 0; i < TEXELS; ++i) t[i] = uint8_t(i % 7); // levels 0..3 and values past them
    S3D_TintBackdropPage(255, 127, 63);
    // The expected ramp in 16.16 fixed point: 0x8000 rounds, and the shift by 19 drops the
    // fraction and three more bits to leave five per channel. Step 5 of 255,127,63 gives 5,2,1,
    // which is index 5 * 1024 + 2 * 32 + 1 = 5185.
    const auto step = [](int k) {
        const int r = (0x8000 + k * ((255 << 16) / 31)) >> 19, g = (0x8000 + k * ((127 << 16) / 31)) >> 19,
                  b = (0x8000 + k * ((63 << 16) / 31)) >> 19;
        return InverseColourTable[r * 1024 + g * 32 + b];
    };
    // Levels 1 to 3 take ramp steps 5, 10 and 15, so the brightest is about half the tint. Values
    // 4 to 6 turn black like level 0.
    const uint8_t expected[7] = {
        InverseColourTable[0], step(5), step(10), step(15), InverseColourTable[0], InverseColourTable[0],
        InverseColourTable[0]};
    std::set<uint8_t> colours;
    for (int i = 0; i < TEXELS; ++i) {
        ASSERT_EQ(t[i], expected[i % 7]) << i;
        colours.insert(t[i]);
    }
    // An upper bound only, as the inverse table may give two steps the same palette entry.
    EXPECT_LE(colours.size(), 4u);
}

TEST_F(BackdropTintTest, TheDeviceTintNeverMakesTheColourKey) {
    ASSERT_TRUE(CreateTPageBuffer(PAGE));
    uint8_t* t = TPage[PAGE];
    struct Case {
        int r, g, b;
        uint8_t blue;
        uint8_t out[3];
    };
    // Blue scales the tint: 128 turns 255,128,0 into 128,64,0. Pure green stops at 247 for blue
    // 255 and 250 alike, while 200 passes through and white keeps its full 255.
    const Case cases[] = {
        {0, 255, 0, 255, {0, 247, 0}},         {0, 255, 0, 250, {0, 247, 0}},
        {0, 255, 0, 200, {0, 200, 0}},         {0, 0, 0, 255, {0, 0, 0}},
        {255, 255, 255, 255, {255, 255, 255}}, {255, 128, 0, 128, {128, 64, 0}},
    };
    for (const Case& c : cases) {
        // The first two bytes are filler that must not show in the result; only the third, blue,
        // counts.
        t[0] = 17, t[1] = 99, t[2] = c.blue;
        D3D_TintBackdropPage(c.r, c.g, c.b);
        EXPECT_EQ(std::vector<uint8_t>(t, t + 3), std::vector<uint8_t>(c.out, c.out + 3))
            << c.r << "," << c.g << "," << c.b << " blue " << int(c.blue);
    }
}

// The sheet in the course fixture's view: centre (160, 120), scale 256.
using BackdropSheet = course_testing::CourseTest;

TEST_F(BackdropSheet, TheWaveStartsAtPhaseZeroAndRepeatsAfter128Frames) {
    BackdropPoint at[BACKDROP_GRID * BACKDROP_GRID], later[BACKDROP_GRID * BACKDROP_GRID];
    FrameCounter = 0;
    ComputeBackdropGrid(at);
    EXPECT_EQ(at[0].z, 2250);
    // 1540 * 256 / 2250 is 175, so x is -15; y comes to 120 - 131 = -11. The sheet's corner lies
    // outside the screen and leaves no gap at the edge.
    EXPECT_EQ(at[0].x, 160 - 1540 * 256 / 2250);
    EXPECT_EQ(at[0].y, 120 - 1155 * 256 / 2250);
    // Half a texel in 16.16.
    EXPECT_EQ(at[0].u, 0x8000);
    EXPECT_EQ(at[63].u >> 16, 255);
    EXPECT_EQ(at[63].v >> 16, 255);
    // Point (row 0, column 1) is 333 steps behind in the wave.
    EXPECT_EQ(at[1].z, 2250 - (SinTable[4096 - 333] >> 7));
    for (int32_t frame : {5, 77}) {
        FrameCounter = frame;
        ComputeBackdropGrid(at);
        FrameCounter = frame + 128;
        ComputeBackdropGrid(later);
        for (int i = 0; i < BACKDROP_GRID * BACKDROP_GRID; ++i) {
            EXPECT_EQ(at[i].x, later[i].x);
            EXPECT_EQ(at[i].y, later[i].y);
            EXPECT_EQ(at[i].z, later[i].z);
        }
        // A sheet that stood still would also pass the repeat check, so the next frame must
        // differ.
        FrameCounter = frame + 1;
        ComputeBackdropGrid(later);
        EXPECT_NE(at[0].z, later[0].z);
    }
}

TEST_F(BackdropSheet, TheSoftwareSheetIs49UnlitQuadsBehindTheMenus) {
    TPageRoles[TPAGEROLE_BACKDROP] = PAGE;
    FrameCounter = 9;
    BackdropPoint p[BACKDROP_GRID * BACKDROP_GRID];
    ComputeBackdropGrid(p);
    S3D_DrawMenuBackdrop();
    ASSERT_EQ(DrawListCount, BACKDROP_QUADS);
    // The quads share one bucket although their corners differ in depth.
    const int bucket = (DistanceFadeSteps[8] + DistanceFadeSteps[7]) / 2;
    for (const DrawListPrim* prim : Linked()) EXPECT_EQ(BucketOf(prim), bucket);
    // Quad (row 2, column 3), corners clockwise from the top left.
    const DrawListPrim& q = DrawList[2 * 7 + 3];
    // Quads run 7 to a row but points 8 to a row: quad 17 has corners 19, 20, 28 and 27.
    const int corners[4] = {2 * 8 + 3, 2 * 8 + 4, 3 * 8 + 4, 3 * 8 + 3};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(q.v[k].x, p[corners[k]].x);
        EXPECT_EQ(q.v[k].y, p[corners[k]].y);
        EXPECT_EQ(q.v[k].U, p[corners[k]].u);
        EXPECT_EQ(q.v[k].V, p[corners[k]].v);
    }
    EXPECT_EQ(q.flags, PRIM_QUAD);
    EXPECT_EQ(q.page, PAGE);

    // A nearly full list takes what fits.
    Restart();
    DrawListCapacity = 10;
    S3D_DrawMenuBackdrop();
    EXPECT_EQ(DrawListCount, 10);
    // The capacity is a global, so it is put back for later tests; the check above is an EXPECT,
    // so a failure still reaches this line.
    DrawListCapacity = DRAWLIST_SIZE;
}

class BackdropDevice : public testing_support::ScreenTest {};

TEST_F(BackdropDevice, FortyNineDrawsBetweenTheFilterStatesItSetsAndRestores) {
    OpenScreens(testing_support::ScreenBackEnd::Device3D);
    const int32_t tint[3] = {0, 255, 0};
    LoadScreenPictures(ScreenTable[SCREENID_MODE_SELECT], tint);
    ASSERT_EQ(d3dappi.TPageStatus[PAGE], D3DTEXTURE_STATUS_READY);
    FrameCounter = 0;
    plat::headless::StartDeviceCallLog();
    D3D_BeginFrame();
    // Drops what D3D_BeginFrame logged; the copy is taken before D3D_EndFrame, so only the sheet's
    // own calls are counted.
    plat::headless::ClearDeviceCallLog();
    D3D_DrawMenuBackdrop();
    std::vector<DeviceCallRecord> calls = plat::headless::DeviceCallLog();
    D3D_EndFrame();
    plat::headless::StopDeviceCallLog();
    // Four state calls, 49 draws and two restoring calls: 55.
    ASSERT_EQ(calls.size(), 4u + BACKDROP_QUADS + 2u);
    auto state = [](const DeviceCallRecord& r, uint32_t s, uint32_t v) {
        return r.kind == DeviceCallKind::SetRenderState && r.a == s && r.b == v;
    };
    EXPECT_TRUE(state(calls[0], plat::D3DRENDERSTATE_TEXTUREMAG, plat::D3DFILTER_LINEAR));
    EXPECT_TRUE(state(calls[1], plat::D3DRENDERSTATE_TEXTUREMIN, plat::D3DFILTER_LINEAR));
    EXPECT_EQ(calls[2].kind, DeviceCallKind::SetLightState);
    EXPECT_EQ(calls[2].b, d3dappi.lpTextureMatHandle[PAGE]);
    EXPECT_TRUE(state(calls[3], plat::D3DRENDERSTATE_TEXTUREHANDLE, d3dappi.TextureHandle[PAGE]));
    for (int k = 0; k < BACKDROP_QUADS; ++k) {
        const DeviceCallRecord& d = calls[size_t(4 + k)];
        EXPECT_EQ(d.kind, DeviceCallKind::DrawIndexedPrimitive);
        // Four vertices and six indices: each quad is two triangles.
        EXPECT_EQ(d.a, 4u);
        EXPECT_EQ(d.b, 6u);
        EXPECT_EQ(d.d, plat::D3DDP_DONOTUPDATEEXTENTS);
        EXPECT_EQ(d.result, 0);
    }
    // Render states persist on the device, so without these two calls later draws would be
    // filtered linearly too.
    EXPECT_TRUE(state(calls[4 + BACKDROP_QUADS], plat::D3DRENDERSTATE_TEXTUREMAG, plat::D3DFILTER_NEAREST));
    EXPECT_TRUE(state(calls[5 + BACKDROP_QUADS], plat::D3DRENDERSTATE_TEXTUREMIN, plat::D3DFILTER_NEAREST));

    // A page that is not ready draws nothing.
    d3dappi.TPageStatus[PAGE] = D3DTEXTURE_STATUS_LOADED;
    plat::headless::StartDeviceCallLog();
    D3D_DrawMenuBackdrop();
    EXPECT_TRUE(plat::headless::DeviceCallLog().empty());
    plat::headless::StopDeviceCallLog();
}

} // namespace
