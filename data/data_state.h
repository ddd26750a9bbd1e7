// Globals of the course data: the raw terrain and route tables that the course loaders fill.
#pragma once
#include <cstdint>

constexpr int TERRAINDATA_SIZE = 87040;
constexpr int AIDATA_SIZE = 24576;

// Byte offsets of the five route tables inside AIData (values in the machine's byte order).
constexpr int AIROUTENODES_OFFSET = 0;      // 8192 x i16
constexpr int AIROUTETABLE_OFFSET = 16384;  // 128 x i32
constexpr int AISTRIPMAP_OFFSET = 16896;    // 3584 bytes
constexpr int AIGRIDMAP_OFFSET = 20480;     // 1024 bytes
constexpr int AIBRANCHTABLE_OFFSET = 21504; // 5-byte records

// A whole terrain file as stored (little-endian), read in place by the collision code.
extern uint8_t TerrainData[TERRAINDATA_SIZE];
// The route file after conversion to the machine's byte order.
alignas(4) extern uint8_t AIData[AIDATA_SIZE];
