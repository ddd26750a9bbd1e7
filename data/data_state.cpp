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

uint8_t GhostPresent[2][5][10];
uint32_t GhostRaceTime[2][5][10];
uint32_t GhostBestLap[2][5][10];
uint16_t GhostSamples[GHOSTSAMPLES_SIZE];
int32_t GhostSampleCount = 0;
int32_t GhostLoaded = 0;

float PlayfieldScale = 20.0f;
float PlayfieldExtents[4] = {};
