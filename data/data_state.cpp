#include "data/data_state.h"

VisObjRecord* VisObj = nullptr;
SceneVertex* TrackVertices = nullptr;
ScenePolygon* TrackPolygons = nullptr;
TrackRing* TrackRings = nullptr;
TrackPoint* TrackPoints = nullptr;

int32_t TRACKOBJECTCOUNT = 0;
int32_t TRACKVERTEXCOUNT = 0;
int32_t TRACKPOLYGONCOUNT = 0;
int32_t TRACKRINGCOUNT = 0;

TrackPoint* VisPoints = nullptr;
TrackPoint* StartSplinePoints = nullptr;
TrackPoint* StartBoxPoints = nullptr;
TrackPoint* PositionPoints = nullptr;
TrackPoint* PodiumPoints = nullptr;
TrackPoint* CamPosPoints = nullptr;
TrackPoint* WarpSplinePoints = nullptr;
int32_t trackvisnum = 0;
int32_t STARTSPLINEPOINTCOUNT = 0;
int32_t STARTBOXPOINTCOUNT = 0;
int32_t positionnum = 0;
int32_t PODIUMPOINTCOUNT = 0;
int32_t camposnum = 0;
int32_t WARPSPLINEPOINTCOUNT = 0;

uint8_t TerrainData[TERRAINDATA_SIZE];
alignas(4) uint8_t AIData[AIDATA_SIZE];

uint8_t* Parallax = nullptr;
int32_t ParallaxWidth = PARALLAXFILE_WIDTH;
int32_t ParallaxHeight = PARALLAXFILE_HEIGHT;
int32_t ParallaxPitch = 2 * PARALLAXFILE_WIDTH;
int32_t ParallaxBytes = 0;
uint16_t* ParallaxWork = nullptr;
int32_t SunAngle = 0;
int32_t LightColour[3] = {};

uint8_t PlayfieldTiles[PLAYFIELDTILE_COUNT * PLAYFIELDTILE_TEXELS * 2];
uint8_t PlayfieldMap[PLAYFIELDMAP_SIZE];

ProgressRecordBlock ProgressRecord;
const int8_t CourseEmeralds[PROGRESS_COURSES][2] = {{0, -1}, {2, 1}, {5, 6}, {3, 4}, {-1, -1}};

uint8_t GhostPresent[2][5][10];
uint32_t GhostRaceTime[2][5][10];
uint32_t GhostBestLap[2][5][10];
uint16_t GhostSamples[GHOSTSAMPLES_SIZE];
int32_t GhostSampleCount = 0;
int32_t GhostLoaded = 0;

float PlayfieldScale = 20.0f;
float PlayfieldExtents[4] = {};

CharacterModel CharacterModels[MODEL_CAPACITY];
ModelLimb ModelLimbs[MODELLIMB_CAPACITY];
SceneVertex ModelVertices[MODELVERTEX_CAPACITY];
ScenePolygon ModelPolygons[MODELPOLYGON_CAPACITY];
uint8_t ModelPolygonPageFlag[MODELPAGEFLAG_CAPACITY];
AnimRecord AnimRecords[ANIMRECORD_CAPACITY];
GouraudShade GouraudTables[GOURAUDTABLE_CAPACITY];
int32_t MODELCOUNT = 0;
int32_t MODELLIMBCOUNT = 0;
int32_t MODELVERTEXCOUNT = 0;
int32_t MODELTRIANGLECOUNT = 0;
int32_t MODELPOLYGONCOUNT = 0;
int32_t MODELFRAMECOUNT = 0;

// The emerald: vertices 0..5 the table (y 8, radius 9), 6..11 the girdle (y 0, radius 16), 12 the
// point (y -22), each ring going round from +x towards +z. Colours are 8.13 light levels: the
// table brightest, the point darkest, all leaning to green.
namespace {
constexpr SceneVertex EmeraldVertex(int32_t x, int32_t y, int32_t z, int32_t r, int32_t g, int32_t b) {
    SceneVertex v{};
    v.x = x, v.y = y, v.z = z;
    v.r = r * 8192 + 4096, v.g = g * 8192 + 4096, v.b = b * 8192 + 4096;
    return v;
}
// Every face maps the same 16 x 16 texel cell of the character page B (u, v 96 .. just under 112).
constexpr ScenePolygon EmeraldFace(uint16_t a, uint16_t b, uint16_t c, uint16_t d, bool quad) {
    ScenePolygon p{};
    const int32_t lo = 96 << 16, hi = (112 << 16) - 1;
    const int32_t uv[4][2] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
    for (int k = 0; k < 4; ++k) p.texCoords[k][0] = uv[k][0], p.texCoords[k][1] = uv[k][1];
    if (!quad) p.texCoords[3][0] = uv[2][0], p.texCoords[3][1] = uv[2][1];
    p.corners[0] = a, p.corners[1] = b, p.corners[2] = c, p.corners[3] = d;
    p.animRow = -1;
    p.flags = quad ? 1 : 0;
    return p;
}
} // namespace

SceneVertex EmeraldModelVertices[EMERALDMODEL_VERTICES] = {
    EmeraldVertex(9, 8, 0, 72, 150, 96),    EmeraldVertex(5, 8, 8, 72, 150, 96),
    EmeraldVertex(-5, 8, 8, 72, 150, 96),   EmeraldVertex(-9, 8, 0, 72, 150, 96),
    EmeraldVertex(-5, 8, -8, 72, 150, 96),  EmeraldVertex(5, 8, -8, 72, 150, 96),
    EmeraldVertex(16, 0, 0, 48, 128, 72),   EmeraldVertex(8, 0, 14, 48, 128, 72),
    EmeraldVertex(-8, 0, 14, 48, 128, 72),  EmeraldVertex(-16, 0, 0, 48, 128, 72),
    EmeraldVertex(-8, 0, -14, 48, 128, 72), EmeraldVertex(8, 0, -14, 48, 128, 72),
    EmeraldVertex(0, -22, 0, 24, 80, 48),
};

// Corners go round so that (b - a) x (c - a) points out of the gem, as in the other built-in
// models: two quads for the table, six crown quads, six point triangles.
ScenePolygon EmeraldModelPolygons[EMERALDMODEL_POLYGONS] = {
    EmeraldFace(3, 2, 1, 0, true),      EmeraldFace(0, 5, 4, 3, true),     EmeraldFace(0, 1, 7, 6, true),
    EmeraldFace(1, 2, 8, 7, true),      EmeraldFace(2, 3, 9, 8, true),     EmeraldFace(3, 4, 10, 9, true),
    EmeraldFace(4, 5, 11, 10, true),    EmeraldFace(5, 0, 6, 11, true),    EmeraldFace(6, 7, 12, 12, false),
    EmeraldFace(7, 8, 12, 12, false),   EmeraldFace(8, 9, 12, 12, false),  EmeraldFace(9, 10, 12, 12, false),
    EmeraldFace(10, 11, 12, 12, false), EmeraldFace(11, 6, 12, 12, false),
};
