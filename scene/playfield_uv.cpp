// The ground tiles' texture coordinates on the 3D device.
#include "platform/calllog.h"
#include "scene/scene.h"

// Tile code i uses the 32 x 32-texel cell at column i & 7, row (i & 63) >> 3 of its page (codes
// 64..127 repeat 0..63 on the next page), inset by 0.001 so that no neighbouring cell bleeds in.
// Corners clockwise from the top left, (u, v) each.
void MakePlayfieldUVTable() {
    plat::LogCall("MakePlayfieldUVTable");
    for (int i = 0; i < PLAYFIELDUV_ENTRIES; ++i) {
        const float u = float(i & 7) * 0.125f, v = float((i & 63) >> 3) * 0.125f;
        const float corners[8] = {u + 0.001f, v + 0.001f, u + 0.124f, v + 0.001f,
                                  u + 0.124f, v + 0.124f, u + 0.001f, v + 0.124f};
        for (int k = 0; k < 8; ++k) PlayfieldUVTable[i][k] = corners[k];
    }
}
