// The 3D device's pixels: reviewed reference images of small scenes, and pixels worked out by hand.
#include <gtest/gtest.h>

#include "platform/devices/raster3d.h"
#include "tests/platform/device_scenes.h"
#include "tests/support/display_fixture.h"
#include "tests/support/golden.h"

using namespace plat;
using namespace display_testing;

namespace {

[[maybe_unused]] constexpr uint32_t WHITE = 0xFFFFFFFF;

uint16_t Rgb565(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

class Raster3DTest : public DisplayTest {};

// A floor seen in perspective: rhw = y / 60, so the texel row along the centre column is
// 256 * 4 (y - 15) / (3 y), not the straight-line 256 (y - 15) / 45.
TEST_F(Raster3DTest, TexturedPerspectiveQuad) {
    Scene3D s(64, 64);
    DrawPerspectiveQuad(s);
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
    DrawKeyedSprite(s);
    EXPECT_EQ(s.Pixel(10, 10), Rgb565(0xC0, 0, 0));  // keyed corner of the sprite
    EXPECT_EQ(s.Pixel(32, 32), Rgb565(255, 255, 0)); // disc
    EXPECT_EQ(s.Pixel(32, 12), Rgb565(160, 0, 160)); // ring
    testing_support::ExpectGolden("raster3d/keyed_sprite", s.Image(), s.width, s.height);
}

// A Gouraud fan, then a translucent white fan (alpha 128) over part of it.
TEST_F(Raster3DTest, TranslucentFanOverOpaqueFan) {
    Scene3D s(64, 64);
    DrawTranslucentFan(s);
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
    DrawDepthOrder(s);
    EXPECT_EQ(s.Pixel(25, 25), Rgb565(0x20, 0x60, 0xFF)); // blue (0.2) over red (0.7), drawn first
    EXPECT_EQ(s.Pixel(40, 18), Rgb565(0xFF, 0x40, 0x20)); // red alone
    EXPECT_EQ(s.Pixel(40, 40), Rgb565(0x40, 0xFF, 0x40)); // green at depth 0.54 over red
    EXPECT_EQ(s.Pixel(50, 35), Rgb565(0xFF, 0x40, 0x20)); // green at depth 0.74 behind red
    testing_support::ExpectGolden("raster3d/depth_order", s.Image(), s.width, s.height);
}

// The viewport rectangle cuts a triangle that reaches past it.
TEST_F(Raster3DTest, TriangleCrossingViewportEdgeIsClipped) {
    Scene3D s(64, 64);
    DrawViewportClip(s);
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
    DrawBilinearInto555(s);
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

namespace {

// The spans run eight pixels at a time when the processor allows, and large scenes are shared out
// among threads by bands of rows; over random triangles, textures and states, drawn as scenes of
// queued batches with a fill among them, the first batch and the fill ended as a scene of their
// own (handed to the threads while the rest is queued), the target and the depth buffer must hold
// the same bits as the pixel-by-pixel loop in one thread drawing each batch as it comes.
TEST(Raster3DWide, SameBitsAsThePixelLoop) {
    struct Way {
        bool wide;
        int32_t threads;
    };
    std::vector<Way> ways = {{false, 1}, {false, 3}, {false, 7}};
    if (raster::WideSpans()) ways.insert(ways.end(), {{true, 1}, {true, 2}, {true, 4}});
    uint32_t seed = 4242;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    auto real = [&next](float lo, float hi) { return lo + (hi - lo) * float(next() % 10001) / 10000.0f; };
    constexpr int W = 96, H = 64;
    struct Image {
        int32_t width, height;
        std::vector<uint32_t> argb, keys;
    };
    // The third is not a power of two, the fourth opaque.
    Image images[4] = {{32, 16, {}, {}}, {8, 8, {}, {}}, {24, 20, {}, {}}, {16, 16, {}, {}}};
    constexpr int OPAQUE_IMAGE = 3;
    for (Image& im : images) {
        im.argb.resize(size_t(im.width) * im.height);
        im.keys.assign((im.argb.size() + 31) / 32, 0);
        for (size_t i = 0; i < im.argb.size(); ++i) {
            im.argb[i] = next() | (next() % 3 == 0 ? 0xFF000000u : next() << 24);
            if (&im == &images[OPAQUE_IMAGE]) im.argb[i] |= 0xFF000000u;
            if (next() % 6 == 0) im.keys[i >> 5] |= 1u << (i & 31);
        }
    }
    const uint32_t funcs[] = {D3DCMP_NEVER,   D3DCMP_LESS,     D3DCMP_EQUAL,        D3DCMP_LESSEQUAL,
                              D3DCMP_GREATER, D3DCMP_NOTEQUAL, D3DCMP_GREATEREQUAL, D3DCMP_ALWAYS};
    const uint32_t blends[] = {D3DTBLEND_DECAL, D3DTBLEND_MODULATE, D3DTBLEND_MODULATEALPHA};
    std::vector<std::vector<uint16_t>> pixels(ways.size()), depth16(ways.size());
    std::vector<std::vector<uint32_t>> depth32(ways.size());
    for (int scene = 0; scene < 60; ++scene) {
        // Now and then the game's state with opaque texels and vertices, drawn without the blend.
        const bool opaque = scene % 8 == 7;
        const Image& im = images[opaque ? OPAQUE_IMAGE : scene % 3];
        raster::Texture tex;
        tex.argb = im.argb.data(), tex.keyBits = im.keys.data();
        tex.width = im.width, tex.height = im.height;
        tex.keyed = next() % 2, tex.hasAlpha = next() % 2;
        tex.opaque = opaque;
        raster::State st;
        st.clip = {int32_t(next() % 8), int32_t(next() % 8), W - int32_t(next() % 8),
                   H - int32_t(next() % 8)};
        st.texture = next() % 5 == 0 ? nullptr : &tex; // vertex colour only now and then
        st.zTest = next() % 4 != 0, st.zWrite = next() % 4 != 0;
        st.zFunc = funcs[next() % 8];
        st.colourKey = next() % 2, st.alphaTest = next() % 2, st.blend = next() % 3 != 0;
        st.textureBlend = blends[next() % 3];
        st.magFilter = next() % 2 ? D3DFILTER_LINEAR : D3DFILTER_NEAREST;
        st.minFilter = next() % 2 ? D3DFILTER_LINEAR : D3DFILTER_NEAREST;
        st.clampAddress = next() % 3 == 0;
        int depthKind = int(next() % 3); // none, 16 bits, 24 of 32
        bool is565 = next() % 2;
        if (scene % 4 == 3) {
            // The state the game draws nearly everything with, which the wide spans have a version
            // of their own for (the second batch below leaves it).
            st.zTest = st.zWrite = st.alphaTest = st.blend = st.clampAddress = true;
            st.zFunc = D3DCMP_LESSEQUAL, st.textureBlend = D3DTBLEND_MODULATEALPHA;
            depthKind = 1, is565 = true;
        }
        std::vector<TLVertex> tris(3 * 12);
        std::vector<uint16_t> indices(tris.size());
        for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint16_t(i);
        for (TLVertex& v : tris) {
            v.sx = real(-30, W + 30), v.sy = real(-20, H + 20), v.sz = real(-0.1f, 1.1f);
            v.rhw = real(0.05f, 2.0f), v.color = next() | next() << 24 | (opaque ? 0xFF000000u : 0);
            v.tu = real(-3, 3), v.tv = real(-3, 3);
        }
        const uint32_t fill = next();
        // The scene's batches: four triangles each, the second with its own blend and depth test,
        // and between the first two a fill of a rectangle of colour, depth or both.
        constexpr uint32_t BATCHES = 3, BATCH_INDICES = 12;
        raster::State second = st;
        second.blend = !st.blend, second.zFunc = funcs[next() % 8];
        const Rect fillRect{int32_t(next() % W), int32_t(next() % H), int32_t(next() % (W + 8)),
                            int32_t(next() % (H + 8))};
        const uint32_t fillWhat = 1 + next() % 3; // 1 colour, 2 depth, 3 both
        const uint16_t fillPixel = uint16_t(next());
        const uint32_t fillDepth = next();
        for (size_t wide = 0; wide < ways.size(); ++wide) {
            raster::SetWideSpans(ways[wide].wide);
            raster::SetRowThreads(ways[wide].threads);
            raster::SetSplitPixels(0); // small as they are, the scenes are shared out
            pixels[wide].assign(size_t(W) * H, uint16_t(fill));
            depth16[wide].assign(size_t(W) * H, uint16_t(fill >> 8));
            depth32[wide].assign(size_t(W) * H, fill >> 4);
            raster::Target target{reinterpret_cast<uint8_t*>(pixels[wide].data()), W * 2, W, H, is565};
            raster::Depth depth;
            if (depthKind == 1) depth = {reinterpret_cast<uint8_t*>(depth16[wide].data()), W * 2, 16};
            if (depthKind == 2) depth = {reinterpret_cast<uint8_t*>(depth32[wide].data()), W * 4, 24};
            const bool queued = wide != 0;
            for (uint32_t batch = 0; batch < BATCHES; ++batch) {
                const uint16_t* first = indices.data() + batch * BATCH_INDICES;
                const raster::State& bs = batch == 1 ? second : st;
                if (queued)
                    raster::QueueTriangles(target, depth, bs, tris.data(), first, BATCH_INDICES);
                else
                    raster::DrawTriangles(target, depth, bs, tris.data(), first, BATCH_INDICES);
                if (batch != 0) continue;
                const uint32_t depthValue = depthKind == 1 ? fillDepth & 0xFFFF : fillDepth;
                if (queued) {
                    raster::QueueFill(target, depth, fillRect, fillWhat & 1, fillPixel, fillWhat & 2,
                                      depthValue);
                    raster::EndTriangleScene(); // drawn by the threads while the rest is queued
                    continue;
                }
                for (int y = std::max(fillRect.top, 0); y < std::min(fillRect.bottom, H); ++y)
                    for (int x = std::max(fillRect.left, 0); x < std::min(fillRect.right, W); ++x) {
                        const size_t at = size_t(y) * W + x;
                        if (fillWhat & 1) pixels[wide][at] = fillPixel;
                        if ((fillWhat & 2) && depthKind == 1) depth16[wide][at] = uint16_t(depthValue);
                        if ((fillWhat & 2) && depthKind == 2) depth32[wide][at] = depthValue;
                    }
            }
            if (queued) raster::FinishTriangles();
        }
        raster::SetWideSpans(true);
        raster::SetRowThreads(0);
        raster::SetSplitPixels(-1);
        for (size_t way = 1; way < ways.size(); ++way) {
            SCOPED_TRACE(testing::Message()
                         << "wide " << ways[way].wide << ", threads " << ways[way].threads);
            ASSERT_EQ(pixels[0], pixels[way]) << "scene " << scene;
            ASSERT_EQ(depth16[0], depth16[way]) << "scene " << scene;
            ASSERT_EQ(depth32[0], depth32[way]) << "scene " << scene;
        }
    }
}

// A large opaque bilinear batch queued again with the same inputs is copied from the rows kept of
// it. Each input changed on its own (texels, vertices, viewport, state, the depths and the pixels
// it leaves, the target) gives what drawing afresh gives, on that frame and the two after it.
TEST(Raster3DKept, ChangedInputRedraws) {
    constexpr int W = 96, H = 64;
    struct Inputs {
        int texels = 0;     // which of the texel sets
        bool keyed = false; // some texels keyed: the batch leaves their pixels
        float shift = 0;    // the quad moved right
        Rect clip{0, 0, W, H};
        uint32_t zFunc = D3DCMP_LESSEQUAL;
        uint16_t background = 0x1234;
        Rect depthRect{0, 0, 0, 0}; // depth cleared to depthValue here
        uint16_t depthValue = 0;
        int target = 0, depthBuffer = 0; // the kept way's two of each
    };
    struct Texels {
        std::vector<uint32_t> argb, keys;
    } texels[2];
    uint32_t seed = 77;
    for (Texels& t : texels) {
        t.argb.resize(16 * 16), t.keys.assign(8, 0);
        for (size_t i = 0; i < t.argb.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            t.argb[i] = 0xFF000000u | seed >> 8;
            if (i % 7 == 3) t.keys[i >> 5] |= 1u << (i & 31);
        }
    }
    const std::vector<uint32_t> noKeys(8, 0);
    std::vector<uint16_t> pixels[3], depths[3]; // the kept way's two targets, and afresh
    for (int k = 0; k < 3; ++k) pixels[k].assign(W * H, 0), depths[k].assign(W * H, 0);
    auto draw = [&](const Inputs& in, bool keep) {
        const int at = keep ? in.target : 2;
        raster::Target target{reinterpret_cast<uint8_t*>(pixels[at].data()), W * 2, W, H, true};
        raster::Depth depth{reinterpret_cast<uint8_t*>(depths[keep ? in.depthBuffer : 2].data()), W * 2, 16};
        raster::Texture tex;
        tex.argb = texels[in.texels].argb.data();
        tex.keyBits = in.keyed ? texels[in.texels].keys.data() : noKeys.data();
        tex.width = tex.height = 16;
        tex.keyed = in.keyed, tex.opaque = true;
        tex.stamp = keep ? 1 + in.texels : 0; // unstamped: never kept
        raster::QueueFill(target, depth, {0, 0, W, H}, true, in.background, true, 0xFFFF);
        raster::QueueFill(target, depth, in.depthRect, false, 0, true, in.depthValue);
        raster::State st;
        st.clip = in.clip, st.texture = &tex;
        st.zFunc = in.zFunc;
        st.colourKey = st.alphaTest = st.blend = st.clampAddress = true;
        st.magFilter = st.minFilter = D3DFILTER_LINEAR;
        // A quad and a nearer triangle over part of it.
        TLVertex v[7];
        const float x0 = 4 + in.shift, x1 = W - 5 + in.shift, y0 = 3, y1 = H - 2;
        const float corners[7][5] = {{x0, y0, 0, 0, 0.5f},   {x1, y0, 1, 0, 0.5f}, {x1, y1, 1, 1, 0.5f},
                                     {x0, y1, 0, 1, 0.5f},   {20, 10, 0, 0, 0.3f}, {70, 30, 1, 0.5f, 0.3f},
                                     {40, 55, 0.2f, 1, 0.4f}};
        for (int c = 0; c < 7; ++c) {
            v[c].sx = corners[c][0], v[c].sy = corners[c][1], v[c].tu = corners[c][2];
            v[c].tv = corners[c][3], v[c].sz = corners[c][4], v[c].rhw = 1, v[c].color = 0xFFE0D0C0u;
        }
        const uint16_t triangles[9] = {0, 1, 2, 0, 2, 3, 4, 5, 6};
        raster::QueueTriangles(target, depth, st, v, triangles, 9);
        raster::EndTriangleScene();
        raster::FinishTriangles();
    };
    struct Change {
        const char* what;
        void (*apply)(Inputs&);
        bool replays; // the rows kept of the unchanged inputs still serve
        bool kept;    // the changed batch is kept (it is opaque by its state)
    };
    const Change changes[] = {
        {"nothing", [](Inputs&) {}, true, true},
        {"texels", [](Inputs& in) { in.texels = 1; }, false, true},
        {"keyed texels", [](Inputs& in) { in.keyed = !in.keyed; }, false, true},
        {"a vertex", [](Inputs& in) { in.shift += 0.5f; }, false, true},
        {"viewport",
         [](Inputs& in) {
             in.clip = {0, 10, W, H - 6};
         },
         false, true},
        // Out of the game's own state, a blended batch is drawn as it comes.
        {"depth function", [](Inputs& in) { in.zFunc = D3DCMP_LESS; }, false, false},
        // Depths before in front of all the batch, between its triangles, and behind all of it.
        {"depths before",
         [](Inputs& in) {
             in.depthRect = {30, 20, 50, 40}, in.depthValue = 0x1000;
         },
         true, true},
        {"depths before between",
         [](Inputs& in) {
             in.depthRect = {10, 5, 80, 50}, in.depthValue = 0x6000;
         },
         true, true},
        {"depths before behind",
         [](Inputs& in) {
             in.depthRect = {0, 20, W - 10, 40}, in.depthValue = 0xC000;
         },
         true, true},
        // Another target of the same shape takes the same rows; another depth buffer keeps its own.
        {"target", [](Inputs& in) { in.target = 1; }, true, true},
        {"depth buffer", [](Inputs& in) { in.depthBuffer = 1; }, false, true},
    };
    int round = 0; // each round's quad moved a little, so that no round's inputs were kept before
    raster::SetWideSpans(true);
    const bool hasWide = raster::WideSpans();
    for (const bool wide : {false, true}) {
        if (wide && !hasWide) continue;
        for (const int32_t threads : {1, 3}) {
            raster::SetWideSpans(wide);
            raster::SetRowThreads(threads);
            raster::SetSplitPixels(0);
            for (const Change& change : changes) {
                for (const bool keyed : {false, true}) {
                    SCOPED_TRACE(testing::Message() << change.what << (keyed ? ", keyed" : "") << ", wide "
                                                    << wide << ", threads " << threads);
                    Inputs base;
                    base.keyed = keyed;
                    base.shift = float(round++) / 128;
                    for (int frame = 0; frame < 3; ++frame) draw(base, true);
                    Inputs changed = base;
                    change.apply(changed);
                    // The background changed too: where the batch draws nothing it shows.
                    changed.background = 0x4321;
                    draw(changed, false);
                    for (int frame = 0; frame < 3; ++frame) {
                        const uint64_t replayed = raster::ReplayedRows();
                        draw(changed, true);
                        if (frame == 0) {
                            EXPECT_EQ(raster::ReplayedRows() > replayed, change.replays);
                        }
                        if (frame == 2) {
                            EXPECT_EQ(raster::ReplayedRows() > replayed, change.kept);
                        }
                        ASSERT_EQ(pixels[changed.target], pixels[2]) << "frame " << frame;
                        ASSERT_EQ(depths[changed.depthBuffer], depths[2]) << "frame " << frame;
                    }
                }
            }
        }
    }
    raster::SetWideSpans(true);
    raster::SetRowThreads(0);
    raster::SetSplitPixels(-1);
    for (const Texels& t : texels) raster::ForgetTexels(t.argb.data());
}

} // namespace
