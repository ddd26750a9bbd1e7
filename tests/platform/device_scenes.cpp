/*
 * Draws six small scenes through a Scene3D, covering perspective texturing, colour keys, blending,
 * depth, clipping and filtering. A scene clears the target, sets the game states, then binds or
 * unbinds a texture before it draws, so none relies on a texture left by another. Draw order
 * matters, since later triangles meet the depth and colour already there. GOLDEN_SCENES pairs the
 * functions with their image names and target formats.
 */
#include "tests/platform/device_scenes.h"

namespace display_testing {

using namespace plat;

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFF;

// A 256x256 5-6-5 texture: red follows the texel row, green a checkerboard of 32-texel squares,
// blue the column.
uint32_t RowCheckerTexel(int x, int y) {
    // x and y must stay in 0..255 so that both shifts fit five bits. Texel (40, 8) lies in square
    // (1, 0), an odd sum, which gives 1 << 11 | 63 << 5 | 5 = 0x0FE5.
    uint32_t g = ((x / 32 + y / 32) & 1) ? 63 : 16;
    return static_cast<uint32_t>(y >> 3) << 11 | g << 5 | static_cast<uint32_t>(x >> 3);
}

} // namespace

void DrawPerspectiveQuad(Scene3D& s) {
    s.Clear(0, 0, 64);
    s.SetGameStates();
    TextureHandle tex = s.MakeTexture(256, 256, Format565(), RowCheckerTexel);
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, tex);
    // The last argument is rhw. Halfway up, at y = 37.5, rhw is 0.625 and v * rhw is 0.5, so v is
    // 0.8; plain screen interpolation would give 0.5.
    ASSERT_EQ(s.DrawQuad(Vertex(-16, 60, 0.1f, WHITE, 0, 1, 1.0f), Vertex(80, 60, 0.1f, WHITE, 1, 1, 1.0f),
                         Vertex(44, 15, 0.4f, WHITE, 1, 0, 0.25f), Vertex(20, 15, 0.4f, WHITE, 0, 0, 0.25f)),
              DD_OK);
}

void DrawKeyedSprite(Scene3D& s) {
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
    // Red at depth 0.6 can show inside the sprite's square only where keyed texels left the depth
    // unwritten as well as the colour.
    ASSERT_EQ(s.Draw({Vertex(-10, -10, 0.6f, 0xFFC00000), Vertex(120, -10, 0.6f, 0xFFC00000),
                      Vertex(-10, 120, 0.6f, 0xFFC00000)},
                     {0, 1, 2}),
              DD_OK);
}

void DrawTranslucentFan(Scene3D& s) {
    s.Clear(0, 0, 0);
    s.SetGameStates();
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    const uint32_t rim[6] = {0xFFC82828, 0xFFC82828, 0xFF20C020, 0xFF2020E0, 0xFFE0E020, 0xFFC82828};
    std::vector<TLVertex> fan = {Vertex(32, 32, 0.5f, 0xFFFFFFFF)};
    const float px[6] = {32, 60, 60, 32, 4, 4}, py[6] = {2, 16, 48, 62, 48, 16};
    for (int i = 0; i < 6; ++i) fan.push_back(Vertex(px[i], py[i], 0.5f, rim[i]));
    std::vector<uint16_t> idx;
    // The modulo closes the rim: i = 6 gives triangle (0, 6, 1), not a missing vertex 7.
    for (uint16_t i = 1; i <= 6; ++i) idx.insert(idx.end(), {0, i, static_cast<uint16_t>(i % 6 + 1)});
    ASSERT_EQ(s.Draw(fan, idx), DD_OK);
    // A flat opaque patch of (200, 40, 40) to check a blend by hand.
    ASSERT_EQ(s.DrawQuad(Vertex(40, 2, 0.4f, 0xFFC82828), Vertex(62, 2, 0.4f, 0xFFC82828),
                         Vertex(62, 10, 0.4f, 0xFFC82828), Vertex(40, 10, 0.4f, 0xFFC82828)),
              DD_OK);
    // Drawn last because it blends with what is already there. Its first triangle has one colour
    // in all corners, so over the patch both blend inputs are constant.
    std::vector<TLVertex> glass = {Vertex(40, 30, 0.3f, 0x80FFFFFF), Vertex(40, 0, 0.3f, 0x80FFFFFF),
                                   Vertex(56, 0, 0.3f, 0x80FFFFFF), Vertex(64, 40, 0.3f, 0x8040A0FF),
                                   Vertex(30, 64, 0.3f, 0x80FF4040)};
    ASSERT_EQ(s.Draw(glass, {0, 1, 2, 0, 2, 3, 0, 3, 4}), DD_OK);
}

void DrawDepthOrder(Scene3D& s) {
    s.Clear(16, 16, 16);
    s.SetGameStates();
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    ASSERT_EQ(s.Draw({Vertex(4, 8, 0.2f, 0xFF2060FF), Vertex(44, 8, 0.2f, 0xFF2060FF),
                      Vertex(4, 48, 0.2f, 0xFF2060FF)},
                     {0, 1, 2}),
              DD_OK);
    // The green triangle below crosses this depth at (0.7 - 0.1) / 0.85, about 71 percent of the
    // way to its far corner.
    ASSERT_EQ(s.Draw({Vertex(60, 4, 0.7f, 0xFFFF4020), Vertex(60, 60, 0.7f, 0xFFFF4020),
                      Vertex(10, 32, 0.7f, 0xFFFF4020)},
                     {0, 1, 2}),
              DD_OK);
    // Tilted in depth: near on the left, far on the right; it cuts the red triangle.
    ASSERT_EQ(s.Draw({Vertex(2, 40, 0.1f, 0xFF40FF40), Vertex(62, 30, 0.95f, 0xFF40FF40),
                      Vertex(30, 62, 0.1f, 0xFF40FF40)},
                     {0, 1, 2}),
              DD_OK);
}

void DrawViewportClip(Scene3D& s) {
    s.Clear(40, 40, 40);
    s.SetGameStates();
    s.SetViewport(8, 8, 40, 44);
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    // No corner lies inside the viewport, which spans x 8 to 48 and y 8 to 52.
    ASSERT_EQ(s.Draw({Vertex(-20, 20, 0.5f, 0xFFFF0000), Vertex(90, 30, 0.5f, 0xFF00FF00),
                      Vertex(30, 70, 0.5f, 0xFF0000FF)},
                     {0, 1, 2}),
              DD_OK);
}

void DrawBilinearInto555(Scene3D& s) {
    s.Clear(0, 0, 0);
    s.SetGameStates();
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR);
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEAR);
    // The colour steps reach 30 at most, so they fit five bits: texel (3, 1) is 30 << 10 | 10 =
    // 0x780A.
    TextureHandle tex = s.MakeTexture(4, 4, Format555(), [](int x, int y) {
        return ((x + y) & 1) ? 0x7FFFu : static_cast<uint32_t>(x * 10) << 10 | static_cast<uint32_t>(y * 10);
    });
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, tex);
    ASSERT_EQ(s.DrawQuad(Vertex(0, 0, 0.5f, WHITE, 0, 0), Vertex(64, 0, 0.5f, WHITE, 1, 0),
                         Vertex(64, 64, 0.5f, WHITE, 1, 1), Vertex(0, 64, 0.5f, WHITE, 0, 1)),
              DD_OK);
}

// Keep the entries in step with GOLDEN_SCENE_COUNT: a missing one would leave a null draw pointer.
const GoldenScene GOLDEN_SCENES[GOLDEN_SCENE_COUNT] = {
    {"perspective_quad", true, DrawPerspectiveQuad}, {"keyed_sprite", true, DrawKeyedSprite},
    {"translucent_fan", true, DrawTranslucentFan},   {"depth_order", true, DrawDepthOrder},
    {"viewport_clip", true, DrawViewportClip},       {"bilinear_555", false, DrawBilinearInto555},
};

} // namespace display_testing
