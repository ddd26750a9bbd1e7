/*
 * Loads the ground of a course: a 320 x 384 RGB sheet of 32 x 32 tiles, ten across and twelve
 * down, and the map of tile numbers. One sheet loader packs the tiles into PlayfieldTiles at the
 * screen's depth, the other lays them out as RGB on two texture pages. Both read one sheet row at
 * a time and scatter it over the ten tiles it crosses.
 */
#include "data/ground.h"

#include <cstring>

#include "core/debug.h"
#include "core/framework_state.h"
#include "core/screen_state.h"
#include "core/tpages.h"
#include "data/data_state.h"
#include "data/texture_readers.h"
#include "platform/calllog.h"
#include "platform/os/files.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"

namespace {
constexpr int kSheetW = 320, kSheetH = 384;
constexpr long kSheetBytes = long{kSheetW} * kSheetH * 3;
} // namespace

void LoadPlayfieldTilesRGB(const char* name) {
    plat::LogCall("LoadPlayfieldTilesRGB");
    DebugPrintf("LoadPlayfieldTilesRGB\n");
    plat::File f;
    if (!OpenPicture(f, name, kSheetBytes)) return;
    // An 8-bit screen stores one byte a texel, the deeper ones a 16-bit word.
    const int bytesPerTexel = SBPP == 8 ? 1 : 2;
    uint8_t row[kSheetW * 3];
    // Sheet row y holds texel row y % 32 of tiles (y / 32) * 10 .. + 9.
    for (int y = 0; y < kSheetH; ++y) {
        f.Read(row, sizeof row);
        for (int tx = 0; tx < kSheetW / 32; ++tx) {
            const int tile = (y / 32) * 10 + tx;
            // Tiles lie one after another, so sheet row 33 at tx 2 goes to texel row 1 of tile 12.
            uint8_t* line = PlayfieldTiles + (tile * PLAYFIELDTILE_TEXELS + (y % 32) * 32) * bytesPerTexel;
            StoreTexels(line, 0, row + 3 * 32 * tx, 32, true);
        }
    }
    f.Close();
}

void D3D_LoadPlayfieldTilesRGB(const char* name) {
    plat::LogCall("D3D_LoadPlayfieldTilesRGB");
    DebugPrintf("D3D_LoadPlayfieldTilesRGB\n");
    for (int n = 0; n < 2; ++n) {
        // A page holds 64 tiles, so the sheet's 120 need two pages with consecutive numbers.
        const int page = TPageRoles[TPAGEROLE_PLAYFIELD] + n;
        if (!CreateTPageBuffer(page)) return;
        d3dappi.TPageStatus[page] = 1;
        d3dappi.TPageFormat[page] = 2;
        TPageSize[page] = {256, 256};
    }
    plat::File f;
    if (!OpenPicture(f, name, kSheetBytes)) return;
    uint8_t row[kSheetW * 3];
    for (int y = 0; y < kSheetH; ++y) {
        f.Read(row, sizeof row);
        for (int tx = 0; tx < 10; ++tx) {
            const int tile = (y / 32) * 10 + tx;
            uint8_t* page = TPage[TPageRoles[TPAGEROLE_PLAYFIELD] + tile / 64];
            // A page is 8 x 8 tiles with 768 bytes a row. Tile 75 is on the second page at tile
            // row 1, column 3, so its first texel is at 32 * 768 + 3 * 96 = 24864.
            uint8_t* dst = page + (((tile / 8) % 8) * 32 + y % 32) * 768 + (tile % 8) * 32 * 3;
            std::memcpy(dst, row + tx * 32 * 3, 32 * 3);
        }
    }
    f.Close();
}

int LoadPlayfieldMap(const char* name) {
    plat::LogCall("LoadPlayfieldMap");
    plat::File f;
    if (!OpenPicture(f, name, PLAYFIELDMAP_SIZE)) return 0;
    f.Read(PlayfieldMap, PLAYFIELDMAP_SIZE);
    // Numbers past the sheet's 120 tiles name no tile (and pages past the two ground pages).
    for (uint8_t& cell : PlayfieldMap)
        if (cell >= PLAYFIELDTILE_COUNT) cell = 0;
    return f.Close();
}
