#include "data/data_state.h"

uint8_t TerrainData[TERRAINDATA_SIZE];
alignas(4) uint8_t AIData[AIDATA_SIZE];
