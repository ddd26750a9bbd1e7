// Software texture page storage: separate 16-bit pages at 15 and 16 bits per pixel, one block of
// 32 palette-index pages at 8 bits.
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
