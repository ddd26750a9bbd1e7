/*
 * Turns a 768-byte palette into lookup tables that let 8-bit drawing mix colours by index.
 * InstallPalette stores the colours in PaletteRGB, allocates absent tables and rebuilds those its
 * flags name. The light, blend, add and sub builders read their results out of InverseColourTable,
 * so that one has to be current before they run; a builder whose table is null does nothing. The
 * display palette object is separate: CreateZarvoRPalette makes it from pal, and ClosePaletteStuff
 * drops it along with the tables.
 */
#include "raster/palette.h"

#include <algorithm>
#include <climits>
#include <new>

#include "core/debug.h"
#include "core/errors.h"
#include "core/framework_state.h"
#include "platform/calllog.h"
#include "raster/raster_state.h"

namespace {

// Each channel must already lie in 0..255, since the index is not checked: (255, 128, 8) gives 31
// * 1024 + 16 * 32 + 1 = 32257, and white gives the last byte, 32767.
inline uint8_t NearestColour(int32_t r, int32_t g, int32_t b) {
    return InverseColourTable[(r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3)];
}

// Allocates the table when it is absent; true when this call allocated it.
bool AllocateTable(uint8_t*& table, int bytes) {
    if (table) return false;
    // A failed allocation leaves the pointer null instead of throwing, and the next InstallPalette
    // tries again.
    table = new (std::nothrow) uint8_t[bytes];
    return table != nullptr;
}

void FreeTable(uint8_t*& table) {
    delete[] table;
    table = nullptr;
}

// A table over every (screen, source) pair of palette entries.
template <class Mix> void BuildPairTable(uint8_t* table, Mix mix) {
    if (!table || !InverseColourTable) return;
    for (int s = 0; s < PALETTE_ENTRIES; ++s) {
        // The screen entry picks the row and the source entry the column: screen 2 with source 5
        // is byte 517.
        const PaletteColour& d = PaletteRGB[s];
        for (int t = 0; t < PALETTE_ENTRIES; ++t) table[s * 256 + t] = mix(d, PaletteRGB[t]);
    }
}

} // namespace

void SetPaletteRGB(const uint8_t* palette) {
    for (plat::PALETTEENTRY& e : pal) e.peRed = e.peGreen = e.peBlue = 0;
    for (int i = 0; i < PALETTE_ENTRIES; ++i)
        PaletteRGB[i] = PaletteColour{palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
    // Entry 0 is the colour key, so whatever colour the palette gives it is dropped and mixes see
    // black.
    PaletteRGB[0] = PaletteColour{0, 0, 0};
}

void InstallPalette(const uint8_t* palette, uint32_t flags) {
    plat::LogCall("InstallPalette");
    SetPaletteRGB(palette);
    if (AllocateTable(InverseColourTable, INVERSECOLOUR_BYTES)) flags |= PALETTE_BUILD_INVERSE;
    // The three levels share one flag, so a single missing table rebuilds them all.
    for (int level = 1; level <= 3; ++level)
        if (AllocateTable(BlendTables[level], PALETTEPAIR_BYTES)) flags |= PALETTE_BUILD_BLEND;
    if (AllocateTable(AddTable, PALETTEPAIR_BYTES)) flags |= PALETTE_BUILD_ADD;
    if (AllocateTable(SubTable, PALETTEPAIR_BYTES)) flags |= PALETTE_BUILD_SUB;
    if (AllocateTable(PaletteLightTable, PALETTELIGHT_BYTES)) flags |= PALETTE_BUILD_LIGHT;

    // The inverse table first: the others look their colours up in it.
    if (flags & PALETTE_BUILD_INVERSE) BuildInverseColourTable();
    if (flags & PALETTE_BUILD_BLEND)
        for (int level = 1; level <= 3; ++level) BuildBlendTable(BlendTables[level], 256 * level);
    if (flags & PALETTE_BUILD_ADD) BuildAddTable();
    if (flags & PALETTE_BUILD_SUB) BuildSubTable();
    if (flags & PALETTE_BUILD_LIGHT) BuildPaletteLightTable();
}

// Each 5-bit cell maps to the entry 1..255 nearest to the cell's lowest colour, under a weighted
// distance; among equal distances the lowest index wins. The search starts above any distance an
// entry can have, so entry 0 (the key) is never chosen.
void BuildInverseColourTable() {
    if (!InverseColourTable) return;
    uint8_t* out = InverseColourTable;
    for (int r5 = 0; r5 < 32; ++r5)
        for (int g5 = 0; g5 < 32; ++g5)
            for (int b5 = 0; b5 < 32; ++b5) {
                int32_t best = INT32_MAX;
                int bestIndex = 0;
                for (int k = 1; k < PALETTE_ENTRIES; ++k) {
                    const int32_t dr = 4 * (PaletteRGB[k].red - 8 * r5);
                    const int32_t dg = 5 * (PaletteRGB[k].green - 8 * g5);
                    const int32_t db = 3 * (PaletteRGB[k].blue - 8 * b5);
                    // The squared sum punishes errors that pull the channels the same way: red off
                    // by 10 and green by -8 give 40 and -40, distance 3200, but with both positive
                    // the distance is 9600.
                    const int32_t sum = dr + dg + db;
                    const int32_t d = dr * dr + dg * dg + db * db + sum * sum;
                    if (d < best) {
                        best = d;
                        bestIndex = k;
                    }
                }
                *out++ = uint8_t(bestIndex);
            }
}

// Levels 0..7 per channel move it by (level - 3) x 32, clamped to 0..255.
void BuildPaletteLightTable() {
    if (!PaletteLightTable || !InverseColourTable) return;
    uint8_t* out = PaletteLightTable;
    for (int c = 0; c < PALETTE_ENTRIES; ++c)
        for (int lr = 0; lr < 8; ++lr)
            for (int lg = 0; lg < 8; ++lg)
                for (int lb = 0; lb < 8; ++lb) {
                    // Level 3 leaves a channel alone, 0 takes off 96 and 7 adds 128, so red 200 at
                    // level 7 is 328 and clamps to 255. The result is stored at c * 512 + lr * 64
                    // + lg * 8 + lb.
                    const int32_t r = std::clamp(PaletteRGB[c].red + (lr - 3) * 32, 0, 255);
                    const int32_t g = std::clamp(PaletteRGB[c].green + (lg - 3) * 32, 0, 255);
                    const int32_t b = std::clamp(PaletteRGB[c].blue + (lb - 3) * 32, 0, 255);
                    *out++ = NearestColour(r, g, b);
                }
}

// The mix in 1024ths, divided back and cut to 5 bits a channel in one shift.
void BuildBlendTable(uint8_t* table, int32_t weight) {
    BuildPairTable(table, [weight](const PaletteColour& s, const PaletteColour& t) {
        // The later shift by 13 is 10 for the 1024ths plus 3 for the cut: weight 256, screen 200
        // and source 40 sum to 163840, which is cell 20, the same as 160 / 8.
        const int32_t r = (1024 - weight) * s.red + weight * t.red;
        const int32_t g = (1024 - weight) * s.green + weight * t.green;
        const int32_t b = (1024 - weight) * s.blue + weight * t.blue;
        return InverseColourTable[(r >> 13) * 1024 + (g >> 13) * 32 + (b >> 13)];
    });
}

void BuildAddTable() {
    BuildPairTable(AddTable, [](const PaletteColour& s, const PaletteColour& t) {
        return NearestColour(std::min(s.red + t.red, 255), std::min(s.green + t.green, 255),
                             std::min(s.blue + t.blue, 255));
    });
}

// Screen minus source.
void BuildSubTable() {
    BuildPairTable(SubTable, [](const PaletteColour& s, const PaletteColour& t) {
        // The bytes widen to int first, so 50 - 80 is -30 and clamps to 0 instead of wrapping.
        return NearestColour(std::max(s.red - t.red, 0), std::max(s.green - t.green, 0),
                             std::max(s.blue - t.blue, 0));
    });
}

void FreePaletteTables() {
    FreeTable(InverseColourTable);
    for (int level = 1; level <= 3; ++level) FreeTable(BlendTables[level]);
    FreeTable(AddTable);
    FreeTable(SubTable);
    FreeTable(PaletteLightTable);
}

void ClosePaletteStuff() {
    plat::LogCall("ClosePaletteStuff");
    FreePaletteTables();
    if (ZarvoRPalette) {
        ZarvoRPalette->Release();
        ZarvoRPalette = nullptr;
    }
}

void CreateZarvoRPalette() {
    plat::LogCall("CreateZarvoRPalette");
    if (!d3dappi.lpDD || !d3dappi.lpFrontBuffer) return;
    // A non-zero result is a failure. The colours come from pal, not PaletteRGB, so they are those
    // pal holds at this moment.
    if (int32_t r =
            d3dappi.lpDD->CreatePalette(plat::DDPCAPS_8BIT | plat::DDPCAPS_ALLOW256, pal, &ZarvoRPalette)) {
        DebugPrintf("CreatePalette failed - %s\n", D3DAppErrorText(r));
        return;
    }
    if (int32_t r = d3dappi.lpFrontBuffer->SetPalette(ZarvoRPalette))
        DebugPrintf("SetPalette failed - %s\n", D3DAppErrorText(r));
}
