/*
 * Opens and closes racers' eyes by rewriting the texture corners and pages of a few face polygons.
 * Each flash word holds a countdown in its low 16 bits and kind bits above it: 0x10000 closes the
 * first face, 0x20000 the second. UpdateBlinkTimers runs the countdown, and SelectRacerSkin turns
 * the kind bits into two face lists that ApplyRacerSkin writes into ModelPolygons. Those polygons
 * belong to the character, not the racer, so racers of one type share them and the skin must be
 * selected again before each is drawn.
 */
#include "race/blinks.h"

#include "core/random.h"
#include "core/tpage_state.h"
#include "data/data_state.h"
#include "platform/calllog.h"
#include "race/race_state.h"
#include "raster/raster_state.h"

namespace {

// One face polygon: its number in the character's model, the page (0 character page A, 1 page B)
// and the texel corners u0 v0 .. u3 v3.
struct SkinEntry {
    int16_t polygon, page;
    int16_t uv[8];
};

// SkinLists finds these entries by position, so adding or removing one shifts the first index of
// every later list.
constexpr SkinEntry SkinEntries[] = {
    // Character 0.
    {98, 0, {159, 0, 128, 0, 128, 31, 159, 31}},
    {99, 0, {223, 0, 192, 0, 192, 31, 223, 31}},
    {101, 0, {31, 0, 0, 0, 0, 31, 31, 31}},
    {102, 0, {95, 0, 64, 0, 64, 31, 95, 31}},
    {104, 0, {0, 0, 31, 0, 31, 31, 0, 31}},
    {105, 0, {64, 0, 95, 0, 95, 31, 64, 31}},
    {107, 0, {128, 0, 159, 0, 159, 31, 128, 31}},
    {108, 0, {223, 0, 192, 0, 192, 31, 223, 31}},
    {98, 1, {159, 192, 128, 192, 128, 223, 159, 223}},
    {99, 1, {255, 192, 224, 192, 224, 223, 255, 223}},
    {101, 1, {31, 192, 0, 192, 0, 223, 31, 223}},
    {102, 1, {95, 192, 64, 192, 64, 223, 95, 223}},
    {104, 1, {0, 192, 31, 192, 31, 223, 0, 223}},
    {105, 1, {64, 192, 95, 192, 95, 223, 64, 223}},
    {107, 1, {128, 192, 159, 192, 159, 223, 128, 223}},
    {108, 1, {255, 192, 224, 192, 224, 223, 255, 223}},
    // Character 1.
    {78, 0, {96, 191, 96, 160, 127, 160, 127, 191}},
    {79, 0, {96, 159, 96, 128, 127, 128, 127, 159}},
    {83, 0, {127, 191, 127, 160, 96, 160, 96, 191}},
    {76, 0, {96, 159, 127, 159, 127, 128, 96, 128}},
    {78, 1, {192, 255, 192, 224, 223, 224, 223, 255}},
    {79, 1, {160, 223, 160, 192, 191, 192, 191, 223}},
    {83, 1, {223, 255, 223, 224, 192, 224, 192, 255}},
    {76, 1, {160, 223, 191, 223, 191, 192, 160, 192}},
    // Character 2.
    {102, 0, {128, 64, 175, 64, 175, 95, 128, 95}},
    {122, 0, {175, 95, 175, 64, 128, 64, 128, 95}},
    {102, 1, {128, 224, 175, 224, 175, 255, 128, 255}},
    {122, 1, {175, 255, 175, 224, 128, 224, 128, 255}},
    // Character 3.
    {101, 1, {0, 0, 31, 0, 31, 31, 0, 31}},
    {104, 1, {31, 0, 0, 0, 0, 31, 31, 31}},
    {101, 1, {0, 224, 31, 224, 31, 255, 0, 255}},
    {104, 1, {31, 224, 0, 224, 0, 255, 31, 255}},
    // Character 5.
    {101, 0, {191, 32, 160, 32, 160, 63, 191, 63}},
    {103, 0, {159, 32, 128, 32, 128, 63, 159, 63}},
    {107, 0, {128, 32, 159, 32, 159, 63, 128, 63}},
    {110, 0, {160, 32, 191, 32, 191, 63, 160, 63}},
    {101, 1, {255, 160, 224, 160, 224, 191, 255, 191}},
    {103, 1, {223, 160, 192, 160, 192, 191, 223, 191}},
    {107, 1, {192, 160, 223, 160, 223, 191, 192, 191}},
    {110, 1, {224, 160, 255, 160, 255, 191, 224, 191}},
    // Character 7.
    {83, 0, {175, 96, 128, 96, 128, 127, 175, 127}},
    {107, 0, {175, 127, 128, 127, 128, 96, 175, 96}},
    {83, 0, {47, 96, 0, 96, 0, 127, 47, 127}},
    {107, 0, {47, 127, 0, 127, 0, 96, 47, 96}},
    // Character 9.
    {101, 1, {63, 136, 32, 136, 32, 191, 63, 191}},
    {111, 1, {31, 191, 31, 136, 0, 136, 0, 191}},
    {108, 1, {32, 136, 63, 136, 63, 191, 32, 191}},
    {105, 1, {0, 136, 31, 136, 31, 191, 0, 191}},
    {101, 1, {127, 200, 96, 200, 96, 255, 127, 255}},
    {111, 1, {63, 255, 63, 200, 32, 200, 32, 255}},
    {108, 1, {96, 200, 127, 200, 127, 255, 96, 255}},
    {105, 1, {32, 200, 63, 200, 63, 255, 32, 255}},
};

// Per character its four lists (first face open, second face open, first closed, second closed)
// as first entry and entry count; characters 4, 6 and 8 have none.
struct SkinList {
    int16_t first, count;
};
// A row left as {} has count 0, so applying its lists changes nothing.
constexpr SkinList SkinLists[CHARACTERS][4] = {
    {{0, 4}, {4, 4}, {8, 4}, {12, 4}},
    {{16, 2}, {18, 2}, {20, 2}, {22, 2}},
    {{24, 1}, {25, 1}, {26, 1}, {27, 1}},
    {{28, 1}, {29, 1}, {30, 1}, {31, 1}},
    {},
    {{32, 2}, {34, 2}, {36, 2}, {38, 2}},
    {},
    {{40, 1}, {41, 1}, {42, 1}, {43, 1}},
    {},
    {{44, 2}, {46, 2}, {48, 2}, {50, 2}},
};
// The last list starts at entry 50 and holds 2, so the lists reach exactly 52 entries.
static_assert(sizeof(SkinEntries) / sizeof(SkinEntries[0]) == 52, "face list entries");

bool Blinks(int type) {
    return type >= 0 && type < CHARACTERS && type != 4 && type != 6 && type != 8;
}

// A texel coordinate in 16.16; an odd value marks the far edge of its texel.
int32_t Texel(int16_t t) {
    // Corners 128 and 159 become 128.0 and just under 160.0, so a face spans 32 full texels. This
    // relies on the table using even numbers for near edges and odd ones for far edges.
    return t * 65536 + ((t & 1) ? 65535 : 0);
}

} // namespace

void UpdateBlinkTimers() {
    plat::LogCall("UpdateBlinkTimers");
    for (int32_t i = 0; i < RACERCOUNT && i < PLAYERS; ++i) {
        Player& r = Players[i];
        if (!Blinks(r.type)) continue;
        // A zero low word means the countdown is over, though kind bits may still be set; they
        // keep the eyes closed until this draw replaces them.
        if ((r.flash & 0xFFFF) == 0) {
            const int d = Rand();
            // A blink of one face lasts three frames: 0x10003 leaves this call as 0x10002, then
            // becomes 0x10001 and 0x10000 before the next draw. Blinks of both faces last two.
            if (d < 100)
                r.flash = 0x10003;
            else if (d < 200)
                r.flash = 0x20003;
            else if (d < 700)
                r.flash = 0x30002;
            else {
                // Clears the old kind bits and skips the decrement, which would turn 0 into -1 and
                // so set both kind bits.
                r.flash = 0;
                continue;
            }
        }
        r.flash -= 1;
    }
}

void SelectRacerSkin(int racer) {
    if (racer < 0 || racer >= PLAYERS || !Blinks(Players[racer].type)) return;
    const int32_t flash = Players[racer].flash;
    // A flash of 0x10002 writes lists 2 and 1, 0x30001 writes 2 and 3, and 0 writes 0 and 1. Open
    // faces are written too, because the polygons keep whatever was put there last.
    ApplyRacerSkin(racer, (flash & 0x10000) ? 2 : 0);
    ApplyRacerSkin(racer, (flash & 0x20000) ? 3 : 1);
}

void ApplyRacerSkin(int racer, int list) {
    if (racer < 0 || racer >= PLAYERS || list < 0 || list >= 4) return;
    const int type = Players[racer].type;
    if (type < 0 || type >= CHARACTERS) return;
    const SkinList& l = SkinLists[type][list];
    const CharacterModel& m = CharacterModels[type];
    for (int k = 0; k < l.count; ++k) {
        const SkinEntry& e = SkinEntries[l.first + k];
        // A model too small for its face polygons keeps its own face.
        if (e.polygon >= m.polygonCount) continue;
        const int32_t p = m.firstPolygon + e.polygon;
        if (p < 0 || p >= MODELPOLYGON_CAPACITY) continue;
        ScenePolygon& poly = ModelPolygons[p];
        poly.tpage = static_cast<uint8_t>(TPageRoles[e.page ? TPAGEROLE_CHARACTERB : TPAGEROLE_CHARACTERA]);
        for (int c = 0; c < 4; ++c) {
            poly.texCoords[c][0] = Texel(e.uv[2 * c]);
            poly.texCoords[c][1] = Texel(e.uv[2 * c + 1]);
        }
    }
}
