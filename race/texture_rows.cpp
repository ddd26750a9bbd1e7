/*
 * Animates textures by rewriting the texture coordinates of recorded polygons. The collecting
 * functions append records to the shared AnimPolys table, each holding a polygon pointer and its
 * corners relative to a source window; later steps add a frame's origin to those corners. Track
 * rows advance in StepAnimRow and reach the polygons in ApplyAnimRows, which has to run before the
 * row's next step. Ring gates use the same table but address their records by index range, so each
 * gate's collection must stay contiguous.
 */
#include "race/texture_rows.h"

#include "core/tpage_state.h"
#include "data/data_state.h"
#include "race/object_state.h"
#include "race/objects.h"
#include "race/race_state.h"
#include "race/sound.h"
#include "race/terrain.h"
#include "raster/raster_state.h"

namespace {

// Texture coordinates are fixed point with 16 fraction bits; the frame tables and windows are in
// whole texels.
constexpr int32_t TEXEL = 65536;

// The sequence maps a row's position to an index into frames, so one picture can appear at several
// positions.
struct RowFrames {
    const uint8_t* sequence;
    const int16_t (*frames)[2]; // texels
};

// The end frames 3 and 0 fall on neighbouring positions and are held twice as long; the ping-pong
// sequences show each end frame once per cycle.
const uint8_t kSeqBounce4[] = {0, 1, 2, 3, 3, 2, 1, 0};
const uint8_t kSeq8[] = {0, 1, 2, 3, 4, 5, 6, 7};
const uint8_t kSeqPingPong6[] = {0, 1, 2, 3, 4, 5, 4, 3, 2, 1};
const uint8_t kSeqPingPong4[] = {0, 1, 2, 3, 2, 1};
const uint8_t kSeq16[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const uint8_t kSeq2[] = {0, 1};
const uint8_t kSeqPingPong8[] = {0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1};

const int16_t kFrames0[][2] = {{128, 64}, {128, 96}, {128, 128}, {128, 160}};
const int16_t kFrames1[][2] = {{128, 128}, {128, 160}, {128, 192}, {128, 224},
                               {192, 128}, {192, 160}, {192, 192}, {192, 224}};
const int16_t kFrames2[][2] = {{0, 0}, {0, 64}, {0, 128}, {0, 192}, {64, 0}, {64, 64}, {64, 128}, {64, 192}};
const int16_t kFrames3[][2] = {{0, 64}, {0, 96}, {0, 128}, {0, 160}, {0, 192}, {0, 224}};
const int16_t kFrames4[][2] = {{128, 64}, {128, 96}, {128, 128}, {128, 160}};
const int16_t kFrames5[][2] = {{208, 64}, {208, 112}, {208, 160}, {208, 208}};
const int16_t kFrames6[][2] = {{32, 64}, {32, 96}, {32, 128}, {32, 160}, {32, 192}, {32, 224}};
const int16_t kFrames7[][2] = {{64, 0}, {64, 40}, {64, 80}, {64, 120},
                               {96, 0}, {96, 40}, {96, 80}, {96, 120}};
const int16_t kFrames8[][2] = {{0, 0},    {0, 64},   {0, 128},   {0, 192},  {64, 0},    {64, 64},
                               {64, 128}, {64, 192}, {128, 0},   {128, 64}, {128, 128}, {128, 192},
                               {192, 0},  {192, 64}, {192, 128}, {192, 192}};
const int16_t kFrames9[][2] = {{128, 64}, {128, 128}};
const int16_t kFrames10[][2] = {{192, 64}, {192, 128}, {224, 64}, {224, 128}};
const int16_t kFrames11[][2] = {{0, 192},   {32, 192},  {64, 192},  {96, 192},
                                {128, 192}, {160, 192}, {192, 192}, {224, 192}};

// Indexed by animation row. The position limit comes from AnimRows[row].length, which must not
// exceed the sequence here: 8 for row 0, 6 for row 4, 14 for row 11.
const RowFrames kRowFrames[ANIMROWS] = {
    {kSeqBounce4, kFrames0},   {kSeq8, kFrames1},         {kSeq8, kFrames2},
    {kSeqPingPong6, kFrames3}, {kSeqPingPong4, kFrames4}, {kSeqPingPong4, kFrames5},
    {kSeqPingPong6, kFrames6}, {kSeq8, kFrames7},         {kSeq16, kFrames8},
    {kSeq2, kFrames9},         {kSeqBounce4, kFrames10},  {kSeqPingPong8, kFrames11},
};

const int16_t kGateOpenFrames[3][2] = {{192, 64}, {192, 128}, {192, 192}};
const int16_t kGateBlinkFrames[2][2] = {{144, 192}, {144, 216}};

// The upper bound is the last fixed-point step before the next texel, so a coordinate exactly on
// first + size is outside and adjoining windows do not overlap.
bool InRange(int32_t value, int32_t first, int32_t size) {
    return value >= first * TEXEL && value <= (first + size) * TEXEL - 1;
}

// True when every corner of p lies in the texel rectangle [u, u + w) x [v, v + h).
bool PolygonInside(const ScenePolygon& p, int32_t u, int32_t v, int32_t w, int32_t h) {
    for (int k = 0; k < 4; ++k)
        if (!InRange(p.texCoords[k][0], u, w) || !InRange(p.texCoords[k][1], v, h)) return false;
    return true;
}

// Appends a record of p relative to (u, v), wrapped to a w x h window; null when the table is full.
AnimPolyRecord* AppendAnimPoly(ScenePolygon& p, int32_t u, int32_t v, int32_t w, int32_t h, int32_t row) {
    // The record keeps the polygon's address, so the polygon arrays must stay in place for as long
    // as the records are used.
    if (AnimPolyCount < 0 || AnimPolyCount >= ANIMPOLY_CAPACITY) return nullptr;
    AnimPolyRecord& a = AnimPolys[AnimPolyCount];
    a.polygon = &p;
    for (int k = 0; k < 4; ++k) {
        int32_t du = p.texCoords[k][0] - u * TEXEL, dv = p.texCoords[k][1] - v * TEXEL;
        // Adding the window size before the second remainder turns a negative remainder into
        // 0..size - 1. With u = 16, a corner at texel 20 is stored as 4, and a frame at 144 later
        // puts it at 148.
        a.uv[k][0] = ((du % (w * TEXEL)) + w * TEXEL) % (w * TEXEL);
        a.uv[k][1] = ((dv % (h * TEXEL)) + h * TEXEL) % (h * TEXEL);
    }
    a.row = row;
    AnimPolyCount += 1;
    return &a;
}

void SetRecordFrame(const AnimPolyRecord& a, int32_t u, int32_t v) {
    for (int k = 0; k < 4; ++k) {
        a.polygon->texCoords[k][0] = u + a.uv[k][0];
        a.polygon->texCoords[k][1] = v + a.uv[k][1];
    }
}

void SetRecordsFrame(int32_t first, int32_t count, const int16_t frame[2]) {
    for (int32_t i = first; i < first + count && i < ANIMPOLY_CAPACITY; ++i)
        if (i >= 0 && AnimPolys[i].polygon != nullptr)
            SetRecordFrame(AnimPolys[i], frame[0] * TEXEL, frame[1] * TEXEL);
}

} // namespace

bool RingGateOpen(int32_t gate) {
    return gate >= 0 && gate < RINGGATECOUNT && GateWord(gate, GATE_STATE) == 0;
}

// The row's page must be set in AnimRows before this runs. When the table is full the scan stops,
// leaving the remaining polygons on their old page with their still picture.
void CollectAnimPolys(int32_t page, int32_t u, int32_t v, int32_t w, int32_t h, int32_t row) {
    if (TrackPolygons == nullptr || row < 0 || row >= ANIMROWS) return;
    for (int32_t i = 0; i < TRACKPOLYGONCOUNT && i < TRACKPOLYGON_CAPACITY; ++i) {
        ScenePolygon& p = TrackPolygons[i];
        if (p.tpage != page || !PolygonInside(p, u, v, w, h)) continue;
        const int32_t index = AnimPolyCount;
        if (AppendAnimPoly(p, u, v, w, h, row) == nullptr) return;
        // Only the page changes here; the coordinates keep their old values until the row's first
        // applied step. A later collection compares against this new page.
        p.tpage = static_cast<uint8_t>(AnimRows[row].page);
        // This holds the index of the record in AnimPolys, not the number of the animation row.
        p.animRow = static_cast<int16_t>(index);
    }
}

void CollectGatePanels(int32_t cost, int32_t gate, const int32_t objects[4]) {
    if (gate < 0 || gate >= GATEDOORS) return;
    GateDoorRecord& g = GateDoorRecords[gate];
    // The range starts at the current end of the table, so nothing else may append until this
    // gate's panels are done.
    g.firstPanel = AnimPolyCount;
    g.panelCount = 0;
    // The cost picks which pair of 48 x 24 windows to look for. Corners are stored relative to the
    // window that matched, so panels from both can take the same blink frame.
    const int32_t windows[2] = {cost == 50 ? 80 : 104, cost == 50 ? 144 : 168};
    for (int o = 0; o < 4; ++o)
        ForEachObjectPolygon(objects[o], [&](ScenePolygon& p) {
            if (p.tpage != TPageRoles[TPAGEROLE_OBJECTS]) return;
            for (int32_t start : windows) {
                if (!PolygonInside(p, 16, start, 48, 24)) continue;
                // Row -1 makes ApplyAnimRows pass over the record; only AnimateGateDoor moves it,
                // through the gate's range.
                if (AppendAnimPoly(p, 16, start, 48, 24, -1) != nullptr) {
                    GatePolyCount += 1;
                    g.panelCount += 1;
                }
                return;
            }
        });
}

void CollectGateDoors(int32_t gate, const int32_t objects[4]) {
    if (gate < 0 || gate >= GATEDOORS) return;
    GateDoorRecord& g = GateDoorRecords[gate];
    g.firstDoor = AnimPolyCount;
    g.doorCount = 0;
    // These 64 x 64 windows do not overlap, so a polygon matches at most one of them and is
    // recorded once per visit to its object.
    const int32_t windows[4][2] = {{0, 0}, {64, 64}, {64, 128}, {0, 192}};
    for (int o = 0; o < 4; ++o)
        for (const auto& win : windows)
            ForEachObjectPolygon(objects[o], [&](ScenePolygon& p) {
                if (p.tpage != TPageRoles[TPAGEROLE_OBJECTS] || !PolygonInside(p, win[0], win[1], 64, 64))
                    return;
                if (AppendAnimPoly(p, win[0], win[1], 64, 64, -1) != nullptr) {
                    GatePolyCount += 1;
                    g.doorCount += 1;
                }
            });
}

void StepAnimRow(int32_t row) {
    if (row < 0 || row >= ANIMROWS) return;
    AnimRowRecord& a = AnimRows[row];
    a.countdown -= 1;
    // A period of 3 gives three unchanged calls and a step on the fourth: the steps are period + 1
    // calls apart.
    if (a.countdown >= 0) {
        a.changed = 0;
        return;
    }
    a.countdown = a.period;
    a.position += 1;
    if (a.position >= a.length || a.position < 0) a.position = 0;
    // For row 0 at position 4, the sequence gives frame 3 and the origin (128, 160), the same as
    // at position 3.
    const int16_t* frame = kRowFrames[row].frames[kRowFrames[row].sequence[a.position]];
    a.currentU = frame[0] * TEXEL;
    a.currentV = frame[1] * TEXEL;
    a.changed = 1;
}

void ApplyAnimRows() {
    for (int32_t i = 0; i < AnimPolyCount && i < ANIMPOLY_CAPACITY; ++i) {
        const AnimPolyRecord& a = AnimPolys[i];
        // Polygons keep their coordinates between steps, so rows that did not change need no
        // writing.
        if (a.row < 0 || a.row >= ANIMROWS || a.polygon == nullptr || !AnimRows[a.row].changed) continue;
        SetRecordFrame(a, AnimRows[a.row].currentU, AnimRows[a.row].currentV);
    }
}

// Does nothing until the gate's state word in the terrain is 0. The caller keeps state between
// calls, as it holds the door's progress.
void AnimateGateDoor(int32_t gate, int32_t& state) {
    if (gate < 0 || gate >= GATEDOORS || !RingGateOpen(gate)) return;
    const GateDoorRecord& g = GateDoorRecords[gate];
    if (state == 0) {
        PlaySfx(SFX_DOOR, 0, 50, 0);
        PlaySfx(SFX_BONUS, 0, 50, 0);
    }
    // The counter at 0 selects the first blink frame and at 4 the second. This goes on after the
    // door has finished moving.
    if (RaceCounters[CYCLE8] % 4 == 0)
        SetRecordsFrame(g.firstPanel, g.panelCount, kGateBlinkFrames[(RaceCounters[CYCLE8] / 4) & 1]);
    // States 0, 1 and 2 each show one opening frame; at 3 the door rests on the last. A negative
    // state shows the first frame while it counts up.
    if (RaceCounters[CYCLE2] == 0 && state < 3) {
        SetRecordsFrame(g.firstDoor, g.doorCount, kGateOpenFrames[state < 0 ? 0 : state]);
        state += 1;
    }
}
