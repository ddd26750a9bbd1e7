// The rasteriser's queue of triangles, the threads that share a scene's rows, and its entry points.
#include "platform/devices/raster3d.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstring>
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
    bool blends = false; // the span reads the target (source alpha over it)
    // The head of a kept batch instead: the next `group` entries are its triangles, drawn row by
    // row through kept slot `slot` as recorded under `epoch`, over columns xFirst on, xCount of them.
    uint32_t group = 0;
    int32_t slot = -1, xFirst = 0, xCount = 0;
    uint64_t epoch = 0;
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
    t.blends = b.state.blend && !opaque;
    t.span = PickSpan(tex != nullptr, t.blends, b.depthBits, t.plane.bilinear,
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

// Calls row(y) for the rows first..last in the bands of one thread of count: band index,
// index + count, ... (all rows for count 1). Rows none of whose bands is the thread's cost it a test.
template <typename RowFunction>
INLINE void ForBandRows(int32_t first, int32_t last, int32_t count, int32_t index, RowFunction&& row) {
    const int32_t firstBand = first >> BAND_SHIFT, lastBand = last >> BAND_SHIFT;
    for (int32_t band = firstBand + ((index - firstBand % count) % count + count) % count; band <= lastBand;
         band += count) {
        const int32_t end = std::min(last, ((band + 1) << BAND_SHIFT) - 1);
        for (int32_t y = std::max(first, band << BAND_SHIFT); y <= end; ++y) row(y);
    }
}

// Draws the rows of t in the bands of one thread of count.
void DrawRows(const QueuedBatch& b, const QueuedTriangle& t, int32_t count, int32_t index) {
    const Span ctx{&b.target, &b.depth, &b.state, b.textured ? &b.texture : nullptr, &t.plane};
    ForBandRows(t.rowFirst, t.rowLast, count, index, [&](int32_t y) { DrawRow(b, t, ctx, y); });
}

// Row y of each of count triangles, in order; need as Span::need.
void DrawGroupRow(const QueuedBatch& b, const QueuedTriangle* triangles, uint32_t count, int32_t y,
                  const uint8_t* need = nullptr, int32_t needFirst = 0) {
    for (uint32_t i = 0; i < count; ++i) {
        const QueuedTriangle& t = triangles[i];
        if (y < t.rowFirst || y > t.rowLast) continue;
        const Span ctx{&b.target, &b.depth, &b.state, b.textured ? &b.texture : nullptr,
                       &t.plane,  need,     needFirst};
        DrawRow(b, t, ctx, y);
    }
}

// Kept batches: a large opaque batch queued again with the same inputs writes the same pixels and
// depths wherever the depths before it are the same, so its rows are kept once drawn and copied
// while they match. A batch is kept on its second sight in a row, in one of KEPT_SLOTS slots.
constexpr int32_t KEPT_SLOTS = 16;
constexpr uint32_t KEPT_TRIANGLES = 32;  // at most, in a kept batch
constexpr double KEPT_MIN_PIXELS = 4096; // the work below which a batch is drawn as it comes
// A row whose depths before the batch differ at more than one pixel in KEPT_BUSY is drawn whole,
// and kept anew when that happened KEPT_MISSES times running.
constexpr size_t KEPT_BUSY = 4;
constexpr uint8_t KEPT_MISSES = 8;
// A kept batch not queued again in this many batches that could have been kept gives its slot up
// as readily as one seen once.
constexpr uint64_t KEPT_STALE = 512;

struct KeptRow {
    uint64_t epoch = 0;      // the slot's epoch it was kept under; 0 none
    bool allWritten = false; // the batch writes every pixel of it
    uint8_t misses = 0;
};

struct KeptSlot {
    // The batch kept, the queueing thread's alone. Its epoch changes with the batch.
    bool used = false, stored = false; // stored: the rows below are sized for it
    uint64_t epoch = 0, lastUse = 0;
    QueuedBatch batch;
    uint32_t count = 0;
    QueuedTriangle triangles[KEPT_TRIANGLES];
    int32_t rowFirst = 0, rowLast = -1, xFirst = 0, xCount = 0;
    // The rows kept, each touched only by the thread drawing it; resized with nothing in flight.
    // Per pixel: the batch's pixel and whether it writes one; the depths before and after it.
    std::vector<KeptRow> rows;
    std::vector<uint16_t> after, written;
    std::vector<uint8_t> depthBefore, depthAfter;
};

bool SameBits(const double* a, const double* b, size_t count) {
    return std::memcmp(a, b, count * sizeof(double)) == 0;
}

// Whether two set-up triangles draw the same (their batch apart).
bool SameTriangle(const QueuedTriangle& a, const QueuedTriangle& b) {
    static_assert(offsetof(QueuedTriangle, lowerSlope) - offsetof(QueuedTriangle, xt) == 6 * sizeof(double),
                  "the edges side by side");
    return SameBits(&a.plane.x0, &b.plane.x0, 1) && SameBits(&a.plane.y0, &b.plane.y0, 1) &&
           SameBits(a.plane.a0, b.plane.a0, ATTRIBUTES) && SameBits(a.plane.dx, b.plane.dx, ATTRIBUTES) &&
           SameBits(a.plane.dy, b.plane.dy, ATTRIBUTES) && a.plane.bilinear == b.plane.bilinear &&
           SameBits(&a.xt, &b.xt, 7) && a.rowFirst == b.rowFirst && a.rowLast == b.rowLast &&
           a.span == b.span && a.blends == b.blends;
}

// Whether two batches of triangles draw the same pixels from the same texels over the same depth
// buffer, into targets of one shape (where in memory is no matter: a flip chain's back buffer
// alternates between two). Each depth buffer keeps batches of its own, so that the depths before
// stay the same from frame to frame where each back buffer has one.
bool SameBatch(const QueuedBatch& a, const QueuedBatch& b) {
    const State &s = a.state, &t = b.state;
    const Texture &x = a.texture, &y = b.texture;
    auto sameRect = [](const Rect& p, const Rect& q) {
        return p.left == q.left && p.top == q.top && p.right == q.right && p.bottom == q.bottom;
    };
    return a.target.pitch == b.target.pitch && a.target.width == b.target.width &&
           a.target.height == b.target.height && a.target.is565 == b.target.is565 &&
           a.depth.pixels == b.depth.pixels && a.depth.pitch == b.depth.pitch &&
           a.depth.bits == b.depth.bits && sameRect(s.clip, t.clip) && s.zTest == t.zTest &&
           s.zWrite == t.zWrite && s.zFunc == t.zFunc && s.colourKey == t.colourKey &&
           s.alphaTest == t.alphaTest && s.blend == t.blend && s.textureBlend == t.textureBlend &&
           s.magFilter == t.magFilter && s.minFilter == t.minFilter && s.clampAddress == t.clampAddress &&
           s.cull == t.cull && a.textured == b.textured && x.argb == y.argb && x.keyBits == y.keyBits &&
           x.width == y.width && x.height == y.height && x.keyed == y.keyed && x.hasAlpha == y.hasAlpha &&
           x.opaque == y.opaque && x.stamp == y.stamp && sameRect(a.clip, b.clip) &&
           a.depthBits == b.depthBits && a.gameState == b.gameState && !a.fillColour && !b.fillColour &&
           !a.fillDepth && !b.fillDepth;
}

std::atomic<uint64_t> replayedRows{0};

// need[i]: whether depth i of a row differs from the one kept; returns how many do.
template <typename T> size_t MarkNeeded(const uint8_t* depth, const uint8_t* kept, size_t n, uint8_t* need) {
    size_t differ = 0;
    for (size_t i = 0; i < n; ++i) {
        T now, then;
        std::memcpy(&now, depth + i * sizeof(T), sizeof(T));
        std::memcpy(&then, kept + i * sizeof(T), sizeof(T));
        need[i] = now != then;
        differ += need[i];
    }
    return differ;
}

// The kept pixels and depths of a row where they are not needed.
template <typename T>
void TakeKept(uint16_t* px, uint8_t* depth, const uint16_t* after, const uint16_t* written,
              const uint8_t* depthAfter, const uint8_t* need, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (need[i]) continue;
        if (written[i]) px[i] = after[i];
        std::memcpy(depth + i * sizeof(T), depthAfter + i * sizeof(T), sizeof(T));
    }
}

// Row y of a kept batch (head h, its triangles following it): copied where its depths before are
// the ones kept, drawn where they are not, and kept (anew) where nothing was or most differ.
void DrawKeptRow(KeptSlot& s, const QueuedBatch& b, const QueuedTriangle& h, int32_t y) {
    const QueuedTriangle* triangles = &h + 1;
    const size_t n = static_cast<size_t>(h.xCount), at = static_cast<size_t>(y - h.rowFirst) * n;
    const size_t depthBytes = static_cast<size_t>(b.depthBits / 8);
    uint16_t* px =
        reinterpret_cast<uint16_t*>(b.target.pixels + static_cast<ptrdiff_t>(y) * b.target.pitch) + h.xFirst;
    uint8_t* z = depthBytes
                     ? b.depth.pixels + static_cast<ptrdiff_t>(y) * b.depth.pitch + h.xFirst * depthBytes
                     : nullptr;
    uint16_t *after = &s.after[at], *written = &s.written[at];
    uint8_t* depthBefore = depthBytes ? &s.depthBefore[at * depthBytes] : nullptr;
    uint8_t* depthAfter = depthBytes ? &s.depthAfter[at * depthBytes] : nullptr;
    KeptRow& k = s.rows[static_cast<size_t>(y - h.rowFirst)];
    if (k.epoch == h.epoch) {
        if (!z || std::memcmp(z, depthBefore, n * depthBytes) == 0) {
            if (k.allWritten)
                std::memcpy(px, after, n * sizeof(uint16_t));
            else
                for (size_t i = 0; i < n; ++i) px[i] = written[i] ? after[i] : px[i];
            if (z) std::memcpy(z, depthAfter, n * depthBytes);
            k.misses = 0;
            replayedRows.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        // A pixel's result hangs on its own depth before alone: the pixels whose depth is the one
        // kept take the kept result, the rest are drawn. Drawn, a pixel comes out right wherever
        // every triangle drew it, which the spans do for every needed pixel (they leave out only
        // blocks of eight none of which is needed); the others are then set to the kept result.
        // One that is kept unwritten is left by every triangle as it was, drawn or not.
        thread_local std::vector<uint8_t> needed;
        if (needed.size() < n + 8) needed.resize(n + 8);
        uint8_t* need = needed.data();
        const size_t differ = depthBytes == 2 ? MarkNeeded<uint16_t>(z, depthBefore, n, need)
                                              : MarkNeeded<uint32_t>(z, depthBefore, n, need);
        std::fill_n(need + n, 8, uint8_t{0});
        if (differ * KEPT_BUSY > n) {
            // Too many to gain by: drawn whole, and kept anew once that happened a few times running.
            if (++k.misses < KEPT_MISSES) {
                DrawGroupRow(b, triangles, h.group, y);
                return;
            }
        } else {
            k.misses = 0;
            DrawGroupRow(b, triangles, h.group, y, need, h.xFirst);
            if (depthBytes == 2)
                TakeKept<uint16_t>(px, z, after, written, depthAfter, need, n);
            else
                TakeKept<uint32_t>(px, z, after, written, depthAfter, need, n);
            replayedRows.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    k.misses = 0;
    // Drawn twice from the same depths, over all zero bits and then over all one bits: an opaque
    // batch writes the same pixel over either, so where the two differ it writes none.
    std::memcpy(after, px, n * sizeof(uint16_t)); // the row before, for now
    if (z) std::memcpy(depthBefore, z, n * depthBytes);
    std::fill_n(px, n, uint16_t{0});
    DrawGroupRow(b, triangles, h.group, y);
    std::memcpy(written, px, n * sizeof(uint16_t)); // the first drawing, for now
    if (z) std::memcpy(z, depthBefore, n * depthBytes);
    std::fill_n(px, n, uint16_t{0xFFFF});
    DrawGroupRow(b, triangles, h.group, y);
    if (z) std::memcpy(depthAfter, z, n * depthBytes);
    bool all = true;
    for (size_t i = 0; i < n; ++i) {
        const bool w = written[i] == px[i];
        all = all && w;
        px[i] = w ? px[i] : after[i];
        after[i] = px[i];
        written[i] = w;
    }
    k.allWritten = all;
    k.epoch = h.epoch;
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
        const size_t first = triangles_.size();
        double work = 0, left = INFINITY, right = -INFINITY;
        for (uint32_t i = 0; i + 2 < indexCount; i += 3) {
            const TLVertex* v[3] = {&vertices[indices[i]], &vertices[indices[i + 1]],
                                    &vertices[indices[i + 2]]};
            double area = 0;
            if (!SetUpTriangle(b, v, t, &area) || t.rowFirst > t.rowLast) continue;
            const double w =
                std::min(std::fabs(area) / 2, clipArea) + ROW_PIXELS * (t.rowLast - t.rowFirst + 1);
            Queue(t, w);
            work += w;
            for (const TLVertex* p : v)
                left = std::min(left, double(p->sx)), right = std::max(right, double(p->sx));
        }
        if (triangles_.size() == first) {
            batches_.pop_back();
            return;
        }
        if (work >= KEPT_MIN_PIXELS) Keep(first, left, right);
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

    void DrawShare(const std::vector<QueuedBatch>& batches, const std::vector<QueuedTriangle>& triangles,
                   int32_t count, int32_t index) {
        for (size_t i = 0; i < triangles.size(); ++i) {
            const QueuedTriangle& t = triangles[i];
            if (!t.group) {
                DrawRows(batches[t.batch], t, count, index);
                continue;
            }
            KeptSlot& slot = kept_[static_cast<size_t>(t.slot)];
            ForBandRows(t.rowFirst, t.rowLast, count, index,
                        [&](int32_t y) { DrawKeptRow(slot, batches[t.batch], t, y); });
            i += t.group;
        }
    }

    // The last batch queued, its triangles from first on (spanning columns left to right), seen
    // again: kept from its second sight on, when it is opaque and sampled bilinear from stamped texels
    // (nearest-sampled batches kept in the split-screen race cost more than they saved).
    void Keep(size_t first, double left, double right) {
        const QueuedBatch& b = batches_.back();
        const size_t count = triangles_.size() - first;
        if (!b.textured || !b.texture.stamp || count > KEPT_TRIANGLES) return;
        bool bilinear = false;
        for (size_t i = first; i < triangles_.size(); ++i) {
            if (triangles_[i].blends) return;
            bilinear = bilinear || triangles_[i].plane.bilinear;
        }
        if (!bilinear) return;
        // Columns a pixel to either side of the vertices, within the clip.
        const int32_t xFirst =
            static_cast<int32_t>(Clamp(std::floor(left) - 1, b.clip.left, b.clip.right - 1));
        const int32_t xLast =
            static_cast<int32_t>(Clamp(std::ceil(right) + 1, b.clip.left, b.clip.right - 1));
        int32_t rowFirst = INT32_MAX, rowLast = INT32_MIN;
        for (size_t i = first; i < triangles_.size(); ++i)
            rowFirst = std::min(rowFirst, triangles_[i].rowFirst),
            rowLast = std::max(rowLast, triangles_[i].rowLast);
        ++useClock_;
        KeptSlot* slot = nullptr;
        for (KeptSlot& s : kept_) {
            if (!s.used || s.count != count || s.xFirst != xFirst || s.xCount != xLast - xFirst + 1 ||
                s.rowFirst != rowFirst || s.rowLast != rowLast || !SameBatch(s.batch, b))
                continue;
            bool same = true;
            for (size_t i = 0; same && i < count; ++i)
                same = SameTriangle(s.triangles[i], triangles_[first + i]);
            if (same) {
                slot = &s;
                break;
            }
        }
        if (!slot) {
            // First sight: noted in a free slot, else the one unused longest of those not kept
            // lately (batches that come back stay), drawn as it comes.
            auto rank = [this](const KeptSlot& s) {
                return !s.used ? 0 : s.stored && useClock_ - s.lastUse < KEPT_STALE ? 2 : 1;
            };
            KeptSlot* oldest = &kept_[0];
            for (KeptSlot& s : kept_)
                if (rank(s) < rank(*oldest) || (rank(s) == rank(*oldest) && s.lastUse < oldest->lastUse))
                    oldest = &s;
            KeptSlot& s = *oldest;
            s.used = true, s.stored = false;
            s.epoch = ++epochs_, s.lastUse = useClock_;
            s.batch = b, s.count = static_cast<uint32_t>(count);
            std::copy(triangles_.begin() + static_cast<ptrdiff_t>(first), triangles_.end(), s.triangles);
            s.rowFirst = rowFirst, s.rowLast = rowLast, s.xFirst = xFirst, s.xCount = xLast - xFirst + 1;
            return;
        }
        slot->lastUse = useClock_;
        if (!slot->stored) {
            Land(); // the rows may be being drawn
            const size_t rows = static_cast<size_t>(rowLast - rowFirst + 1);
            const size_t pixels = rows * static_cast<size_t>(slot->xCount);
            const size_t depthBytes = pixels * static_cast<size_t>(b.depthBits / 8);
            try {
                slot->rows.resize(std::max(slot->rows.size(), rows));
                slot->after.resize(std::max(slot->after.size(), pixels));
                slot->written.resize(std::max(slot->written.size(), pixels));
                slot->depthBefore.resize(std::max(slot->depthBefore.size(), depthBytes));
                slot->depthAfter.resize(std::max(slot->depthAfter.size(), depthBytes));
            } catch (const std::bad_alloc&) {
                return; // drawn as it comes
            }
            slot->stored = true;
        }
        QueuedTriangle head{};
        head.span = nullptr;
        head.batch = triangles_.back().batch;
        head.group = static_cast<uint32_t>(count);
        head.slot = static_cast<int32_t>(slot - kept_.data());
        head.epoch = slot->epoch;
        head.rowFirst = rowFirst, head.rowLast = rowLast;
        head.xFirst = slot->xFirst, head.xCount = slot->xCount;
        triangles_.insert(triangles_.begin() + static_cast<ptrdiff_t>(first), head);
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

  public:
    void Forget(const uint32_t* argb) {
        std::lock_guard<std::mutex> g(queue_);
        for (KeptSlot& s : kept_)
            if (s.used && s.batch.texture.argb == argb) s.used = false;
    }

  private:
    std::mutex queue_; // the queue, and a scene handed out at a time
    // The kept batches: the keys the queueing thread's, the rows the drawing threads' (see KeptSlot).
    std::array<KeptSlot, KEPT_SLOTS> kept_;
    uint64_t epochs_ = 0, useClock_ = 0;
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

void ForgetTexels(const uint32_t* argb) {
    Scene().Forget(argb);
}

uint64_t ReplayedRows() {
    return replayedRows.load(std::memory_order_relaxed);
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
