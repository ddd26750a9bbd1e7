// The terrain and route files of a course.
#pragma once
#include <cstddef>
#include <cstdint>

// Copies a terrain file into TerrainData: 0 after a read, -1 when missing (TerrainData keeps the
// previous course) or longer than TerrainData (treated as missing).
int LoadTerrain(const char* name);
int LoadTerrainFromBytes(const uint8_t* data, size_t size);
// Route file length of a course: the last table's size depends on it.
size_t RouteFileLength(int course);
// Reads a route file into AIData in the machine's byte order: 0 after a read, -1 when missing or
// shorter than its layout or
// with a route outside the node table (AIData keeps what it held).
int LoadAI(const char* name);
int LoadAIFromBytes(const uint8_t* data, size_t size);
