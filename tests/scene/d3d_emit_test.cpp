// The 3D device's batch emitters: flush thresholds, the depth and distance fade, colours with the
// lightning flash, sprites, flat quads, the wallpaper and the texel-to-coordinate table.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/batch_state.h"
#include "core/framework_state.h"
#include "core/screen_state.h"
#include "core/tpages.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/scene/scene_fixture.h"

namespace {

constexpr int PAGE = 5;
// Pages 5, 20 and 40 to 45 are kept apart, so a quad that lands in the wrong batch shows up in the
// counts.
constexpr int FLAT_PAGE = 20;

// Sets up empty batches with every page ready, and borrows the global device, viewport, page
// status and roles. They are saved after the base set-up and put back before the base tear-down; a
// test that changes other globals must look after them itself.
class D3DEmitTest : public scene_testing::SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        RenderMode = RENDER_D3D;
        device_ = d3dappi.lpD3DDevice;
        viewport_ = d3dappi.lpD3DViewport;
        d3dappi.lpD3DDevice = nullptr; // a flush only empties the batch
        d3dappi.lpD3DViewport = nullptr;
        std::fill(std::begin(VerticeCount), std::end(VerticeCount), 0);
        std::fill(std::begin(IndexCount), std::end(IndexCount), 0);
        std::copy(std::begin(d3dappi.TPageStatus), std::end(d3dappi.TPageStatus), std::begin(status_));
        // Sprites and wallpaper tiles are refused on a page that is not ready, so tests of that
        // refusal change the status of single pages.
        std::fill(std::begin(d3dappi.TPageStatus), std::end(d3dappi.TPageStatus), D3DTEXTURE_STATUS_READY);
        std::copy(std::begin(TPageRoles), std::end(TPageRoles), std::begin(roles_));
        TPageRoles[TPAGEROLE_CHARACTERA] = FLAT_PAGE;
        TPageRoles[TPAGEROLE_BACKDROP] = 40;
        SetDrawDistance(625); // far depth 5000
        polygon_ = ScenePolygon{};
        polygon_.tpage = PAGE;
        // The corners take texels 0, 85, 170 and 255 across and 255 down, in 16.16, so that the
        // division by 255 gives easy fractions and reaches the far edge.
        for (int k = 0; k < 4; ++k)
            polygon_.texCoords[k][0] = (k * 85) << 16, polygon_.texCoords[k][1] = 255 << 16;
    }
    void TearDown() override {
        d3dappi.lpD3DDevice = device_;
        d3dappi.lpD3DViewport = viewport_;
        std::copy(std::begin(status_), std::end(status_), std::begin(d3dappi.TPageStatus));
        std::copy(std::begin(roles_), std::end(roles_), std::begin(TPageRoles));
        SceneTest::TearDown();
    }
    // Fills in the screen position and view depth directly, as if the vertex had already been
    // projected. Light is given as 0 to 255 and shifted into 8.13.
    static SceneVertex Corner(int32_t sx, int32_t sy, int32_t vz, int r = 128, int g = 128, int b = 128) {
        SceneVertex v{};
        v.sx = sx, v.sy = sy, v.vz = vz, v.r = r << 13, v.g = g << 13, v.b = b << 13;
        return v;
    }
    static std::vector<uint16_t> Indices(int page) {
        return std::vector<uint16_t>(Index[page], Index[page] + IndexCount[page]);
    }

    plat::Device3D* device_ = nullptr;
    plat::Viewport3D* viewport_ = nullptr;
    uint8_t status_[TPAGE_COUNT] = {};
    int32_t roles_[TPAGEROLES_END] = {};
    ScenePolygon polygon_{};
};

} // namespace

TEST_F(D3DEmitTest, BatchesFlushBeforeTheyRunOutOfRoom) {
    const SceneVertex a = Corner(0, 0, 100), b = Corner(10, 0, 100), c = Corner(10, 10, 100),
                      d = Corner(0, 10, 100);
    struct Case {
        bool quad;
        int32_t before, first, after;
    };
    // A quad needs four vertices and a triangle three. From 493 a quad ends at 497 and from 496 a
    // triangle ends at 499, and both fit. One vertex more, at 494 or 497, flushes the batch first,
    // so the new shape starts at vertex 0.
    const Case cases[] = {
        {true, 494, 0, 4}, {true, 493, 493, 497}, {false, 497, 0, 3}, {false, 496, 496, 499}};
    for (const Case& k : cases) {
        // Clearing the index count leaves only the new shape's indices to compare, whatever vertex
        // number it starts from.
        VerticeCount[PAGE] = k.before, IndexCount[PAGE] = 0;
        if (k.quad)
            D3D_AddQuad(&polygon_, &a, &b, &c, &d, 255);
        else
            D3D_AddTriangle(&polygon_, &a, &b, &c, 255);
        EXPECT_EQ(VerticeCount[PAGE], k.after) << k.before;
        const uint16_t q = static_cast<uint16_t>(k.first);
        // A quad is two triangles sharing the diagonal from corner 0 to corner 2, so four vertices
        // need six indices.
        const std::vector<uint16_t> quad = {q, uint16_t(q + 1), uint16_t(q + 2),
                                            q, uint16_t(q + 2), uint16_t(q + 3)};
        const std::vector<uint16_t> triangle = {q, uint16_t(q + 1), uint16_t(q + 2)};
        EXPECT_EQ(Indices(PAGE), k.quad ? quad : triangle);
        EXPECT_EQ(Vertice[PAGE][k.first + 1].sx, 10.0f);
    }
    // A page number outside the batch table draws nothing.
    polygon_.tpage = 200;
    // Page 200 lies above the table and -1 below it. No batch exists to inspect for the first, so
    // that call only has to return; the second must hand back no room.
    D3D_AddQuad(&polygon_, &a, &b, &c, &d, 255);
    EXPECT_EQ(D3D_AppendQuad(-1), nullptr);
}

TEST_F(D3DEmitTest, ModelCornersTakeDepthTexelsAndFade) {
    struct Case {
        int32_t vz;
        uint32_t alpha;
    };
    // Far depth 5000: sz = vz / 5000.
    const Case cases[] = {{2500, 200}, {3500, 200}, {3750, 191}, {4000, 127}, {4500, 0}, {4750, 0}};
    for (const Case& k : cases) {
        VerticeCount[PAGE] = IndexCount[PAGE] = 0;
        const SceneVertex a = Corner(3, 4, k.vz, 10, 20, 30), b = Corner(5, 4, k.vz), c = Corner(5, 6, k.vz);
        D3D_AddTriangle(&polygon_, &a, &b, &c, 200);
        const plat::TLVertex& v = Vertice[PAGE][0];
        EXPECT_EQ(v.color, k.alpha << 24 | 10 << 16 | 20 << 8 | 30) << k.vz;
        EXPECT_FLOAT_EQ(v.sz, k.vz / 5000.0f);
        EXPECT_FLOAT_EQ(v.rhw, 1.0f / k.vz);
    }
    // Reads what the last case left in the batch. Position and texels are the same in each case,
    // so checking them once is enough.
    const plat::TLVertex* v = Vertice[PAGE];
    EXPECT_EQ((std::vector<float>{v[0].sx, v[0].sy, v[2].sx, v[2].sy}), (std::vector<float>{3, 4, 5, 6}));
    EXPECT_FLOAT_EQ(v[0].tu, 0.0f);
    // Model texels are divided by 255, whereas the sprites tested below divide theirs by 256.
    EXPECT_FLOAT_EQ(v[1].tu, 85.0f / 255.0f);
    EXPECT_FLOAT_EQ(v[0].tv, 1.0f); // texel 255 reaches the far edge
}

TEST_F(D3DEmitTest, ColourChannelsStayInTheirByte) {
    FlashRGB[0] = FlashRGB[1] = FlashRGB[2] = 100;
    // No flash: the flash colour is ignored; channels out of range are clamped all the same.
    EXPECT_EQ(D3D_LitColour(255, 250 << 13, 10 << 13, 10 << 13), 0xFFFA0A0Au);
    // Red 300 is cut to 255 and green -5 is raised to 0. Without the clamp their extra bits would
    // spill into the neighbouring channels of the packed colour.
    EXPECT_EQ(D3D_LitColour(0x80, 300 << 13, -5 << 13, 0), 0x80FF0000u);
    FlashFrames = 2;
    // The flash adds 100 to each channel before the clamp: 250 becomes 350 and is cut to 0xFF,
    // while 10 becomes 110, which is 0x6E.
    EXPECT_EQ(D3D_LitColour(255, 250 << 13, 10 << 13, 10 << 13), 0xFFFF6E6Eu);
    EXPECT_EQ(D3D_LitColour(255, 200 << 13, 0, 0), 0xFFFF6464u);
}

TEST_F(D3DEmitTest, UVTableSamplesInsideEachTexel) {
    D3D_InitUVTable();
    EXPECT_FLOAT_EQ(UVTable[0], 0.0005f);
    // Even entries sit 0.0005 inside the near edge of their texel and odd ones 0.0005 inside the
    // far edge: 2 / 256 - 0.0005 = 0.0073125. A span from an even texel to an odd one is thus
    // inset at both ends.
    EXPECT_FLOAT_EQ(UVTable[1], 0.0073125f);
    EXPECT_FLOAT_EQ(UVTable[2], 2.0f / 256 + 0.0005f);
    EXPECT_FLOAT_EQ(UVTable[255], 1.0f - 0.0005f);
}

TEST_F(D3DEmitTest, SpritesNeedAReadyPageAndAVisibleRectangle) {
    d3dappi.TPageStatus[PAGE] = D3DTEXTURE_STATUS_GETHANDLE;
    EXPECT_EQ(D3D_AddSprite(0, 0, 10.0f, 64, 64, PAGE, 0, 0, 64, 64, 0xFFE0E0E0u), 0);
    EXPECT_EQ(VerticeCount[PAGE], 0);
    d3dappi.TPageStatus[PAGE] = D3DTEXTURE_STATUS_READY;
    // Column 700 is right of the 640-wide view, and the next sprite runs from row -100 to -36,
    // above it. Both must report 0 and leave the batch as it was.
    EXPECT_EQ(D3D_AddSprite(700, 0, 10.0f, 64, 64, PAGE, 0, 0, 64, 64, 0xFFE0E0E0u), 0);
    EXPECT_EQ(D3D_AddSprite(0, -100, 10.0f, 64, 64, PAGE, 0, 0, 64, 64, 0xFFE0E0E0u), 0);
    EXPECT_EQ(VerticeCount[PAGE], 0);

    // A quarter view: half size, no rounding and no -1 on the far edge.
    LayOut(640, 480, 4);
    SetViewport(&Viewport[3]);
    EXPECT_EQ(D3D_AddSprite(101, 50, 10.0f, 64, 32, PAGE, 16, 32, 64, 48, 0x80112233u), 1);
    ASSERT_EQ(VerticeCount[PAGE], 4);
    const plat::TLVertex* v = Vertice[PAGE];
    // The view starts at (320, 240) and halves sizes: 320 + 101 / 2 = 370.5 and 240 + 50 / 2 =
    // 265. The far edges add 32 and 16. The texel edges are the start plus the size, 16 + 64 and
    // 32 + 48, both 80.
    EXPECT_EQ((std::vector<float>{v[0].sx, v[0].sy, v[1].sx, v[2].sy, v[3].sx}),
              (std::vector<float>{370.5f, 265.0f, 402.5f, 281.0f, 370.5f}));
    EXPECT_EQ((std::vector<float>{v[0].tu, v[0].tv, v[2].tu, v[2].tv}),
              (std::vector<float>{16 / 256.0f, 32 / 256.0f, 80 / 256.0f, 80 / 256.0f}));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(v[k].color, 0x80112233u);
        EXPECT_FLOAT_EQ(v[k].sz, 10.0f / 5000.0f);
        // The reciprocal uses the depth itself, 1 / 10, while sz is that depth divided by the far
        // depth of 5000.
        EXPECT_FLOAT_EQ(v[k].rhw, 0.1f);
    }
}

TEST_F(D3DEmitTest, FlatQuadsAreOpaqueBlackOnTheCharacterPage) {
    D3D_AddFlatQuad(1, 2, 3, 4, 5, 6, 7, 8, 5.0f);
    ASSERT_EQ(VerticeCount[FLAT_PAGE], 4);
    const plat::TLVertex* v = Vertice[FLAT_PAGE];
    EXPECT_EQ((std::vector<float>{v[0].sx, v[0].sy, v[1].sx, v[1].sy, v[2].sx, v[2].sy, v[3].sx, v[3].sy}),
              (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ((std::vector<float>{v[0].tu, v[1].tu, v[2].tv, v[3].tv}),
              (std::vector<float>{0.5f, 0.51f, 0.51f, 0.51f}));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(v[k].color, 0xFF000000u);
    EXPECT_FLOAT_EQ(v[0].sz, 5.0f / 5000.0f);
    // A batch with no room left loses the quad instead of running past its end.
    VerticeCount[FLAT_PAGE] = 498;
    D3D_AddFlatQuad(1, 2, 3, 4, 5, 6, 7, 8, 5.0f);
    EXPECT_EQ(VerticeCount[FLAT_PAGE], 498);
}

TEST_F(D3DEmitTest, WallpaperSkipsTilesWhosePageIsNotReady) {
    LayOut(640, 480, 1, 1, 0); // a 320 x 240 main view at (160, 120)
    // Tile 2 is given a loaded but not ready page. It must be skipped on its own, with tiles 3 to
    // 5 still queued after it.
    d3dappi.TPageStatus[40 + 2] = D3DTEXTURE_STATUS_LOADED;
    D3D_DrawWallpaper();
    const int counts[6] = {4, 4, 0, 4, 4, 4};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(VerticeCount[40 + i], counts[i]) << "tile " << i;
    const plat::TLVertex* t0 = Vertice[40];
    EXPECT_EQ((std::vector<float>{t0[0].sx, t0[0].sy, t0[2].sx, t0[2].sy}),
              (std::vector<float>{160, 120, 288, 248}));
    // The view is half the virtual size, so 256-pixel tiles become 128. The last tile starts at
    // 160 + 2 * 128 = 416 and 120 + 128 = 248. It holds only the remaining 128 by 224 texels,
    // which gives 64 by 112 pixels and the far coordinates 0.5 and 0.875.
    const plat::TLVertex* t5 = Vertice[45];
    EXPECT_EQ((std::vector<float>{t5[0].sx, t5[0].sy, t5[2].sx, t5[2].sy, t5[2].tu, t5[2].tv}),
              (std::vector<float>{416, 248, 480, 360, 0.5f, 0.875f}));
    EXPECT_EQ(t5[1].color, 0xFFE0E0E0u);
    EXPECT_FLOAT_EQ(t5[0].sz, 3000.0f / 5000.0f);
    EXPECT_FLOAT_EQ(t5[0].rhw, 1.0f / 3000.0f);
}
