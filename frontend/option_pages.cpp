/*
 * Moves the software texture pages between 8-bit and 16-bit storage and refills the front-end
 * pages afterwards. Each switch drops the old storage first and ends in the shared reload, since
 * the dropped pages hold no pictures any more. The reload reads a fixed table of pages, then the
 * backdrop and three option sheets, whose places follow from the backdrop's role word.
 */
#include "frontend/option_pages.h"

#include <cstdint>
#include <cstdlib>

#include "core/debug.h"
#include "core/tpage_state.h"
#include "data/texture_readers.h"
#include "frontend/backdrop.h"
#include "frontend/frontend_state.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"

// The page pointers are nulled, not freed one by one, because the single free of the 8-bit area
// releases that storage.
void S3D_Textures8to16() {
    DebugPrintf("S3D_Textures8to16\n");
    for (uint8_t*& entry : SoftTPages) entry = nullptr;
    std::free(TPageArea8);
    TPageArea8 = nullptr;
    S3D_ReLoadOptionTPages();
}

// The 8-bit area has to be allocated before the reload writes pages into it.
void S3D_Textures16to8() {
    DebugPrintf("S3D_Textures16to8\n");
    FreeSoftTPages();
    Allocate8BitTextureArea();
    S3D_ReLoadOptionTPages();
}

const OptionPageFile OptionPageFiles[OPTION_PAGE_FILES] = {
    {0, "ruin\\ruin00.raw"},       {1, "ruin\\ruin03.raw"},           {2, "ruin\\ruin01.raw"},
    {3, "factory\\fact00.raw"},    {4, "factory\\fact01.raw"},        {5, "factory\\fact02.raw"},
    {6, "island\\island01.raw"},   {7, "island\\island04.raw"},       {8, "island\\island03.raw"},
    {9, "island\\island02.raw"},   {10, "city\\city02.raw"},          {11, "city\\city00.raw"},
    {12, "emerald\\cas00.raw"},    {13, "bin\\option\\option00.raw"}, {14, "general\\player00.raw"},
    {15, "general\\player01.raw"}, {16, "general\\icon01.raw"},
};

namespace {

// The option sheets follow the backdrop page.
const char* const OPTION_SHEETS[] = {"bin\\option\\opt00.raw", "bin\\option\\opt01.raw",
                                     "bin\\option\\ctrl00.raw"};

// The role word comes from the scene set-up; a page past the table is not loaded.
void LoadPageInRange(int32_t page, const char* name) {
    if (page >= 0 && page < SOFTTPAGE_COUNT) LoadTPageRAW(page, name);
}

} // namespace

// The tint follows the backdrop's load, which would otherwise overwrite it with untinted texels.
// With the backdrop on page 17 the sheets go to 18, 19 and 20.
void S3D_ReLoadOptionTPages() {
    DebugPrintf("S3D_ReLoadOptionTPages\n");
    for (const OptionPageFile& f : OptionPageFiles) LoadTPageRAW(f.page, f.name);
    const int32_t backdrop = TPageRoles[TPAGEROLE_BACKDROP];
    LoadPageInRange(backdrop, "general\\zarvor.raw");
    S3D_TintBackdropPage(BackdropTint[0], BackdropTint[1], BackdropTint[2]);
    for (int i = 0; i < 3; ++i) LoadPageInRange(backdrop + 1 + i, OPTION_SHEETS[i]);
}
