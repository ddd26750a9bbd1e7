// The 3D device's reviewed reference scenes, drawn into a 64x64 target: the software device's
// images of them are the golden images, and the graphics card's images are compared with those.
#pragma once
#include "tests/support/display_fixture.h"

namespace display_testing {

// A floor seen in perspective: rhw = y / 60, texture rows follow 1 / depth.
void DrawPerspectiveQuad(Scene3D& s);
// An 8-bit palette sprite whose outside is the key index, then a red triangle behind it.
void DrawKeyedSprite(Scene3D& s);
// A Gouraud fan, an opaque patch, then a translucent fan (alpha 128) over part of both.
void DrawTranslucentFan(Scene3D& s);
// Overlapping triangles drawn nearest first; two of them cut through each other.
void DrawDepthOrder(Scene3D& s);
// A triangle reaching past the viewport rectangle (8, 8, 40 x 44).
void DrawViewportClip(Scene3D& s);
// A 4x4 texture stretched over the target with bilinear filtering, into 5-5-5 (Scene3D(64, 64, false)).
void DrawBilinearInto555(Scene3D& s);

struct GoldenScene {
    const char* name; // tests/golden/raster3d/NAME.png
    bool is565;
    void (*draw)(Scene3D&);
};
constexpr int GOLDEN_SCENE_COUNT = 6;
extern const GoldenScene GOLDEN_SCENES[GOLDEN_SCENE_COUNT];

} // namespace display_testing
