// Software texture page storage: separate 16-bit pages at 15 and 16 bits per pixel, one block of
// 32 palette-index pages at 8 bits, and the switch between the two when the depth changes.
#pragma once
#include <cstdint>

// The 15/16-bit page of this number, allocated (cleared) the first time it is needed. Null when
// the number is past the page table or the allocation failed.
uint8_t* AllocateSoftTPage(int page);
// Releases what the page table holds at either depth (the 8-bit block, or every 16-bit page) and
// empties every entry.
void FreeSoftTPages();
// Replaces the 8-bit block by a new one and points all 32 entries into it.
void Allocate8BitTextureArea();
// Depth changes of the software screen: the storage switches, then the front-end pages are
// loaded again in the new depth.
void S3D_Textures8to16();
void S3D_Textures16to8();
// Reloads the pages of the front-end screens in the current depth, with the backdrop tinted.
void S3D_ReLoadOptionTPages();

// The menu scene's texture pages 0..16 and the files they are read from, in loading order.
struct OptionPageFile {
    int page;
    const char* name;
};
constexpr int OPTION_PAGE_FILES = 17;
extern const OptionPageFile OptionPageFiles[OPTION_PAGE_FILES];
