// One whole simulation frame of a five-racer race on the generated island course: player 1 by its
// pad, four computer racers following their routes, racer against racer, physics, gates,
// positions and the frame counters, in the race loop's order. Reports the mean and, as counters,
// the worst frame seen and the 99.9th percentile (the worst is easily a preempted frame on a busy
// machine).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "core/app_state.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "net/net_state.h"
#include "race/computer.h"
#include "race/fixed.h"
#include "race/laps.h"
#include "race/movement.h"
#include "race/nearest.h"
#include "race/physics.h"
#include "race/race_end.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "race/racer.h"
#include "raster/raster_state.h"
#include "shell/shell_state.h"
#include "tests/support/race_harness.h"

namespace {

bool StartRace() {
    testing_support::ResetRaceForTest();
    GameMode = MODE_GRANDPRIX;
    RACERCOUNT = 5;
    PLAYERCOUNT = VIEWCOUNT = 1;
    TickRate = 30;
    AllGo = 1;
    NetworkGame = NetworkLobbyGame = HostSimulates = 0;
    GameSettings.Difficulty = 1;
    ResetRaceState();
    std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    if (!testing_support::LoadGeneratedCourse(dir.string(), 1)) return false;
    PlaceStartGrid();
    for (int i = 0; i < PLAYERS; ++i) ResetRacer(&Players[i], i == 0 ? 0 : 2 * i + 1);
    InitRaceAI();
    InitRaceStart();
    FadeState = 0, FadeLevel = 0;
    Countdown = 0;
    return true;
}

uint16_t Autopilot(const Player& r) {
    int32_t p = FindNearest3D(PositionPoints, r.x >> 12, -r.y >> 12, r.z >> 12, positionnum);
    const TrackPoint& t = PositionPoints[(p + 4) % positionnum];
    int32_t d = AngleDelta(AngleOf(int64_t{t.x} - (r.x >> 12), int64_t{t.z} - (r.z >> 12)), r.heading);
    return static_cast<uint16_t>((r.forwardSpeed < 0x18000 ? PAD_ACCELERATE : 0) | (d < -24 ? PAD_LEFT : 0) |
                                 (d > 24 ? PAD_RIGHT : 0));
}

void SimulationFrame() {
    CheckRaceEnd();
    for (int i = 0; i < RACERCOUNT; ++i) CheckGates(RacerTable[i]);
    UpdatePositions(RACERCOUNT);
    MovePlayerRacer(RacerTable[0], Autopilot(Players[0]));
    StepComputerRacers();
    StepRacerPhysics(RacerTable[0]);
    TickRaceCounters(TICK_RACING);
}

void BM_FiveRacerSimulationFrame(benchmark::State& state) {
    if (!StartRace()) {
        state.SkipWithError("no generated island course beside the benchmark");
        return;
    }
    std::vector<double> times;
    times.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        if (RaceEndCode != 0 || Players[0].laps >= 1) {
            state.PauseTiming();
            StartRace();
            state.ResumeTiming();
        }
        auto t0 = std::chrono::steady_clock::now();
        SimulationFrame();
        auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        benchmark::DoNotOptimize(Players[1].x);
    }
    std::sort(times.begin(), times.end());
    state.counters["worst_us"] = times.back();
    state.counters["p999_us"] = times[times.size() * 999 / 1000];
}
BENCHMARK(BM_FiveRacerSimulationFrame)->Iterations(20000);

} // namespace
