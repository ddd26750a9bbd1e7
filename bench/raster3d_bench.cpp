// Fill rate of the 3D device on a 640x480 target against SDL's own software renderer drawing the
// same triangles: 2000 textured Gouraud triangles of 20 to 2000 pixels, a third of them blended at
// half alpha, nearest filtering. The device also tests and writes depth and divides by rhw per
// pixel; SDL does neither. The same frame drawn by the graphics card through OpenGL (in a window of
// the SDL backend; under Xvfb that is Mesa's software driver) ends with the frame read back, as a
// flip does. This is the one file outside platform/os/sdl/ that includes SDL.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/device3d.h"
#include "platform/devices/display.h"
#include "platform/devices/raster3d.h"
#include "platform/os/display_host.h"
#include "platform/os/headless/headless.h"
#include "platform/os/headless/headless_display.h"
#include "platform/os/sdl/sdl_backend.h"
#include "platform/os/window.h"
#include "platform/run_config.h"

namespace {

constexpr int W = 640, H = 480, TRIANGLES = 2000, TEX = 256;

struct Tri {
    float x[3], y[3], z[3], rhw[3], u[3], v[3];
    uint32_t colour[3];
    bool blended;
};

struct Mix {
    std::vector<Tri> tris;
    double pixels = 0;            // total area
    std::vector<uint16_t> texels; // 5-6-5
};

// The fixed mix, from a small LCG so every run draws the same frame.
const Mix& RaceFrameMix() {
    static Mix mix = [] {
        Mix m;
        uint32_t state = 19438;
        auto next = [&] {
            state = state * 1103515245u + 12345u;
            return (state >> 16) & 0x7FFF;
        };
        auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * next() / 32767.0; };
        for (int i = 0; i < TRIANGLES; ++i) {
            Tri t;
            double area = uniform(20, 2000);
            double r = std::sqrt(4 * area / (3 * std::sqrt(3.0))); // circumradius of an equilateral one
            double cx = uniform(r, W - r), cy = uniform(r, H - r), turn = uniform(0, 6.2831853);
            double z = uniform(0.05, 0.95);
            for (int k = 0; k < 3; ++k) {
                double a = turn + k * 2.0943951;
                t.x[k] = static_cast<float>(cx + r * std::cos(a));
                t.y[k] = static_cast<float>(cy + r * std::sin(a));
                t.z[k] = static_cast<float>(z + uniform(-0.04, 0.04));
                t.rhw[k] = static_cast<float>(uniform(0.5, 1.5));
                t.u[k] = static_cast<float>(uniform(0, 1));
                t.v[k] = static_cast<float>(uniform(0, 1));
                t.colour[k] = 0xFF000000u | (128 + next() % 128) << 16 | (128 + next() % 128) << 8 |
                              (128 + next() % 128);
            }
            t.blended = i % 3 == 2;
            if (t.blended)
                for (uint32_t& c : t.colour) c = (c & 0xFFFFFF) | 0x80000000u;
            m.pixels += area;
            m.tris.push_back(t);
        }
        m.texels.resize(TEX * TEX);
        for (int y = 0; y < TEX; ++y)
            for (int x = 0; x < TEX; ++x)
                m.texels[y * TEX + x] = static_cast<uint16_t>(
                    ((x ^ y) & 31) << 11 | ((x / 16 + y / 16) & 1 ? 63 : 20) << 5 | (y & 31));
        return m;
    }();
    return mix;
}

double DeviceFillRate = 0; // pixels a second, for the ratio reported with SDL's figure

// Reports pixels a second over the timed loop (as items and as a counter) and returns the rate.
double Rate(benchmark::State& state, std::chrono::steady_clock::time_point began, double pixelsPerFrame) {
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    double pixels = pixelsPerFrame * static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(pixels));
    state.counters["Mpixels_per_s"] = pixels / seconds / 1e6;
    return pixels / seconds;
}

void FillRate(benchmark::State& state, bool onCard) {
    using namespace plat;
    WindowHandle window = nullptr;
    if (onCard) {
        // The card's fill rate, also where OpenGL renders in software.
        const RunConfig saved = Config();
        RunConfig forced = saved;
        forced.forceGl = true;
        SetConfig(forced);
        std::string error;
        std::unique_ptr<Backend> sdl = sdl::CreateSdlBackend(&error);
        if (sdl) InstallBackend(std::move(sdl));
        if (HasBackend() && std::string(CurrentBackend().Name()) == "sdl")
            window = CreateGameWindow("FillRate", "FillRate");
        SetConfig(saved);
        if (!window || !CurrentBackend().Gpu()) {
            state.SkipWithError(window ? sdl::LastDrawingReport().c_str() : "no SDL window");
            if (window) DestroyGameWindow(window);
            InstallBackend(headless::CreateHeadlessBackend());
            return;
        }
    } else {
        InstallBackend(headless::CreateHeadlessBackend());
    }
    headless::ResetDisplay();
    headless::ConfigureDisplayMachine(DefaultDisplayMachine(true));
    const Mix& mix = RaceFrameMix();

    Display* dd = nullptr;
    CreateDisplay(nullptr, &dd);
    SurfaceDesc d;
    d.fields = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    d.width = W;
    d.height = H;
    d.format = {DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0};
    Surface* target = nullptr;
    dd->CreateSurface(&d, &target);
    SurfaceDesc zd;
    zd.fields = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH;
    zd.caps = DDSCAPS_ZBUFFER;
    zd.width = W;
    zd.height = H;
    zd.zBufferBitDepth = 16;
    Surface* z = nullptr;
    dd->CreateSurface(&zd, &z);
    target->AddAttachedSurface(z);
    d.caps = DDSCAPS_TEXTURE;
    d.width = d.height = TEX;
    Surface* texSurface = nullptr;
    dd->CreateSurface(&d, &texSurface);
    SurfaceDesc lock;
    texSurface->Lock(nullptr, &lock, 0, nullptr);
    for (int y = 0; y < TEX; ++y)
        std::copy_n(&mix.texels[y * TEX], TEX,
                    reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lock.pixels) + y * lock.pitch));
    texSurface->Unlock(nullptr);

    Graphics3D* d3d = nullptr;
    dd->GetGraphics3D(&d3d);
    Device3D* device = nullptr;
    d3d->CreateDevice(DefaultDevice3D().guid, target, &device);
    Viewport3D* viewport = nullptr;
    d3d->CreateViewport(&viewport);
    device->AddViewport(viewport);
    ViewportDesc vd;
    vd.width = W;
    vd.height = H;
    viewport->SetViewport(&vd);
    device->SetCurrentViewport(viewport);
    Texture3D* tex = nullptr;
    texSurface->GetTexture(&tex);
    TextureHandle handle = 0;
    tex->GetHandle(device, &handle);

    // The race frame's states: blending always on, colour key, clamp, nearest, depth test.
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_BOTHSRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP);
    device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, handle);

    // Batches of at most 498 vertices, as the page batches hand them over.
    std::vector<TLVertex> vertices;
    for (const Tri& t : mix.tris)
        for (int k = 0; k < 3; ++k) {
            TLVertex v;
            v.sx = t.x[k];
            v.sy = t.y[k];
            v.sz = t.z[k];
            v.rhw = t.rhw[k];
            v.color = t.colour[k];
            v.tu = t.u[k];
            v.tv = t.v[k];
            vertices.push_back(v);
        }
    std::vector<uint16_t> indices(498);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint16_t>(i);
    Rect all{0, 0, W, H};

    auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        device->BeginScene();
        viewport->Clear(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
        for (size_t first = 0; first < vertices.size(); first += 498) {
            uint32_t count = static_cast<uint32_t>(std::min<size_t>(498, vertices.size() - first));
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, &vertices[first], count,
                                         indices.data(), count, D3DDP_DONOTUPDATEEXTENTS);
        }
        device->EndScene();
        // The finished frame in memory, as a flip wants it.
        SurfaceDesc frame;
        if (target->Lock(nullptr, &frame, 0, nullptr) == DD_OK) target->Unlock(nullptr);
        benchmark::ClobberMemory();
    }
    double rate = Rate(state, began, mix.pixels);
    if (!onCard) DeviceFillRate = rate;
    if (onCard && DeviceFillRate > 0) state.counters["card_over_device"] = rate / DeviceFillRate;
    tex->Release();
    viewport->Release();
    device->Release();
    d3d->Release();
    texSurface->Release();
    z->Release();
    target->Release();
    dd->Release();
    if (window) {
        DestroyGameWindow(window);
        InstallBackend(headless::CreateHeadlessBackend());
    }
}

void BM_DeviceFillRate(benchmark::State& state) {
    FillRate(state, false);
}

void BM_GlDeviceFillRate(benchmark::State& state) {
    FillRate(state, true);
}

void BM_SdlRenderGeometryFillRate(benchmark::State& state) {
    const Mix& mix = RaceFrameMix();
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, W, H, 16, SDL_PIXELFORMAT_RGB565);
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    SDL_Surface* texels = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint16_t*>(mix.texels.data()), TEX,
                                                             TEX, 16, TEX * 2, SDL_PIXELFORMAT_RGB565);
    SDL_Texture* opaque = renderer && texels ? SDL_CreateTextureFromSurface(renderer, texels) : nullptr;
    SDL_Texture* blended = renderer && texels ? SDL_CreateTextureFromSurface(renderer, texels) : nullptr;
    if (!opaque || !blended) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_SetTextureBlendMode(opaque, SDL_BLENDMODE_NONE);
    SDL_SetTextureBlendMode(blended, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(opaque, SDL_ScaleModeNearest);
    SDL_SetTextureScaleMode(blended, SDL_ScaleModeNearest);
    std::vector<SDL_Vertex> solid, glass;
    for (const Tri& t : mix.tris)
        for (int k = 0; k < 3; ++k) {
            SDL_Vertex v;
            v.position = {t.x[k], t.y[k]};
            v.color = {static_cast<Uint8>(t.colour[k] >> 16), static_cast<Uint8>(t.colour[k] >> 8),
                       static_cast<Uint8>(t.colour[k]), static_cast<Uint8>(t.colour[k] >> 24)};
            v.tex_coord = {t.u[k], t.v[k]};
            (t.blended ? glass : solid).push_back(v);
        }
    auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderGeometry(renderer, opaque, solid.data(), static_cast<int>(solid.size()), nullptr, 0);
        SDL_RenderGeometry(renderer, blended, glass.data(), static_cast<int>(glass.size()), nullptr, 0);
        SDL_RenderFlush(renderer);
        benchmark::ClobberMemory();
    }
    double rate = Rate(state, began, mix.pixels);
    if (DeviceFillRate > 0) state.counters["device_over_sdl"] = DeviceFillRate / rate;
    SDL_DestroyTexture(blended);
    SDL_DestroyTexture(opaque);
    SDL_FreeSurface(texels);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}

// Where sharing a scene out among the row threads starts to pay: a menu-like scene of textured,
// blended 16 x 16 sprites in batches of two, spread over a 640 x 480 target, drawn in the calling
// thread (threads 1) and shared out among four (threads 4) whatever the scene's size. Wall time
// per scene; the rasteriser's default split threshold (SPLIT_PIXELS) is where the two meet. The
// process's CPU time per scene (every thread's) is reported too: what sharing costs in all.
void BM_SceneSplit(benchmark::State& state) {
    using namespace plat;
    const int sprites = int(state.range(0));
    const int threads = int(state.range(1));
    std::vector<uint16_t> pixels(size_t(W) * H), depth(size_t(W) * H, 0xFFFF);
    std::vector<uint32_t> texels(64 * 64), keys(64 * 64 / 32, 0);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0x80000000u | uint32_t(i * 2654435761u >> 8);
    raster::Texture tex;
    tex.argb = texels.data(), tex.keyBits = keys.data(), tex.width = tex.height = 64;
    tex.hasAlpha = true;
    raster::State st;
    st.clip = {0, 0, W, H};
    st.texture = &tex;
    st.blend = true, st.clampAddress = true, st.alphaTest = true;
    const raster::Target target{reinterpret_cast<uint8_t*>(pixels.data()), W * 2, W, H, true};
    const raster::Depth z{reinterpret_cast<uint8_t*>(depth.data()), W * 2, 16};
    std::vector<TLVertex> quads;
    for (int i = 0; i < sprites; ++i) {
        const float x = float((i * 37) % (W - 16)), y = float((i * 53) % (H - 16));
        for (int k = 0; k < 4; ++k) {
            TLVertex v;
            v.sx = x + (k == 1 || k == 2 ? 16 : 0), v.sy = y + (k >= 2 ? 16 : 0), v.sz = 0.5f, v.rhw = 1;
            v.color = 0xC0FFFFFFu, v.tu = v.sx / 64, v.tv = v.sy / 64;
            quads.push_back(v);
        }
    }
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    raster::SetRowThreads(threads);
    raster::SetSplitPixels(0);
    timespec cpuStart, cpuEnd;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuStart);
    for (auto _ : state) {
        for (int i = 0; i + 1 < sprites; i += 2)
            raster::QueueTriangles(target, z, st, &quads[size_t(i) * 4], indices, 12);
        raster::FinishTriangles();
        benchmark::ClobberMemory();
    }
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuEnd);
    const double cpu =
        double(cpuEnd.tv_sec - cpuStart.tv_sec) + double(cpuEnd.tv_nsec - cpuStart.tv_nsec) * 1e-9;
    state.counters["cpu_us"] = cpu * 1e6 / double(state.iterations());
    raster::SetRowThreads(0);
    raster::SetSplitPixels(-1);
    state.counters["pixels"] = 256.0 * (sprites & ~1);
    state.SetLabel(std::to_string(threads) + " thread(s)");
}

void SplitArguments(benchmark::internal::Benchmark* b) {
    for (int sprites : {8, 16, 32, 48, 64, 96, 128, 256})
        for (int threads : {1, 4}) b->Args({sprites, threads});
}
BENCHMARK(BM_SceneSplit)->Apply(SplitArguments)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK(BM_DeviceFillRate)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_GlDeviceFillRate)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SdlRenderGeometryFillRate)->Unit(benchmark::kMillisecond)->MinTime(1.0);
