/*
 * Holds the scene's global state, the software draw list's allocation and the constant tables that
 * the scene drawers index. sceneState is what a reset puts back and sceneKeptState is what
 * survives it, so the draw list block is owned by the second. AllocateDrawList and FreeDrawList
 * change the owning pointer and DrawList together.
 */
#include "scene/scene_state.h"

#include <array>
#include <initializer_list>
#include <new>

#include "core/start_values.h"

// Constant initialisation puts these values in place before any dynamic initialiser runs. The
// EmblemModel entries point into this object's own EmblemMeshes, so a member-wise copy would still
// refer to the meshes here.
constinit SceneState sceneState;
constinit SceneKeptState sceneKeptState;

bool AllocateDrawList() {
    DrawListPrim*& block = sceneKeptState.DrawListBlock;
    // nothrow turns a failed allocation into null: the block stays null, the caller gets false,
    // and a later call tries again.
    if (!block) block = new (std::nothrow) DrawListPrim[DRAWLIST_SIZE]();
    DrawList = block;
    return DrawList != nullptr;
}

void FreeDrawList() {
    delete[] sceneKeptState.DrawListBlock;
    sceneKeptState.DrawListBlock = nullptr;
    DrawList = nullptr;
}

const uint32_t SeaColours[9] = {0xFF3F5F7F, 0xFF4F6F8F, 0xFF5F7F9F, 0xFF6F8FAF, 0xFF7F9FBF,
                                0xFF8FAFCF, 0xFF9FBFDF, 0xFFAFCFEF, 0xFFBFDFFF};

namespace {
// A course's row of ground tile flags: every code is drawn except the runs listed (first, last).
struct TileRun {
    int first, last;
};
// Both ends of a run are hidden: {52, 54} clears codes 52, 53 and 54, and {39, 39} clears one.
// Runs must stay below GROUNDTILE_CODES.
constexpr std::array<uint8_t, GROUNDTILE_CODES> HiddenTiles(std::initializer_list<TileRun> runs) {
    std::array<uint8_t, GROUNDTILE_CODES> row{};
    for (auto& flag : row) flag = 1;
    for (const TileRun& r : runs)
        for (int c = r.first; c <= r.last; ++c) row[c] = 0;
    return row;
}
} // namespace

const std::array<std::array<uint8_t, GROUNDTILE_CODES>, 4> GroundTileDrawn = {
    HiddenTiles({{39, 39}, {52, 54}, {90, 119}}),
    HiddenTiles({{0, 0}, {4, 7}, {77, 78}, {86, 86}, {88, 88}, {118, 119}}),
    HiddenTiles({{22, 25}, {110, 119}}),
    HiddenTiles({{2, 5}, {91, 119}}),
};

const uint16_t PimloTubeRings[4][12] = {
    {175, 176, 178, 179, 177, 174, 187, 181, 180, 193, 195, 188},
    {184, 185, 197, 192, 191, 194, 208, 207, 210, 209, 206, 205},
    {303, 304, 306, 308, 307, 305, 319, 318, 325, 322, 312, 311},
    {320, 321, 326, 314, 315, 323, 334, 338, 339, 337, 336, 335},
};
// Positions 0..5 are a tube's first ring and 6..11 its second. Quad {0, 1, 7, 6} of the first tube
// joins vertices 175, 176, 181 and 187; the last quad wraps from position 5 back to 0 to close the
// tube.
const uint8_t PimloTubeQuads[6][4] = {{0, 1, 7, 6},  {1, 2, 8, 7},   {2, 3, 9, 8},
                                      {3, 4, 10, 9}, {4, 5, 11, 10}, {5, 0, 6, 11}};

const int8_t MiniMapOffsets[5][2] = {{-3, -7}, {2, 2}, {4, -2}, {-16, -7}, {-4, 1}};

// Read down a column for one place: second place is column 1, so u 0, v 212, 64 wide and 44 high.
const int16_t PlaceBannerCells[4][PLACES] = {
    {192, 0, 64, 128, 192}, {169, 212, 212, 212, 212}, {63, 64, 64, 64, 63}, {43, 44, 44, 44, 43}};

const GlyphCell GlyphCells[GLYPHCELLS] = {
    {0, 218, 6},   {6, 218, 6},   {12, 218, 5},  {17, 218, 6},  {23, 218, 6},  {29, 218, 5},  {34, 218, 6},
    {40, 218, 6},  {46, 218, 3},  {49, 218, 5},  {54, 218, 6},  {60, 218, 5},  {65, 218, 9},  {74, 218, 6},
    {80, 218, 6},  {86, 218, 6},  {92, 218, 6},  {98, 218, 5},  {103, 218, 6}, {109, 218, 5}, {114, 218, 6},
    {120, 218, 6}, {126, 218, 9}, {135, 218, 6}, {141, 218, 6}, {147, 218, 6}, {0, 198, 6},   {6, 198, 5},
    {11, 198, 6},  {17, 198, 6},  {23, 198, 6},  {29, 198, 6},  {35, 198, 6},  {41, 198, 6},  {47, 198, 6},
    {53, 198, 6},  {102, 188, 3}, {105, 188, 4}, {109, 188, 3}, {152, 188, 4}, {112, 188, 5}, {117, 188, 5},
    {122, 188, 5}, {127, 188, 4}, {131, 188, 4}, {140, 188, 4},
};

const GlyphCell ShiftedGlyphCells[GLYPHCELLS] = {
    {0, 208, 6},   {6, 208, 6},   {12, 208, 5},  {17, 208, 6},  {23, 208, 6},  {29, 208, 6},  {35, 208, 6},
    {41, 208, 6},  {47, 208, 5},  {52, 208, 5},  {57, 208, 6},  {63, 208, 5},  {68, 208, 9},  {77, 208, 7},
    {84, 208, 6},  {90, 208, 6},  {96, 208, 6},  {102, 208, 6}, {108, 208, 6}, {114, 208, 7}, {121, 208, 6},
    {127, 208, 6}, {133, 208, 9}, {142, 208, 6}, {148, 208, 6}, {154, 208, 6}, {0, 188, 4},   {4, 188, 3},
    {7, 188, 6},   {13, 188, 6},  {19, 188, 6},  {25, 188, 6},  {31, 188, 6},  {-1, 188, 0},  {38, 188, 6},
    {44, 188, 4},  {-1, 188, 0},  {48, 188, 6},  {54, 188, 6},  {-1, 188, 0},  {60, 188, 5},  {65, 188, 7},
    {72, 188, 6},  {78, 188, 5},  {83, 188, 5},  {91, 188, 3},
};

void ResetSceneState() {
    // The network start-up's event, which nothing else closes.
    if (Handshake4) plat::CloseEvent(Handshake4);
    // Must follow the close above, because it sets Handshake4 back to null and the handle would be
    // lost.
    ResetToStart(sceneState);
}
