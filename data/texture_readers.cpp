/*
 * Reads raw RGB pictures into texture pages. Software pages are packed to the screen depth in
 * SBPP, while Direct3D pages keep three bytes a texel. The software readers check the file through
 * OpenPicture, read up to 256 texels at a time into a stack buffer and pass them to StoreTexels,
 * which picks the packing. The size is checked before the first texel is written, so a missing or
 * short file changes no texels. At 8 bits the colours go through the shared InverseColourTable,
 * which has to be in place before pages are loaded.
 */
#include "data/texture_readers.h"

#include <algorithm>
#include <cstring>

#include "core/app_state.h"
#include "core/debug.h"
#include "core/framework_state.h"
#include "core/screen_state.h"
#include "core/texel_loop.h"
#include "core/tpages.h"
#include "platform/calllog.h"
#include "platform/os/files.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"

namespace {
constexpr int kPageTexels = 256 * 256;
constexpr int kRowBytes = 256 * 3;

// The test works on five-bit levels, so near greens match too: (7, 250, 3) gives levels 0, 31, 0
// and is the key, while (8, 250, 3) has red level 1 and is not.
TEXEL_LOOP bool IsKey(uint8_t r, uint8_t g, uint8_t b) {
    return (r >> 3) == 0 && (g >> 3) == 31 && (b >> 3) == 0;
}

// The entry of a colour in InverseColourTable.
TEXEL_LOOP int InverseIndex(uint8_t r, uint8_t g, uint8_t b) {
    // Five bits a channel give 32768 entries: white lands on 31 * 1024 + 31 * 32 + 31 = 32767, the
    // last one.
    return (r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3);
}

// Page files read from their 8-bit substitutes on devices with little texture memory.
const char* const kSubstitutes[] = {
    "general\\player00.raw",     "general\\player01.raw", "general\\zarvor.raw",  "general\\misc01.raw",
    "bin\\option\\option00.raw", "island\\island02.raw",  "island\\island03.raw", "island\\island04.raw",
    "ruin\\ruin03.raw",          "factory\\fact02.raw",   "emerald\\cas00.raw",
};

// The blue-scale flags of one row of RGB texels.
TEXEL_LOOP void BlueScaleRow(uint8_t* destination, const uint8_t* row) {
    for (int x = 0; x < 256; ++x) {
        const uint8_t blue = row[3 * x + 2];
        // Only these exact blue values count: 189 gives 0. Red and green are ignored.
        destination[x] = blue == 190 ? 3 : blue == 158 ? 2 : blue == 134 ? 1 : 0;
    }
}

// One row of palette indices as RGB texels.
TEXEL_LOOP void ExpandPaletteRow(uint8_t* destination, const uint8_t* palette, const uint8_t* row) {
    for (int x = 0; x < 256; ++x) std::memcpy(destination + x * 3, palette + row[x] * 3, 3);
}
} // namespace

TEXEL_LOOP uint16_t PackTexel15(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

TEXEL_LOOP uint16_t PackTexel16(uint8_t r, uint8_t g, uint8_t b) {
    // Green keeps five bits here too, so the lowest bit of its six-bit field stays clear: pure
    // green packs to 31 << 6 = 1984, against 992 in the 15-bit form.
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3));
}

TEXEL_LOOP uint8_t InverseColour(uint8_t r, uint8_t g, uint8_t b) {
    if (!InverseColourTable) return 0;
    return InverseColourTable[InverseIndex(r, g, b)];
}

TEXEL_LOOP uint8_t PackTexel8(uint8_t r, uint8_t g, uint8_t b) {
    return IsKey(r, g, b) ? 0 : InverseColour(r, g, b);
}

TEXEL_LOOP void StoreTexels(uint8_t* row, int x, const uint8_t* rgb, int n, bool keyed) {
    // The depth and the table are settled once a run, not once a texel.
    if (SBPP == 8) {
        uint8_t* out = row + x;
        const uint8_t* table = InverseColourTable;
        if (!table) {
            // Without a table every colour, the key too, packs to index 0.
            std::memset(out, 0, static_cast<size_t>(n));
            return;
        }
        for (int i = 0; i < n; ++i, rgb += 3)
            out[i] = keyed && IsKey(rgb[0], rgb[1], rgb[2]) ? 0 : table[InverseIndex(rgb[0], rgb[1], rgb[2])];
        return;
    }
    // Above 8 bits keyed plays no part, since pure green packs to its own fixed value either way.
    uint8_t* out = row + 2 * x;
    const bool fifteen = SBPP == 15;
    for (int i = 0; i < n; ++i, rgb += 3) {
        const uint16_t t =
            fifteen ? PackTexel15(rgb[0], rgb[1], rgb[2]) : PackTexel16(rgb[0], rgb[1], rgb[2]);
        std::memcpy(out + 2 * i, &t, 2);
    }
}

// A longer file passes, and the readers ignore what follows the picture. After true the caller
// closes the file; after false there is nothing left to close.
bool OpenPicture(plat::File& file, const char* name, long bytes) {
    if (!file.Open(name, "rb")) return false;
    if (file.Size() < bytes) {
        file.Close();
        return false;
    }
    return true;
}

int LoadTPageRAW(int page, const char* name) {
    plat::LogCall("LoadTPageRAW");
    DebugPrintf("LoadTPageRAW(%i)\n", page);
    if (page < 0 || page >= SOFTTPAGE_COUNT) return 0;
    // At 8 bits nothing is allocated here, so the page must exist already or the load ends with 0.
    if (SBPP != 8) AllocateSoftTPage(page);
    uint8_t* dst = SoftTPages[page];
    if (!dst) return 0;
    if (SBPP == 8 && std::strcmp(name, "general\\zarvor.raw") == 0) {
        LoadBlueScaleFlag(dst);
        return 1;
    }
    plat::File f;
    if (!OpenPicture(f, name, kPageTexels * 3)) return 1;
    const int bytesPerTexel = SBPP == 8 ? 1 : 2;
    uint8_t row[kRowBytes];
    for (int y = 0; y < 256; ++y) {
        f.Read(row, sizeof row);
        StoreTexels(dst + y * 256 * bytesPerTexel, 0, row, 256, true);
    }
    f.Close();
    return 2;
}

void D3D_LoadTPageRGB(int page, const char* name) {
    plat::LogCall("D3D_LoadTPageRGB");
    DebugPrintf("D3D_LoadTPageRGB(%i,%s)\n", page, name);
    if (!CreateTPageBuffer(page)) return;
    const int rgb = LoadRGBFile(name, TPage[page], kPageTexels);
    d3dappi.TPageStatus[page] = 1;
    TPageSize[page] = {256, 256};
    // LoadRGBFile gives 0 only after expanding a substitute, so a missing file is marked with
    // format 2 just like a good read.
    d3dappi.TPageFormat[page] = rgb == 1 ? 2 : 1;
}

int S3D_LoadTextureIntoTPageRAW(const char* name, uint8_t* page, int w, int h, int x, int y) {
    plat::LogCall("S3D_LoadTextureIntoTPageRAW");
    DebugPrintf("S3D_LoadTextureIntoTPageRAW\n");
    // These bounds keep each row inside both the page line and the 768-byte buffer: w = 64 fits at
    // x = 192 but is refused at x = 193.
    if (!page || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > 256 || y + h > 256) return 0;
    plat::File f;
    if (!OpenPicture(f, name, long{w} * h * 3)) return 0;
    const int bytesPerTexel = SBPP == 8 ? 1 : 2;
    uint8_t row[kRowBytes];
    for (int k = 0; k < h; ++k) {
        f.Read(row, static_cast<size_t>(w) * 3);
        uint8_t* line = page + (y + k) * 256 * bytesPerTexel;
        StoreTexels(line, x, row, w, true);
    }
    return f.Close();
}

int D3D_LoadTextureIntoTPageRGB(const char* name, uint8_t* page, int w, int h, int x, int y) {
    plat::LogCall("D3D_LoadTextureIntoTPageRGB");
    if (!page || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > 256 || y + h > 256) return 0;
    plat::File f;
    if (!OpenPicture(f, name, long{w} * h * 3)) return 0;
    for (int k = 0; k < h; ++k) f.Read(page + (y + k) * kRowBytes + x * 3, static_cast<size_t>(w) * 3);
    return f.Close();
}

int LoadRGBFile(const char* name, uint8_t* destination, int n) {
    char copy[129];
    std::strncpy(copy, name, 128);
    copy[128] = 0;
    if (TextureMemoryClass == 4) {
        for (const char* sub : kSubstitutes) {
            if (std::strcmp(copy, sub) != 0) continue;
            char alt[129];
            std::strcpy(alt, copy);
            // The new ending is as long as the old one, so the terminator stays in place. Names in
            // kSubstitutes must therefore end in a dot and three characters.
            std::memcpy(alt + std::strlen(alt) - 4, ".256", 4);
            const char* shortName = std::strrchr(alt, '\\');
            DebugPrintf("%s\n", shortName ? shortName + 1 : alt);
            // A missing substitute writes nothing: the page stays an RGB page.
            return LoadPaletteImage(alt, destination) ? 0 : 1;
        }
    }
    plat::File f;
    if (!f.Open(copy, "rb")) {
        DebugPrintf("ERROR : File %s error %s\n", copy, f.Error().c_str());
        return 1;
    }
    // A file shorter than its picture is refused whole rather than read in part.
    if (f.Size() < long{n} * 3) {
        DebugPrintf("ERROR : File %s error %s\n", copy, "shorter than its picture");
        f.Close();
        return 1;
    }
    f.Read(destination, static_cast<size_t>(n) * 3);
    f.Close();
    return 1;
}

bool LoadPaletteImage(const char* name, uint8_t* destination) {
    plat::File f;
    // The layout is a 768-byte palette, four skipped bytes and 65536 indices, 66308 bytes in all.
    // The whole page is expanded, so the destination needs 196608 bytes whatever n LoadRGBFile was
    // given.
    if (!OpenPicture(f, name, 768 + 4 + kPageTexels)) return false;
    uint8_t palette[768];
    f.Read(palette, sizeof palette);
    uint8_t skip[4];
    f.Read(skip, sizeof skip);
    uint8_t row[256];
    for (int y = 0; y < 256; ++y) {
        f.Read(row, sizeof row);
        ExpandPaletteRow(destination + y * kRowBytes, palette, row);
    }
    f.Close();
    return true;
}

bool LoadTextureRAW(const char* name, uint8_t* destination, int n) {
    DebugPrintf("LoadTextureRAW\n");
    plat::File f;
    if (!OpenPicture(f, name, long{n} * 3)) return false;
    // A row's worth of texels a read.
    uint8_t block[kRowBytes];
    for (int i = 0; i < n; i += 256) {
        // The last block may be shorter: n = 600 is read as 256, 256 and 88 texels.
        const int k = std::min(256, n - i);
        f.Read(block, static_cast<size_t>(k) * 3);
        StoreTexels(destination, i, block, k, false);
    }
    f.Close();
    return true;
}

void LoadBlueScaleFlag(uint8_t* destination) {
    DebugPrintf("LoadBlueScaleFlag\n");
    plat::File f;
    if (!OpenPicture(f, "general\\zarvor.bit", kPageTexels * 3)) return;
    uint8_t row[kRowBytes];
    for (int y = 0; y < 256; ++y) {
        f.Read(row, sizeof row);
        BlueScaleRow(destination + y * 256, row);
    }
    f.Close();
}
