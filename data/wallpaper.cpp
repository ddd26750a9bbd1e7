#include "data/wallpaper.h"

#include <cstring>

#include "core/debug.h"
#include "core/framework_state.h"
#include "core/screen_state.h"
#include "core/texel_loop.h"
#include "core/tpages.h"
#include "data/texture_readers.h"
#include "platform/calllog.h"
#include "platform/os/files.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"

namespace {
constexpr int kW = 640, kH = 480;
constexpr long kBytes = long{kW} * kH * 3;

// The piece of the picture texel (x, y): page offset 0..5 and the texel on that page.
TEXEL_LOOP int PieceOf(int x, int y) {
    return (y / 256) * 3 + x / 256;
}

// Row y of the picture onto the software pages it falls on (a null page is skipped).
TEXEL_LOOP void StoreSoftRow(uint8_t* const pages[6], int y, const uint8_t* row) {
    for (int x = 0; x < kW; ++x) {
        uint8_t* page = pages[PieceOf(x, y)];
        if (!page) continue;
        const uint8_t* p = row + 3 * x;
        const int offset = (y % 256) * 256 + x % 256;
        // Pictures have no transparent texels: every key value is moved off the key.
        if (SBPP == 8) {
            uint8_t t = InverseColour(p[0], p[1], p[2]);
            if (t == 0) t = InverseColourTable ? InverseColourTable[0x3E1] : 0;
            page[offset] = t;
            continue;
        }
        uint16_t t;
        if (SBPP == 15) {
            t = PackTexel15(p[0], p[1], p[2]);
            if (t == 0x03E0) t = 0x03E1;
        } else {
            t = static_cast<uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
            if (t == 0x07C0 || t == 0x07E0) t = static_cast<uint16_t>(t + 1);
        }
        std::memcpy(page + 2 * offset, &t, 2);
    }
}

// Row y of the picture onto the device pages, the key colour moved off the key.
TEXEL_LOOP void StoreDeviceRow(int y, uint8_t* row) {
    for (int x = 0; x < kW; ++x) {
        uint8_t* p = row + 3 * x;
        if (p[1] > 247 && p[0] < 8 && p[2] < 8) p[2] = static_cast<uint8_t>(p[2] + 8);
        uint8_t* page = TPage[TPageRoles[TPAGEROLE_PICTURE] + PieceOf(x, y)];
        std::memcpy(page + ((y % 256) * 256 + x % 256) * 3, p, 3);
    }
}
} // namespace

int S3D_LoadWallpaper(const char* name) {
    plat::LogCall("S3D_LoadWallpaper");
    DebugPrintf("S3D_LoadWallpaper->0");
    uint8_t* pages[6] = {};
    for (int n = 0; n < 6; ++n) {
        const int page = TPageRoles[TPAGEROLE_PICTURE] + n;
        if (page < 0 || page >= SOFTTPAGE_COUNT) continue;
        if (SBPP != 8) AllocateSoftTPage(page);
        pages[n] = SoftTPages[page];
    }
    plat::File f;
    if (!OpenPicture(f, name, kBytes)) return 0;
    uint8_t row[kW * 3];
    for (int y = 0; y < kH; ++y) {
        f.Read(row, sizeof row);
        StoreSoftRow(pages, y, row);
    }
    f.Close();
    DebugPrintf("...1\n");
    return 1;
}

void D3D_LoadWallpaper(const char* name) {
    plat::LogCall("D3D_LoadWallpaper");
    DebugPrintf("D3D_LoadWallpaper\n");
    for (int n = 0; n < 6; ++n) {
        const int page = TPageRoles[TPAGEROLE_PICTURE] + n;
        const bool made = CreateTPageBuffer(page);
        DebugPrintf("TPage[%i]=%x\n", page, made ? 1u : 0u);
        if (!made) return;
        d3dappi.TPageFormat[page] = 2;
        TPageSize[page] = {256, 256};
        d3dappi.TPageStatus[page] = 1;
    }
    plat::File f;
    if (!OpenPicture(f, name, kBytes)) return;
    uint8_t row[kW * 3];
    for (int y = 0; y < kH; ++y) {
        f.Read(row, sizeof row);
        StoreDeviceRow(y, row);
    }
    f.Close();
}
