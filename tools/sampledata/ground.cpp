#include "tools/sampledata/ground.h"

#include <cmath>
#include <string>

#include "tools/sampledata/art.h"
#include "tools/sampledata/checks.h"
#include "tools/sampledata/names.h"
#include "tools/sampledata/noise.h"

namespace sampledata {

const std::array<GroundPlane, 4> kGroundPlanes{{
    {{-476.8025f, 543.5865f, 631.4084f, -564.6245f}, 25.0f},
    {{-476.8025f, 543.4885f, 631.4084f, -564.7224f}, 25.0f},
    {{-450.8096f, 424.0889f, 445.7539f, -472.4747f}, 25.0f},
    {{-366.7468f, 279.8381f, 192.3922f, -279.3009f}, 30.0f},
}};

// Each lake sits about 1800 units from the nearest part of its course's road and from every fixed
// place the race code uses, so only racers who leave the road reach it.
const std::array<Lake, 4> kLakes{
    {{1000, -400, 650}, {-800, 400, 650}, {800, -1100, 650}, {-1700, 3600, 650}}};

namespace {

constexpr int kTile = 32;

struct GroundLook {
    Material ground;
    Material detail; // scattered on the variants
    int seaRim;      // cells of sea along the edges of the shown map (the inland courses have none)
};
constexpr GroundLook kLooks[4] = {
    {Material::Grass, Material::Leaves, 3},
    {Material::Concrete, Material::Tiles, 3},
    {Material::Concrete, Material::Rust, 0},
    {Material::Sand, Material::Rock, 0},
};

// The 3D device leaves out a few tile codes on each course (the software back end draws them all),
// so the map never uses those: it takes a code of the same material in their place. Plain ground
// (code 0) and its variants 4..15 have twins in 40..51; sand variants 16..27 stand in for each other.
uint8_t DrawnInBothBackEnds(int course, uint8_t tile) {
    switch (course) {
    case 2: // the city leaves out 0 and 4..7
        if (tile == 0 || (tile >= 4 && tile <= 7)) return static_cast<uint8_t>(tile == 0 ? 40 : tile + 36);
        break;
    case 3: // the factory leaves out 22..25
        if (tile >= 22 && tile <= 25) return static_cast<uint8_t>(tile - 6);
        break;
    case 4: // the ruin leaves out 2..5
        if (tile >= 4 && tile <= 5) return static_cast<uint8_t>(tile + 36);
        break;
    default:
        break;
    }
    return tile;
}

void FillTile(Image& sheet, int t, Material m, uint32_t seed, int tint) {
    FillMaterial(sheet, (t % 10) * kTile, (t / 10) * kTile, kTile, kTile, m, seed, tint);
}

} // namespace

Image MakeTileSheet(int course, bool snow) {
    const GroundLook& look = kLooks[course - 1];
    uint32_t seed = HashName(kCourses[course - 1].folder);
    Image sheet(kTileSheetWidth, kTileSheetHeight);
    const Material bases[4] = {look.ground, Material::Sand, Material::Asphalt, Material::Water};
    for (int t = 0; t < 52; ++t) {
        int kind = t < 4 ? t : (t - 4) / 12;
        if (kind == 3) kind = 0; // variants 40..51 are ground again, with more detail
        int variant = t < 4 ? 0 : (t - 4) % 12;
        FillTile(sheet, t, bases[kind], seed + static_cast<uint32_t>(kind), 256 + (variant % 5 - 2) * 10);
        // Details well inside the tile, so neighbouring variants still meet cleanly.
        Rng rng(seed + static_cast<uint32_t>(t) * 31u);
        int x0 = (t % 10) * kTile, y0 = (t / 10) * kTile;
        for (int k = 0; k < variant; ++k) {
            int x = x0 + rng.Range(6, 24), y = y0 + rng.Range(6, 24);
            Rgb spot = t >= 40 ? Hsv(rng.Below(1536), 160, 220) : Scale(sheet.At(x, y), rng.Range(180, 300));
            sheet.FillRect(x, y, 2, 2, OffKey(spot));
        }
    }
    sheet.FillRect((kTileWater % 10) * kTile, (kTileWater / 10) * kTile, kTile, kTile, kKey);
    for (int t = 52; t < 120; ++t) {
        int x = (t % 10) * kTile, y = (t / 10) * kTile;
        FillTile(sheet, t, t % 2 ? look.detail : look.ground, seed + 7, 200);
        sheet.Frame(x, y, kTile, kTile, Scale(PaletteColour(t), 200));
        DrawLabel(sheet, x, y, kTile, kTile, std::to_string(t), {255, 255, 240}, 2);
    }
    if (snow) Snowify(sheet, seed + 99);
    return sheet;
}

bool GroundCell(int course, float x, float z, int& row, int& column) {
    const GroundPlane& g = kGroundPlanes[course - 1];
    float s = g.scale, x0 = g.extents[0], z1 = g.extents[1], x1 = g.extents[2], z0 = g.extents[3];
    auto c = static_cast<int>(32 * (x - x0 * s) / ((x1 - x0) * s / 128));
    auto f = static_cast<int>(32 * (z - z0 * s) / ((z1 - z0) * s / 128));
    if (c < 0 || c > 4095 || f < 0 || f > 4095) return false;
    row = (4095 - f) / 32;
    column = c / 32;
    return true;
}

std::vector<uint8_t> MakeTileMap(int course) {
    const GroundPlane& g = kGroundPlanes[course - 1];
    const Lake& lake = kLakes[course - 1];
    float s = g.scale;
    float cellW = (g.extents[2] - g.extents[0]) * s / 128, cellD = (g.extents[1] - g.extents[3]) * s / 128;
    std::vector<uint8_t> map(256 * 256, 0);
    uint32_t seed = HashName(kCourses[course - 1].folder);
    for (int row = 0; row < 128; ++row)
        for (int col = 0; col < 128; ++col) {
            // Cell centre in world units.
            float x = g.extents[0] * s + (col + 0.5f) * cellW;
            float z = g.extents[1] * s - (row + 0.5f) * cellD;
            float lakeDistance = std::hypot(x - static_cast<float>(lake.x), z - static_cast<float>(lake.z));
            int edge = std::min(std::min(row, col), std::min(127 - row, 127 - col));
            uint8_t tile = 0;
            uint32_t h = Hash3(row, col, seed);
            if (h % 5 == 0) tile = static_cast<uint8_t>(4 + h / 5 % 12);
            if (h % 23 == 0) tile = static_cast<uint8_t>(40 + h / 23 % 12);
            int rim = kLooks[course - 1].seaRim;
            if (edge < rim || lakeDistance < lake.radius)
                tile = kTileWater;
            else if (edge < rim + 2 * (rim > 0) || lakeDistance < lake.radius + 1.5f * std::max(cellW, cellD))
                tile = static_cast<uint8_t>(h % 3 ? 1 : 16 + h / 3 % 12);
            map[row * 256 + col] = DrawnInBothBackEnds(course, tile);
        }
    return map;
}

bool GroundIsWater(int course, float x, float z) {
    int row, column;
    if (!GroundCell(course, x, z, row, column)) return true;
    return MakeTileMap(course)[row * 256 + column] == kTileWater;
}

void WriteGround(SampleTree& tree) {
    static const char* const sheets[4][2] = {{"island\\island.ply", "island\\snow\\island_s.ply"},
                                             {"city\\city.ply", "city\\snow\\city_s.ply"},
                                             {"factory\\factory.ply", "factory\\snow\\factry_s.ply"},
                                             {"ruin\\ruin.ply", "ruin\\snow\\ruin_s.ply"}};
    for (int course = 1; course <= 4; ++course) {
        for (int snow = 0; snow < 2; ++snow)
            WritePicture(tree, sheets[course - 1][snow], kTileSheetWidth, kTileSheetHeight, KeyUse::Required,
                         [=] { return MakeTileSheet(course, snow != 0); });
        const char* folder = kCourses[course - 1].folder;
        WriteChecked(
            tree, GamePath(folder, std::string(folder) + ".map"), [=] { return MakeTileMap(course); },
            CheckTileMap);
    }
}

} // namespace sampledata
