// Primitives as producers build them from course data: any page byte, coordinates, light and
// flags must draw inside the view and read only the page table, the pages and the light tables;
// and the fillers' row walk must find every row's ends as the edge-by-edge walk it replaced.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/screen_state.h"
#include "core/settings_state.h"
#include "core/tpage_state.h"
#include "fuzz/fuzz_target.h"
#include "platform/bytes.h"
#include "raster/fillers.h"
#include "raster/palette.h"
#include "raster/raster_state.h"
#include "scene/scene_state.h"
#include "shell/shell_state.h"
#include "tests/raster/reference_walk.h"

namespace {

constexpr int W = 64, H = 48, PITCH = 70;
constexpr uint8_t GAP = 0xA5;

const PrimFiller FILLERS[3][12] = {
    {S3D_DrawPolyTex8, S3D_DrawPolyTexBlend8, S3D_DrawPolyTexMesh8, S3D_DrawPolyGouraud8,
     S3D_DrawPolyGouraudBlend8, S3D_DrawPolyGouraudMesh8, S3D_DrawPolyAdd8, S3D_DrawPolySub8,
     S3D_DrawPolyTex8, S3D_DrawPolyTexBlend8, S3D_DrawPolyGouraud8, S3D_DrawPolyGouraudBlend8},
    {S3D_DrawPolyTex15, S3D_DrawPolyTexQuarter15, S3D_DrawPolyTexHalf15, S3D_DrawPolyTexThreeQuarter15,
     S3D_DrawPolyGouraud15, S3D_DrawPolyGouraudQuarter15, S3D_DrawPolyGouraudHalf15,
     S3D_DrawPolyGouraudThreeQuarter15, S3D_DrawPolyAdd15, S3D_DrawPolySub15, S3D_DrawPolyTexMesh15,
     S3D_DrawPolyGouraudMesh15},
    {S3D_DrawPolyTex16, S3D_DrawPolyTexQuarter16, S3D_DrawPolyTexHalf16, S3D_DrawPolyTexThreeQuarter16,
     S3D_DrawPolyGouraud16, S3D_DrawPolyGouraudQuarter16, S3D_DrawPolyGouraudHalf16,
     S3D_DrawPolyGouraudThreeQuarter16, S3D_DrawPolyAdd16, S3D_DrawPolySub16, S3D_DrawPolyTexMesh16,
     S3D_DrawPolyGouraudMesh16},
};
const int DEPTHS[3] = {8, 15, 16};

// The rows of the prim's corners, closed and half-open, as both walks find them.
void CompareWalks(const DrawListPrim& prim) {
    fill::Corner c[4];
    const int n = (prim.flags & PRIM_QUAD) ? 4 : 3;
    for (int i = 0; i < n; ++i) fill::LoadCorner<fill::ATTR_UVRGB>(prim.v[i], c[i]);
    const fill::Clip clip = fill::CurrentClip();
    const bool interlace = GameSettings.Interlace != 0;
    using reference_walk::ReferenceWalk, reference_walk::RowWalk;
    if (!(RowWalk<fill::ATTR_UVRGB, true>(c, n, clip) ==
          ReferenceWalk<fill::ATTR_UVRGB, true>(c, n, clip, interlace)))
        std::abort();
    if (!(RowWalk<fill::ATTR_UVRGB, false>(c, n, clip) ==
          ReferenceWalk<fill::ATTR_UVRGB, false>(c, n, clip, interlace)))
        std::abort();
}

struct Buffers {
    std::vector<uint8_t> frame, page0, page1;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!InverseColourTable) InstallPalette(MenuPalette.data(), PALETTE_BUILD_ALL);
    plat::ByteReader in(data, size);
    const int depth = DEPTHS[in.U8() % 3];
    const int bytes = depth == 8 ? 1 : 2;
    // Exactly the frame and the pages, so a write or read past them is caught. Made once for each
    // pixel size: a 16-bit page is too big for the sanitizer's pooled blocks, and mapping and
    // filling fresh pages for every run cost ten times the drawing. The fillers only read the
    // pages; the frame is filled again every run.
    static Buffers kept[2];
    Buffers& held = kept[bytes - 1];
    if (held.frame.empty()) {
        held.frame.resize(size_t(PITCH) * H * bytes);
        // Page 0 varies texel by texel and holds the key of every depth, so that the pixel loop
        // and the vector unit are compared on pictures that show where each texel went.
        held.page0.resize(size_t(TPAGE8_BYTES) * bytes);
        for (size_t i = 0; i < TPAGE8_BYTES; ++i) {
            const uint32_t mixed = uint32_t(i) * 2654435761u >> 16;
            const uint16_t texel = i % 7 == 0   ? 0x03E0
                                   : i % 7 == 3 ? 0x07C0
                                   : i % 5 == 0 ? 0
                                                : uint16_t(mixed);
            if (bytes == 1)
                held.page0[i] = uint8_t(texel);
            else
                std::memcpy(&held.page0[2 * i], &texel, 2);
        }
        held.page1.assign(size_t(TPAGE8_BYTES) * bytes, 0);
    }
    std::vector<uint8_t>&frame = held.frame, &page0 = held.page0, &page1 = held.page1;
    std::fill(frame.begin(), frame.end(), GAP);
    for (uint8_t*& p : SoftTPages) p = nullptr;
    SoftTPages[0] = page0.data();
    SoftTPages[1] = page1.data();
    SBPP = depth;
    TWIDTH = PITCH;
    FrameBufferPtr = frame.data();
    InitColourRamps();
    const bool wide = WideSpanFill;
    static std::vector<uint8_t> scalarFrame;

    const int left = in.U8() % W, top = in.U8() % H;
    const int right = left + in.U8() % (W - left), bottom = top + in.U8() % (H - top);
    ViewClipLeft = left, ViewClipTop = top, ViewClipRight = right, ViewClipBottom = bottom;
    ViewClipLeft10 = left << 10, ViewClipRight10 = ((right + 1) << 10) - 1;
    GameSettings.Interlace = in.U8() & 1;

    while (!in.AtEnd()) {
        const uint8_t which = in.U8();
        DrawListPrim prim{};
        prim.flags = in.U16();
        prim.page = in.U8();
        for (DrawListVertex& v : prim.v)
            v = DrawListVertex{in.I32(), in.I32(), in.I32(), in.I32(), in.I32(), in.I32(), in.I32()};
        CompareWalks(prim);
        const auto draw = [&] {
            if (which % 13 == 12)
                (depth == 8 ? S3D_DrawFlatQuad8 : S3D_DrawFlatQuad)(&prim.v[0], &prim.v[1], &prim.v[2],
                                                                    &prim.v[3], prim.flags);
            else
                FILLERS[depth == 8 ? 0 : depth == 15 ? 1 : 2][which % 13](&prim);
        };
        // Where the processor has the vector unit, the pixel loop must draw the same pixels.
        if (wide) {
            scalarFrame = frame;
            FrameBufferPtr = scalarFrame.data();
            WideSpanFill = false;
            draw();
            WideSpanFill = true;
            FrameBufferPtr = frame.data();
        }
        draw();
        if (wide && scalarFrame != frame) std::abort();
    }

    // Nothing outside the view changed.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < PITCH; ++x)
            if (x < left || x > right || y < top || y > bottom)
                for (int b = 0; b < bytes; ++b)
                    if (frame[(size_t(y) * PITCH + x) * bytes + b] != GAP) std::abort();
    FrameBufferPtr = nullptr;
    SoftTPages[0] = SoftTPages[1] = nullptr;
    return 0;
}
