// Cost of one racer's frame against the course on a busy collision cell: many overlapping floors,
// walls and a ring gate in the cell the racer runs through.
#include <benchmark/benchmark.h>

#include "race/movement.h"
#include "race/physics.h"
#include "tests/support/race_harness.h"

namespace {

using testing_support::TerrainBuilder;

void BuildBusyCell() {
    TerrainBuilder tb(-1024, -1024, 64, 64);
    // Floors stacked over the cell at (0..64, 0..64), on two layers, each a strip of 8 quads.
    for (int i = 0; i < 24; ++i)
        tb.AddFlatFloor(-40 - i, -40, 100 + i, 100, -10 - 4 * i, -14 - 4 * i, static_cast<int16_t>(i & 1), 8);
    // Walls crossing the cell that the racer runs along but never crosses.
    for (int i = 0; i < 24; ++i)
        tb.AddWall({{-60, -50, 2 + 2 * i}, {-60, -50, 60 + 2 * i}, {-61, -50, 90}}, 0xFFFF);
    int door = tb.AddWall({{120, -60, 0}, {120, -60, 100}}, 0xFFFF);
    tb.AddGate(static_cast<int16_t>(door), -1, 0, 0, 500);
    tb.Install();
}

void BM_RacerPhysicsStepBusyCell(benchmark::State& state) {
    testing_support::ResetRaceForTest();
    BuildBusyCell();
    Player& r = testing_support::PlaceRacer(0, 0, 10, -10, 10, 0);
    for (auto _ : state) {
        r.prevX = r.x = 10 * 4096 + (r.x & 0xFFF);
        r.z = 30 * 4096;
        r.prevZ = r.z - 0x8000;
        r.vz = 0x8000;
        StepRacerPhysics(&r);
        benchmark::DoNotOptimize(r.y);
    }
}
BENCHMARK(BM_RacerPhysicsStepBusyCell);

void BM_RacerMoveAndPhysicsBusyCell(benchmark::State& state) {
    testing_support::ResetRaceForTest();
    BuildBusyCell();
    Player& r = testing_support::PlaceRacer(0, 0, 10, -10, 10, 0);
    int frame = 0;
    for (auto _ : state) {
        if ((frame++ & 63) == 0) testing_support::PlaceRacer(0, 0, 10, -10, 10, 0);
        uint16_t pad = PAD_ACCELERATE | ((frame & 8) ? PAD_LSHOULDER : 0);
        MovePlayerRacer(&r, pad);
        StepRacerPhysics(&r);
        benchmark::DoNotOptimize(r.x);
    }
}
BENCHMARK(BM_RacerMoveAndPhysicsBusyCell);

} // namespace
