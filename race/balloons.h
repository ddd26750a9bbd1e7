// Balloon hunt: seventeen balloons at fixed places of each course, placed at race start (at random
// places locally, in the host's order in a network race) and collected by running into them.
#pragma once
#include <cstdint>

#include "race/object_state.h"

// Colours (set 0) and the 17 places of each course (sets 1..5): red, green, blue or x, height, z.
extern const int16_t BalloonTable[6][BALLOONS][3];

void PlaceBalloons();
void ShuffleItemColours();
void PlaceNetItems();
// The host's balloon order for a network race: place and colour of each slot, shuffled.
void ShuffleNetItemOrder();
void PickUpItems();
// Lays a square of half-side d on the ground under (x, height, z), whole world units.
void MakeItemQuad(int32_t x, int32_t height, int32_t z, ItemQuad* quad, int32_t d);
