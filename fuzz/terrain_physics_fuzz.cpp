// Terrain files: whatever the header and records hold, the collision step and the floor queries
// never read outside TerrainData, divide by zero or overflow, and each racer stands where the step
// puts it: off a track section never below the ground plane, on one on its strip row (a tube or a
// loop may run below the ground), and on entering one at the height of the floor it entered from.
// The input is a terrain image; its last bytes also serve as the pad words of the frames.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/core_state.h"
#include "core/random.h"
#include "core/tables.h"
#include "data/data_state.h"
#include "data/terrain.h"
#include "fuzz/fuzz_target.h"
#include "race/collision_state.h"
#include "race/movement.h"
#include "race/physics.h"
#include "race/race_state.h"
#include "race/racer.h"
#include "race/terrain.h"
#include "shell/shell_state.h"

namespace {

// Where the collision step may leave racer r, which was bound to a track section before it when
// `wasBound`.
bool StandsWhereTheStepPutsIt(const Player& r, bool wasBound) {
    if (!r.stripMode) return r.y <= 0;
    if (!wasBound) return r.y == FloorQuadHeight(r.x, r.z, LastFloor, LastFloorQuad);
    // Still bound: a blend of the corners of its row, within their box.
    const SectionRecord sec = ReadSection(r.stripSection);
    const StripRow row = ReadStripRow(sec.firstRow + r.stripRow);
    auto within = [&](int32_t v, auto corner) {
        int32_t lo = corner(row.p[0]), hi = lo;
        for (const TerrainPoint& p : row.p) lo = std::min(lo, corner(p)), hi = std::max(hi, corner(p));
        return v >= lo * 4096 && v <= hi * 4096;
    };
    return within(r.x, [](const TerrainPoint& p) { return p.x; }) &&
           within(r.y, [](const TerrainPoint& p) { return p.y; }) &&
           within(r.z, [](const TerrainPoint& p) { return p.z; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool tables = false;
    if (!tables) {
        InitSineTables();
        InitRandomTables();
        tables = true;
    }
    // Loaded as the course set-up loads a terrain file, cut to the terrain table: a shorter one
    // leaves zeros after it.
    LoadTerrainFromBytes(data, std::min(size, sizeof TerrainData));
    InitCollisionPointers();
    // A collision list section that the game takes but that reaches past the input is zeros there:
    // entries of floor 0 with no end mark, which every cell walk would visit to the section's end
    // (tens of thousands a walk) to no new effect. Such inputs stop here, so a run costs in
    // proportion to its input; lists wholly in the input still reach the section's end, and
    // sections the game refuses are still refused by the game.
    if (static_cast<size_t>(CollisionLists) + size_t{2} * COLLISIONLISTCOUNT > size) return 0;
    RandomWordCursor = RandomTable;
    Course = size > 0 ? 1 + data[0] % 5 : 1;
    GameMode = size > 1 ? data[1] % 3 : 0;
    SubMode = 0;
    Countdown = 0;

    for (int i = 0; i < 2; ++i) {
        Player& r = Players[i];
        r = Player{};
        // Start inside the grid, at the centre of a cell chosen by the input.
        int32_t cell = size > size_t{2} + i ? data[2 + i] : 0;
        int64_t ux = int64_t{GridOriginX} + (cell & 31) * int64_t{GridCellWidth} + GridCellWidth / 2;
        int64_t uz = int64_t{GridOriginZ} + (cell >> 3) * int64_t{GridCellDepth} + GridCellDepth / 2;
        r.x = static_cast<int32_t>(std::clamp<int64_t>(ux, -0x70000, 0x70000) * 4096);
        r.z = static_cast<int32_t>(std::clamp<int64_t>(uz, -0x70000, 0x70000) * 4096);
        r.y = -(i * 64) * 4096;
        r.heading = cell * 16;
        r.layer = i;
        r.rings = 50;
        ResetRacer(&r, (cell + i * 3) % 10);
    }
    // The top bits of the second byte halve the 40 frames up to three times: short races let the
    // search try many terrains, long ones keep reaching what takes a while to happen.
    const int frames = 40 >> (size > 1 ? data[1] >> 6 : 0);
    for (int frame = 0; frame < frames; ++frame) {
        for (int i = 0; i < 2; ++i) {
            size_t at = size >= 2 ? size - 2 - ((frame * 2 + i) % std::max<size_t>(1, size / 2)) : 0;
            uint16_t pad = size >= 2 ? static_cast<uint16_t>(data[at] | data[at + 1] << 8) : 0;
            const bool wasBound = Players[i].stripMode != 0;
            MovePlayerRacer(&Players[i], pad);
            StepRacerPhysics(&Players[i]);
            if (!StandsWhereTheStepPutsIt(Players[i], wasBound)) std::abort();
        }
    }
    int32_t cam[3] = {-(Players[0].x >> 12), 0, -(Players[0].z >> 12)};
    (void)CameraFloorAt(cam, 7);
    (void)FloorHeightAt(Players[1].x, Players[1].y, Players[1].z);
    (void)FloorBelow(Players[1].x, Players[1].z, 15);
    return 0;
}
