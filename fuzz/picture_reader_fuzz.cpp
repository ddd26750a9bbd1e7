// Pages, rectangles, substitutes, wallpapers, ground sheets, tile maps and panoramas read from
// one input file at every depth. The first byte picks the depth and whether the input is used as
// it stands (any length) or repeated to the size each reader wants.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/data_state.h"
#include "data/ground.h"
#include "data/texture_readers.h"
#include "data/sky.h"
#include "data/wallpaper.h"
#include "platform/files.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"
#include "shell/shell_state.h"
#include "core/tpages.h"

namespace {
void WriteInput(const std::string& path, const uint8_t* data, size_t size, size_t length, bool repeat) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!repeat || size == 0) {
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return;
    }
    std::vector<char> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(data[i % size]);
    out.write(bytes.data(), static_cast<std::streamsize>(length));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> inverse(INVERSECOLOUR_BYTES, 1);
    static std::vector<uint8_t> area8(SOFTTPAGE_COUNT * 65536);
    static const std::string folder = [] {
        const std::filesystem::path p = std::filesystem::temp_directory_path() / "zarvor_picture_fuzz";
        std::filesystem::create_directories(p);
        return p.string();
    }();
    plat::SetProgramFolder(folder);
    InverseColourTable = inverse.data();
    const uint8_t mode = size > 0 ? data[0] : 0;
    const int depths[3] = {8, 15, 16};
    const bool repeat = mode & 1;
    FreeSoftTPages();
    SBPP = depths[(mode >> 1) % 3];
    if (SBPP == 8)
        for (int i = 0; i < SOFTTPAGE_COUNT; ++i) SoftTPages[i] = area8.data() + i * 65536;
    TextureMemoryClass = mode & 8 ? 4 : 8;
    Course = 1 + (mode >> 4) % 5;
    Weather = 1;
    LightVariant = 1;
    TPageRoles[TPAGEROLE_PICTURE] = 10, TPageRoles[TPAGEROLE_PARALLAX] = 20,
    TPageRoles[TPAGEROLE_PARALLAXPAGES] = mode & 8 ? 1 : 4, TPageRoles[TPAGEROLE_PLAYFIELD] = 30;

    const std::string host = folder + "/in.raw";
    const std::string pal = folder + "/in.256";
    WriteInput(host, data, size, 921600, repeat);
    WriteInput(pal, data, size, 66308, repeat);
    std::filesystem::create_directories(folder + "/general");
    WriteInput(folder + "/general/rainbow.raw", data, size, 196608, repeat);
    WriteInput(folder + "/general/zarvor.bit", data, size, 196608, repeat);

    LoadTPageRAW(2, "in.raw");
    LoadTPageRAW(3, "general\\zarvor.raw");
    D3D_LoadTPageRGB(4, "in.raw");
    std::vector<uint8_t> page(256 * 256 * 3);
    LoadPaletteImage("in.256", page.data());
    S3D_LoadTextureIntoTPageRAW("in.raw", SoftTPages[2], 96, 80, 128, 0);
    D3D_LoadTextureIntoTPageRGB("in.raw", TPage[4], 32, 224, 224, 0);
    S3D_LoadWallpaper("in.raw");
    D3D_LoadWallpaper("in.raw");
    LoadPlayfieldTilesRGB("in.raw");
    D3D_LoadPlayfieldTilesRGB("in.raw");
    if (LoadPlayfieldMap("in.raw") != 0) std::abort();
    for (uint8_t cell : PlayfieldMap)
        if (cell >= PLAYFIELDTILE_COUNT) std::abort();
    S3D_LoadAndScaleParallax("in.raw", 1 + (mode * 13) % PARALLAX_MAXWIDTH, 1 + mode % PARALLAX_MAXHEIGHT);
    D3D_LoadAndScaleParallax("in.raw");
    SetParallaxLightSource();

    for (uint8_t*& p : SoftTPages)
        if (SBPP == 8) p = nullptr;
    InverseColourTable = nullptr;
    return 0;
}
