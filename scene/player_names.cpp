// Name labels of network play: over every other player's racer a marker and that player's name in
// the lobby font, which the race display page carries too; lines of text in the same font.
#include "core/tpage_state.h"
#include "platform/calllog.h"
#include "race/net_game.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "scene/race_display.h"
#include "scene/scene.h"
#include "scene/scene_state.h"

namespace {

// Projects a point above each other player's racer to the screen and hands the marker and glyph
// sprites to a back end's emit function. DrawLabels picks the racers and asks the back end's
// visibility test, and DrawLabelLine walks the glyphs. That same walk serves the free text lines
// and the width measurement, so measured and drawn text agree. The back ends differ in how they
// bring labels forward in depth and how they fade them with distance.
constexpr int32_t LABEL_HEIGHT = 0x64000; // 100 units above the racer, 20.12
// In buckets of 8 units, so software labels sort 128 units nearer than their racer.
constexpr int32_t NEAREST_BUCKET_DEPTH = 16;
constexpr int32_t D3D_DEPTH_OFFSET = 96;
constexpr int FAR_LABEL_FLAGS = 0x0010; // half translucent
constexpr int LABEL_FONT_U = 64;
constexpr int LABEL_CELL_HEIGHT = 11;
constexpr int MARKER_U = 64, MARKER_V = 157;
constexpr int LABEL_GLYPHS = NAME_GLYPHS - 1;
constexpr uint32_t LABEL_TEXT_COLOUR = 0xFFE0E0E0u; // the colour of every sprite of the race display

// Screen position in the 640 x 480 space, and the depth in whole units before either back end's
// offset.
struct LabelPlace {
    int32_t sx, sy, z;
};

int LabelPage() {
    return TPageRoles[TPAGEROLE_RACEDISPLAY2];
}

// The label's anchor in view space; false behind the camera.
bool PlaceLabel(const Player& p, LabelPlace* out) {
    // The racer's y grows downward, so it is negated with the sink depth before the lift is added.
    const int64_t d[3] = {(int64_t{p.x} - CameraX) >> 12,
                          (-(int64_t{p.y} + p.sinkDepth) + LABEL_HEIGHT - CameraY) >> 12,
                          (int64_t{p.z} - CameraZ) >> 12};
    int64_t v[3];
    for (int j = 0; j < 3; ++j)
        v[j] = (d[0] * CameraRotation[j] + d[1] * CameraRotation[4 + j] + d[2] * CameraRotation[8 + j]) >> 12;
    // Also guards the divisions below against zero.
    if (v[2] < 1) return false;
    out->z = static_cast<int32_t>(v[2]);
    // The projection is fixed at a scale of 512 around (320, 240): 50 units right at depth 400
    // gives 25600 / 400 = 64, so x 384.
    out->sx = static_cast<int32_t>(320 + (v[0] << 9) / v[2]);
    out->sy = static_cast<int32_t>(240 - (v[1] << 9) / v[2]);
    return true;
}

// The cell of a glyph on the race display page; false ends the name.
bool LabelCell(int32_t g, int* u, int* v, int* w) {
    if (!ValidLobbyGlyph(g)) return false;
    // Font rows 10 apart from 198 become rows 11 apart from 167, so row 208 maps to 178. A
    // negative u is passed on as -1, which marks a glyph without a picture.
    const GlyphCell& c = (g & GLYPH_SHIFTED) ? ShiftedGlyphCells[g & 0xFFFF] : GlyphCells[g & 0xFFFF];
    *u = c.u < 0 ? -1 : c.u + LABEL_FONT_U;
    *v = 167 + 11 * ((c.v - 198) / 10);
    *w = c.w;
    return true;
}

// Each glyph of a line as a sprite from its label-font cell, left to right from (x, y).
template <class Emit> void DrawLabelLine(int x, int y, const int32_t* glyphs, int count, Emit emit) {
    for (int k = 0; k < count && glyphs[k] != GLYPH_END; ++k) {
        int u = 0, v = 0, w = 0;
        if (!LabelCell(glyphs[k], &u, &v, &w)) break;
        // Such a glyph takes no width either; the next one starts in its place.
        if (u < 0) continue;
        emit(x, y, 2 * w, LABEL_TEXT_HEIGHT, u, v, w, LABEL_CELL_HEIGHT);
        // Cells are drawn at twice their size, so a glyph 6 texels wide advances 12 pixels.
        x += 2 * w;
    }
}

template <class Emit> void DrawLabels(Emit emit, bool (*visible)(const LabelPlace&)) {
    // The fixed projection in PlaceLabel fits only a single full view.
    if (VIEWCOUNT != 1) return;
    // The slot number indexes both the racers and the name table, so the loop stops at the smaller
    // limit.
    for (int i = 0; i < PLAYERCOUNT && i < NETSLOTS; ++i) {
        if (i == NetPlayerSlot) continue;
        LabelPlace at;
        if (!PlaceLabel(Players[i], &at) || !visible(at)) continue;
        // The marker is centred on the anchor with its bottom edge on it; the name starts 4 pixels
        // to its right.
        emit(at, at.sx - 8, at.sy - 20, 16, 20, MARKER_U, MARKER_V, 8, 10);
        DrawLabelLine(at.sx + 12, at.sy - 26, NetPlayerTable.rows[i].name, LABEL_GLYPHS,
                      [&](int x, int y, int w, int h, int u, int v, int tw, int th) {
                          emit(at, x, y, w, h, u, v, tw, th);
                      });
    }
}

// Goes negative for depths under 128, which the visibility test has to reject before the bucket is
// used: depth 800 gives 100 - 16 = 84.
int32_t SoftBucket(const LabelPlace& at) {
    return (at.z >> 3) - NEAREST_BUCKET_DEPTH;
}

} // namespace

// Adds up the widths the line would draw, so it stops at the same end mark or invalid glyph.
int LabelTextWidth(const int32_t* glyphs, int count) {
    int width = 0;
    DrawLabelLine(0, 0, glyphs, count, [&](int, int, int w, int, int, int, int, int) { width += w; });
    return width;
}

void S3D_DrawLabelText(int x, int y, int bucket, const int32_t* glyphs, int count) {
    DrawLabelLine(x, y, glyphs, count, [&](int gx, int gy, int w, int h, int u, int v, int tw, int th) {
        S3D_AddSprite(gx, gy, bucket, w, h, LabelPage(), u, v, tw, th, 0);
    });
}

void S3D_DrawLabelTextNow(int x, int y, const int32_t* glyphs, int count) {
    DrawLabelLine(x, y, glyphs, count, [&](int gx, int gy, int w, int h, int u, int v, int tw, int th) {
        S3D_DrawSpriteNow(gx, gy, w, h, LabelPage(), u, v, tw, th, 0);
    });
}

void D3D_DrawLabelText(int x, int y, float z, const int32_t* glyphs, int count) {
    DrawLabelLine(x, y, glyphs, count, [&](int gx, int gy, int w, int h, int u, int v, int tw, int th) {
        D3D_AddSprite(gx, gy, z, w, h, LabelPage(), u, v, tw, th, LABEL_TEXT_COLOUR);
    });
}

void S3D_DrawPlayerNames() {
    plat::LogCall("S3D_DrawPlayerNames");
    DrawLabels(
        [](const LabelPlace& at, int x, int y, int w, int h, int u, int v, int tw, int th) {
            const int32_t bucket = SoftBucket(at);
            // Past this fade step the whole label, marker and name alike, turns translucent.
            S3D_AddSprite(x, y, bucket, w, h, LabelPage(), u, v, tw, th,
                          bucket > DistanceFadeSteps[4] ? FAR_LABEL_FLAGS : 0);
        },
        [](const LabelPlace& at) {
            const int32_t bucket = SoftBucket(at);
            return bucket >= 0 && bucket <= FarBucket;
        });
}

void D3D_DrawPlayerNames() {
    plat::LogCall("D3D_DrawPlayerNames");
    DrawLabels(
        [](const LabelPlace& at, int x, int y, int w, int h, int u, int v, int tw, int th) {
            // Opaque up to 0.7 of the far depth, then a linear fade to nothing at 0.9: 0.8 leaves
            // 0.1 * 1275, about 127.
            const float s = static_cast<float>(at.z) / FarZFloat;
            uint32_t alpha = 255;
            if (s > 0.9f)
                alpha = 0;
            else if (s > 0.7f)
                alpha = static_cast<uint32_t>((0.9f - s) * 1275.0f);
            // The visibility test admits depths from 97 up, so the reduced depth is never below 1.
            D3D_AddSprite(x, y, static_cast<float>(at.z - D3D_DEPTH_OFFSET), w, h, LabelPage(), u, v, tw, th,
                          alpha << 24 | 0xFFFFFFu);
        },
        [](const LabelPlace& at) { return at.z <= FarZ && at.z - D3D_DEPTH_OFFSET >= 1; });
}
