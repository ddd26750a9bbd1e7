// The Direct3D panorama: the sky band above the horizon and, below it, the same band upside down
// as a rippling sea that brightens toward the viewer. Normal layout: seven strips over four
// pages; one-page layout: the whole panorama at half size in the first parallax page.
#include <algorithm>

#include "core/app_state.h"
#include "core/core_state.h"
#include "core/framework_state.h"
#include "core/pause_state.h"
#include "platform/calllog.h"
#include "raster/raster_state.h"
#include "scene/scene.h"

namespace {

// Draws the panorama as textured quads appended to the batches of its pages. The entry points
// choose between the four-page and one-page layouts, and LayOutStrips turns the view's scroll into
// a first strip and its left edge. The sky and sea loops then walk the strips rightward, wrapping
// after strip 6, until they pass the right clip edge. Sharing that layout keeps each reflected
// strip under its sky strip. SeaPhase is the state that lasts between calls: DrawSeaGrid moves it
// on before it builds the ripples.
constexpr int STRIPS = 7;
// In the four-page layout even strips take the upper half of their page and odd strips the lower
// half. Strip 6 is half as wide as the others.
constexpr int STRIP_PAGE[STRIPS] = {0, 0, 1, 1, 2, 2, 3};
constexpr float ONEPAGE_U[STRIPS] = {0, 0.5f, 0, 0.5f, 0, 0.5f, 0};
constexpr float ONEPAGE_V[STRIPS] = {0, 0, 0.25f, 0.25f, 0.5f, 0.5f, 0.75f};
constexpr float SKY_SZ = 0.99999f, SKY_RHW = 0.000100001f;
// The sea's depth is a little smaller than the sky's, so it counts as nearer where ripples overlap
// the sky or a fill.
constexpr float SEA_SZ = 0.99998f, SEA_RHW = 0.000100002f;
constexpr uint32_t SKY_COLOUR = 0xFFE0E0E0;
constexpr float EDGE = 1.0f / 256.0f; // keeps the band's samples off its neighbour rows

// The range test comes first so that a page number outside the table never indexes TPageStatus.
bool PageReady(int page) {
    return page >= 0 && page < TPAGE_COUNT && d3dappi.TPageStatus[page] == 4;
}

struct ScreenPoint {
    float x, y, u, v;
    uint32_t colour;
};

// Corners must follow the quad's outline; the callers here all list them clockwise on screen. The
// quad is dropped when D3D_AppendQuad returns null.
void EmitQuad(int page, const ScreenPoint (&p)[4], float sz, float rhw) {
    plat::TLVertex* batch = D3D_AppendQuad(page);
    if (!batch) return;
    for (int k = 0; k < 4; ++k) {
        plat::TLVertex& out = batch[k];
        out.sx = p[k].x;
        out.sy = p[k].y;
        out.sz = sz;
        out.rhw = rhw;
        out.color = p[k].colour;
        out.tu = p[k].u;
        out.tv = p[k].v;
    }
}

// A rectangle of one colour taken from the page's first texels.
void EmitFill(int page, float x0, float y0, float x1, float y1, uint32_t colour) {
    const ScreenPoint p[4] = {{x0, y0, 0, 0, colour},
                              {x1, y0, 0.001f, 0, colour},
                              {x1, y1, 0.001f, 0.001f, colour},
                              {x0, y1, 0, 0.001f, colour}};
    EmitQuad(page, p, SKY_SZ, SKY_RHW);
}

// Where the panorama's strips start in the current view.
struct StripLayout {
    float width[STRIPS];
    float x0;
    int k0;
};
// A full strip covers 256 panorama columns. A scroll of 300 gives k0 = 1 with 44 columns left
// over, so x0 lies 44/256 of a strip width left of the clip edge.
StripLayout LayOutStrips(const SkyView* view) {
    StripLayout s;
    const float sx = float(ViewScaleX);
    for (int k = 0; k < STRIPS; ++k) s.width[k] = k == 6 ? sx / 2 : sx;
    int32_t scroll = view->skyScroll % PARALLAXFILE_WIDTH;
    // The remainder of a negative scroll is negative too. Adding the width turns -1 into the last
    // column and keeps k0 usable as an index.
    if (scroll < 0) scroll += PARALLAXFILE_WIDTH;
    s.k0 = scroll / 256;
    s.x0 = ViewClipLeft - sx * float(scroll % 256) / 256.0f;
    return s;
}

void DrawSkyStrips(const SkyView* view, bool onePage) {
    const float h = float(view->horizonRow);
    const float top = h - float(ViewScaleY) / 2;
    const int first = TPageRoles[TPAGEROLE_PARALLAX];
    // Fills the view above the band when the band's top is inside it. The fill runs down to the
    // horizon and is emitted before the strips that cover its lower part.
    if (ViewClipTop <= top && PageReady(first))
        EmitFill(first, ViewClipLeft - 1.0f, ViewClipTop - 1.0f, ViewClipRight + 1.0f, h, SKY_COLOUR);
    if (top > ViewClipBottom) return;
    if (onePage && !PageReady(first)) return;
    const StripLayout s = LayOutStrips(view);
    float x = s.x0;
    int k = s.k0;
    do {
        float u0 = 0, u1 = k == 6 ? 0.5f : 1.0f, vTop, vBottom;
        int page = first + STRIP_PAGE[k];
        if (onePage) {
            page = first;
            u0 = ONEPAGE_U[k];
            u1 = u0 + (k == 6 ? 0.25f : 0.5f);
            vTop = ONEPAGE_V[k] + EDGE;
            vBottom = ONEPAGE_V[k] + 0.25f - EDGE;
        } else {
            const float vh = (k & 1) ? 0.5f : 0.0f;
            vTop = vh + EDGE;
            vBottom = vh + 0.5f - EDGE;
        }
        // A strip whose page is not ready is left out, but x and k still advance below so that the
        // later strips keep their places.
        if (PageReady(page)) {
            const float x1 = x + s.width[k];
            const ScreenPoint p[4] = {{x, h, u0, vBottom, SKY_COLOUR},
                                      {x, top, u0, vTop, SKY_COLOUR},
                                      {x1, top, u1, vTop, SKY_COLOUR},
                                      {x1, h, u1, vBottom, SKY_COLOUR}};
            EmitQuad(page, p, SKY_SZ, SKY_RHW);
        }
        x += s.width[k];
        k = (k + 1) % STRIPS;
    } while (x <= ViewClipRight);
}

// Offsets in pixels of the sea grid's nine lines at four columns; line 0, the horizon, is still.
struct Ripples {
    float dx[9][4], dy[9][4];
};
// Works on copies of the phases, so SeaPhase itself is unchanged. The steps accumulate over all 32
// moving points, which gives neighbouring points different offsets, and the masks wrap negative
// phases back into the table.
Ripples MakeRipples(float scale) {
    Ripples r{};
    int a = SeaPhase[0], b = SeaPhase[1], c = SeaPhase[2], d = SeaPhase[3], e = SeaPhase[4];
    for (int line = 1; line <= 8; ++line) {
        const float amplitude = scale * (0.1f + 0.1f * float(line));
        for (int j = 0; j < 4; ++j) {
            a = (a + 400) & 4095;
            b = (b - 901) & 4095;
            c = (c + 1421) & 4095;
            r.dx[line][j] = float(SinTable[(2 * b + 4 * a + 3 * c) & 4095] / 2048) * amplitude;
            d = (d - 75) & 4095;
            e = (e + 490) & 4095;
            r.dy[line][j] = float(SinTable[(4 * e + d) & 4095] / 2048) * amplitude;
        }
    }
    return r;
}

void AdvanceSeaPhase() {
    if (Paused || Weather == 2) return; // snow: the water lies still
    const int steps[SEAPHASE_COUNT] = {19, -34, 25, -42, 27};
    for (int i = 0; i < SEAPHASE_COUNT; ++i) SeaPhase[i] = (SeaPhase[i] + steps[i]) & 4095;
}

void DrawSeaGrid(const SkyView* view, bool onePage) {
    // Side-by-side halves have a reduced width but the full height, so the ripple size is taken
    // from the height there.
    const float scale =
        (VIEWCOUNT == 2 && SplitSideBySide == 1) ? float(MainViewHeight) / 480.0f : float(ViewWidth) / 640.0f;
    // Runs before the visibility test, so the phases advance even when the horizon is below the
    // view. Each view drawn advances them once.
    AdvanceSeaPhase();
    const Ripples rp = MakeRipples(scale);
    const float h = float(view->horizonRow);
    if (h > ViewClipBottom) return;
    // Eight rows of this height add up to half of ViewScaleY, the same height as the sky band.
    const float cw = float(ViewScaleX) / 8, rh = float(ViewScaleY) / 16;
    const int first = TPageRoles[TPAGEROLE_PARALLAX];
    const StripLayout s = LayOutStrips(view);
    float x = s.x0;
    int k = s.k0;
    do {
        const int page = onePage ? first : first + STRIP_PAGE[k];
        const int columns = k == 6 ? 4 : 8;
        const bool ready = PageReady(page);
        for (int r = 0; ready && r < 8; ++r) {
            const float y0 = h + r * rh, y1 = y0 + rh;
            float vTop, vBottom;
            if (onePage) {
                // Rows go down the screen while v goes up the texture, which turns the band upside
                // down. In one-page layout row 0 spans 8/32 to 7/32 of the page below the strip's
                // start.
                vTop = ONEPAGE_V[k] + float(8 - r) / 32;
                vBottom = ONEPAGE_V[k] + float(7 - r) / 32;
            } else {
                const float vh = (k & 1) ? 0.5f : 0.0f;
                vTop = vh + float(8 - r) / 16;
                vBottom = vh + float(7 - r) / 16;
            }
            if (r == 0) vTop -= EDGE;
            if (r == 7) vBottom += EDGE;
            for (int c = 0; c < columns; ++c) {
                const float xl = x + c * cw, xr = xl + cw;
                // The ripples repeat every four columns. Strips have 8 or 4 columns, so a strip's
                // last edge uses offset 0, just like the next strip's first edge, and no crack
                // opens between them.
                const int j0 = c & 3, j1 = (c + 1) & 3;
                const float tlx = xl + rp.dx[r][j0], trx = xr + rp.dx[r][j1];
                const float brx = xr + rp.dx[r + 1][j1], blx = xl + rp.dx[r + 1][j0];
                // Both ends of a side are tested because ripples shift them separately.
                if ((tlx > ViewClipRight && blx > ViewClipRight) ||
                    (trx < ViewClipLeft && brx < ViewClipLeft))
                    continue;
                const float u0 = onePage ? ONEPAGE_U[k] + float(c) / 16 : float(c) / 8;
                const float u1 = u0 + (onePage ? 1.0f / 16 : 1.0f / 8);
                const uint32_t top = SeaColours[r], bottom = SeaColours[r + 1];
                const ScreenPoint p[4] = {{tlx, y0 + rp.dy[r][j0], u0, vTop, top},
                                          {trx, y0 + rp.dy[r][j1], u1, vTop, top},
                                          {brx, y1 + rp.dy[r + 1][j1], u1, vBottom, bottom},
                                          {blx, y1 + rp.dy[r + 1][j0], u0, vBottom, bottom}};
                EmitQuad(page, p, SEA_SZ, SEA_RHW);
            }
        }
        x += s.width[k];
        k = (k + 1) % STRIPS;
    } while (x - cw / 2 <= ViewClipRight);
    // Rows grow downward, so the smallest offset is the highest point of the bottom line. Starting
    // the fill there leaves no gap under the ripples.
    float lowest = rp.dy[8][0];
    for (int j = 1; j < 4; ++j) lowest = std::min(lowest, rp.dy[8][j]);
    const float bottom = h + 8 * rh + lowest;
    if (bottom <= ViewClipBottom && PageReady(first))
        EmitFill(first, ViewClipLeft - 1.0f, bottom, ViewClipRight + 1.0f, ViewClipBottom + 1.0f,
                 SeaColours[8]);
}

} // namespace

void D3D_DrawSky(const SkyView* view) {
    plat::LogCall("D3D_DrawSky");
    if (view->horizonRow < ViewClipTop) return;
    if (TextureMemoryClass == 4) {
        D3D_DrawSkyOnePage(view);
        return;
    }
    DrawSkyStrips(view, false);
}

void D3D_DrawSkyOnePage(const SkyView* view) {
    if (view->horizonRow < ViewClipTop) return;
    DrawSkyStrips(view, true);
}

// Unlike the sky, the sea is still drawn when the horizon is above the view, because its lower
// rows may reach into it.
void D3D_DrawSea(const SkyView* view) {
    plat::LogCall("D3D_DrawSea");
    if (TextureMemoryClass == 4) {
        D3D_DrawSeaOnePage(view);
        return;
    }
    DrawSeaGrid(view, false);
}

void D3D_DrawSeaOnePage(const SkyView* view) {
    // Returning here also skips AdvanceSeaPhase, so the water stands still until the page is
    // ready.
    if (!PageReady(TPageRoles[TPAGEROLE_PARALLAX])) return;
    DrawSeaGrid(view, true);
}
