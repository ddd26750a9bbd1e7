/*
 * Changes vertex colours held in 8.13 fixed point, where 8192 is one level. The tint functions
 * turn a sky colour into a signed amount per channel and add it in place, so a second call tints
 * on top of the first. CopyShadeLevel then carries one level of the character tables into
 * ModelVertices, which is how a character tint reaches the vertices.
 */
#include "data/shading.h"

#include <algorithm>

#include "core/debug.h"
#include "core/screen_state.h"
#include "data/data_state.h"
#include "platform/calllog.h"

namespace {

// 255 * 8192 + 8191, the largest value whose whole part is still 255.
constexpr int32_t kColourMax = 0x1FFFFF;

int32_t AddClamped(int32_t value, int32_t amount) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} + amount, 0, kColourMax));
}

// The 8.13 amount a tint adds to a channel: the channel as a level, lifted by 96 levels on the
// 3D device, whose colours are the level itself rather than a light around level 96.
int32_t TintAmount(int32_t level) {
    if (RenderMode == RENDER_D3D) level += 96;
    // The 4096 adds half a level: level 9 gives 77824, level -4 gives -28672.
    return level * 8192 + 4096;
}

template <typename Entry> void TintEntries(Entry* entries, int count, const int32_t add[3]) {
    for (int i = 0; i < count; ++i) {
        entries[i].r = AddClamped(entries[i].r, add[0]);
        entries[i].g = AddClamped(entries[i].g, add[1]);
        entries[i].b = AddClamped(entries[i].b, add[2]);
    }
}

} // namespace

void TintTrackGourauds(int red, int green, int blue) {
    plat::LogCall("TintTrackGourauds");
    DebugPrintf("TintTrackGourauds\n");
    if (SBPP == 8 || !TrackVertices) return;
    // Channels 0..255 become levels -16..15 around the middle grey 128. A colour of three zeros
    // skips this and stays at level 0 instead of becoming the darkest tint.
    int32_t c[3] = {red, green, blue};
    if (red != 0 || green != 0 || blue != 0)
        for (int32_t& k : c) k = (k - 128) / 8;
    const int32_t add[3] = {TintAmount(c[0]), TintAmount(c[1]), TintAmount(c[2])};
    TintEntries(TrackVertices, std::clamp(TRACKVERTEXCOUNT, 0, TRACKVERTEX_CAPACITY), add);
}

void TintCharacterGouraudTables(int red, int green, int blue) {
    plat::LogCall("TintCharacterGouraudTables");
    DebugPrintf("TintCharacterGouraudTables\n");
    if (SBPP == 8) return;
    // Dividing before subtracting rounds dark channels down: 100 gives 12 - 16 = -4, where the
    // course formula gives -3.
    int32_t c[3] = {red, green, blue};
    if (red != 0 || green != 0 || blue != 0)
        for (int32_t& k : c) k = k / 8 - 16;
    const int32_t add[3] = {TintAmount(c[0]), TintAmount(c[1]), TintAmount(c[2])};
    const int64_t entries = int64_t{std::clamp(MODELVERTEXCOUNT, 0, MODELVERTEX_CAPACITY)} * GOURAUD_LEVELS;
    TintEntries(GouraudTables, static_cast<int>(entries), add);
}

void CopyShadeLevel(int character, int level, bool flash) {
    if (character < 0 || character >= MODEL_CAPACITY) return;
    const CharacterModel& m = CharacterModels[character];
    if (m.vertexCount <= 0 || m.firstVertex < 0 || m.firstVertex + m.vertexCount > MODELVERTEX_CAPACITY)
        return;
    // A model's shades are stored level by level, vertexCount entries each. With 32 levels, first
    // vertex 100 and 50 vertices, level 3 starts at 3200 + 150 = 3350. The level is not checked,
    // so callers keep it in range.
    const GouraudShade* shades = GouraudTables + m.firstVertex * GOURAUD_LEVELS + level * m.vertexCount;
    SceneVertex* v = ModelVertices + m.firstVertex;
    const int32_t add[3] = {flash ? FlashRGB13[0] : 0, flash ? FlashRGB13[1] : 0, flash ? FlashRGB13[2] : 0};
    for (int i = 0; i < m.vertexCount; ++i) {
        v[i].r = flash ? std::min(shades[i].r + add[0], kColourMax) : shades[i].r;
        v[i].g = flash ? std::min(shades[i].g + add[1], kColourMax) : shades[i].g;
        v[i].b = flash ? std::min(shades[i].b + add[2], kColourMax) : shades[i].b;
    }
}
