// The course geometry file: strips, objects, rings and the seven point lists.
#pragma once
#include <cstddef>
#include <cstdint>

// Numbers taken from files and peers are checked where they are read against the range the game
// can use, and a file holding anything else is refused like a damaged one; only values the game
// itself lets wrap (angles, counters) are wrapped, in unsigned arithmetic. Course coordinates lie
// strictly within WORLD_COORD_LIMIT world units of the origin: a 20.12 position then stays below
// 2^29, a difference of two below 2^30 and a 64-bit sum of three squared differences below 2^62.
constexpr int32_t WORLD_COORD_LIMIT = 1 << 17;
// The largest course file the tables can hold is under 2 MB; anything larger is no course.
constexpr size_t COURSEFILE_MAX_BYTES = size_t{4} << 20;

// Reads a course or menu scene file into the track tables: 0 after a read, -1 when the file is
// missing or unusable (the course is then empty and the point lists keep what they held).
int LoadTrack3(const char* name);
// The same, from bytes in memory.
int LoadTrack3FromBytes(const uint8_t* data, size_t size);
// Puts static objects' vertices into world space and marks the course's movable objects.
void UpdateObjectVertices();
// File colour level and texture byte as the tables keep them.
inline int32_t TrackColourLevel(int32_t level) {
    return level * 8192 + 4096;
}
inline int32_t TrackTexelCoord(uint8_t b) {
    return b * 65536 + ((b & 1) ? 65535 : 0);
}
