// The software draw list and order table, the screen sprites of the 640 x 480 virtual space and
// the six-tile wallpaper.
#include <algorithm>

#include "core/tpage_state.h"
#include "raster/polygon_tables.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "scene/wallpaper_tiles.h"

namespace {

// A 640 x 480 virtual coordinate mapped onto the current view.
int32_t VirtualX(int x) {
    // ViewScaleX is in 1/512 pixel per virtual unit: at 512 an x of 100 lands 100 pixels right of
    // ViewClipLeft, at 256 it lands 50. The product is taken in 64 bits so a large scale cannot
    // overflow before the division.
    return ViewClipLeft + static_cast<int32_t>(static_cast<int64_t>(x) * ViewScaleX / 512);
}
int32_t VirtualY(int y) {
    return ViewClipTop + static_cast<int32_t>(static_cast<int64_t>(y) * ViewScaleY / 512);
}
// A length takes the scale but not the view's origin, so it can be added to a mapped position.
int32_t VirtualW(int w) {
    return static_cast<int32_t>(static_cast<int64_t>(w) * ViewScaleX / 512);
}
int32_t VirtualH(int h) {
    return static_cast<int32_t>(static_cast<int64_t>(h) * ViewScaleY / 512);
}

// Both rectangles have inclusive edges, so one that shares a single pixel column or row with the
// view still counts as inside.
bool OutsideView(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return ViewClipRight < x0 || x1 < ViewClipLeft || ViewClipBottom < y0 || y1 < ViewClipTop;
}

// Corners 0 and 2 of a sprite rectangle with its texel window; 16.16, far edges inclusive.
void SetSpriteCorners(DrawListPrim* prim, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int u, int v,
                      int tw, int th) {
    prim->v[0].x = x0;
    prim->v[0].y = y0;
    prim->v[0].U = u * 65536;
    prim->v[0].V = v * 65536;
    prim->v[2].x = x1;
    prim->v[2].y = y1;
    // One less than the next texel keeps the far edge in the window: u = 0 and tw = 32 give
    // 2097151, whose whole part is texel 31, not 32.
    prim->v[2].U = (u + tw) * 65536 - 1;
    prim->v[2].V = (v + th) * 65536 - 1;
}

} // namespace

// Hands out the next free slot without claiming it; only linking raises DrawListCount. A caller
// may therefore give up on a half-filled slot, but must link it before asking for another.
DrawListPrim* S3D_NextPrim() {
    if (!DrawList || DrawListCount < 0 || DrawListCount >= DrawListCapacity) return nullptr;
    return &DrawList[DrawListCount];
}

int S3D_LinkPrim(DrawListPrim* prim, int32_t bucket) {
    if (bucket > FarBucket) return 0;
    return S3D_LinkPrimAtAnyDepth(prim, bucket);
}

int S3D_LinkPrimAtAnyDepth(DrawListPrim* prim, int32_t bucket) {
    // A depth past the table would write past the view's heads.
    if (!OrderTableBase || bucket < 0 || bucket >= ORDERTABLE_BUCKETS) return 0;
    // The primitive goes in at the head, so a walk of the bucket meets the newest one first.
    prim->next = OrderTableBase[bucket];
    OrderTableBase[bucket] = prim;
    DrawListCount += 1;
    return 1;
}

// Only the bucket heads are reset; DrawListCount stays, so used slots are not given back here.
void S3D_ClearOrderTable() {
    if (OrderTableBase) std::fill_n(OrderTableBase, ORDERTABLE_BUCKETS, nullptr);
}

void S3D_AddSprite(int x, int y, int bucket, int w, int h, int page, int u, int v, int tw, int th,
                   int flags) {
    DrawListPrim* prim = S3D_NextPrim();
    if (!prim) return;
    const int32_t x0 = VirtualX(x), y0 = VirtualY(y);
    // Far edges are inclusive: at scale 512, x = 10 and w = 20 cover pixels 10 to 29.
    const int32_t x1 = x0 + VirtualW(w) - 1, y1 = y0 + VirtualH(h) - 1;
    if (OutsideView(x0, y0, x1, y1)) return;
    prim->v[1].x = x1;
    prim->v[1].y = y0;
    prim->v[3].x = x0;
    prim->v[3].y = y1;
    SetSpriteCorners(prim, x0, y0, x1, y1, u, v, tw, th);
    prim->page = static_cast<uint8_t>(page);
    prim->flags = static_cast<uint16_t>(flags | PRIM_SPRITE);
    // Sprites skip the FarBucket limit, so one behind the draw distance is still listed.
    S3D_LinkPrimAtAnyDepth(prim, bucket);
}

void S3D_AddSpriteGouraud(int x, int y, int bucket, int w, int h, int page, int u, int v, int tw, int th,
                          int flags, int32_t R, int32_t G, int32_t B) {
    DrawListPrim* prim = S3D_NextPrim();
    if (!prim) return;
    const int32_t x0 = VirtualX(x), y0 = VirtualY(y);
    const int32_t x1 = x0 + VirtualW(w) - 1, y1 = y0 + VirtualH(h) - 1;
    if (OutsideView(x0, y0, x1, y1)) return;
    const int32_t xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    const int32_t us[4] = {u * 65536, (u + tw) * 65536 - 1, (u + tw) * 65536 - 1, u * 65536};
    const int32_t vs[4] = {v * 65536, v * 65536, (v + th) * 65536 - 1, (v + th) * 65536 - 1};
    // Corners run clockwise from the top left, all with the same colour, and each carries its own
    // texel.
    for (int k = 0; k < 4; ++k) prim->v[k] = DrawListVertex{xs[k], ys[k], R, G, B, us[k], vs[k]};
    prim->page = static_cast<uint8_t>(page);
    prim->flags = static_cast<uint16_t>(flags);
    S3D_LinkPrimAtAnyDepth(prim, bucket);
}

void S3D_DrawSpriteNow(int x, int y, int w, int h, int page, int u, int v, int tw, int th, int flags) {
    const int32_t x0 = VirtualX(x), y0 = VirtualY(y);
    const int32_t x1 = x0 + VirtualW(w) - 1, y1 = y0 + VirtualH(h) - 1;
    // Also drops a sprite only one pixel wide or high, since its inclusive edges coincide.
    if (x0 >= x1 || y0 >= y1) return;
    SetSpriteCorners(&ImmediatePrim, x0, y0, x1, y1, u, v, tw, th);
    ImmediatePrim.page = static_cast<uint8_t>(page);
    ImmediatePrim.flags = static_cast<uint16_t>(flags);
    // Goes straight to the rasteriser through the one shared ImmediatePrim, using neither a list
    // slot nor a bucket.
    if (pRender && pRender->Sprite3D) pRender->Sprite3D(&ImmediatePrim);
}

void S3D_DrawWallpaper() {
    for (int i = 0; i < WALLPAPER_TILE_COUNT; ++i) {
        DrawListPrim* prim = S3D_NextPrim();
        if (!prim) return;
        const WallpaperTile& t = WALLPAPER_TILES[i];
        const int32_t x0 = MainViewLeft + t.x0 * MainViewWidth / 640,
                      y0 = MainViewTop + t.y0 * MainViewHeight / 480;
        const int32_t x1 = MainViewLeft + t.x1 * MainViewWidth / 640,
                      y1 = MainViewTop + t.y1 * MainViewHeight / 480;
        if (OutsideView(x0, y0, x1, y1)) return;
        SetSpriteCorners(prim, x0, y0, x1, y1, 0, 0, t.w, t.h);
        // The tiles lie on consecutive texture pages, tile i on the backdrop's first page plus i.
        prim->page = static_cast<uint8_t>(TPageRoles[TPAGEROLE_BACKDROP] + i);
        prim->flags = PRIM_SPRITE;
        // This link obeys FarBucket: with ScreenBucket beyond it nothing is listed and the next
        // tile reuses the slot.
        S3D_LinkPrim(prim, ScreenBucket);
    }
}
