// A whole synthetic software race frame at 640 x 480: per view the sky panorama, the sea, the
// ground plane over an island tile map and a draw list of textured and lit polygons and sprites,
// then the split-screen borders and the iris wipe half closed. Shared by the frame benchmark and
// the test that writes the frame as a picture.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/app_state.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "core/tables.h"
#include "core/tpage_state.h"
#include "data/data_state.h"
#include "raster/fillers.h"
#include "raster/ground.h"
#include "raster/polygon_tables.h"
#include "raster/raster_state.h"
#include "raster/screen_passes.h"
#include "scene/scene_state.h"
#include "shell/shell_state.h"

namespace synthetic {

constexpr int W = 640, H = 480;
constexpr int PRIMS_PER_VIEW = 3000;
constexpr int SPRITES_PER_VIEW = 200;

inline uint16_t Rgb16(int r, int g, int b) {
    r = std::clamp(r, 0, 255), g = std::clamp(g, 0, 255), b = std::clamp(b, 0, 255);
    const uint16_t p = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    return p == 0x07C0 ? uint16_t(0x07E0) : p; // never the key by accident
}

struct Frame {
    std::vector<uint16_t> pixels = std::vector<uint16_t>(size_t(W) * H);
    std::vector<uint16_t> sky, sea;
    std::vector<uint16_t> page = std::vector<uint16_t>(TPAGE_SIZE * TPAGE_SIZE);
    std::vector<DrawListPrim> prims;
    std::vector<DrawListPrim*> heads[4];
    ViewCameraRecord cameras[4] = {};
    ViewportRecord views[4] = {};
    int viewCount = 1;
};

// The view rectangle as the current view.
inline void MakeCurrent(const ViewportRecord& v) {
    ViewClipLeft = v.left, ViewClipTop = v.top, ViewClipRight = v.right, ViewClipBottom = v.bottom;
    ViewClipLeft10 = v.left << 10, ViewClipRight10 = ((v.right + 1) << 10) - 1;
    ViewClipLeft16 = v.left << 16, ViewClipRight16 = ((v.right + 1) << 16) - 1;
    ViewWidth = v.width, ViewHeight = v.height;
    ViewCentreX = v.centreX, ViewCentreY = v.centreY;
    ViewScaleX = ViewFocal = v.scaleX, ViewScaleY = v.scaleY;
}

inline ViewportRecord Rect(int left, int top, int width, int height) {
    ViewportRecord v{};
    v.left = left, v.top = top, v.right = left + width - 1, v.bottom = top + height - 1;
    v.width = width, v.height = height;
    v.centreX = left + width / 2, v.centreY = top + height / 2;
    v.scaleX = width * 256 / 320, v.scaleY = height * 256 / 240;
    return v;
}

// A camera at (x, height, z) turned by yaw (4096ths of a turn) and pitched by `pitch` radians
// (positive up).
inline ViewCameraRecord Camera(float x, float height, float z, int32_t yaw, float pitch) {
    ViewCameraRecord c{};
    c.x = int32_t(x * 4096), c.y = int32_t(height * 4096), c.z = int32_t(z * 4096);
    c.yaw = yaw;
    c.fpitch = pitch;
    const float a = float(yaw) * 6.2831853f / 4096.0f;
    const float sy = std::sin(a), cy = std::cos(a), sp = std::sin(pitch), cp = std::cos(pitch);
    const float right[3] = {cy, 0, -sy}, up[3] = {-sy * sp, cp, -cy * sp}, ahead[3] = {sy * cp, sp, cy * cp};
    for (int i = 0; i < 3; ++i) {
        c.frotation[i][0] = right[i];
        c.frotation[i][1] = up[i];
        c.frotation[i][2] = ahead[i];
    }
    return c;
}

// Panorama, sea copy, tiles, map, ground rectangle, texture page and the views' draw lists.
inline void Build(Frame& f, int viewCount, int primsPerView = PRIMS_PER_VIEW,
                  int spritesPerView = SPRITES_PER_VIEW) {
    f.viewCount = viewCount;
    SBPP = 16;
    SWIDTH = TWIDTH = W;
    SHEIGHT = H;
    FrameBufferPtr = reinterpret_cast<uint8_t*>(f.pixels.data());
    GameSettings.Interlace = 0;
    GameSettings.Translucency = 1;
    InitSineTables();
    InitColourRamps();
    InitPolygonPointers();
    ResetPolygonFunctionPointers();
    Course = COURSE_ISLAND;
    MirrorMode = 0;
    Weather = 0;
    VIEWCOUNT = viewCount;
    SplitSideBySide = 1;
    MainViewLeft = 0, MainViewTop = 0, MainViewWidth = W, MainViewHeight = H;
    ScreenCentreX = W / 2, ScreenCentreY = H / 2;

    if (viewCount == 1)
        f.views[0] = Rect(0, 0, W, H);
    else
        for (int i = 0; i < 4; ++i) f.views[i] = Rect((i & 1) * W / 2, (i >> 1) * H / 2, W / 2, H / 2);

    // Panorama: a blue gradient with pale clouds and a range of hills along its foot.
    const int pw = 3328 * f.views[0].width / 640, ph = 128 * f.views[0].height / 240;
    f.sky.assign(size_t(pw) * ph, 0);
    f.sea.assign(f.sky.size(), 0);
    for (int r = 0; r < ph; ++r)
        for (int c = 0; c < pw; ++c) {
            const double t = double(r) / ph;
            const double hill = ph * (0.78 - 0.12 * std::sin(c * 0.011) - 0.05 * std::sin(c * 0.047));
            const double cloud = std::sin(c * 0.02 + r * 0.15) * std::sin(c * 0.007 - r * 0.05);
            uint16_t p = r >= hill      ? Rgb16(40 + int(30 * t), 110 + int(40 * std::sin(c * 0.1)), 50)
                         : cloud > 0.55 ? Rgb16(235, 240, 250)
                                        : Rgb16(60 + int(110 * t), 110 + int(110 * t), 230);
            f.sky[size_t(r) * pw + c] = p;
            f.sea[size_t(r) * pw + c] = uint16_t(((p >> 1) & 0x7BEF) + Rgb16(0, 30, 50 + r / 2));
        }
    f.sky[0] = Rgb16(60, 110, 230);
    Parallax = reinterpret_cast<uint8_t*>(f.sky.data());
    Parallax2 = reinterpret_cast<uint8_t*>(f.sea.data());
    Parallax2Ready = 1;
    ParallaxWidth = pw, ParallaxHeight = ph;

    // Tiles: 0 water (the key, so the sea shows), 1..40 sand, 41..119 grass with darker tufts.
    auto* tiles = reinterpret_cast<uint16_t*>(PlayfieldTiles);
    for (int t = 0; t < PLAYFIELDTILE_COUNT; ++t)
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 32; ++c) {
                const int n = (r * 7 + c * 13 + t * 5) % 17;
                uint16_t p = t == 0   ? uint16_t(0x07C0)
                             : t < 41 ? Rgb16(210 + n, 190 + n, 120)
                                      : Rgb16(50 + 3 * n, 140 + 4 * n - (r == c ? 40 : 0), 40);
                tiles[t * PLAYFIELDTILE_TEXELS + r * 32 + c] = p;
            }
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) {
            const double d = std::hypot(r - 64.0, c - 64.0) + 6 * std::sin(r * 0.2) * std::cos(c * 0.15);
            PlayfieldMap[r * 256 + c] = uint8_t(d > 52   ? 0
                                                : d > 44 ? 1 + (r + c) % 40
                                                         : 41 + (r * 3 + c) % 79);
        }
    PlayfieldScale = 25.0f;
    const float extents[4] = {-100, 100, 100, -100};
    std::copy(extents, extents + 4, PlayfieldExtents);
    for (PlayfieldQuad& q : PlayfieldQuads) {
        const float u[4] = {0.0001f, 0.4999f, 0.4999f, 0.0001f}, v[4] = {0.0001f, 0.0001f, 0.4999f, 0.4999f};
        for (int i = 0; i < 4; ++i) q.corner[i].u = u[i], q.corner[i].v = v[i];
    }
    InitPlayfieldQuads();

    // One page: checker-patterned panels with a keyed border, and a round keyed sprite in one corner.
    for (int v = 0; v < TPAGE_SIZE; ++v)
        for (int u = 0; u < TPAGE_SIZE; ++u) {
            uint16_t p = ((u >> 3) + (v >> 3)) & 1 ? Rgb16(200, 80 + u / 4, 60) : Rgb16(230, 200, 90 + v / 4);
            if (u >= 192 && v >= 192) {
                const double d = std::hypot(u - 224.0, v - 224.0);
                p = d > 30 ? uint16_t(0x07C0) : Rgb16(255, 230 - int(d * 4), 40);
            }
            f.page[size_t(v) * TPAGE_SIZE + u] = p;
        }
    SoftTPages[0] = reinterpret_cast<uint8_t*>(f.page.data());

    // Per view: its camera, then primitives spread over the lower part of the view and sprites over all.
    f.prims.assign(size_t(viewCount) * (primsPerView + spritesPerView), DrawListPrim{});
    uint32_t seed = 19438;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % uint32_t(n));
    };
    size_t used = 0;
    for (int view = 0; view < viewCount; ++view) {
        const ViewportRecord& vr = f.views[view];
        f.cameras[view] =
            Camera(-200.0f + 150 * view, 90.0f, -2100.0f + 200 * view, 200 + 300 * view, -0.12f);
        f.heads[view].assign(ORDERTABLE_BUCKETS, nullptr);
        const int size = 18 * vr.width / W + 6;
        for (int i = 0; i < primsPerView + spritesPerView; ++i) {
            DrawListPrim& p = f.prims[used++];
            const bool sprite = i >= primsPerView;
            const int s = sprite ? size + next(size) : size;
            const int32_t x = vr.left + next(vr.width - s),
                          y = vr.top +
                              (sprite ? next(vr.height - s) : vr.height / 2 + next(vr.height / 2 - s));
            const int32_t u = next(180) << 16, v = next(180) << 16;
            const int32_t lit = (8 + next(12)) << 16;
            if (sprite) {
                p.v[0] = {x, y, 0, 0, 0, 192 << 16, 192 << 16};
                p.v[2] = {x + s, y + s, 0, 0, 0, 255 << 16, 255 << 16};
                p.flags = uint16_t(PRIM_SPRITE | (i % 3 == 0 ? PRIM_ADD : 0));
            } else {
                p.v[0] = {x, y, lit, lit, lit, u, v};
                p.v[1] = {x + s, y + s / 4, lit, 12 << 16, lit, u + (40 << 16), v};
                p.v[2] = {x + s - s / 5, y + s, 12 << 16, lit, 20 << 16, u + (40 << 16), v + (40 << 16)};
                p.v[3] = {x + s / 6, y + s - s / 4, 20 << 16, lit, 12 << 16, u, v + (40 << 16)};
                p.flags = uint16_t(PRIM_QUAD | PRIM_KEY | (i % 2 ? PRIM_LIT : 0));
            }
            const int bucket = sprite ? next(64) : 64 + next(ORDERTABLE_BUCKETS - 64);
            p.next = f.heads[view][bucket];
            f.heads[view][bucket] = &p;
        }
    }
    FadeLevel = -120; // the iris half closed
    TotalFrames = 40;
}

// One software frame in the order of the race frame routine.
inline void Render(Frame& f) {
    InitPlayfieldQuads();
    for (int view = 0; view < f.viewCount; ++view) {
        MakeCurrent(f.views[view]);
        UpdatePlayfieldAndSky(view, &f.cameras[view]);
        pRender->DrawSky(&SkyViews[view]);
        const int rows = S3D_ScanPlayfieldQuad(view);
        pRender->DrawSea(&SkyViews[view]);
        if (rows) pRender->DrawPlayfield(PlayfieldFirstRow, PlayfieldLastRow - PlayfieldFirstRow + 1);
        OrderTableBase = f.heads[view].data();
        S3D_FlushDrawList(ORDERTABLE_BUCKETS - 1, 0);
    }
    MakeCurrent(Rect(0, 0, W, H));
    if (f.viewCount > 1) ClearSplitScreenBorders();
    if (FadeLevel < 0) S3D_DrawIrisWipe();
    OrderTableBase = nullptr;
}

// Puts back the globals the frame pointed at its own buffers.
inline void Release() {
    FrameBufferPtr = nullptr;
    Parallax = nullptr;
    Parallax2 = nullptr;
    Parallax2Ready = 0;
    ParallaxWidth = ParallaxHeight = 0;
    SoftTPages[0] = nullptr;
    OrderTableBase = nullptr;
    FadeLevel = 0;
    TotalFrames = 0;
    VIEWCOUNT = 1;
}

} // namespace synthetic
