/*
 * Loads the sky panorama of a course, adds a rainbow in the right weather and light, and sets the
 * matching sun angle and light colour. The software path packs the file into ParallaxWork,
 * resamples it into Parallax at the view's size and then reuses the work buffer for the rainbow.
 * The 3D path keeps RGB in the work buffer, blends the rainbow there and cuts the result into
 * texture pages. SetParallaxSize must run before the software pick functions, which take their
 * target size from the globals it sets.
 */
#include "data/sky.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/app_state.h"
#include "core/debug.h"
#include "core/framework_state.h"
#include "core/screen_state.h"
#include "core/texel_loop.h"
#include "core/tpages.h"
#include "data/data_state.h"
#include "data/texture_readers.h"
#include "platform/calllog.h"
#include "platform/os/files.h"
#include "raster/raster_state.h"
#include "raster/sea_image.h"
#include "raster/texture_pages.h"

namespace {
constexpr int kFileW = PARALLAXFILE_WIDTH;
constexpr int kFileH = PARALLAXFILE_HEIGHT;
constexpr long kFileBytes = long{kFileW} * kFileH * 3;
// Counted in 16-bit words but sized for the file as RGB: 1664 x 128 texels at a word and a half
// make 319488. The rainbow's 65536 words fit in the same space.
constexpr int kWorkWords = kFileW * kFileH * 3 / 2;

// The panorama and its work buffer are made once at their largest size, so that a reload during
// a race (the view-size keys) allocates nothing.
bool AllocateParallax() {
    // Kept once made, and zeroed so that a picture that cannot be loaded shows black. A missing
    // work buffer does not count as failure here; the callers test ParallaxWork themselves.
    if (!Parallax) Parallax = new (std::nothrow) uint8_t[PARALLAX_MAXWIDTH * PARALLAX_MAXHEIGHT * 2]();
    if (!ParallaxWork) ParallaxWork = new (std::nothrow) uint16_t[kWorkWords]();
    return Parallax != nullptr;
}

TEXEL_LOOP uint8_t* WorkBytes() {
    return reinterpret_cast<uint8_t*>(ParallaxWork);
}

struct SkyLight {
    // Counted on a circle of 3328 units, the scale on which RainbowCentre wraps.
    int16_t sun;
    uint8_t r, g, b;
};
// By course 1..4, weather, then light variant 0 or 2, 1, 3.
const SkyLight kSkyLight[4][3][3] = {
    {{{2644, 238, 191, 135}, {1576, 68, 117, 254}, {3080, 186, 205, 206}},
     {{2068, 226, 154, 185}, {1972, 153, 186, 163}, {2940, 34, 58, 43}},
     {{281, 229, 178, 77}, {1031, 122, 150, 180}, {2962, 31, 39, 75}}},
    {{{400, 218, 137, 82}, {928, 217, 205, 236}, {2924, 45, 79, 77}},
     {{412, 176, 104, 125}, {882, 146, 152, 184}, {2928, 108, 104, 124}},
     {{1738, 203, 128, 103}, {1804, 255, 251, 255}, {617, 6, 8, 83}}},
    {{{2104, 255, 197, 111}, {1664, 99, 179, 254}, {1648, 19, 46, 11}},
     {{3113, 81, 60, 91}, {2188, 234, 228, 204}, {2036, 65, 64, 109}},
     {{1244, 154, 121, 153}, {1960, 186, 220, 249}, {1103, 48, 46, 22}}},
    {{{1662, 255, 123, 33}, {1607, 199, 224, 243}, {1474, 63, 77, 80}},
     {{1648, 185, 113, 67}, {744, 158, 125, 126}, {2026, 121, 105, 117}},
     {{1614, 255, 192, 149}, {1655, 229, 203, 195}, {1681, 54, 39, 64}}},
};
// Three equal channels, which SetParallaxLightSource turns into full white.
const SkyLight kEmeraldLight = {832, 128, 128, 128};

int VariantColumn(int variant) {
    return variant == 1 ? 1 : variant == 3 ? 2 : 0;
}

const SkyLight& CurrentSkyLight() {
    // A course outside the table takes the emerald light, which also keeps Course - 1 a valid row.
    if (Course < COURSE_ISLAND || Course > COURSE_RUIN) return kEmeraldLight;
    const int weather = std::clamp<int>(Weather, 0, 2);
    return kSkyLight[Course - 1][weather][VariantColumn(LightVariant)];
}

bool WantsRainbow() {
    return Course != COURSE_EMERALD && Weather == 1 && LightVariant == 1;
}

// Centre column of the rainbow in a picture of the given width: opposite the course's rain sun.
TEXEL_LOOP int RainbowCentre(int width) {
    const int course = std::clamp<int>(Course, 1, 4);
    // Weather 1 and variant 1 are the one case WantsRainbow accepts, so the entry is fixed. Half a
    // circle is added and wrapped: course 1 gives 1972 + 1664 - 3328 = 308, which is column 154 in
    // a picture 1664 wide.
    int c = kSkyLight[course - 1][1][1].sun + 1664;
    if (c >= 3328) c -= 3328;
    return static_cast<int>(int64_t{c} * width / 3328);
}

// std::min for the texel loops: a checked function is not inlined into them.
TEXEL_LOOP int Least(int a, int b) {
    return b < a ? b : a;
}

// The remainder takes the sign of v, so a column left of the seam needs n added: -134 in a width
// of 1664 becomes 1530.
TEXEL_LOOP int Wrap(int v, int n) {
    v %= n;
    return v < 0 ? v + n : v;
}

// Visits the two rainbow copies over a width x height picture: fn(row, col, rainbowRow, rainbowCol).
template <typename Fn> TEXEL_LOOP void ForRainbowTexels(int width, int height, Fn fn) {
    // The step below divides by height - 1, and Wrap divides by the width.
    if (height < 2 || width < 1) return;
    const int c = RainbowCentre(width);
    // The distance of each copy from the centre, the same share of the circle at any size: 224
    // columns at width 1664.
    const int d = static_cast<int>(int64_t{width} * 448 / 3328);
    // A 16.16 step that spreads the rainbow's 256 rows over the picture's height. At height 128 it
    // is 132104, and row 127 lands on rainbow row 255.
    const int64_t s = 0xFFFFFF / (height - 1);
    // Each copy is a square as wide as the picture is high, centred d to the right or left of c.
    // For course 1 at 1664 x 128 they start at 154 + 224 - 64 = 314 and, wrapped, at 1530.
    const int starts[2] = {Wrap(c + d - height / 2, width), Wrap(c - d - height / 2, width)};
    for (int copy = 0; copy < 2; ++copy)
        for (int i = 0; i < height; ++i) {
            const int row = static_cast<int>((i * s) >> 16);
            for (int j = 0; j < height; ++j) {
                // The second copy runs through the columns backwards, so the two halves mirror
                // each other.
                const int col = static_cast<int>(copy == 0 ? (j * s) >> 16 : (0xFFFFFF - j * s) >> 16);
                fn(i, Wrap(starts[copy] + j, width), Least(row, 255), Least(col, 255));
            }
        }
}

TEXEL_LOOP void ResampleParallax(int w, int h, int bytesPerTexel) {
    // 16.16 steps through the file's 1664 columns and 128 rows, taking the nearest texel at or
    // before each point. At w = 3328 the step is half a column, so each file column appears twice.
    // Rounding the steps down keeps row and col inside the file.
    const int64_t xs = 0x6800000 / w, ys = 0x800000 / h;
    for (int k = 0; k < h; ++k) {
        const int row = static_cast<int>((k * ys) >> 16);
        for (int i = 0; i < w; ++i) {
            const int col = static_cast<int>((i * xs) >> 16);
            if (bytesPerTexel == 1)
                Parallax[k * w + i] = WorkBytes()[row * kFileW + col];
            else
                std::memcpy(Parallax + 2 * (k * w + i), &ParallaxWork[row * kFileW + col], 2);
        }
    }
}

// Packs row y of the panorama file into the work buffer by pack(rgb) -> texel.
template <typename Pack>
TEXEL_LOOP void PackParallaxRow(int y, const uint8_t* row, int bytesPerTexel, Pack pack) {
    for (int x = 0; x < kFileW; ++x) {
        const uint16_t t = pack(row + 3 * x);
        // The work buffer holds bytes or words depending on this size, so ResampleParallax must be
        // given the same one.
        if (bytesPerTexel == 1)
            WorkBytes()[y * kFileW + x] = static_cast<uint8_t>(t);
        else
            ParallaxWork[y * kFileW + x] = t;
    }
}

// Reads the panorama file into the work buffer, packed by pack(rgb) -> texel.
template <typename Pack> void ReadParallaxFile(plat::File& f, int bytesPerTexel, Pack pack) {
    uint8_t row[kFileW * 3];
    for (int y = 0; y < kFileH; ++y) {
        f.Read(row, sizeof row);
        PackParallaxRow(y, row, bytesPerTexel, pack);
    }
}

// A missing first panorama still leaves a (black) picture for the sky and sea spans to read.
void KeepSomeParallax(int bytes) {
    // An earlier panorama stays in place with its own ParallaxBytes when a reload fails.
    if (Parallax || !AllocateParallax()) return;
    ParallaxBytes = bytes;
}

// Keeps the picture within the buffer AllocateParallax made and the divisors in ResampleParallax
// above zero.
void ClampParallaxSize(int& w, int& h) {
    w = std::clamp(w, 1, PARALLAX_MAXWIDTH);
    h = std::clamp(h, 1, PARALLAX_MAXHEIGHT);
}

} // namespace

void SetParallaxSize() {
    plat::LogCall("SetParallaxSize");
    if (RenderMode != RENDER_SOFT) {
        // The 3D path cuts the file into pages without scaling, so the view's size plays no part.
        ParallaxWidth = kFileW;
        ParallaxHeight = kFileH;
    } else {
        int w = Viewport[0].width, h = Viewport[0].height;
        // In a split screen the direction that is divided takes the main view's full extent, so
        // the scale does not follow the smaller half.
        if (VIEWCOUNT == 2 && SplitSideBySide == 1) w = MainViewWidth;
        if (VIEWCOUNT == 2 && SplitSideBySide == 0) h = MainViewHeight;
        // A view 640 wide gets the full circle of 3328 columns and one of 320 gets 1664; a height
        // of 480 gives 256 rows.
        ParallaxWidth = std::min<int>(PARALLAX_MAXWIDTH, static_cast<int>(int64_t{w} * 3328 / 640));
        ParallaxHeight = std::min<int>(PARALLAX_MAXHEIGHT, static_cast<int>(int64_t{h} * 256 / 480));
        // A view too small for one texel still gets one, so the resampling steps stay defined.
        ParallaxWidth = std::max(ParallaxWidth, 1);
        ParallaxHeight = std::max(ParallaxHeight, 1);
    }
    ParallaxPitch = 2 * ParallaxWidth;
}

int S3D_LoadAndScaleParallax(const char* name, int w, int h) {
    if (SBPP == 8) return S3D_LoadAndScaleParallax8(name, w, h);
    plat::LogCall("S3D_LoadAndScaleParallax");
    DebugPrintf("S3D_LoadAndScaleParallax\n");
    ClampParallaxSize(w, h);
    plat::File f;
    if (!OpenPicture(f, name, kFileBytes)) {
        KeepSomeParallax(2 * w * h);
        return 0;
    }
    if (!AllocateParallax()) return 0;
    ParallaxBytes = 2 * w * h;
    // Without a work buffer there is nowhere to pack the file, so the picture is cleared to black
    // and still counts as loaded.
    if (!ParallaxWork) {
        std::memset(Parallax, 0, ParallaxBytes);
        return 1;
    }
    // 15-bit screens pack five bits a channel; the others give green six, so that white becomes
    // 0xFFFF.
    const bool six = SBPP != 15;
    ReadParallaxFile(f, 2, [six](const uint8_t* p) TEXEL_LOOP {
        return six ? static_cast<uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3))
                   : PackTexel15(p[0], p[1], p[2]);
    });
    ResampleParallax(w, h, 2);
    f.Close();
    // Has to follow the resampling, because the rainbow overwrites the packed panorama in the work
    // buffer.
    if (WantsRainbow()) BlendRainbow16();
    return 1;
}

int S3D_LoadAndScaleParallax8(const char* name, int w, int h) {
    plat::LogCall("S3D_LoadAndScaleParallax8");
    DebugPrintf("S3D_LoadAndScaleParallax8\n");
    ClampParallaxSize(w, h);
    plat::File f;
    if (!OpenPicture(f, name, kFileBytes)) {
        KeepSomeParallax(w * h);
        return 0;
    }
    if (!AllocateParallax()) return 0;
    ParallaxBytes = w * h;
    if (!ParallaxWork) {
        std::memset(Parallax, 0, ParallaxBytes);
        return 1;
    }
    // One byte a texel in both buffers. The rainbow is left out on this path, as its blend adds
    // the colour fields of 16-bit texels.
    ReadParallaxFile(f, 1,
                     [](const uint8_t* p) TEXEL_LOOP { return uint16_t{InverseColour(p[0], p[1], p[2])}; });
    ResampleParallax(w, h, 1);
    f.Close();
    return 1;
}

void BlendRainbow16() {
    plat::LogCall("BlendRainbow16");
    if (!Parallax || !ParallaxWork || SBPP == 8) return;
    // The rainbow is read into the work buffer, free again once the panorama is resampled.
    if (!LoadTextureRAW("general\\rainbow.raw", WorkBytes(), 256 * 256)) return;
    // The row stride comes from these globals and not from the loader's arguments, so the panorama
    // must have been resampled at this same size.
    const int w = std::clamp<int>(ParallaxWidth, 1, PARALLAX_MAXWIDTH);
    const int h = std::clamp<int>(ParallaxHeight, 1, PARALLAX_MAXHEIGHT);
    const bool sixteen = SBPP != 15;
    ForRainbowTexels(w, h, [&](int row, int col, int rr, int rc) TEXEL_LOOP {
        uint16_t px;
        // Read back for each visit, so where the two copies overlap both are added.
        std::memcpy(&px, Parallax + 2 * (row * w + col), 2);
        const uint16_t rb = ParallaxWork[rr * 256 + rc];
        if (sixteen) {
            // Half the rainbow's channel is added and capped: red 20 with rainbow red 31 gives 20
            // + 15 = 35, stored as 31. Without the cap the sum would spill into the neighbouring
            // field. Green's shift by 6 drops its lowest bit, which halves it in the same step.
            const int r = Least(31, (px >> 11) + (rb >> 11) / 2);
            const int g = Least(63, ((px >> 5) & 63) + ((rb >> 6) & 31));
            const int b = Least(31, (px & 31) + (rb & 31) / 2);
            px = static_cast<uint16_t>(r << 11 | g << 5 | b);
        } else {
            // Here green has five bits like the others, so the three channels are halved alike.
            const int r = Least(31, ((px >> 10) & 31) + ((rb >> 10) & 31) / 2);
            const int g = Least(31, ((px >> 5) & 31) + ((rb >> 5) & 31) / 2);
            const int b = Least(31, (px & 31) + (rb & 31) / 2);
            px = static_cast<uint16_t>(r << 10 | g << 5 | b);
        }
        std::memcpy(Parallax + 2 * (row * w + col), &px, 2);
    });
}

void BlendRainbowRGB(unsigned char* rgb) {
    plat::LogCall("BlendRainbowRGB");
    plat::File f;
    if (!rgb || !OpenPicture(f, "general\\rainbow.raw", 256 * 256 * 3)) return;
    // Rows are fetched as the copies need them; the panorama fills the work buffer.
    uint8_t row[256 * 3];
    int loaded = -1;
    // The file's reads and seeks stay checked; rr and rc are rows and columns of its 256 x 256.
    ForRainbowTexels(kFileW, kFileH, [&](int i, int col, int rr, int rc) TEXEL_LOOP {
        // The rainbow row depends only on the picture row, so it stays the same along the inner
        // loop and one seek and read serve a whole line of a copy.
        if (rr != loaded) {
            f.Seek(rr * 768L, SEEK_SET);
            f.Read(row, sizeof row);
            loaded = rr;
        }
        uint8_t* p = rgb + (i * kFileW + col) * 3;
        // Half the rainbow is added at full 8-bit depth: 200 with 180 gives 290, held at 255 so
        // that the byte does not wrap.
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(Least(255, p[k] + row[rc * 3 + k] / 2));
    });
    f.Close();
}

namespace {
// Creates the panorama pages from role [41] and marks them for upload; false when one fails.
bool PrepareParallaxPages(int count) {
    for (int n = 0; n < count; ++n) {
        const int page = TPageRoles[TPAGEROLE_PARALLAX] + n;
        if (!CreateTPageBuffer(page)) return false;
        TPageSize[page] = {256, 256};
        d3dappi.TPageFormat[page] = 2;
        d3dappi.TPageStatus[page] = 1;
    }
    return true;
}

bool ReadParallaxRGB(const char* name) {
    plat::File f;
    // Needs the work buffer itself, since the RGB picture is built there and the callers copy from
    // it.
    if (!AllocateParallax() || !ParallaxWork || !OpenPicture(f, name, kFileBytes)) return false;
    f.Read(WorkBytes(), kFileBytes);
    f.Close();
    // A rainbow file that cannot be opened leaves the panorama as read, and the load still
    // succeeds.
    if (WantsRainbow()) BlendRainbowRGB(WorkBytes());
    return true;
}

// Copies seven strips of 256 columns, two to a page; the last runs across the seam.
TEXEL_LOOP void CopyParallaxStrips(const uint8_t* src) {
    for (int strip = 0; strip < 7; ++strip) {
        uint8_t* page = TPage[TPageRoles[TPAGEROLE_PARALLAX] + strip / 2];
        for (int y = 0; y < kFileH; ++y) {
            // Even strips take the upper 128 rows of a page, odd ones the lower: strip 5 starts at
            // row 128 of the third page.
            uint8_t* dst = page + ((strip % 2) * 128 + y) * 768;
            for (int x = 0; x < 256; ++x) {
                // Strip 6 begins at column 1536, so from its texel 128 onwards it repeats the
                // file's first columns.
                const int col = (strip * 256 + x) % kFileW;
                std::memcpy(dst + 3 * x, src + (y * kFileW + col) * 3, 3);
            }
        }
    }
}

// Averages each square of four texels onto one page: three bands of 256 columns and one of 65.
TEXEL_LOOP void CopyParallaxHalf(const uint8_t* src, uint8_t* page) {
    auto half = [src](int x, int y, int k) TEXEL_LOOP {
        // Summed as int, so four texels of 255 make 1020 and shift back to 255 without overflow.
        const int a = src[((2 * y) * kFileW + 2 * x) * 3 + k],
                  b = src[((2 * y) * kFileW + 2 * x + 1) * 3 + k];
        const int c = src[((2 * y + 1) * kFileW + 2 * x) * 3 + k],
                  d = src[((2 * y + 1) * kFileW + 2 * x + 1) * 3 + k];
        return static_cast<uint8_t>((a + b + c + d) >> 2);
    };
    for (int band = 0; band < 4; ++band)
        for (int y = 0; y < 64; ++y) {
            uint8_t* dst = page + (band * 64 + y) * 768;
            // The last band holds columns 768..831 and one more, which repeats column 0 so that
            // the picture closes at the seam.
            const int width = band < 3 ? 256 : 65;
            for (int x = 0; x < width; ++x) {
                const int col = band * 256 + x < 832 ? band * 256 + x : 0;
                for (int k = 0; k < 3; ++k) dst[3 * x + k] = half(col, y, k);
            }
        }
}
} // namespace

void D3D_LoadAndScaleParallax(const char* name) {
    plat::LogCall("D3D_LoadAndScaleParallax");
    DebugPrintf("D3D_LoadAndScaleParallax\n");
    // The page count comes from the role table, held to 1..4 whatever is stored there.
    const int pages = std::clamp<int>(TPageRoles[TPAGEROLE_PARALLAXPAGES], 1, 4);
    if (!PrepareParallaxPages(pages)) return;
    if (TextureMemoryClass == 4) {
        D3D_LoadAndScaleParallaxHalf(name);
        return;
    }
    // Seven strips at two a page fill four pages; with fewer, the file is not read and the
    // prepared pages get no picture from it.
    if (pages < 4 || !ReadParallaxRGB(name)) return;
    CopyParallaxStrips(WorkBytes());
}

void D3D_LoadAndScaleParallaxHalf(const char* name) {
    plat::LogCall("D3D_LoadAndScaleParallaxHalf");
    // Prepares its own page, so it can also be called directly; after D3D_LoadAndScaleParallax the
    // first page is simply set up again.
    if (!PrepareParallaxPages(1) || !ReadParallaxRGB(name)) return;
    CopyParallaxHalf(WorkBytes(), TPage[TPageRoles[TPAGEROLE_PARALLAX]]);
}

void SetParallaxLightSource() {
    plat::LogCall("SetParallaxLightSource");
    DebugPrintf("SetParallaxLightSource\n");
    const SkyLight& e = CurrentSkyLight();
    SunAngle = e.sun;
    const int c[3] = {e.r, e.g, e.b};
    // The colour is stretched until its lowest channel is 0 and its highest 255, keeping the hue
    // at full strength. (238, 191, 135) has a span of 103 and becomes (255, 138, 0). Equal
    // channels have no span to divide by and give 255, or 0 for black.
    const int lo = std::min({c[0], c[1], c[2]}), hi = std::max({c[0], c[1], c[2]});
    for (int k = 0; k < 3; ++k)
        LightColour[k] = hi != lo ? (c[k] - lo) * 255 / (hi - lo) : c[k] != 0 ? 255 : 0;
}

namespace {
// "<folder>\parallax\_<letter>" + weather + variant + ".raw".
void PickParallax(const char* folder, char letter, bool soft) {
    // Weather 1 and variant 1 on the island give island\parallax\_i_r.raw. Variants other than 1
    // and 3 share the _dd picture, just as VariantColumn gives them one light.
    const char* weather = Weather == 1 ? "_r" : Weather == 2 ? "_s" : "";
    const char* variant = LightVariant == 1 ? "" : LightVariant == 3 ? "_n" : "_dd";
    char name[64];
    std::snprintf(name, sizeof name, "%s\\parallax\\_%c%s%s.raw", folder, letter, weather, variant);
    if (soft)
        S3D_LoadAndScaleParallax(name, ParallaxWidth, ParallaxHeight);
    else
        D3D_LoadAndScaleParallax(name);
    // Runs whether or not the picture loaded, so the sun and light follow the current course and
    // weather even then.
    SetParallaxLightSource();
}
} // namespace

void S3D_PickIslandParallax() {
    PickParallax("island", 'i', true);
}
void S3D_PickCityParallax() {
    PickParallax("city", 'c', true);
}
void S3D_PickFactoryParallax() {
    PickParallax("factory", 'f', true);
}
void S3D_PickRuinParallax() {
    PickParallax("ruin", 'r', true);
}
void D3D_PickIslandParallax() {
    PickParallax("island", 'i', false);
}
void D3D_PickCityParallax() {
    PickParallax("city", 'c', false);
}
void D3D_PickFactoryParallax() {
    PickParallax("factory", 'f', false);
}
void D3D_PickRuinParallax() {
    PickParallax("ruin", 'r', false);
}

void ReloadParallax() {
    plat::LogCall("ReloadParallax");
    if (RenderMode != RENDER_SOFT) return;
    // Comes before the pick, which passes the new width and height to the loader.
    SetParallaxSize();
    switch (Course) {
    case COURSE_ISLAND:
        S3D_PickIslandParallax();
        break;
    case COURSE_CITY:
        S3D_PickCityParallax();
        break;
    case COURSE_FACTORY:
        S3D_PickFactoryParallax();
        break;
    case COURSE_RUIN:
        S3D_PickRuinParallax();
        break;
    default:
        // This course has one picture whatever the weather and light, so it bypasses PickParallax
        // and must set its light itself.
        S3D_LoadAndScaleParallax("emerald\\parallax\\_e.raw", ParallaxWidth, ParallaxHeight);
        SetParallaxLightSource();
        return;
    }
    // Comes last, when the panorama and its size are already up to date.
    S3D_MakeSeaImage();
}
