// The racer against the course: ring gates, walls, world bounds, floors on collision layers, ground
// contact, slope step and body tilt, and the floor-height queries of cameras and shadows.
#pragma once
#include <cstdint>

#include "race/racer_state.h"

// Sets the section offsets, counts, grid origin and cell size from the terrain in TerrainData.
void InitCollisionPointers();
// The per-racer collision step, once a frame after the racer's movement.
void StepRacerPhysics(Player* r);

void CheckRingGates(Player* r);
void OpenRingGate(int32_t gate);
// Returns the layer of the floor found.
int32_t FindFloor(Player* r);
void FloorContact(Player* r);
void SlopeStep(Player* r);
void GroundClamp(Player* r);
void SlopeAlign(Player* r);
void WallCollide(Player* r);

// 1 when (x, z) (20.12) lies on floor f; records LastFloor, LastFloorQuad, LastFloorLayer.
int32_t PointInFloor(int32_t x, int32_t z, int32_t floor);
// Height (20.12) of quad q of floor f at (x, z).
int32_t FloorQuadHeight(int32_t x, int32_t z, int32_t floor, int32_t quad);
// Height of the highest floor of a layer up to highestLayer under (x, z); 0 when none.
int32_t FloorBelow(int32_t x, int32_t z, int32_t highestLayer);
// Height of the first floor below (x, y, z), any layer; 0 when none. Records FloorHitIndex/Quad.
int32_t FloorHeightAt(int32_t x, int32_t y, int32_t z);
// FloorBelow for a camera point in negated whole world units (-x, height, -z); 0 off the grid.
int32_t CameraFloorAt(const int32_t point[3], int32_t highestLayer);
