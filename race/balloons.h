// Balloon hunt: seventeen balloons at fixed places of each course, placed at race start (at random
// places locally, in the host's order in a network race) and collected by running into them.
#pragma once
#include <cstdint>

#include "race/balloon_table.h"
#include "race/object_state.h"

void PlaceBalloons();
void ShuffleItemColours();
void PlaceNetItems();
// The host's balloon order for a network race: place and colour of each slot, shuffled.
void ShuffleNetItemOrder();
void PickUpItems();
// Lays a square of half-side d on the ground under (x, height, z), whole world units.
void MakeItemQuad(int32_t x, int32_t height, int32_t z, ItemQuad* quad, int32_t d);
