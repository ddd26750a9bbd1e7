// The 3D device's batch emitters: the page-batch protocol, the depth, distance-fade, colour and
// flash rules, model quads and triangles, screen sprites, black flat quads, the wallpaper and the
// texel-to-coordinate table.
#include <algorithm>
#include <cmath>

#include "core/batch_state.h"
#include "core/d3dbatch.h"
#include "core/framework_state.h"
#include "core/tpages.h"
#include "platform/calllog.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "scene/wallpaper_tiles.h"

namespace {

// A batch takes 500 vertices: flush before a quad from 494 and before a triangle from 497.
constexpr int32_t QUAD_FLUSH_AT = 494;
constexpr int32_t TRIANGLE_FLUSH_AT = 497;

// Reserves room for the corners, writes their indices and returns the vertices for the caller to
// fill; null means the page number is out of range and nothing was added. The counts already
// include the corners, so all of them must be filled before the page is next flushed.
plat::TLVertex* Append(int page, int32_t flushAt, int corners) {
    if (page < 0 || page >= TPAGE_COUNT) return nullptr;
    // The counts are read after a possible flush, so the new indices match the batch as it then
    // stands. A quad at 493 still fits and ends at 497.
    if (VerticeCount[page] >= flushAt) D3D_FlushTPage(page);
    const int32_t q = VerticeCount[page];
    uint16_t* index = &Index[page][IndexCount[page]];
    const uint16_t base = static_cast<uint16_t>(q);
    if (corners == 4) {
        // Two triangles share the diagonal from first to third corner: base 8 gives 8, 9, 10 and
        // 8, 10, 11.
        const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                  base, uint16_t(base + 2), uint16_t(base + 3)};
        std::copy_n(quad, 6, index);
        IndexCount[page] += 6;
    } else {
        const uint16_t tri[3] = {base, uint16_t(base + 1), uint16_t(base + 2)};
        std::copy_n(tri, 3, index);
        IndexCount[page] += 3;
    }
    VerticeCount[page] += corners;
    return &Vertice[page][q];
}

bool PageReady(int page) {
    return page >= 0 && page < TPAGE_COUNT && d3dappi.TPageStatus[page] == D3DTEXTURE_STATUS_READY;
}

// One corner of a model polygon: projected position, depth, texel and light.
void SetModelCorner(plat::TLVertex* out, const SceneVertex* v, const int32_t uv[2], int alpha) {
    out->sx = static_cast<float>(v->sx);
    out->sy = static_cast<float>(v->sy);
    const float z = static_cast<float>(v->vz);
    out->sz = z / FarZFloat;
    // vz must be above 0 here. The fade in the last line uses the sz just stored, so that line has
    // to stay after it.
    out->rhw = 1.0f / z;
    // The fraction of the 16.16 texel is dropped and texel 255 maps to 1; UVTable is not used on
    // this path.
    out->tu = static_cast<float>(uv[0] >> 16) * (1.0f / 255.0f);
    out->tv = static_cast<float>(uv[1] >> 16) * (1.0f / 255.0f);
    out->color = D3D_LitColour(D3D_FadeAlpha(out->sz, alpha), v->r, v->g, v->b);
}

void SetFlatCorner(plat::TLVertex* out, float x, float y, float z, float tu, float tv) {
    out->sx = x;
    out->sy = y;
    out->sz = z / FarZFloat;
    out->rhw = 1.0f / z;
    out->color = 0xFF000000u;
    out->tu = tu;
    out->tv = tv;
}

} // namespace

void D3D_InitUVTable() {
    plat::LogCall("D3D_InitUVTable");
    for (int i = 0; i < UVTABLE_ENTRIES; ++i) {
        // Even entries lie just inside the lower edge of a pair of texels, odd ones just inside
        // its upper edge: 2 gives 2/256 + 0.0005 and 3 gives 4/256 - 0.0005. The nudge keeps
        // coordinates off the boundary itself. The table must be filled before TexelCoord is used.
        const float edge = static_cast<float>(i + (i & 1)) / 256.0f;
        UVTable[i] = (i & 1) ? edge - 0.0005f : edge + 0.0005f;
    }
}

plat::TLVertex* D3D_AppendQuad(int page) {
    return Append(page, QUAD_FLUSH_AT, 4);
}

plat::TLVertex* D3D_AppendTriangle(int page) {
    return Append(page, TRIANGLE_FLUSH_AT, 3);
}

void D3D_FillRect(plat::TLVertex* out, float x0, float y0, float x1, float y1, float sz, float rhw,
                  uint32_t colour, float u0, float v0, float u1, float v1) {
    // Corners run top left, top right, bottom right, bottom left, so the diagonal in the quad's
    // indices splits the rectangle properly.
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    for (int k = 0; k < 4; ++k) {
        out[k].sx = xs[k];
        out[k].sy = ys[k];
        out[k].sz = sz;
        out[k].rhw = rhw;
        out[k].color = colour;
        out[k].tu = us[k];
        out[k].tv = vs[k];
    }
}

uint32_t D3D_FadeAlpha(float sz, int alpha) {
    if (sz > 0.9f) return 0;
    // The band from 0.7 to 0.9 falls from 255 to 0, since 0.2 * 1275 is 255; 0.8 gives 127. The
    // difference is negative, hence the absolute value. The alpha argument counts only up to 0.7.
    if (sz > 0.7f) return static_cast<uint32_t>(std::abs(static_cast<int32_t>((sz - 0.9f) * 1275.0f)));
    return static_cast<uint32_t>(alpha) & 0xFF;
}

uint32_t D3D_LitColour(uint32_t alpha, int32_t R, int32_t G, int32_t B) {
    int32_t c[3] = {R >> 13, G >> 13, B >> 13};
    for (int k = 0; k < 3; ++k) {
        // FlashRGB is added after the shift, in whole byte levels, unlike FlashRGB13, which
        // AddFlash adds to 8.13 levels. Level 128 with a flash of 200 makes 328 and is held at
        // 255.
        if (FlashFrames != 0) c[k] += FlashRGB[k];
        // Light levels come from the shade tables and the flash: keep each channel in its byte.
        c[k] = std::clamp(c[k], 0, 255);
    }
    return (alpha & 0xFF) << 24 | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[2]);
}

// Does no culling of its own: the corners must already be projected and lie in front of the
// camera.
void D3D_AddQuad(const ScenePolygon* polygon, const SceneVertex* a, const SceneVertex* b,
                 const SceneVertex* c, const SceneVertex* d, int alpha) {
    plat::TLVertex* out = D3D_AppendQuad(polygon->tpage);
    if (!out) return;
    const SceneVertex* corners[4] = {a, b, c, d};
    for (int k = 0; k < 4; ++k) SetModelCorner(&out[k], corners[k], polygon->texCoords[k], alpha);
}

void D3D_AddTriangle(const ScenePolygon* polygon, const SceneVertex* a, const SceneVertex* b,
                     const SceneVertex* c, int alpha) {
    plat::TLVertex* out = D3D_AppendTriangle(polygon->tpage);
    if (!out) return;
    const SceneVertex* corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) SetModelCorner(&out[k], corners[k], polygon->texCoords[k], alpha);
}

int D3D_AddSprite(int x, int y, float z, int w, int h, int page, int u, int v, int tw, int th,
                  uint32_t colour) {
    if (!PageReady(page)) return 0;
    // A sprite unit is 1/512 of the view scale: at ViewScaleX 256, x = 100 lies 50 pixels right of
    // the clip edge.
    const float sx = static_cast<float>(ViewScaleX) / 512.0f, sy = static_cast<float>(ViewScaleY) / 512.0f;
    const float x0 = static_cast<float>(ViewClipLeft) + static_cast<float>(x) * sx;
    const float y0 = static_cast<float>(ViewClipTop) + static_cast<float>(y) * sy;
    const float x1 = x0 + static_cast<float>(w) * sx, y1 = y0 + static_cast<float>(h) * sy;
    // Tested before appending, so a sprite outside the rectangle takes no batch space; one that
    // just touches an edge is kept.
    if (static_cast<float>(ViewClipRight) < x0 || static_cast<float>(ViewClipLeft) > x1 ||
        static_cast<float>(ViewClipBottom) < y0 || static_cast<float>(ViewClipTop) > y1)
        return 0;
    plat::TLVertex* out = D3D_AppendQuad(page);
    if (!out) return 0;
    const float u0 = static_cast<float>(u) / 256.0f, u1 = static_cast<float>(u + tw) / 256.0f;
    const float v0 = static_cast<float>(v) / 256.0f, v1 = static_cast<float>(v + th) / 256.0f;
    D3D_FillRect(out, x0, y0, x1, y1, z / FarZFloat, 1.0f / z, colour, u0, v0, u1, v1);
    return 1;
}

void D3D_AddFlatQuad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
                     float z) {
    // No flush test: the callers stay within one batch of this page per scene.
    const int page = TPageRoles[TPAGEROLE_CHARACTERA];
    // A full batch drops the quad instead of flushing. Once this test is passed the count is below
    // BATCH_VERTICES, so Append does not flush either.
    if (page < 0 || page >= TPAGE_COUNT || VerticeCount[page] + 4 > BATCH_VERTICES ||
        IndexCount[page] + 6 > BATCH_INDICES)
        return;
    plat::TLVertex* out = Append(page, BATCH_VERTICES, 4);
    SetFlatCorner(&out[0], x0, y0, z, 0.5f, 0.5f);
    SetFlatCorner(&out[1], x1, y1, z, 0.51f, 0.5f);
    SetFlatCorner(&out[2], x2, y2, z, 0.51f, 0.51f);
    SetFlatCorner(&out[3], x3, y3, z, 0.5f, 0.51f);
}

void D3D_DrawWallpaper() {
    // The wallpaper's colour is passed outright, so its fixed depth of 3000 brings no distance
    // fade.
    const float sz = 3000.0f / FarZFloat, rhw = 1.0f / 3000.0f;
    for (int i = 0; i < WALLPAPER_TILE_COUNT; ++i) {
        const int page = TPageRoles[TPAGEROLE_BACKDROP] + i;
        if (!PageReady(page)) continue;
        const WallpaperTile& t = WALLPAPER_TILES[i];
        const float left = static_cast<float>(MainViewLeft), top = static_cast<float>(MainViewTop);
        const float w = static_cast<float>(MainViewWidth), h = static_cast<float>(MainViewHeight);
        // Tile corners are laid out on a 640 by 480 screen and scaled to the main view: in a view
        // 320 wide, 256 becomes 128 from its left edge.
        const float x0 = left + static_cast<float>(t.x0) * w / 640.0f;
        const float x1 = left + static_cast<float>(t.x1) * w / 640.0f;
        const float y0 = top + static_cast<float>(t.y0) * h / 480.0f;
        const float y1 = top + static_cast<float>(t.y1) * h / 480.0f;
        const float umax = static_cast<float>(t.w) / 256.0f, vmax = static_cast<float>(t.h) / 256.0f;
        plat::TLVertex* out = D3D_AppendQuad(page);
        if (!out) continue;
        D3D_FillRect(out, x0, y0, x1, y1, sz, rhw, 0xFFE0E0E0u, 0, 0, umax, vmax);
    }
}
