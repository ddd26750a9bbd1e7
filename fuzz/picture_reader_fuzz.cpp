// The picture readers, one an input, at every depth, reading files held in memory: pages,
// rectangles, 8-bit substitutes, wallpapers, ground sheets, tile maps and panoramas. The first byte
// picks the reader and, past the reader count, whether the sky is clear (odd) or has the rainbow
// of rain in the day light (even); the second the depth, the texture memory, the course and
// whether the rest of the input is the file as it stands (any length) or repeated to the size the
// reader wants.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/app_state.h"
#include "core/screen_state.h"
#include "core/tpage_state.h"
#include "core/tpages.h"
#include "data/data_state.h"
#include "data/ground.h"
#include "data/sky.h"
#include "data/texture_readers.h"
#include "data/wallpaper.h"
#include "fuzz/fuzz_target.h"
#include "platform/os/files.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"

namespace {

constexpr size_t kPage = 256 * 256 * 3;
constexpr size_t kPaletteImage = 768 + 4 + 256 * 256;
constexpr size_t kWallpaper = 640 * 480 * 3;
constexpr size_t kSheet = 320 * 384 * 3;
constexpr size_t kPanorama = size_t{PARALLAXFILE_WIDTH} * PARALLAXFILE_HEIGHT * 3;

enum Reader : uint8_t {
    READER_SOFTPAGE,
    READER_BLUESCALE,
    READER_DEVICEPAGE,
    READER_SUBSTITUTE,
    READER_PALETTEIMAGE,
    READER_SOFTRECTANGLE,
    READER_DEVICERECTANGLE,
    READER_SOFTWALLPAPER,
    READER_DEVICEWALLPAPER,
    READER_SOFTSHEET,
    READER_DEVICESHEET,
    READER_TILEMAP,
    READER_SOFTPANORAMA,
    READER_DEVICEPANORAMA,
    READER_COUNT
};

// The file a reader opens and the size it wants.
struct Want {
    const char* name;
    size_t bytes;
};

Want WantOf(Reader r) {
    switch (r) {
    case READER_SOFTPAGE:
        return {"in.raw", kPage};
    case READER_BLUESCALE:
        return {"general\\zarvor.bit", kPage};
    case READER_DEVICEPAGE:
        return {"in.raw", kPage};
    case READER_SUBSTITUTE:
        return {"general\\player00.256", kPaletteImage};
    case READER_PALETTEIMAGE:
        return {"in.256", kPaletteImage};
    case READER_SOFTRECTANGLE:
        return {"in.raw", 96 * 80 * 3};
    case READER_DEVICERECTANGLE:
        return {"in.raw", 32 * 224 * 3};
    case READER_SOFTWALLPAPER:
    case READER_DEVICEWALLPAPER:
        return {"in.raw", kWallpaper};
    case READER_SOFTSHEET:
    case READER_DEVICESHEET:
        return {"in.raw", kSheet};
    case READER_TILEMAP:
        return {"in.map", PLAYFIELDMAP_SIZE};
    case READER_SOFTPANORAMA:
    case READER_DEVICEPANORAMA:
    default:
        return {"in.raw", kPanorama};
    }
}

// The input as the file, or repeated to length in a buffer of its own that later runs reuse.
void HoldFile(const char* name, const uint8_t* data, size_t size, size_t length, bool repeat,
              std::vector<uint8_t>& buffer) {
    if (!repeat || size == 0) {
        plat::SetMemoryFileView(name, data, size);
        return;
    }
    if (buffer.size() < length) buffer.resize(length);
    size_t filled = std::min(size, length);
    std::memcpy(buffer.data(), data, filled);
    while (filled < length) {
        const size_t n = std::min(filled, length - filled);
        std::memcpy(buffer.data() + filled, buffer.data(), n);
        filled += n;
    }
    plat::SetMemoryFileView(name, buffer.data(), length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every block a run uses is made once: a run that allocated pages afresh would spend more on
    // the new memory than on the reading, and one that ended holding more blocks than it began with
    // would have the fuzzer look for leaks.
    static std::vector<uint8_t> inverse(INVERSECOLOUR_BYTES, 1);
    static std::vector<uint8_t> area8(SOFTTPAGE_COUNT * 65536);
    static std::vector<uint8_t> area16(size_t{SOFTTPAGE_COUNT} * TPAGE16_BYTES);
    static std::vector<uint8_t> page(kPage);
    static std::vector<uint8_t> file, rainbow;
    if (size < 2) return 0;
    const Reader reader = static_cast<Reader>(data[0] % READER_COUNT);
    const bool clearSky = (data[0] / READER_COUNT) & 1;
    const uint8_t mode = data[1];
    data += 2, size -= 2;
    const int depths[3] = {8, 15, 16};
    const bool repeat = mode & 1;
    SBPP = depths[(mode >> 1) % 3];
    for (int i = 0; i < SOFTTPAGE_COUNT; ++i)
        SoftTPages[i] =
            SBPP == 8 ? area8.data() + i * 65536 : area16.data() + static_cast<size_t>(i) * TPAGE16_BYTES;
    InverseColourTable = inverse.data();
    TextureMemoryClass = mode & 8 ? 4 : 8;
    Course = 1 + (mode >> 4) % 5;
    // Rain in the day light: the panoramas read the rainbow too. A clear sky leaves it out, so that
    // panorama runs need not all pay for it.
    Weather = clearSky ? 0 : 1;
    LightVariant = 1;
    TPageRoles[TPAGEROLE_PICTURE] = 10, TPageRoles[TPAGEROLE_PARALLAX] = 20,
    TPageRoles[TPAGEROLE_PARALLAXPAGES] = mode & 8 ? 1 : 4, TPageRoles[TPAGEROLE_PLAYFIELD] = 30;

    const Want want = WantOf(reader);
    plat::ClearMemoryFiles();
    HoldFile(want.name, data, size, want.bytes, repeat, file);
    if (reader == READER_SOFTPANORAMA || reader == READER_DEVICEPANORAMA)
        HoldFile("general\\rainbow.raw", data, size, kPage, repeat, rainbow);

    switch (reader) {
    case READER_SOFTPAGE:
        LoadTPageRAW(2, want.name);
        break;
    case READER_BLUESCALE:
        LoadTPageRAW(3, "general\\zarvor.raw");
        break;
    case READER_DEVICEPAGE:
        D3D_LoadTPageRGB(4, want.name);
        break;
    case READER_SUBSTITUTE:
        D3D_LoadTPageRGB(5, "general\\player00.raw");
        break;
    case READER_PALETTEIMAGE:
        LoadPaletteImage(want.name, page.data());
        break;
    case READER_SOFTRECTANGLE:
        S3D_LoadTextureIntoTPageRAW(want.name, SoftTPages[2], 96, 80, 128, 0);
        break;
    case READER_DEVICERECTANGLE:
        D3D_LoadTPageRGB(4, "missing.raw");
        D3D_LoadTextureIntoTPageRGB(want.name, TPage[4], 32, 224, 224, 0);
        break;
    case READER_SOFTWALLPAPER:
        S3D_LoadWallpaper(want.name);
        break;
    case READER_DEVICEWALLPAPER:
        D3D_LoadWallpaper(want.name);
        break;
    case READER_SOFTSHEET:
        LoadPlayfieldTilesRGB(want.name);
        break;
    case READER_DEVICESHEET:
        D3D_LoadPlayfieldTilesRGB(want.name);
        break;
    case READER_TILEMAP:
        if (LoadPlayfieldMap(want.name) != 0) std::abort();
        for (uint8_t cell : PlayfieldMap)
            if (cell >= PLAYFIELDTILE_COUNT) std::abort();
        break;
    case READER_SOFTPANORAMA:
        S3D_LoadAndScaleParallax(want.name, 1 + (mode * 13) % PARALLAX_MAXWIDTH,
                                 1 + mode % PARALLAX_MAXHEIGHT);
        SetParallaxLightSource();
        break;
    case READER_DEVICEPANORAMA:
        D3D_LoadAndScaleParallax(want.name);
        SetParallaxLightSource();
        break;
    default:
        break;
    }

    // The record of opened paths (kept for tests) would grow by every run.
    plat::ClearOpenedPaths();
    plat::ClearMemoryFiles();
    for (uint8_t*& p : SoftTPages) p = nullptr;
    InverseColourTable = nullptr;
    return 0;
}
