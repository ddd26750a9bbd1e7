// Fill rates of the polygon fillers at 640 x 480, beside a plain memset and memcpy of the same
// frame (the memory-bandwidth limit), and the set-up-bound rate of a full draw list of small
// triangles. Rates are in pixels (or triangles) per second; "vs_memset" is the filler's pixel rate
// over memset's at the same depth, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "core/screen_state.h"
#include "core/settings_state.h"
#include "core/tpage_state.h"
#include "raster/fillers.h"
#include "raster/palette.h"
#include "raster/polygon_tables.h"
#include "raster/raster_state.h"
#include "scene/scene_state.h"
#include "shell/shell_state.h"
#include "tests/support/raster_fillers.h"

namespace {

constexpr int W = 640, H = 480;
constexpr int DRAWLIST_CAPACITY = 10240;

struct Frame {
    // Two bytes a pixel, 614400 in all, which the 15-bit and 16-bit depths fill; 8-bit runs use
    // only the first 307200.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(W) * H * 2);
    std::vector<uint8_t> copy = std::vector<uint8_t>(size_t(W) * H * 2);
    std::vector<uint16_t> page16 = std::vector<uint16_t>(TPAGE_SIZE * TPAGE_SIZE);
    std::vector<uint8_t> page8 = std::vector<uint8_t>(TPAGE8_BYTES);
};

// Built on the first call and then shared by every benchmark here, so the pointers SetUpDepth
// stores in FrameBufferPtr and SoftTPages stay valid between runs.
Frame& TheFrame() {
    static Frame frame;
    return frame;
}

// The screen, the view, a page in the depth's format with a quarter of it keyed (in 16-texel
// blocks), and the depth's ramps, tables and palette.
void SetUpDepth(int depth) {
    Frame& f = TheFrame();
    SBPP = depth;
    SWIDTH = TWIDTH = W;
    SHEIGHT = H;
    FrameBufferPtr = f.pixels.data();
    ViewClipLeft = 0, ViewClipTop = 0, ViewClipRight = W - 1, ViewClipBottom = H - 1;
    ViewClipLeft10 = 0, ViewClipRight10 = (W << 10) - 1;
    ViewWidth = W, ViewHeight = H;
    GameSettings.Interlace = 0;
    GameSettings.Translucency = 1;
    InitColourRamps();
    InitPolygonPointers();
    ResetPolygonFunctionPointers();
    if (depth == 8 && !InverseColourTable) InstallPalette(MenuPalette.data(), PALETTE_BUILD_ALL);
    for (int v = 0; v < TPAGE_SIZE; ++v)
        for (int u = 0; u < TPAGE_SIZE; ++u) {
            // Keyed blocks run in diagonals: texel (16, 48) lies in block (1, 3), whose sum 4
            // divides by 4, so it is keyed, while (16, 32) gives 3 and is not.
            const bool key = ((u >> 4) + (v >> 4)) % 4 == 0;
            const uint32_t r = u >> 3, g = (u + v) >> 4, b = v >> 3;
            const size_t i = size_t(v) * TPAGE_SIZE + u;
            // No other texel may equal the key. The 8-bit formula gives 1 to 255, never the key 0;
            // in the 16-bit formats g % 31 stops green at 30, while the keys 0x03E0 and 0x07C0
            // hold 31 there.
            if (depth == 8)
                f.page8[i] = key ? 0 : uint8_t(1 + (u * 7 + v * 13) % 255);
            else if (depth == 15)
                f.page16[i] = key ? 0x03E0 : uint16_t(r << 10 | (g % 31) << 5 | b);
            else
                f.page16[i] = key ? 0x07C0 : uint16_t(r << 11 | (g % 31) << 6 | b);
        }
    SoftTPages[0] = depth == 8 ? f.page8.data() : reinterpret_cast<uint8_t*>(f.page16.data());
}

size_t FrameBytes(int depth) {
    return size_t(W) * H * (depth == 8 ? 1 : 2);
}

// memset's pixel rate for the depth, measured once per depth in this process.
double MemsetPixelRate(int depth) {
    // Indexed by the depth itself, so 16 is the highest that fits; 0 means not measured yet.
    static double rates[17] = {};
    if (rates[depth] == 0) {
        uint8_t* p = TheFrame().pixels.data();
        const auto start = std::chrono::steady_clock::now();
        const int rounds = 2000;
        // memset keeps only the low byte of i, so the fill value changes each round, and
        // ClobberMemory stops the compiler from dropping stores that nothing reads.
        for (int i = 0; i < rounds; ++i) {
            std::memset(p, i, FrameBytes(depth));
            benchmark::ClobberMemory();
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rates[depth] = double(W) * H * rounds / seconds;
    }
    return rates[depth];
}

void BM_Memset(benchmark::State& state) {
    const int depth = int(state.range(0));
    uint8_t* p = TheFrame().pixels.data();
    int i = 0;
    for (auto _ : state) {
        std::memset(p, ++i, FrameBytes(depth));
        benchmark::ClobberMemory();
    }
    state.counters["px/s"] = benchmark::Counter(double(W) * H, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Memset)->Arg(8)->Arg(16);

void BM_Memcpy(benchmark::State& state) {
    const int depth = int(state.range(0));
    Frame& f = TheFrame();
    for (auto _ : state) {
        std::memcpy(f.pixels.data(), f.copy.data(), FrameBytes(depth));
        benchmark::ClobberMemory();
    }
    state.counters["px/s"] = benchmark::Counter(double(W) * H, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Memcpy)->Arg(8)->Arg(16);

// The values index FILLER_NAMES, travel as the second argument of BM_Filler and pick the routine
// in FillerByRole, so a new entry goes before FILLER_COUNT with its name at the same place.
enum Filler {
    TEX,
    TEX_Q,
    TEX_H,
    TEX_TQ,
    LIT,
    LIT_Q,
    LIT_H,
    LIT_TQ,
    ADD,
    SUB,
    TEX_MESH,
    LIT_MESH,
    FLAT,
    FILLER_COUNT
};
const char* const FILLER_NAMES[FILLER_COUNT] = {"Tex",         "TexQuarter",
                                                "TexHalf",     "TexThreeQuarter",
                                                "Gouraud",     "GouraudQuarter",
                                                "GouraudHalf", "GouraudThreeQuarter",
                                                "Add",         "Sub",
                                                "TexMesh",     "GouraudMesh",
                                                "FlatQuad"};

PrimFiller FillerOf(int depth, int filler) {
    return testing_support::FillerByRole(depth, filler);
}

int LevelOf(int filler) {
    switch (filler) {
    case TEX_Q:
    case LIT_Q:
        return 1;
    case TEX_H:
    case LIT_H:
        return 2;
    case TEX_TQ:
    case LIT_TQ:
        return 3;
    default:
        return 0;
    }
}

// A quad over the whole screen, the page stretched across it, light varying corner to corner.
DrawListPrim ScreenQuad(int filler, bool keyed) {
    DrawListPrim p{};
    // One step below 256.0 in 16.16 fixed point, so the far corner shifts down to texel 255 rather
    // than 256.
    const int32_t top = (256 << 16) - 1;
    // Each vertex holds x, y, three light values and the texture u and v, the last five in 16.16
    // fixed point; the corners go round clockwise from the top left.
    p.v[0] = {0, 0, 4 << 16, 20 << 16, 12 << 16, 0, 0};
    p.v[1] = {W - 1, 0, 28 << 16, 8 << 16, 2 << 16, top, 0};
    p.v[2] = {W - 1, H - 1, 12 << 16, 30 << 16, 26 << 16, top, top};
    p.v[3] = {0, H - 1, 0, 14 << 16, 31 << 16, 0, top};
    p.flags = uint16_t(PRIM_QUAD | (keyed ? PRIM_KEY : 0) | LevelOf(filler) << PRIM_LEVEL_SHIFT);
    return p;
}

void BM_Filler(benchmark::State& state) {
    const int depth = int(state.range(0));
    const int filler = int(state.range(1));
    const bool keyed = state.range(2) != 0;
    SetUpDepth(depth);
    // Measured before the clock below starts, since the first call for a depth runs 2000 memsets
    // over the frame.
    const double memsetRate = MemsetPixelRate(depth);
    const DrawListPrim quad = ScreenQuad(filler, keyed);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (filler == FLAT)
            pRender->DrawFlatQuad(&quad.v[0], &quad.v[1], &quad.v[2], &quad.v[3], 0);
        else
            FillerOf(depth, filler)(&quad);
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["px/s"] = benchmark::Counter(double(W) * H, benchmark::Counter::kIsIterationInvariantRate);
    // 1000 iterations in 0.1 s make 3.072e9 pixels per second, which over a memset rate of
    // 12.288e9 gives 0.25. Both rates come from steady_clock, so the ratio compares wall time with
    // wall time.
    state.counters["vs_memset"] = double(W) * H * double(state.iterations()) / seconds / memsetRate;
    state.SetLabel(std::to_string(depth) + "-bit " + FILLER_NAMES[filler] + (keyed ? " keyed" : ""));
}

// Registers 23 runs per depth, 69 in all: 13 fillers with and without the key, less the three
// keyed runs skipped.
void FillerArgs(benchmark::internal::Benchmark* b) {
    for (int depth : {15, 16, 8})
        for (int filler = 0; filler < FILLER_COUNT; ++filler)
            for (int keyed : {0, 1}) {
                // The additive and subtractive fillers always test the key; the flat quad has no texels.
                if ((filler == ADD || filler == SUB || filler == FLAT) && keyed) continue;
                b->Args({depth, filler, keyed});
            }
}
BENCHMARK(BM_Filler)->Apply(FillerArgs);

// A full draw list of small lit triangles spread over the screen, flushed through the order table.
void BM_SmallTriangles(benchmark::State& state) {
    const int depth = int(state.range(0));
    const int size = int(state.range(1));
    SetUpDepth(depth);
    static std::vector<DrawListPrim> prims(DRAWLIST_CAPACITY);
    static DrawListPrim* heads[ORDERTABLE_BUCKETS];
    // A fixed seed gives runs of equal size the same triangles at each depth.
    uint32_t seed = 19438;
    auto next = [&seed](uint32_t n) {
        // The unsigned product wraps modulo 2^32 by definition; the result comes from the upper
        // half of the seed, and n must not be 0.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    // The array is static and still points at the previous run's primitives; linking onto those
    // would tie the reused nodes into loops.
    for (DrawListPrim*& h : heads) h = nullptr;
    for (DrawListPrim& p : prims) {
        // The ranges keep every corner inside: with size 8, x is at most 631 and x + 8 at most
        // 639, and the texel u + 8 stays at or below 255.
        const int32_t x = int32_t(next(W - size)), y = int32_t(next(H - size));
        const int32_t u = int32_t(next(256 - size)) << 16, v = int32_t(next(256 - size)) << 16;
        p = DrawListPrim{};
        p.v[0] = {x, y, 12 << 16, 12 << 16, 12 << 16, u, v};
        p.v[1] = {x + size, y + size / 3, 20 << 16, 6 << 16, 12 << 16, u + (size << 16), v};
        p.v[2] = {x + size / 3, y + size, 4 << 16, 18 << 16, 30 << 16, u, v + (size << 16)};
        p.flags = PRIM_LIT;
        const int bucket = int(next(ORDERTABLE_BUCKETS));
        // Pushes onto the front of the bucket's chain, whose pointers stay valid because the
        // vector is never resized.
        p.next = heads[bucket];
        heads[bucket] = &p;
    }
    OrderTableBase = heads;
    for (auto _ : state) {
        S3D_FlushDrawList(ORDERTABLE_BUCKETS - 1, 0);
        benchmark::ClobberMemory();
    }
    OrderTableBase = nullptr;
    state.counters["tri/s"] =
        benchmark::Counter(DRAWLIST_CAPACITY, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(std::to_string(depth) + "-bit lit, " + std::to_string(DRAWLIST_CAPACITY) +
                   " triangles of " + std::to_string(size) + " px");
}
BENCHMARK(BM_SmallTriangles)->Args({16, 4})->Args({16, 8})->Args({16, 16})->Args({15, 8})->Args({8, 8});

} // namespace
