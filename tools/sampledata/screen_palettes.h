// The 8-bit palettes of the front-end screens, derived from the pictures each screen shows: a
// colour quantiser over their texels, with entries kept for the colours the screens draw
// themselves. The program carries the result as tables (raster/screen_palettes.cpp), which
// `sampledata --out DIR --palette-source FILE` writes from a generated tree.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/sampledata/image.h"

namespace sampledata {

using PaletteBytes = std::array<uint8_t, 768>;

struct ScreenPaletteSource {
    std::string name;                  // the table's name in the program
    std::vector<std::string> pictures; // game paths of the RGB pictures and pages the screen shows
    std::vector<Rgb> fixed;            // colours the screen draws that get entries of their own
};

// Every screen palette, in the order of the program's tables (the twelve ending pictures last).
std::vector<ScreenPaletteSource> ScreenPaletteSources();

// The colours of the 8-bit backdrop's three levels under a tint, as the 16-bit screen shows them.
std::vector<Rgb> BackdropLevelColours(int red, int green, int blue);

// Entry 0 the key green, a 3 x 3 x 3 cube so that shaded colours find a near entry, the fixed
// colours, and in the entries left the centres of the pictures' colours (median cut refined by a
// few k-means rounds, in integers, so that every build gives the same bytes). Key texels of the
// pictures are left out.
PaletteBytes QuantisePalette(const std::vector<std::vector<uint8_t>>& pictures,
                             const std::vector<Rgb>& fixed);

// Every palette of the sources over the pictures `read` gives (a game path to its bytes).
std::vector<PaletteBytes>
MakeScreenPalettes(const std::function<std::vector<uint8_t>(const std::string&)>& read);

// The C++ source of the program's tables.
std::string ScreenPaletteTableSource(const std::vector<PaletteBytes>& palettes);

} // namespace sampledata
