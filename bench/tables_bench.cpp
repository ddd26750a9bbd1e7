// Start-up table construction.
#include <benchmark/benchmark.h>

#include "core/core_state.h"
#include "core/random.h"
#include "core/tables.h"
#include "shell/shell_state.h"

static void BM_InitSineTables(benchmark::State& state) {
    for (auto _ : state) {
        InitSineTables();
        // Handing one entry to the library keeps the compiler from treating the built table as
        // unused; the random table below is held the same way.
        benchmark::DoNotOptimize(SinTable[1000]);
    }
}
BENCHMARK(BM_InitSineTables);

static void BM_InitRandomTables(benchmark::State& state) {
    for (auto _ : state) {
        InitRandomTables();
        benchmark::DoNotOptimize(RandomTable[100]);
    }
}
BENCHMARK(BM_InitRandomTables);
