// The Direct3D ground plane: every drawn tile of the course's 128 x 128 tile area becomes one
// quad at height 0, pushed back in depth so that what lies on the ground wins against it.
#include "core/framework_state.h"
#include "platform/calllog.h"
#include "raster/raster_state.h"
#include "scene/scene.h"

namespace {

constexpr int TILES = 128;
// Added to each corner's depth in both sz and rhw. The depth range grows by the same amount, so a
// corner at the far limit still maps to 1.
constexpr float GROUND_PUSH = 64.0f;
constexpr uint32_t GROUND_GREY = 208;

struct ViewPoint {
    float x, y, z;
};

// Adds the flash to the base grey only while FlashFrames is nonzero, and holds the sum to 255: 208
// + 60 gives 268, which would otherwise carry into the neighbouring channel when the three are
// packed.
uint32_t GroundChannel(int channel) {
    uint32_t c = GROUND_GREY;
    if (FlashFrames) c += uint32_t(FlashRGB[channel]);
    return c > 255 ? 255 : c;
}

} // namespace

void D3D_DrawPlayfield(const PlayfieldQuad* quad, const PlayfieldVertex* third,
                       const ViewCameraRecord* camera) {
    plat::LogCall("D3D_DrawPlayfield");
    const PlayfieldVertex* first = &quad->corner[0];
    // Has to come before Course - 1 is used as an index; a course outside this range gets no
    // ground here.
    if (Course < COURSE_ISLAND || Course > COURSE_RUIN) return;
    const auto& drawn = GroundTileDrawn[Course - 1];
    const float(*F)[4] = camera->frotation;
    const float x0 = first->worldX, z0 = first->worldZ;
    const float stepX = (third->worldX - x0) / TILES, stepZ = (third->worldZ - z0) / TILES;
    const float y = -CameraFloatY;
    const float far = FarZFloat;
    const float depthRange = FarZFloat + GROUND_PUSH;
    const uint32_t rgb = GroundChannel(0) << 16 | GroundChannel(1) << 8 | GroundChannel(2);
    // Across a row each step in x adds the same to the view position.
    const ViewPoint across = {stepX * F[0][0], stepX * F[0][1], stepX * F[0][2]};
    for (int f = 0; f < TILES; ++f) {
        // The terms that depend only on the row: height and the two z edges of the row.
        ViewPoint rowStart[2];
        // Both edges are worked out from the map's origin, and the second edge of row f uses the
        // same sum as the first edge of row f + 1. Neighbouring tiles so share identical corners
        // and no cracks open between them.
        for (int e = 0; e < 2; ++e) {
            const float z = z0 + float(f + e) * stepZ - CameraFloatZ;
            const float x = x0 - CameraFloatX;
            rowStart[e] = {x * F[0][0] + y * F[1][0] + z * F[2][0], x * F[0][1] + y * F[1][1] + z * F[2][1],
                           x * F[0][2] + y * F[1][2] + z * F[2][2]};
        }
        // Rows lie 256 bytes apart although only 128 codes of each are read: row 1 starts at byte
        // 256.
        const uint8_t* codes = &PlayfieldMap[f * 256];
        for (int c = 0; c < TILES; ++c) {
            const uint8_t code = codes[c];
            if (code >= GROUNDTILE_CODES || !drawn[code]) continue;
            ViewPoint p[4];
            const float a = float(c), b = float(c + 1);
            p[0] = {rowStart[0].x + a * across.x, rowStart[0].y + a * across.y, rowStart[0].z + a * across.z};
            p[1] = {rowStart[0].x + b * across.x, rowStart[0].y + b * across.y, rowStart[0].z + b * across.z};
            p[2] = {rowStart[1].x + b * across.x, rowStart[1].y + b * across.y, rowStart[1].z + b * across.z};
            p[3] = {rowStart[1].x + a * across.x, rowStart[1].y + a * across.y, rowStart[1].z + a * across.z};
            bool near = false;
            // Nothing is clipped in depth, so one corner nearer than 1 or past the far limit drops
            // the whole tile. This also keeps the divisions by depth below away from zero.
            for (const ViewPoint& q : p) near = near || q.z < 1.0f || q.z > far;
            if (near) continue;
            float sx[4], sy[4];
            // A tile is rejected only when all four corners lie beyond the same edge; one that
            // straddles a corner of the view is kept.
            bool left = true, right = true, above = true, below = true;
            for (int k = 0; k < 4; ++k) {
                sx[k] = ViewCentreX + ViewScaleX * p[k].x / p[k].z;
                sy[k] = ViewCentreY - ViewScaleY * p[k].y / p[k].z;
                left = left && sx[k] < ViewClipLeft;
                right = right && sx[k] > ViewClipRight;
                above = above && sy[k] < ViewClipTop;
                below = below && sy[k] > ViewClipBottom;
            }
            if (left || right || above || below) continue;
            // A page holds 64 tile codes, so code 130 is found two pages after the first.
            const int page = TPageRoles[TPAGEROLE_PLAYFIELD] + code / 64;
            if (page < 0 || page >= TPAGE_COUNT || d3dappi.TPageStatus[page] != 4) continue;
            plat::TLVertex* batch = D3D_AppendQuad(page);
            const float* uv = PlayfieldUVTable[code];
            for (int k = 0; k < 4; ++k) {
                plat::TLVertex& out = batch[k];
                out.sx = sx[k];
                out.sy = sy[k];
                out.sz = (p[k].z + GROUND_PUSH) / depthRange;
                out.rhw = 1.0f / (p[k].z + GROUND_PUSH);
                out.tu = uv[2 * k];
                out.tv = uv[2 * k + 1];
                out.color = D3D_FadeAlpha(out.sz, 255) << 24 | rgb;
            }
        }
    }
}
