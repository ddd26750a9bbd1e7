// Globals of scene rendering: the rest of the screen and view layout, the software draw list, the
// order table, the emblem models, the ground decals and the weather and ambient particles.
#pragma once
#include <array>
#include <cstdint>

#include "data/data_state.h"
#include "platform/os/events.h"
#include "raster/raster_state.h"
#include "scene/emblem_mesh_table.h"
#include "scene/emblem_types.h"

constexpr int GROUNDDECAL_COUNT = 16;
constexpr int DRAWLIST_SIZE = 10240;

// Points DrawList at its own block of DRAWLIST_SIZE records, allocated on the first call and kept
// for later ones (a pointer found set to anything else is taken back, never freed). False when
// memory ran out. FreeDrawList frees that block and clears the pointer.
bool AllocateDrawList();
void FreeDrawList();
// Every value of the scene state back to the one the program starts with; the draw list block
// stays allocated (the draw list is emptied).
void ResetSceneState();

// Row r's entry: its vertices and triangles follow those of the rows before it in the meshes.
constexpr EmblemModelEntry EmblemRow(EmblemMeshTables& meshes, int r) noexcept {
    int vertex = 0, triangle = 0;
    for (int k = 0; k < r; ++k) vertex += EMBLEM_ROW_VERTICES[k], triangle += EMBLEM_ROW_TRIANGLES[k];
    return {{},
            &meshes.triangles[triangle],
            &meshes.vertices[vertex],
            EMBLEM_ROW_TRIANGLES[r],
            EMBLEM_ROW_VERTICES[r]};
}

// Row 0's vertices, each with a colour of its own.
constexpr int EMBLEM0_VERTICES = 188;

// An animated 80 x 80 square on the water, its corners in world units (y stays 0).
struct GroundDecal {
    struct Corner {
        int32_t x, y, z;
    } corner[4];
};

// One falling raindrop, splash or snowflake. Positions and speeds in 1/256 world unit; y = 0 is
// the ground. visible is what the particle's view found at its last draw.
struct WeatherParticle {
    int32_t x, y, z;
    int32_t homeX, homeY, homeZ; // snow: the point the flake swings about
    int32_t vx, vy, vz;
    uint16_t flags; // DrawListPrim flags of the software sprite
    int16_t age;    // rain: 128..135 are the splash frames
    int16_t halfWidth, halfHeight;
    uint8_t u, v;
    uint8_t page;
    int16_t texWidth, texHeight;
    int16_t visible;
};
constexpr int WEATHERPARTICLE_COUNT = 128;
constexpr int WEATHERBUDGET_WORDS = 5;

// --- Ambient particles ---------------------------------------------------------------------------

// One ambient billboard. Positions and speeds in 1/256 world unit (y upward), sizes in world units,
// cells in texels. life 0 is not drawn; active 0 marks a slot the course does not use.
struct AmbientParticle {
    int32_t x, y, z;
    int32_t homeX, homeY, homeZ; // island flyers: the point they swing about
    int32_t vx, vy, vz;
    int32_t gravity; // island drifters: added to vy every frame
    uint16_t flags;  // DrawListPrim flags of the software sprite
    int16_t life;    // frames left
    int16_t halfWidth, halfHeight;
    int16_t frameOffset; // texels added to baseU for the current frame
    int16_t frameEnd;    // island: the offset where the animation starts again
    int16_t frameTimer;  // island: frames to the next step
    int16_t frameStep;   // island: frames a step; factory: the frame number 0..11
    uint8_t baseU, baseV;
    uint8_t u, v;
    uint8_t page;
    int16_t cellSize; // a cell's width and height; the island's animation step too
    int16_t active;
};
constexpr int AMBIENTPARTICLE_COUNT = 64;

// --- Screen and view layout ----------------------------------------------------------------------

// Viewport record numbers besides the player views 0..3.
constexpr int VIEWPORT_MAIN = 4;
constexpr int VIEWPORT_SCREEN = 5;

// --- Order table ---------------------------------------------------------------------------------

// One block of ORDERTABLE_BUCKETS heads per player view; a Viewport record's orderTableOffset picks
// its block. Higher buckets are farther and drawn first.
constexpr int ORDERTABLE_VIEWS = 4;

// --- Draw distance -------------------------------------------------------------------------------

constexpr int DISTANCEFADE_STEPS = 16;

// --- 3D device tables ----------------------------------------------------------------------------

constexpr int UVTABLE_ENTRIES = 256;
constexpr int PLAYFIELDUV_ENTRIES = 128;

// --- Course, sky, sea, ground and racer drawing ---------------------------------------------------

constexpr int SEAPHASE_COUNT = 5;
// The sea's colour on each of the nine grid lines from the horizon down (ARGB).
extern const uint32_t SeaColours[9];

// Per course 1..4, whether each ground tile code is drawn on the Direct3D ground plane.
constexpr int GROUNDTILE_CODES = 120;
extern const std::array<std::array<uint8_t, GROUNDTILE_CODES>, 4> GroundTileDrawn;

// Character 1's four tubes: two six-vertex rings each (vertex numbers within the model), and the
// ring positions of the six quads of every tube.
extern const uint16_t PimloTubeRings[4][12];
extern const uint8_t PimloTubeQuads[6][4];

// The mini-map panel's shift (dx, dy) in two side-by-side views, by course 1..5.
extern const int8_t MiniMapOffsets[5][2];

// The race display's place banners on its first page: rows of u, v, w and h, by place - 1.
constexpr int PLACEBANNER_U = 0, PLACEBANNER_V = 1, PLACEBANNER_W = 2, PLACEBANNER_H = 3;
constexpr int PLACES = 5;
extern const int16_t PlaceBannerCells[4][PLACES];

// --- Name labels ---------------------------------------------------------------------------------

// A glyph's cell on the lobby sheet: u (-1: no such form), v and width; 10 texels high. The race
// display page carries the same font for the name labels.
struct GlyphCell {
    int32_t u, v, w;
};
constexpr int GLYPHCELLS = 46;
extern const GlyphCell GlyphCells[GLYPHCELLS];
extern const GlyphCell ShiftedGlyphCells[GLYPHCELLS];

// --- State objects -------------------------------------------------------------------------------

// From process start, put back by a reset.
struct SceneState {
    int32_t FarBucket = 1023;
    int32_t DrawListCapacity = 0;
    int32_t DrawListCount = 0;

    // The emblem meshes, with the scratch of their draws, and the seven rows' entries, each
    // pointing at its run of the meshes.
    EmblemMeshTables EmblemMeshes = EMBLEM_MESHES;
    EmblemModelEntry EmblemModel[EMBLEMMODEL_COUNT] = {EmblemRow(EmblemMeshes, 0), EmblemRow(EmblemMeshes, 1),
                                                       EmblemRow(EmblemMeshes, 2), EmblemRow(EmblemMeshes, 3),
                                                       EmblemRow(EmblemMeshes, 4), EmblemRow(EmblemMeshes, 5),
                                                       EmblemRow(EmblemMeshes, 6)};
    // Row 0's colour of every vertex: software 8.13 light levels, 3D device 0..255 (from 128 up).
    int32_t EmblemColours[EMBLEM0_VERTICES][3]{};
    int32_t EmblemColoursD3D[EMBLEM0_VERTICES][3]{};

    GroundDecal GroundDecals[GROUNDDECAL_COUNT]{};
    int32_t DecalLife[GROUNDDECAL_COUNT]{};       // frames left, 0 = free slot
    int32_t DecalFrame[GROUNDDECAL_COUNT]{};      // animation frame from 0
    int32_t DecalFinalFrame[GROUNDDECAL_COUNT]{}; // snow: the frame where it stops growing
    int32_t DecalOwner[GROUNDDECAL_COUNT]{};      // the view that placed it
    int32_t DecalNext = 0;                        // the slot last offered to a new decal

    WeatherParticle WeatherParticles[WEATHERPARTICLE_COUNT]{};
    // View v owns particles WeatherBudget[v] up to WeatherBudget[v + 1].
    int32_t WeatherBudget[WEATHERBUDGET_WORDS]{};

    AmbientParticle AmbientParticles[AMBIENTPARTICLE_COUNT]{};
    // The title: the next slot of the ring; the island: how many flyers lead the pool.
    int32_t ParticleNext = 0;
    // The next slot of the factory's ring and the vent that puffs this frame.
    int32_t FactoryNext = 0;
    int32_t FactoryEmitter = 0;

    int32_t MaxDrawDistance = 1023;
    int32_t MinDrawDistance = 255;

    // SWIDTH / 320: 1 at 320 and 400 pixels across, 2 at 640 and 800, 3 at 1024.
    int32_t ScreenScaleInt = 0;
    // The main view's last column and row (inclusive) and its projection scales.
    int32_t MainViewRight = 0, MainViewBottom = 0;
    int32_t MainViewScaleX = 0, MainViewScaleY = 0;

    // One block of ORDERTABLE_BUCKETS heads per player view.
    DrawListPrim* OrderTable[ORDERTABLE_VIEWS * ORDERTABLE_BUCKETS]{};
    // The bucket of the screens' 2D sprites and of the wallpaper: drawn after every 3D primitive.
    int32_t ScreenBucket = 0;

    int32_t FarZ = 8 * 1023;       // 8 x FarBucket: the farthest view depth drawn by the 3D device
    float FarZFloat = 8.0f * 1023; // FarZ as a float: device depth = view z / FarZFloat
    // The distance steps d + 1 - k x (d / 32); entries 2, 4 and 6 are the buckets where the course's
    // translucency levels 1, 2 and 3 start.
    int32_t DistanceFadeSteps[DISTANCEFADE_STEPS]{};
    float DistanceFadeScale[DISTANCEFADE_STEPS]{}; // 1 / (8 x step)

    // The current camera, copied from a ViewCamera record by SetCamera. y counts upward.
    int32_t CameraX = 0, CameraY = 0, CameraZ = 0;             // 20.12
    int32_t CameraIntX = 0, CameraIntY = 0, CameraIntZ = 0;    // whole world units
    int32_t CameraPitch = 0, CameraYaw = 0;                    // 4096 a turn
    int32_t CameraViewX = 0, CameraViewY = 0, CameraViewZ = 0; // 4.12 view direction
    float CameraFloatX = 0, CameraFloatY = 0, CameraFloatZ = 0;
    float CameraFloatPitch = 0, CameraFloatYaw = 0, CameraFloatSpare = 0;
    // Row r of the 4.12 rotation is words 4r .. 4r + 2 (r = 0..2).
    int32_t CameraRotation[16]{};
    float CameraFloatRotation[16]{};
    int32_t CurrentView = 0; // the view number given to SetCamera

    // Texel number to texture coordinate, just inside the texel's near (even) or far (odd) edge.
    float UVTable[UVTABLE_ENTRIES]{};
    // Per ground tile code, the (u, v) of its cell's four corners, clockwise from the top left.
    float PlayfieldUVTable[PLAYFIELDUV_ENTRIES][8]{};

    // The sea's five ripple phases (12-bit), kept from frame to frame; they move while the sea is
    // drawn.
    int32_t SeaPhase[SEAPHASE_COUNT] = {75, 938, 2023, 1110, 3579};

    // The manual-reset event the software frames reset while a display surface is locked, so that
    // the network message thread does not receive meanwhile. The session makes and closes it with
    // its other events; null until then (a reset closes it first).
    plat::EventHandle Handshake4 = nullptr;
};
extern SceneState sceneState;

// Kept by a reset on purpose: the software draw list, allocated at start-up on the software back
// end (a reset empties it: DrawListCount goes back to 0).
struct SceneKeptState {
    DrawListPrim* DrawList = nullptr;
    DrawListPrim* DrawListBlock = nullptr; // the block behind DrawList; only this is ever freed
};
extern SceneKeptState sceneKeptState;

inline constexpr auto& FarBucket = sceneState.FarBucket;
inline constexpr auto& DrawListCapacity = sceneState.DrawListCapacity;
inline constexpr auto& DrawListCount = sceneState.DrawListCount;
inline constexpr auto& EmblemMeshes = sceneState.EmblemMeshes;
inline constexpr auto& EmblemModel = sceneState.EmblemModel;
inline constexpr auto& EmblemColours = sceneState.EmblemColours;
inline constexpr auto& EmblemColoursD3D = sceneState.EmblemColoursD3D;
inline constexpr auto& GroundDecals = sceneState.GroundDecals;
inline constexpr auto& DecalLife = sceneState.DecalLife;
inline constexpr auto& DecalFrame = sceneState.DecalFrame;
inline constexpr auto& DecalFinalFrame = sceneState.DecalFinalFrame;
inline constexpr auto& DecalOwner = sceneState.DecalOwner;
inline constexpr auto& DecalNext = sceneState.DecalNext;
inline constexpr auto& WeatherParticles = sceneState.WeatherParticles;
inline constexpr auto& WeatherBudget = sceneState.WeatherBudget;
inline constexpr auto& AmbientParticles = sceneState.AmbientParticles;
inline constexpr auto& ParticleNext = sceneState.ParticleNext;
inline constexpr auto& FactoryNext = sceneState.FactoryNext;
inline constexpr auto& FactoryEmitter = sceneState.FactoryEmitter;
inline constexpr auto& MaxDrawDistance = sceneState.MaxDrawDistance;
inline constexpr auto& MinDrawDistance = sceneState.MinDrawDistance;
inline constexpr auto& ScreenScaleInt = sceneState.ScreenScaleInt;
inline constexpr auto& MainViewRight = sceneState.MainViewRight;
inline constexpr auto& MainViewBottom = sceneState.MainViewBottom;
inline constexpr auto& MainViewScaleX = sceneState.MainViewScaleX;
inline constexpr auto& MainViewScaleY = sceneState.MainViewScaleY;
inline constexpr auto& OrderTable = sceneState.OrderTable;
inline constexpr auto& ScreenBucket = sceneState.ScreenBucket;
inline constexpr auto& FarZ = sceneState.FarZ;
inline constexpr auto& FarZFloat = sceneState.FarZFloat;
inline constexpr auto& DistanceFadeSteps = sceneState.DistanceFadeSteps;
inline constexpr auto& DistanceFadeScale = sceneState.DistanceFadeScale;
inline constexpr auto& CameraX = sceneState.CameraX;
inline constexpr auto& CameraY = sceneState.CameraY;
inline constexpr auto& CameraZ = sceneState.CameraZ;
inline constexpr auto& CameraIntX = sceneState.CameraIntX;
inline constexpr auto& CameraIntY = sceneState.CameraIntY;
inline constexpr auto& CameraIntZ = sceneState.CameraIntZ;
inline constexpr auto& CameraPitch = sceneState.CameraPitch;
inline constexpr auto& CameraYaw = sceneState.CameraYaw;
inline constexpr auto& CameraViewX = sceneState.CameraViewX;
inline constexpr auto& CameraViewY = sceneState.CameraViewY;
inline constexpr auto& CameraViewZ = sceneState.CameraViewZ;
inline constexpr auto& CameraFloatX = sceneState.CameraFloatX;
inline constexpr auto& CameraFloatY = sceneState.CameraFloatY;
inline constexpr auto& CameraFloatZ = sceneState.CameraFloatZ;
inline constexpr auto& CameraFloatPitch = sceneState.CameraFloatPitch;
inline constexpr auto& CameraFloatYaw = sceneState.CameraFloatYaw;
inline constexpr auto& CameraFloatSpare = sceneState.CameraFloatSpare;
inline constexpr auto& CameraRotation = sceneState.CameraRotation;
inline constexpr auto& CameraFloatRotation = sceneState.CameraFloatRotation;
inline constexpr auto& CurrentView = sceneState.CurrentView;
inline constexpr auto& UVTable = sceneState.UVTable;
inline constexpr auto& PlayfieldUVTable = sceneState.PlayfieldUVTable;
inline constexpr auto& SeaPhase = sceneState.SeaPhase;
inline constexpr auto& Handshake4 = sceneState.Handshake4;
inline constexpr auto& DrawList = sceneKeptState.DrawList;
