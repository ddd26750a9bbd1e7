// The rasteriser's queue of triangles, the threads that share a scene's rows, and its entry points.
#include "platform/devices/raster3d.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/devices/raster3d_spans.h"
#include "platform/devices/raster3d_wide.h"
#include "platform/devices/vector_paths.h"

namespace plat::raster {

const bool HAS_AVX2 = plat::ProcessorHasAvx2();
bool wideSpans = HAS_AVX2;

namespace {

// Rows are dealt to the threads of a scene in bands of this many.
constexpr int32_t BAND_SHIFT = 3;

// What a queued batch draws into and with, copied: the caller's structures may be gone before the
// scene is drawn (the memory they point at may not).
struct QueuedBatch {
    Target target;
    Depth depth;
    State state; // state.texture unused: see textured
    Texture texture;
    bool textured = false;
    Rect clip;         // state.clip cut to the target
    int depthBits = 0; // 0, 16 or 32: the span's depth buffer
    // A fill of clip instead of triangles.
    bool fillColour = false, fillDepth = false;
    uint16_t pixel = 0;
    uint32_t depthValue = 0;
    bool gameState = false; // GameState: the wide spans' version of their own
};

// A triangle set up once for every thread that draws some of its rows: its planes, its edges and
// the rows it covers. A fill has rows and no span.
struct QueuedTriangle {
    Plane plane;
    double xt, yt, xm, ym, longSlope, upperSlope, lowerSlope;
    int32_t rowFirst, rowLast;
    SpanFunction span;
    uint32_t batch;
};

// Whether a batch draws with the state the game draws nearly everything with: into 5-6-5 with a
// 16-bit depth buffer tested less-or-equal and written, alpha tested and blended, textures clamped
// and modulated with the vertex alpha. The wide spans have a version of their own for it.
bool GameState(const QueuedBatch& b) {
    const State& s = b.state;
    return b.target.is565 && b.depthBits == 16 && s.zTest && s.zWrite && s.zFunc == D3DCMP_LESSEQUAL &&
           s.alphaTest && s.blend &&
           (!b.textured || (s.clampAddress && s.textureBlend == D3DTBLEND_MODULATEALPHA));
}

QueuedBatch MakeBatch(const Target& target, const Depth& depth, const State& state) {
    QueuedBatch b;
    b.target = target;
    b.depth = depth;
    b.state = state;
    b.state.texture = nullptr;
    if (const Texture* tex = UsableTexture(state)) {
        b.texture = *tex;
        b.textured = true;
    }
    b.clip = state.clip;
    b.clip.left = std::max(b.clip.left, 0);
    b.clip.top = std::max(b.clip.top, 0);
    b.clip.right = std::min(b.clip.right, target.width);
    b.clip.bottom = std::min(b.clip.bottom, target.height);
    b.depthBits = depth.pixels && (state.zTest || state.zWrite) ? (depth.bits == 16 ? 16 : 32) : 0;
    b.gameState = GameState(b);
    return b;
}

// Sets a triangle up; false when it is not drawn at all (as DrawTriangle returns). Its rows are
// empty (rowFirst > rowLast) when the clip leaves nothing of it. area: twice its area, in pixels.
bool SetUpTriangle(const QueuedBatch& b, const TLVertex* const v[3], QueuedTriangle& t, double* area) {
    const Texture* tex = b.textured ? &b.texture : nullptr;
    t.rowFirst = 0, t.rowLast = -1;
    if (!SetUp(b.state, tex, v, t.plane, area)) return false;
    const Rect& clip = b.clip;
    if (clip.left >= clip.right || clip.top >= clip.bottom) return true;
    // In the game's state a triangle whose vertices and texels all have alpha 255 has alpha 255 at
    // every pixel (every sample and modulation of 255s is 255), where the blend leaves the source
    // as it is: it is drawn without one.
    const bool opaque = b.gameState && (!tex || tex->opaque) && (v[0]->color >> 24) == 255 &&
                        (v[1]->color >> 24) == 255 && (v[2]->color >> 24) == 255;
    t.span = PickSpan(tex != nullptr, b.state.blend && !opaque, b.depthBits, t.plane.bilinear,
                      tex && b.state.colourKey && tex->keyed, b.gameState);

    // Rows from the top vertex down; each row's pixels between the two edges it crosses. A pixel
    // centre on a left or top edge is inside, on a right or bottom edge outside.
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int i, int j) { return v[i]->sy < v[j]->sy; });
    t.xt = v[order[0]]->sx, t.yt = v[order[0]]->sy;
    t.xm = v[order[1]]->sx, t.ym = v[order[1]]->sy;
    const double xb = v[order[2]]->sx, yb = v[order[2]]->sy;
    t.longSlope = (xb - t.xt) / (yb - t.yt);
    t.upperSlope = t.ym > t.yt ? (t.xm - t.xt) / (t.ym - t.yt) : 0;
    t.lowerSlope = yb > t.ym ? (xb - t.xm) / (yb - t.ym) : 0;
    t.rowFirst = static_cast<int32_t>(Clamp(std::ceil(t.yt), clip.top, clip.bottom));
    t.rowLast = static_cast<int32_t>(Clamp(std::ceil(yb) - 1, clip.top - 1, clip.bottom - 1));
    return true;
}

// ceil(v) for v within the range of int32_t.
inline int32_t CeilInt(double v) {
    const int32_t i = static_cast<int32_t>(v);
    return i + (static_cast<double>(i) < v);
}

#if ZARVOR_VECTOR_PATHS
// Count values from p on, 32 bytes a store on the vector unit.
template <typename T> WIDE_TARGET void FillWide(T* p, int32_t count, T value) {
    const __m256i v = sizeof(T) == 2 ? _mm256_set1_epi16(static_cast<int16_t>(value))
                                     : _mm256_set1_epi32(static_cast<int32_t>(value));
    constexpr int32_t STEP = 32 / sizeof(T);
    int32_t i = 0;
    for (; i + STEP <= count; i += STEP) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), v);
    for (; i < count; ++i) p[i] = value;
}
#endif

template <typename T> void Fill(T* p, int32_t count, T value) {
#if ZARVOR_VECTOR_PATHS
    if (wideSpans) {
        FillWide(p, count, value);
        return;
    }
#endif
    std::fill_n(p, count, value);
}

void DrawRow(const QueuedBatch& b, const QueuedTriangle& t, const Span& ctx, int32_t y) {
    if (!t.span) {
        const int32_t x = b.clip.left, n = b.clip.right - b.clip.left;
        if (b.fillColour)
            Fill(reinterpret_cast<uint16_t*>(b.target.pixels + static_cast<ptrdiff_t>(y) * b.target.pitch) +
                     x,
                 n, b.pixel);
        if (b.fillDepth) {
            uint8_t* row = b.depth.pixels + static_cast<ptrdiff_t>(y) * b.depth.pitch;
            if (b.depth.bits == 16)
                Fill(reinterpret_cast<uint16_t*>(row) + x, n, static_cast<uint16_t>(b.depthValue));
            else
                Fill(reinterpret_cast<uint32_t*>(row) + x, n, b.depthValue);
        }
        return;
    }
    const Rect& clip = b.clip;
    const double fy = y;
    double xLong = t.xt + (fy - t.yt) * t.longSlope;
    double xShort = fy < t.ym ? t.xt + (fy - t.yt) * t.upperSlope : t.xm + (fy - t.ym) * t.lowerSlope;
    double left = std::min(xLong, xShort), right = std::max(xLong, xShort);
    // The pixel centres from ceil(left) to ceil(right) - 1 within the clip; the clip is whole
    // pixels, so clamping first and then rounding up gives the same.
    const int32_t first = CeilInt(Clamp(left, clip.left, clip.right));
    const int32_t last = CeilInt(Clamp(right, clip.left, clip.right)) - 1;
    if (first > last) return;
    t.span(ctx, y, first, last);
}

// Draws the rows of t in the bands of one thread of count: band index, index + count, ... (all
// rows for count 1). A triangle none of whose bands is the thread's costs it a test.
void DrawRows(const QueuedBatch& b, const QueuedTriangle& t, int32_t count, int32_t index) {
    const int32_t firstBand = t.rowFirst >> BAND_SHIFT, lastBand = t.rowLast >> BAND_SHIFT;
    int32_t band = firstBand + ((index - firstBand % count) % count + count) % count;
    if (band > lastBand) return;
    const Span ctx{&b.target, &b.depth, &b.state, b.textured ? &b.texture : nullptr, &t.plane};
    for (; band <= lastBand; band += count) {
        const int32_t end = std::min(t.rowLast, ((band + 1) << BAND_SHIFT) - 1);
        for (int32_t y = std::max(t.rowFirst, band << BAND_SHIFT); y <= end; ++y) DrawRow(b, t, ctx, y);
    }
}

int32_t DefaultThreads() {
    unsigned n = std::thread::hardware_concurrency();
    return static_cast<int32_t>(std::clamp(n, 1u, 4u));
}

std::atomic<int32_t> rowThreads{DefaultThreads()};

// The work of a queued triangle, in pixels, for the choice between one thread and several: its
// area (at most the clip's) and a row's set-up as much as this many pixels.
constexpr double ROW_PIXELS = 8;
// A fill costs this fraction of a drawn pixel.
constexpr double FILL_SHARE = 0.125;
// A scene with less work than this is drawn by the calling thread alone, as is one of fewer rows
// than a band for every thread: waking the others would cost more than they save. BM_SceneSplit in
// bench/ measured where four threads start to pay: sixteen 16 x 16 sprites (work 8192) took as
// long with four threads as with one, thirty-two half the time.
constexpr double SPLIT_PIXELS = 8192;
std::atomic<double> splitPixels{SPLIT_PIXELS};

// The triangles queued since the scene was last drawn, and the worker threads that share its rows:
// each draws every queued triangle in its own bands, so each pixel sees the same triangles in the
// same order as with one thread, and they are woken once a scene rather than once a batch. A
// scene handed out at its end is in flight while the next is queued; it is drawn whole before
// anything queued after it is drawn.
class RowScene {
  public:
    ~RowScene() { StopThreads(); }

    void Add(const Target& target, const Depth& depth, const State& state, const TLVertex* vertices,
             const uint16_t* indices, uint32_t indexCount) {
        std::lock_guard<std::mutex> g(queue_);
        Reserve();
        batches_.push_back(MakeBatch(target, depth, state));
        const QueuedBatch& b = batches_.back();
        const uint32_t batch = static_cast<uint32_t>(batches_.size() - 1);
        const double clipArea =
            double(std::max(0, b.clip.right - b.clip.left)) * std::max(0, b.clip.bottom - b.clip.top);
        QueuedTriangle t;
        t.batch = batch;
        for (uint32_t i = 0; i + 2 < indexCount; i += 3) {
            const TLVertex* v[3] = {&vertices[indices[i]], &vertices[indices[i + 1]],
                                    &vertices[indices[i + 2]]};
            double area = 0;
            if (!SetUpTriangle(b, v, t, &area) || t.rowFirst > t.rowLast) continue;
            Queue(t, std::min(std::fabs(area) / 2, clipArea) + ROW_PIXELS * (t.rowLast - t.rowFirst + 1));
        }
        if (triangles_.empty() || triangles_.back().batch != batch) batches_.pop_back();
    }

    void AddFill(const Target& target, const Depth& depth, const Rect& rect, bool colour, uint16_t pixel,
                 bool depthToo, uint32_t depthValue) {
        std::lock_guard<std::mutex> g(queue_);
        Reserve();
        State state;
        state.clip = rect;
        QueuedBatch b = MakeBatch(target, depth, state);
        b.fillColour = colour;
        b.fillDepth = depthToo && depth.pixels;
        b.pixel = pixel;
        b.depthValue = depthValue;
        if (b.clip.left >= b.clip.right || b.clip.top >= b.clip.bottom || !(b.fillColour || b.fillDepth))
            return;
        QueuedTriangle t{};
        t.span = nullptr;
        t.rowFirst = b.clip.top, t.rowLast = b.clip.bottom - 1;
        t.batch = static_cast<uint32_t>(batches_.size());
        const double area = double(b.clip.right - b.clip.left) * (b.clip.bottom - b.clip.top);
        batches_.push_back(b);
        Queue(t, area * FILL_SHARE);
    }

    bool InFlight() {
        std::lock_guard<std::mutex> g(queue_);
        return inFlight_;
    }

    // Draws the queue and waits for everything handed out before it.
    void Finish() {
        std::lock_guard<std::mutex> g(queue_);
        Land();
        if (triangles_.empty()) return;
        const int32_t threads = rowThreads.load();
        if (WorthSharing(threads) && Launch(threads))
            Land();
        else
            DrawShare(batches_, triangles_, 1, 0);
        Clear();
    }

    // At the end of a scene: a queue worth sharing out goes to the row threads, and the calling
    // thread goes on (building the next scene) while they draw it; a smaller one waits for what
    // comes after it.
    void EndScene() {
        std::lock_guard<std::mutex> g(queue_);
        const int32_t threads = rowThreads.load();
        if (triangles_.empty() || !WorthSharing(threads)) return;
        Land();
        if (!Launch(threads)) {
            DrawShare(batches_, triangles_, 1, 0);
            Clear();
        }
    }

    // Ends the worker threads; the next scene that wants them starts them again.
    void StopThreads() {
        std::lock_guard<std::mutex> q(queue_);
        Land();
        {
            std::lock_guard<std::mutex> g(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
        std::lock_guard<std::mutex> g(lock_);
        stop_ = false;
    }

  private:
    // Room for a race frame from the first, so that the race frames allocate nothing.
    void Reserve() {
        if (triangles_.capacity()) return;
        triangles_.reserve(16384);
        batches_.reserve(1024);
    }

    void Queue(const QueuedTriangle& t, double work) {
        triangles_.push_back(t);
        work_ += work;
        top_ = std::min(top_, t.rowFirst);
        bottom_ = std::max(bottom_, t.rowLast);
    }

    void Clear() {
        batches_.clear();
        triangles_.clear();
        work_ = 0;
        top_ = INT32_MAX, bottom_ = INT32_MIN;
    }

    bool WorthSharing(int32_t threads) const {
        return threads > 1 && work_ >= splitPixels.load() && bottom_ - top_ + 1 >= threads << BAND_SHIFT;
    }

    static void DrawShare(const std::vector<QueuedBatch>& batches,
                          const std::vector<QueuedTriangle>& triangles, int32_t count, int32_t index) {
        for (const QueuedTriangle& t : triangles) DrawRows(batches[t.batch], t, count, index);
    }

    // Hands the queue out as `threads` shares of rows to the helpers (started as needed), taken
    // one at a time by whichever thread is free, the calling one too once it waits (Land); false
    // when the helpers could not be started (nothing handed out). Nothing may be in flight.
    bool Launch(int32_t threads) {
        const int32_t helpers = threads - 1;
        try {
            while (static_cast<int32_t>(threads_.size()) < helpers) {
                // A thread started after earlier scenes (the threads were stopped) waits for the next.
                const uint64_t seen = generation_;
                const int32_t own = static_cast<int32_t>(threads_.size()) + 1;
                threads_.emplace_back([this, own, seen] { Work(own, seen); });
            }
        } catch (const std::system_error&) {
            return false;
        }
        flightBatches_.swap(batches_);
        flightTriangles_.swap(triangles_);
        Clear();
        inFlight_ = true;
        {
            std::lock_guard<std::mutex> g(lock_);
            shareCount_ = threads;
            untaken_ = (1u << threads) - 1;
            pending_ = threads;
            ++generation_;
        }
        wake_.notify_all();
        return true;
    }

    // Draws shares not yet taken, then waits until the scene in flight is drawn.
    void Land() {
        if (!inFlight_) return;
        std::unique_lock<std::mutex> g(lock_);
        TakeShares(g, generation_, 0);
        done_.wait(g, [this] { return pending_ == 0; });
        g.unlock();
        flightBatches_.clear();
        flightTriangles_.clear();
        inFlight_ = false;
    }

    // Draws the shares of generation `seen` that no thread took yet, with the lock held between:
    // first share `own` (each thread keeps the same rows from scene to scene, and with them the
    // target's and depth buffer's cache lines), then any left.
    void TakeShares(std::unique_lock<std::mutex>& g, uint64_t seen, int32_t own) {
        while (generation_ == seen && untaken_) {
            const uint32_t ownBit = own < shareCount_ ? 1u << own : 0;
            const int32_t index = __builtin_ctz(untaken_ & ownBit ? ownBit : untaken_), count = shareCount_;
            untaken_ &= ~(1u << index);
            g.unlock();
            DrawShare(flightBatches_, flightTriangles_, count, index);
            g.lock();
            if (--pending_ == 0) done_.notify_one();
        }
    }

    void Work(int32_t own, uint64_t seen) {
        std::unique_lock<std::mutex> g(lock_);
        for (;;) {
            wake_.wait(g, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
            TakeShares(g, seen, own);
        }
    }

    std::mutex queue_; // the queue, and a scene handed out at a time
    std::vector<QueuedBatch> batches_;
    std::vector<QueuedTriangle> triangles_;
    double work_ = 0;
    int32_t top_ = INT32_MAX, bottom_ = INT32_MIN;
    // The scene the row threads draw: the calling thread's to change only when none is in flight.
    std::vector<QueuedBatch> flightBatches_;
    std::vector<QueuedTriangle> flightTriangles_;
    bool inFlight_ = false;

    std::mutex lock_; // the hand-over to the workers
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;
    int32_t shareCount_ = 0, pending_ = 0;
    uint32_t untaken_ = 0; // a bit for every share no thread took yet
    uint64_t generation_ = 0;
    bool stop_ = false;
};

RowScene& Scene() {
    static RowScene scene; // platform bookkeeping, not game state
    return scene;
}

} // namespace

bool DrawTriangle(const Target& target, const Depth& depth, const State& state, const TLVertex& va,
                  const TLVertex& vb, const TLVertex& vc) {
    FinishTriangles(); // after whatever was queued before it
    const QueuedBatch b = MakeBatch(target, depth, state);
    const TLVertex* v[3] = {&va, &vb, &vc};
    QueuedTriangle t;
    if (!SetUpTriangle(b, v, t, nullptr)) return false;
    if (t.rowFirst <= t.rowLast) DrawRows(b, t, 1, 0);
    return true;
}

void DrawTriangles(const Target& target, const Depth& depth, const State& state, const TLVertex* vertices,
                   const uint16_t* indices, uint32_t indexCount) {
    QueueTriangles(target, depth, state, vertices, indices, indexCount);
    FinishTriangles();
}

void QueueTriangles(const Target& target, const Depth& depth, const State& state, const TLVertex* vertices,
                    const uint16_t* indices, uint32_t indexCount) {
    Scene().Add(target, depth, state, vertices, indices, indexCount);
}

void QueueFill(const Target& target, const Depth& depth, const Rect& rect, bool colour, uint16_t pixel,
               bool depthToo, uint32_t depthValue) {
    Scene().AddFill(target, depth, rect, colour, pixel, depthToo, depthValue);
}

bool SceneInFlight() {
    return Scene().InFlight();
}

void FinishTriangles() {
    Scene().Finish();
}

void EndTriangleScene() {
    Scene().EndScene();
}

void StopRowThreads() {
    Scene().StopThreads();
}

namespace {

#if ZARVOR_VECTOR_PATHS
// Eight pixels at a time on the vector unit, each lane as Widen16 computes it.
template <bool Is565>
__attribute__((target("avx2"))) void Widen16RowWide(const uint16_t* p, int32_t count, uint32_t* out) {
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i px = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), WidenWide(px, Is565));
    }
    for (; i < count; ++i) out[i] = Widen16(p[i], Is565);
}
#endif

} // namespace

void Widen16Row(const uint16_t* pixels, int32_t count, bool is565, uint32_t* out) {
#if ZARVOR_VECTOR_PATHS
    if (HAS_AVX2) {
        if (is565)
            Widen16RowWide<true>(pixels, count, out);
        else
            Widen16RowWide<false>(pixels, count, out);
        return;
    }
#endif
    for (int32_t i = 0; i < count; ++i) out[i] = Widen16(pixels[i], is565);
}

bool WideSpans() {
    return wideSpans;
}

void SetWideSpans(bool on) {
    wideSpans = on && HAS_AVX2;
}

int32_t RowThreads() {
    return rowThreads.load();
}

void SetRowThreads(int32_t threads) {
    rowThreads = threads > 0 ? std::min(threads, MAX_ROW_THREADS) : DefaultThreads();
}

void SetSplitPixels(double pixels) {
    splitPixels = pixels >= 0 ? pixels : SPLIT_PIXELS;
}

} // namespace plat::raster
