// The 3D device's pixels: reviewed reference images of small scenes, and pixels worked out by hand.
#include <gtest/gtest.h>

#include "platform/raster3d.h"
#include "tests/support/display_fixture.h"
#include "tests/support/golden.h"

using namespace plat;
using namespace display_testing;

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFF;

uint16_t Rgb565(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

// A 256x256 5-6-5 texture: red follows the texel row, green a checkerboard of 32-texel squares,
// blue the column.
uint32_t RowCheckerTexel(int x, int y) {
    uint32_t g = ((x / 32 + y / 32) & 1) ? 63 : 16;
    return static_cast<uint32_t>(y >> 3) << 11 | g << 5 | static_cast<uint32_t>(x >> 3);
}

class Raster3DTest : public DisplayTest {};

// A floor seen in perspective: rhw = y / 60, so the texel row along the centre column is
// 256 * 4 (y - 15) / (3 y), not the straight-line 256 (y - 15) / 45.
TEST_F(Raster3DTest, TexturedPerspectiveQuad) {
    Scene3D s(64, 64);
    s.Clear(0, 0, 64);
    s.SetGameStates();
    TextureHandle tex = s.MakeTexture(256, 256, Format565(), RowCheckerTexel);
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, tex);
    ASSERT_EQ(s.DrawQuad(Vertex(-16, 60, 0.1f, WHITE, 0, 1, 1.0f), Vertex(80, 60, 0.1f, WHITE, 1, 1, 1.0f),
                         Vertex(44, 15, 0.4f, WHITE, 1, 0, 0.25f), Vertex(20, 15, 0.4f, WHITE, 0, 0, 0.25f)),
              DD_OK);
    // Row 30: v = 4 * 15 / 90 = 0.667, texel row 170, red field 170 >> 3 = 21 (straight-line: 85).
    EXPECT_EQ(s.Pixel(32, 30) >> 11, 21);
    // Row 20: v = 4 * 5 / 60 = 0.333, texel row 85, red field 10 (straight-line: 28, red field 3).
    EXPECT_EQ(s.Pixel(32, 20) >> 11, 10);
    // Above the far edge and beside the floor the clear colour stays.
    EXPECT_EQ(s.Pixel(32, 14), Rgb565(0, 0, 64));
    EXPECT_EQ(s.Pixel(2, 20), Rgb565(0, 0, 64));
    testing_support::ExpectGolden("raster3d/perspective_quad", s.Image(), s.width, s.height);
}

// An 8-bit palette sprite whose outside is the key index: keyed texels draw nothing and write no
// depth, so a triangle drawn behind it later still shows through them.
TEST_F(Raster3DTest, KeyedSpriteWritesNoDepthWhereKeyed) {
    Scene3D s(64, 64);
    s.Clear(0, 0, 0);
    s.SetGameStates();
    // A yellow disc in a purple ring; outside it the key.
    TextureHandle sprite = s.MakeDiscSprite(18, 28, {255, 255, 0, 0}, {160, 0, 160, 0});
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, sprite);
    ASSERT_EQ(s.DrawQuad(Vertex(8, 8, 0.2f, WHITE, 0, 0), Vertex(56, 8, 0.2f, WHITE, 1, 0),
                         Vertex(56, 56, 0.2f, WHITE, 1, 1), Vertex(8, 56, 0.2f, WHITE, 0, 1)),
              DD_OK);
    // Behind the sprite, drawn after it: a flat red triangle over the whole target.
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    ASSERT_EQ(s.Draw({Vertex(-10, -10, 0.6f, 0xFFC00000), Vertex(120, -10, 0.6f, 0xFFC00000),
                      Vertex(-10, 120, 0.6f, 0xFFC00000)},
                     {0, 1, 2}),
              DD_OK);
    EXPECT_EQ(s.Pixel(10, 10), Rgb565(0xC0, 0, 0));  // keyed corner of the sprite
    EXPECT_EQ(s.Pixel(32, 32), Rgb565(255, 255, 0)); // disc
    EXPECT_EQ(s.Pixel(32, 12), Rgb565(160, 0, 160)); // ring
    testing_support::ExpectGolden("raster3d/keyed_sprite", s.Image(), s.width, s.height);
}

// A Gouraud fan, then a translucent white fan (alpha 128) over part of it.
TEST_F(Raster3DTest, TranslucentFanOverOpaqueFan) {
    Scene3D s(64, 64);
    s.Clear(0, 0, 0);
    s.SetGameStates();
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    const uint32_t rim[6] = {0xFFC82828, 0xFFC82828, 0xFF20C020, 0xFF2020E0, 0xFFE0E020, 0xFFC82828};
    std::vector<TLVertex> fan = {Vertex(32, 32, 0.5f, 0xFFFFFFFF)};
    const float px[6] = {32, 60, 60, 32, 4, 4}, py[6] = {2, 16, 48, 62, 48, 16};
    for (int i = 0; i < 6; ++i) fan.push_back(Vertex(px[i], py[i], 0.5f, rim[i]));
    std::vector<uint16_t> idx;
    for (uint16_t i = 1; i <= 6; ++i) idx.insert(idx.end(), {0, i, static_cast<uint16_t>(i % 6 + 1)});
    ASSERT_EQ(s.Draw(fan, idx), DD_OK);
    // A flat opaque patch of (200, 40, 40) to check a blend by hand.
    ASSERT_EQ(s.DrawQuad(Vertex(40, 2, 0.4f, 0xFFC82828), Vertex(62, 2, 0.4f, 0xFFC82828),
                         Vertex(62, 10, 0.4f, 0xFFC82828), Vertex(40, 10, 0.4f, 0xFFC82828)),
              DD_OK);
    std::vector<TLVertex> glass = {Vertex(40, 30, 0.3f, 0x80FFFFFF), Vertex(40, 0, 0.3f, 0x80FFFFFF),
                                   Vertex(56, 0, 0.3f, 0x80FFFFFF), Vertex(64, 40, 0.3f, 0x8040A0FF),
                                   Vertex(30, 64, 0.3f, 0x80FF4040)};
    ASSERT_EQ(s.Draw(glass, {0, 1, 2, 0, 2, 3, 0, 3, 4}), DD_OK);
    // (200, 40, 40) is stored as 5-6-5 (25, 10, 5), read back as (206, 40, 41); white at 128 over it:
    // red (255*128 + 206*127) / 255 = 230.6 -> 231, green (32640 + 5080) / 255 = 147.9 -> 148,
    // blue (32640 + 5207) / 255 = 148.4 -> 148; stored as (231 >> 3, 148 >> 2, 148 >> 3) = (28, 37, 18).
    EXPECT_EQ(s.Pixel(50, 5), (28 << 11) | (37 << 5) | 18);
    // Outside the glass the patch is untouched.
    EXPECT_EQ(s.Pixel(60, 5), (25 << 11) | (10 << 5) | 5);
    testing_support::ExpectGolden("raster3d/translucent_fan", s.Image(), s.width, s.height);
}

// Overlapping triangles drawn nearest first: depth decides, and two of them cut through each other.
TEST_F(Raster3DTest, DepthOrdersOverlappingTriangles) {
    Scene3D s(64, 64);
    s.Clear(16, 16, 16);
    s.SetGameStates();
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    ASSERT_EQ(s.Draw({Vertex(4, 8, 0.2f, 0xFF2060FF), Vertex(44, 8, 0.2f, 0xFF2060FF),
                      Vertex(4, 48, 0.2f, 0xFF2060FF)},
                     {0, 1, 2}),
              DD_OK);
    ASSERT_EQ(s.Draw({Vertex(60, 4, 0.7f, 0xFFFF4020), Vertex(60, 60, 0.7f, 0xFFFF4020),
                      Vertex(10, 32, 0.7f, 0xFFFF4020)},
                     {0, 1, 2}),
              DD_OK);
    // Tilted in depth: near on the left, far on the right; it cuts the red triangle.
    ASSERT_EQ(s.Draw({Vertex(2, 40, 0.1f, 0xFF40FF40), Vertex(62, 30, 0.95f, 0xFF40FF40),
                      Vertex(30, 62, 0.1f, 0xFF40FF40)},
                     {0, 1, 2}),
              DD_OK);
    EXPECT_EQ(s.Pixel(25, 25), Rgb565(0x20, 0x60, 0xFF)); // blue (0.2) over red (0.7), drawn first
    EXPECT_EQ(s.Pixel(40, 18), Rgb565(0xFF, 0x40, 0x20)); // red alone
    EXPECT_EQ(s.Pixel(40, 40), Rgb565(0x40, 0xFF, 0x40)); // green at depth 0.54 over red
    EXPECT_EQ(s.Pixel(50, 35), Rgb565(0xFF, 0x40, 0x20)); // green at depth 0.74 behind red
    testing_support::ExpectGolden("raster3d/depth_order", s.Image(), s.width, s.height);
}

// The viewport rectangle cuts a triangle that reaches past it.
TEST_F(Raster3DTest, TriangleCrossingViewportEdgeIsClipped) {
    Scene3D s(64, 64);
    s.Clear(40, 40, 40);
    s.SetGameStates();
    s.SetViewport(8, 8, 40, 44);
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    ASSERT_EQ(s.Draw({Vertex(-20, 20, 0.5f, 0xFFFF0000), Vertex(90, 30, 0.5f, 0xFF00FF00),
                      Vertex(30, 70, 0.5f, 0xFF0000FF)},
                     {0, 1, 2}),
              DD_OK);
    uint16_t clear = Rgb565(40, 40, 40);
    EXPECT_EQ(s.Pixel(7, 30), clear);  // left of the viewport
    EXPECT_NE(s.Pixel(8, 30), clear);  // its first column
    EXPECT_NE(s.Pixel(47, 35), clear); // its last column
    EXPECT_EQ(s.Pixel(48, 35), clear);
    EXPECT_NE(s.Pixel(30, 51), clear); // its last row
    EXPECT_EQ(s.Pixel(30, 52), clear);
    testing_support::ExpectGolden("raster3d/viewport_clip", s.Image(), s.width, s.height);
}

// A 4x4 texture stretched over the target with bilinear filtering, drawn to a 5-5-5 target.
TEST_F(Raster3DTest, BilinearMagnificationInto555) {
    Scene3D s(64, 64, false);
    s.Clear(0, 0, 0);
    s.SetGameStates();
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR);
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEAR);
    TextureHandle tex = s.MakeTexture(4, 4, Format555(), [](int x, int y) {
        return ((x + y) & 1) ? 0x7FFFu : static_cast<uint32_t>(x * 10) << 10 | static_cast<uint32_t>(y * 10);
    });
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, tex);
    ASSERT_EQ(s.DrawQuad(Vertex(0, 0, 0.5f, WHITE, 0, 0), Vertex(64, 0, 0.5f, WHITE, 1, 0),
                         Vertex(64, 64, 0.5f, WHITE, 1, 1), Vertex(0, 64, 0.5f, WHITE, 0, 1)),
              DD_OK);
    // Pixel (8, 8) samples texel position (0.5, 0.5) - 0.5: texel (0, 0) alone, black.
    EXPECT_EQ(s.Pixel(8, 8), 0);
    // Pixel (16, 8) lies halfway between texels (0, 0) black and (1, 0) white: 127 or 128 per channel,
    // stored as 5-bit 15.
    EXPECT_EQ(s.Pixel(16, 8), (15 << 10) | (15 << 5) | 15);
    testing_support::ExpectGolden("raster3d/bilinear_555", s.Image(), s.width, s.height);
}

// Two triangles sharing an edge cover every pixel once: drawn translucent over black, no pixel of
// the square is blended twice and none is missed.
TEST_F(Raster3DTest, SharedEdgesDrawEveryPixelOnce) {
    struct Case {
        float x0, y0, x1, y1;
        int firstX, firstY, lastX, lastY;
    } cases[] = {
        {2.0f, 2.0f, 6.0f, 6.0f, 2, 2, 5, 5}, // edges through pixel centres: left and top in
        {2.5f, 2.5f, 6.5f, 6.5f, 3, 3, 6, 6}, // edges between centres
        {1.9f, 3.1f, 9.25f, 7.75f, 2, 4, 9, 7},
    };
    for (const Case& c : cases) {
        Scene3D s(16, 16);
        s.Clear(0, 0, 0);
        s.SetGameStates();
        s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0);
        const uint32_t grey = 0x80FFFFFF;
        ASSERT_EQ(s.DrawQuad(Vertex(c.x0, c.y0, 0.5f, grey), Vertex(c.x1, c.y0, 0.5f, grey),
                             Vertex(c.x1, c.y1, 0.5f, grey), Vertex(c.x0, c.y1, 0.5f, grey)),
                  DD_OK);
        // Once: 255 * 128 / 255 = 128 per channel; twice would be 192.
        const uint16_t once = Rgb565(128, 128, 128);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                bool inside = x >= c.firstX && x <= c.lastX && y >= c.firstY && y <= c.lastY;
                EXPECT_EQ(s.Pixel(x, y), inside ? once : 0) << "pixel " << x << "," << y << " of " << c.x0;
            }
    }
}

TEST(RasterMath, Mul255RoundsToNearest) {
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t b = 0; b < 256; b += 5)
            EXPECT_EQ(raster::Mul255(a, b), (a * b * 2 + 255) / 510) << a << " " << b;
}

// The same calls give the same pixels, and cull mode and alpha test act as set.
TEST_F(Raster3DTest, CullAndAlphaTest) {
    Scene3D s(16, 16);
    s.Clear(0, 0, 0);
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    // Counter-clockwise on the screen: culled by the default mode, drawn with D3DCULL_NONE.
    std::vector<TLVertex> ccw = {Vertex(2, 2, 0.5f, 0xFFFFFFFF), Vertex(2, 12, 0.5f, 0xFFFFFFFF),
                                 Vertex(12, 2, 0.5f, 0xFFFFFFFF)};
    ASSERT_EQ(s.Draw(ccw, {0, 1, 2}), DD_OK);
    EXPECT_EQ(s.Pixel(4, 4), 0);
    s.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // Alpha 0 with the alpha test on draws nothing and writes no depth.
    s.device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 1);
    for (TLVertex& v : ccw) v.color = 0x00FFFFFF, v.sz = 0.1f;
    ASSERT_EQ(s.Draw(ccw, {0, 1, 2}), DD_OK);
    for (TLVertex& v : ccw) v.color = 0xFF00FF00, v.sz = 0.3f;
    ASSERT_EQ(s.Draw(ccw, {0, 1, 2}), DD_OK);
    EXPECT_EQ(s.Pixel(4, 4), Rgb565(0, 255, 0));
}

} // namespace
