// Texture page and picture readers for both back ends, and the packing of RGB into the screen
// depth with the colour key.
#pragma once
#include <cstdint>

// Page packing: pure green (five-bit levels 0, 31, 0) is the colour key.
uint16_t PackTexel15(uint8_t r, uint8_t g, uint8_t b);
uint16_t PackTexel16(uint8_t r, uint8_t g, uint8_t b);
uint8_t PackTexel8(uint8_t r, uint8_t g, uint8_t b);
// The palette entry nearest to a colour, through InverseColourTable (index 0 when there is none).
uint8_t InverseColour(uint8_t r, uint8_t g, uint8_t b);
// Writes n texels from x on into a page row, packed for the screen depth SBPP from n RGB triples;
// keyed packing or, for keyed == false, every texel through the palette at 8 bits.
void StoreTexels(uint8_t* row, int x, const uint8_t* rgb, int n, bool keyed);

// Software page from a 256 x 256 RGB file: 2 read, 1 missing (or the blue-level map loaded),
// 0 when the page buffer could not be had.
int LoadTPageRAW(int page, const char* name);
void D3D_LoadTPageRGB(int page, const char* name);
// A w x h RGB picture into a 256-texel-wide page at (x, y): 0 when missing, else the close result.
int S3D_LoadTextureIntoTPageRAW(const char* name, uint8_t* page, int w, int h, int x, int y);
int D3D_LoadTextureIntoTPageRGB(const char* name, uint8_t* page, int w, int h, int x, int y);
// n RGB texels into destination: 1 when RGB was read or the file is missing, 0 when an 8-bit
// substitute was expanded.
int LoadRGBFile(const char* name, uint8_t* destination, int n);
// Expands a ".256" picture into 65536 RGB texels; false when missing or short.
bool LoadPaletteImage(const char* name, uint8_t* destination);
// n texels packed for the screen depth, never keyed at 8 bits; false when missing or short.
bool LoadTextureRAW(const char* name, uint8_t* destination, int n);
// The 8-bit backdrop levels 0..3 from the blue of "general\zarvor.bit".
void LoadBlueScaleFlag(uint8_t* destination);

namespace plat {
class File;
}
// Opens a picture of a fixed size: false when the file is missing or shorter than bytes, which
// the readers treat alike (the destination keeps its contents).
bool OpenPicture(plat::File& file, const char* name, long bytes);
