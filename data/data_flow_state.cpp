/*
 * Defines the storage for the course and progress data: the array pointers start null, the
 * progress record and ghost tables zeroed.
 */
#include "data/data_flow_state.h"

VisObjRecord* VisObj = nullptr;
SceneVertex* TrackVertices = nullptr;
ScenePolygon* TrackPolygons = nullptr;
TrackRing* TrackRings = nullptr;
TrackPoint* TrackPoints = nullptr;
uint8_t* Parallax = nullptr;

ProgressRecordBlock ProgressRecord;

uint8_t GhostPresent[2][5][10];
uint32_t GhostRaceTime[2][5][10];
uint32_t GhostBestLap[2][5][10];
uint16_t GhostSamples[GHOSTSAMPLES_SIZE];
int32_t GhostSampleCount = 0;
int32_t GhostLoaded = 0;
