// The background of a software view: the wrapped sky panorama above the horizon and the rippled,
// mirrored sea below it, copied row by row straight from the picture in the screen depth.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "core/core_state.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "raster/fillers.h"
#include "raster/raster_state.h"

namespace {

// A column brought into 0..width-1, however far outside it lies.
inline int32_t WrapColumn(int64_t c, int32_t width) {
    c %= width;
    return int32_t(c < 0 ? c + width : c);
}

// The view's row y: a block copy of `count` picture pixels from column c of `src`, continued from
// column 0 of the same row whenever it reaches the row's end.
template <typename Pixel>
void CopyWrappedRow(Pixel* dst, const Pixel* src, int32_t c, int32_t count, int32_t width) {
    while (count > 0) {
        const int32_t piece = std::min(count, width - c);
        std::memcpy(dst, src + c, size_t(piece) * sizeof(Pixel));
        dst += piece;
        count -= piece;
        c = 0;
    }
}

// `count` pixels of one colour, sixteen bytes at a store.
template <typename Pixel> void FillRow(Pixel* dst, int32_t count, Pixel colour) {
    if constexpr (sizeof(Pixel) == 1) {
        std::memset(dst, colour, size_t(std::max(count, 0)));
    } else {
        Pixel block[16 / sizeof(Pixel)];
        std::fill_n(block, std::size(block), colour);
        for (; count >= int32_t(std::size(block));
             count -= int32_t(std::size(block)), dst += std::size(block))
            std::memcpy(dst, block, sizeof block);
        std::fill_n(dst, std::max(count, 0), colour);
    }
}

template <typename Pixel> Pixel* ViewRow(int32_t y) {
    return reinterpret_cast<Pixel*>(FrameBufferPtr) + ptrdiff_t(y) * TWIDTH + ViewClipLeft;
}

// The picture and the frame are usable and the view has pixels.
bool CanDraw(const uint8_t* picture) {
    return picture && FrameBufferPtr && ParallaxWidth > 0 && ParallaxHeight > 0 && ViewWidth > 0;
}

template <typename Pixel> void DrawSkyRows(const SkyView* view) {
    const auto* picture = reinterpret_cast<const Pixel*>(Parallax);
    if (!CanDraw(Parallax)) return;
    const int32_t W = ParallaxWidth, H = ParallaxHeight;
    const Pixel fill = picture[0];
    const int32_t horizon = view->horizonRow;
    const int64_t top = int64_t(horizon) - H;
    const int32_t scroll = WrapColumn(view->skyScroll, W);
    const bool interlace = GameSettings.Interlace != 0;
    for (int32_t y = ViewClipTop; y <= ViewClipBottom; ++y) {
        if (interlace && (y & 1)) continue;
        Pixel* row = ViewRow<Pixel>(y);
        if (y < top || (y >= horizon && Course == COURSE_EMERALD))
            FillRow(row, ViewWidth, fill);
        else if (y < horizon)
            CopyWrappedRow(row, picture + (y - top) * W, scroll, ViewWidth, W);
    }
}

template <typename Pixel> void DrawSeaRows(const SkyView* view) {
    if (ViewClipBottom < view->horizonRow) return;
    const uint8_t* bytes = Parallax2Ready && Parallax2 ? Parallax2 : Parallax;
    if (!CanDraw(bytes)) return;
    const auto* picture = reinterpret_cast<const Pixel*>(bytes);
    const int32_t W = ParallaxWidth, H = ParallaxHeight;
    const Pixel fill = picture[0];
    const int32_t ps = 8192 / H, as = 2048 / H;
    const int32_t p0 = Weather == 2 ? 1234 : (127 - (FrameCounter & 127)) * 32;
    const int32_t y0 = std::max(view->horizonRow, ViewClipTop);
    const int32_t n = y0 - view->horizonRow;
    int32_t p = int32_t((p0 + int64_t(n) * ps) & 4095);
    int64_t a = int64_t(n) * as;
    int64_t j = n;
    const bool interlace = GameSettings.Interlace != 0;
    for (int32_t y = y0; y <= ViewClipBottom; ++y, p = (p + ps) & 4095, a += as, ++j) {
        if (interlace && (y & 1)) continue;
        const int64_t wobble = ((SinTable[p] >> 10) * (a >> 6)) >> 4;
        const int32_t c = WrapColumn(int64_t(view->skyScroll) + wobble, W);
        const int64_t r = std::max<int64_t>(j + 6 + (SinTable[(3 * p + 345) & 4095] >> 11), 0);
        Pixel* row = ViewRow<Pixel>(y);
        if (r >= H)
            FillRow(row, ViewWidth, fill);
        else
            CopyWrappedRow(row, picture + (H - 1 - r) * W, c, ViewWidth, W);
    }
}

} // namespace

void S3D_DrawSky(const SkyView* view) {
    DrawSkyRows<uint16_t>(view);
}

void S3D_DrawSky8(const SkyView* view) {
    DrawSkyRows<uint8_t>(view);
}

void S3D_DrawSea(const SkyView* view) {
    DrawSeaRows<uint16_t>(view);
}

void S3D_DrawSea8(const SkyView* view) {
    DrawSeaRows<uint8_t>(view);
}
