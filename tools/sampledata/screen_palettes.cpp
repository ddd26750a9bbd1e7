/*
 * Turns the pictures each front-end screen shows into a 256-colour palette for it, and prints the
 * palettes as C++ source. ScreenPaletteSources lists the screens; MakeScreenPalettes reads each
 * screen's pictures through a callback and hands them to QuantisePalette. That reserves entry 0
 * for the key, keeps a coarse colour cube and the screen's fixed colours, and fills the rest from
 * a histogram by median cut followed by refinement. ScreenPaletteTableSource pairs palettes with
 * the same list by index, so both must follow one order.
 */
#include "tools/sampledata/screen_palettes.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace sampledata {
namespace {

constexpr int kEntries = 256, kCubeLevels = 3, kRounds = 6;
constexpr int kBins = 32 * 32 * 32;

// A 5-bit channel as the 16-bit screens show it.
int Expand5(int v) {
    // Repeating the top bits in the low ones spreads 0..31 over the full 0..255: 31 gives 248 | 7
    // = 255, and 16 gives 128 | 4 = 132.
    return (v << 3) | (v >> 2);
}

// Histogram emits only bins that were hit, so count is at least 1 and no box of bins has a zero
// total.
struct Bin {
    int c[3]; // 8-bit colour of the bin
    long count;
};

// Histogram over 5 bits a channel, the resolution of the 8-bit inverse colour table.
std::vector<Bin> Histogram(const std::vector<std::vector<uint8_t>>& pictures) {
    std::vector<long> counts(kBins, 0);
    for (const std::vector<uint8_t>& p : pictures)
        for (size_t i = 0; i + 2 < p.size(); i += 3) {
            // Key texels are left out so that they pull no entry towards the key colour, which has
            // entry 0 to itself.
            if (IsKeyTexel({p[i], p[i + 1], p[i + 2]})) continue;
            // Packs five bits a channel with red on top: 200, 100, 50 becomes 25, 12, 6 and lands
            // in bin 25 * 1024 + 12 * 32 + 6 = 25990, which is later read back as 206, 99, 49.
            counts[(p[i] >> 3) << 10 | (p[i + 1] >> 3) << 5 | (p[i + 2] >> 3)] += 1;
        }
    std::vector<Bin> bins;
    for (int k = 0; k < kBins; ++k)
        if (counts[k])
            bins.push_back({{Expand5(k >> 10), Expand5((k >> 5) & 31), Expand5(k & 31)}, counts[k]});
    return bins;
}

// Median cut: the box with the most texels times its widest side is split at its texel median
// along that side, until there are `want` boxes or none can be split; each box gives its mean.
std::vector<std::array<int, 3>> MedianCut(std::vector<Bin> bins, int want) {
    // The boxes always divide the whole bin array into adjoining ranges, so sorting inside one box
    // leaves the others untouched. This is also why the bins are taken by value: the caller's
    // order survives.
    struct Box {
        size_t first, last; // bins[first, last)
    };
    // Returns the widest side of the box and stores its channel in axis. Starting from -1 means an
    // axis is set even when the box has no width; on a tie the earlier channel wins.
    auto extent = [&](const Box& b, int& axis) {
        int best = -1;
        for (int a = 0; a < 3; ++a) {
            int lo = 255, hi = 0;
            for (size_t i = b.first; i < b.last; ++i)
                lo = std::min(lo, bins[i].c[a]), hi = std::max(hi, bins[i].c[a]);
            if (hi - lo > best) best = hi - lo, axis = a;
        }
        return best;
    };
    std::vector<Box> boxes{{0, bins.size()}};
    while (static_cast<int>(boxes.size()) < want) {
        long bestScore = 0;
        size_t pick = boxes.size();
        int pickAxis = 0;
        for (size_t k = 0; k < boxes.size(); ++k) {
            // A box with a single bin cannot be divided further. Different bins differ in some
            // channel, so a box with two or more has a score above zero.
            if (boxes[k].last - boxes[k].first < 2) continue;
            int axis = 0;
            const long side = extent(boxes[k], axis);
            long texels = 0;
            for (size_t i = boxes[k].first; i < boxes[k].last; ++i) texels += bins[i].count;
            if (side * texels > bestScore) bestScore = side * texels, pick = k, pickAxis = axis;
        }
        // No box was picked, so each holds at most one bin: pictures with few colours give fewer
        // than `want` entries.
        if (pick == boxes.size()) break;
        Box& b = boxes[pick];
        // Bins equal along the axis keep their previous order, which makes the cut, and so the
        // palette, repeatable from run to run.
        std::stable_sort(bins.begin() + long(b.first), bins.begin() + long(b.last),
                         [pickAxis](const Bin& x, const Bin& y) { return x.c[pickAxis] < y.c[pickAxis]; });
        long total = 0, run = 0;
        for (size_t i = b.first; i < b.last; ++i) total += bins[i].count;
        // Both halves must keep at least one bin, so the cut starts after the first and the loop
        // stops before the last. With counts 1, 1, 6 half the total is never reached, and the cut
        // falls before the 6.
        size_t cut = b.first + 1;
        for (size_t i = b.first; i + 1 < b.last; ++i) {
            run += bins[i].count;
            cut = i + 1;
            if (2 * run >= total) break;
        }
        // The upper half is copied before b.last is overwritten, and b must not be used after the
        // push_back, which may move the boxes and leave the reference dangling.
        const Box upper{cut, b.last};
        b.last = cut;
        boxes.push_back(upper);
    }
    std::vector<std::array<int, 3>> centres;
    for (const Box& b : boxes) {
        long sum[3] = {0, 0, 0}, n = 0;
        for (size_t i = b.first; i < b.last; ++i) {
            for (int a = 0; a < 3; ++a) sum[a] += bins[i].c[a] * bins[i].count;
            n += bins[i].count;
        }
        // Only the single empty box of an empty histogram has n = 0. Adding n / 2 rounds the mean
        // to nearest instead of down.
        if (n)
            centres.push_back(
                {int((sum[0] + n / 2) / n), int((sum[1] + n / 2) / n), int((sum[2] + n / 2) / n)});
    }
    return centres;
}

// Squared distance is enough, since the callers only compare results.
long Distance(const int a[3], const std::array<int, 3>& b) {
    const long dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
    return dr * dr + dg * dg + db * db;
}

// Lloyd rounds: every bin goes to its nearest entry; the free entries move to their bins' mean,
// the kept ones stay.
void Refine(const std::vector<Bin>& bins, const std::vector<std::array<int, 3>>& kept,
            std::vector<std::array<int, 3>>& free) {
    // The number of rounds is fixed, with no test for convergence. Each round assigns all bins
    // against the entries of the previous one before any entry moves.
    for (int round = 0; round < kRounds; ++round) {
        // For each free entry: three channel sums weighted by texel count, then the count itself.
        std::vector<std::array<long, 4>> sums(free.size(), {0, 0, 0, 0});
        for (const Bin& b : bins) {
            long best = std::numeric_limits<long>::max();
            int pick = -1;
            for (const auto& k : kept) best = std::min(best, Distance(b.c, k));
            for (size_t f = 0; f < free.size(); ++f)
                if (const long d = Distance(b.c, free[f]); d < best) best = d, pick = int(f);
            // A kept entry is at least as near, ties included, so this bin is served already and
            // must not drag a free entry towards it.
            if (pick < 0) continue;
            for (int a = 0; a < 3; ++a) sums[size_t(pick)][a] += b.c[a] * b.count;
            sums[size_t(pick)][3] += b.count;
        }
        // A free entry that attracted no bins stays where it was, which also avoids a division by
        // zero.
        for (size_t f = 0; f < free.size(); ++f)
            if (const long n = sums[f][3])
                for (int a = 0; a < 3; ++a) free[f][a] = int((sums[f][a] + n / 2) / n);
    }
}

std::vector<std::string> MenuPictures() {
    std::vector<std::string> p = {
        "bin\\option\\option00.raw", "general\\player00.raw",     "general\\player01.raw",
        "general\\icon01.raw",       "bin\\option\\smode00.raw",  "bin\\option\\stamod00.raw",
        "bin\\option\\mp00.raw",     "bin\\option\\smpmod00.raw", "bin\\option\\schar00.raw",
        "bin\\option\\scrse00.raw",  "bin\\option\\scrse01.raw",  "bin\\option\\load00.raw",
        "bin\\option\\rank00.raw",   "bin\\option\\opt00.raw",    "bin\\option\\opt01.raw",
        "bin\\option\\ctrl00.raw",   "bin\\option\\net00.raw",    "bin\\result\\res00.raw",
        "bin\\emap\\zarvor.raw"};
    for (int n = 1; n <= 5; ++n) p.push_back("bin\\emap\\no" + std::to_string(n) + ".raw");
    return p;
}

} // namespace

std::vector<Rgb> BackdropLevelColours(int red, int green, int blue) {
    // The software tint's ramp (steps of 1/31 of the tint in 16.16, from one half) at the three
    // steps the 8-bit levels take.
    const int tint[3] = {red, green, blue};
    std::vector<Rgb> out;
    // A tint channel of 255 gives 5, 10 and 15 in five bits, hence 41, 82 and 123; a channel of 0
    // stays 0. The shift by 19 drops the 16 fraction bits and the low three bits of the 8-bit
    // value.
    for (int step : {5, 10, 15}) {
        uint8_t c[3];
        for (int a = 0; a < 3; ++a)
            c[a] = uint8_t(Expand5(((0x8000 + step * ((tint[a] << 16) / 31)) >> 19) & 31));
        out.push_back({c[0], c[1], c[2]});
    }
    return out;
}

std::vector<ScreenPaletteSource> ScreenPaletteSources() {
    // The menus' backdrop tints (the mode menus, the character and course select, load and save,
    // the time ranking, the options and the network lobby).
    constexpr int kMenuTints[][3] = {{0, 255, 0},   {255, 0, 0},   {255, 127, 63},
                                     {0, 0, 255},   {255, 0, 255}, {128, 64, 255},
                                     {128, 64, 32}, {64, 96, 128}, {64, 32, 128}};
    std::vector<Rgb> menuFixed;
    for (const auto& t : kMenuTints)
        for (Rgb c : BackdropLevelColours(t[0], t[1], t[2])) menuFixed.push_back(c);
    const std::vector<std::string> characters = {"general\\player00.raw", "general\\player01.raw"};
    std::vector<ScreenPaletteSource> sources = {
        {"TitlePalette",
         {"bin\\titles\\titles.raw", "bin\\titles\\titles00.raw", "general\\icon01.raw",
          "general\\player00.raw", "general\\player01.raw", "bin\\emap\\zarvor.raw"},
         {}},
        {"MenuPalette", MenuPictures(), menuFixed},
        {"CreditsPalette",
         {"bin\\credits\\credit00.raw", "bin\\credits\\views00.raw", "bin\\credits\\views01.raw",
          "bin\\credits\\views02.raw", "general\\player00.raw", "general\\player01.raw"},
         {}},
        {"EmeraldScreenPalette",
         {"bin\\result\\em00.raw", "bin\\result\\em01.raw", "general\\icon01.raw", "general\\player00.raw",
          "general\\player01.raw"},
         BackdropLevelColours(127, 255, 255)},
    };
    // The end palettes have to stay together at the end of the list, because the table writer
    // closes their array only after its last entry. Their order fixes their index in that array.
    const char* endPictures[] = {"emeralds", "zarvo",  "pimlo",  "dobrenth", "ixa",    "helvarth",
                                 "mzarvo",   "dpimlo", "mdobre", "mhelva",   "szarvo", "the_end"};
    for (size_t n = 0; n < std::size(endPictures); ++n)
        sources.push_back({"EndPalettes[" + std::to_string(n) + "]",
                           {std::string("bin\\end\\") + endPictures[n] + ".raw"},
                           {}});
    return sources;
}

PaletteBytes QuantisePalette(const std::vector<std::vector<uint8_t>>& pictures,
                             const std::vector<Rgb>& fixed) {
    std::vector<std::array<int, 3>> kept;
    for (int r = 0; r < kCubeLevels; ++r)
        for (int g = 0; g < kCubeLevels; ++g)
            for (int b = 0; b < kCubeLevels; ++b) {
                // Three levels give 0, 127 and 255 a channel. Without the key green 26 colours
                // remain, and they take entries 1 to 26 in every palette.
                const std::array<int, 3> e{r * 255 / (kCubeLevels - 1), g * 255 / (kCubeLevels - 1),
                                           b * 255 / (kCubeLevels - 1)};
                if (e != std::array<int, 3>{0, 255, 0}) kept.push_back(e); // entry 0 is the key
            }
    for (Rgb c : fixed) {
        const std::array<int, 3> e{c.r, c.g, c.b};
        // Fixed colours can coincide: tint 255, 127, 63 at step 5 and tint 128, 64, 32 at step 10
        // both give 41, 16, 8. Dropping repeats leaves more entries free.
        if (std::find(kept.begin(), kept.end(), e) == kept.end()) kept.push_back(e);
    }
    const std::vector<Bin> bins = Histogram(pictures);
    const int freeCount = kEntries - 1 - static_cast<int>(kept.size());
    std::vector<std::array<int, 3>> free =
        bins.empty() ? std::vector<std::array<int, 3>>{} : MedianCut(bins, freeCount);
    if (!free.empty()) Refine(bins, kept, free);
    // Orders the free entries from dark to light by a weighted brightness, with the channels
    // themselves breaking ties so that the order is fully determined.
    std::sort(free.begin(), free.end(), [](const auto& a, const auto& b) {
        const int la = 2 * a[0] + 5 * a[1] + a[2], lb = 2 * b[0] + 5 * b[1] + b[2];
        return la != lb ? la < lb : a < b;
    });
    // Starts zeroed, so entries left over when the pictures hold few colours are black.
    PaletteBytes out{};
    out[1] = 255; // entry 0: the key
    size_t i = 3;
    for (const auto* list : {&kept, &free})
        for (const auto& e : *list)
            for (int a = 0; a < 3 && i < out.size(); ++a) out[i++] = uint8_t(e[a]);
    return out;
}

std::vector<PaletteBytes>
MakeScreenPalettes(const std::function<std::vector<uint8_t>(const std::string&)>& read) {
    std::vector<PaletteBytes> out;
    for (const ScreenPaletteSource& s : ScreenPaletteSources()) {
        std::vector<std::vector<uint8_t>> pictures;
        // Pictures shared by several screens are read again for each one.
        for (const std::string& path : s.pictures) pictures.push_back(read(path));
        out.push_back(QuantisePalette(pictures, s.fixed));
    }
    return out;
}

std::string ScreenPaletteTableSource(const std::vector<PaletteBytes>& palettes) {
    const std::vector<ScreenPaletteSource> sources = ScreenPaletteSources();
    std::string text =
        "// The 8-bit palettes of the front-end screens, written by the sample-data generator\n"
        "// (sampledata --out DIR --palette-source FILE) from the pictures each screen shows: 256\n"
        "// colours of six hex digits r, g, b; entry 0 the key green.\n"
        "#include \"raster/screen_palettes.h\"\n\n"
        "namespace {\n\n"
        "constexpr int HexDigit(char c) {\n"
        "    return c <= '9' ? c - '0' : c - 'A' + 10;\n"
        "}\n\n"
        "template <size_t N> constexpr ScreenPalette FromHex(const char (&hex)[N]) {\n"
        "    static_assert(N == PALETTE_BYTES * 2 + 1, \"six hex digits for each of the 256 colours\");\n"
        "    ScreenPalette p{};\n"
        "    for (size_t i = 0; i < PALETTE_BYTES; ++i)\n"
        "        p[i] = static_cast<uint8_t>(HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1]));\n"
        "    return p;\n"
        "}\n\n"
        "} // namespace\n";
    auto literal = [](const PaletteBytes& p, const char* indent) {
        std::string s;
        char digits[3];
        for (size_t i = 0; i < p.size(); ++i) {
            // Starts a new quoted piece every 48 bytes, or 16 colours; the compiler joins adjacent
            // literals into one string.
            if (i % 48 == 0) s += std::string(i ? "\"\n" : "") + indent + "\"";
            // Upper case matters: the HexDigit written into the output handles only 0-9 and A-F.
            std::snprintf(digits, sizeof digits, "%02X", p[i]);
            s += digits;
        }
        return s + "\"";
    };
    bool inEnd = false;
    for (size_t k = 0; k < palettes.size() && k < sources.size(); ++k) {
        const bool end = sources[k].name.starts_with("EndPalettes");
        // Opens the array once, at the first end palette; later ones only add elements.
        if (end && !inEnd) text += "\nconst std::array<ScreenPalette, END_PALETTES> EndPalettes = {\n";
        inEnd = end;
        if (end)
            text += "    // " + sources[k].pictures[0] + "\n    FromHex(\n" +
                    literal(palettes[k], "        ") + "),\n";
        else
            text += "\nconst ScreenPalette " + sources[k].name + " = FromHex(\n" +
                    literal(palettes[k], "    ") + ");\n";
    }
    if (inEnd) text += "};\n";
    return text;
}

} // namespace sampledata
