#include "raster/texture_pages.h"

#include <cstdlib>

#include "core/debug.h"
#include "core/spare_buffers.h"
#include "platform/calllog.h"
#include "raster/raster_state.h"

uint8_t* AllocateSoftTPage(int page) {
    if (page < 0 || page >= SOFTTPAGE_COUNT) return nullptr;
    if (!SoftTPages[page]) SoftTPages[page] = SpareSoftTPages.Take();
    return SoftTPages[page];
}

void FreeSoftTPages() {
    SpareSoftTPages.FreeAll();
    if (TPageArea8) {
        // The 8-bit entries point into the block and own nothing.
        for (uint8_t*& entry : SoftTPages) entry = nullptr;
        std::free(TPageArea8);
        TPageArea8 = nullptr;
        return;
    }
    for (uint8_t*& entry : SoftTPages) {
        std::free(entry);
        entry = nullptr;
    }
}

// The pages start at the block's first 64 KB boundary, so no page straddles one; the block has
// room for that boundary as well as the 32 pages.
void Allocate8BitTextureArea() {
    DebugPrintf("Allocate8BitTextureArea\n");
    plat::LogCall("Allocate8BitTextureArea");
    if (TPageArea8) std::free(TPageArea8);
    TPageArea8 = static_cast<uint8_t*>(std::calloc(1, TPAGEAREA8_BYTES));
    if (!TPageArea8) {
        for (uint8_t*& entry : SoftTPages) entry = nullptr;
        return;
    }
    const uintptr_t base = reinterpret_cast<uintptr_t>(TPageArea8);
    uint8_t* first = TPageArea8 + ((TPAGE8_BYTES - base % TPAGE8_BYTES) % TPAGE8_BYTES);
    for (int i = 0; i < SOFTTPAGE_COUNT; ++i) SoftTPages[i] = first + i * TPAGE8_BYTES;
}
