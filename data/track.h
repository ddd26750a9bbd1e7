// The course geometry file: strips, objects, rings and the seven point lists.
#pragma once
#include <cstddef>
#include <cstdint>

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
