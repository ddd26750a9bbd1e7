// A whole synthetic software race frame at 640 x 480 and 16 bits (sky, sea, ground, 3000
// polygons and 200 sprites a view, the borders and the iris wipe), one view and four. Reports the
// frame time as a share of the 32 ms frame budget.
#include <benchmark/benchmark.h>

#include <chrono>

#include "raster/polygon_tables.h"
#include "tests/support/synthetic_frame.h"

namespace {

void BM_SoftwareFrame(benchmark::State& state) {
    static synthetic::Frame frame;
    synthetic::Build(frame, int(state.range(0)), int(state.range(1)), int(state.range(2)));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        synthetic::Render(frame);
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perFrame = seconds / double(state.iterations());
    state.counters["budget_share"] = perFrame / 0.032;
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(std::to_string(state.range(0)) + " view(s), " + std::to_string(state.range(1)) +
                   " polygons and " + std::to_string(state.range(2)) + " sprites a view, 16-bit");
    synthetic::Release();
}
// The full frame at one and four views, then one view without polygons or without sprites.
BENCHMARK(BM_SoftwareFrame)
    ->Args({1, synthetic::PRIMS_PER_VIEW, synthetic::SPRITES_PER_VIEW})
    ->Args({4, synthetic::PRIMS_PER_VIEW, synthetic::SPRITES_PER_VIEW})
    ->Args({1, 0, synthetic::SPRITES_PER_VIEW})
    ->Args({1, synthetic::PRIMS_PER_VIEW, 0})
    ->Args({1, 0, 0})
    ->Unit(benchmark::kMicrosecond);

// The background passes alone for one full-screen view: sky, ground scan, sea and ground spans.
void BM_BackgroundPasses(benchmark::State& state) {
    static synthetic::Frame frame;
    synthetic::Build(frame, 1);
    synthetic::MakeCurrent(frame.views[0]);
    for (auto _ : state) {
        InitPlayfieldQuads();
        UpdatePlayfieldAndSky(0, &frame.cameras[0]);
        pRender->DrawSky(&SkyViews[0]);
        const int rows = S3D_ScanPlayfieldQuad(0);
        pRender->DrawSea(&SkyViews[0]);
        if (rows) pRender->DrawPlayfield(PlayfieldFirstRow, PlayfieldLastRow - PlayfieldFirstRow + 1);
        benchmark::ClobberMemory();
    }
    state.counters["px/s"] = benchmark::Counter(double(synthetic::W) * synthetic::H,
                                                benchmark::Counter::kIsIterationInvariantRate);
    synthetic::Release();
}
BENCHMARK(BM_BackgroundPasses)->Unit(benchmark::kMicrosecond);

} // namespace
