// Nearest-point searches over the route nodes and the course point lists, and the racers' pending
// one-shot sounds.
#pragma once
#include <cstdint>

#include "data/data_state.h"

constexpr int ROUTENODE_WORDS = 8; // a route node is 16 bytes; its first two words are x and z

// The nearest of count route nodes to (x, z) in the ground plane, in whole world units: node word
// 0 against x, word 1 against -z. Squared distances compare as unsigned 32-bit values; a later
// node at an equal distance wins. -1 when count is 0.
int32_t FindNearest2D(const int16_t* nodes, int32_t x, int32_t z, int32_t count);
// The nearest of count points to (x, y, z) (whole units, y the height), by squared distance as an
// unsigned 32-bit value; the first of equal points wins. 0 when count is 0.
int32_t FindNearest3D(const TrackPoint* points, int32_t x, int32_t y, int32_t z, int32_t count);
// Plays the pending one-shot sound of each human racer and clears it.
void PlayPendingSounds();
