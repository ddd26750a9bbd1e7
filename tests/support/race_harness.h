// Headless race simulation for tests: terrain built in memory in the terrain file's own layout (or
// loaded from a generated course file), racers placed by hand, pad words fed frame by frame, and a
// hash of the racer state per frame.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "race/racer_state.h"

namespace testing_support {

// Writes a terrain file image: floors of quads, walls, ring gates, track sections and the collision
// grid, laid out as the game's terrain files are. Coordinates are whole world units with y as the
// racer's y (downward, so a floor above the ground has a negative y).
class TerrainBuilder {
  public:
    struct Point {
        int32_t x, y, z;
    };
    struct Quad {
        uint16_t corner[4]; // vertex indices (written as byte offsets)
        int16_t nx, ny, nz;
    };
    struct Floor {
        int16_t firstQuad, quadCount, centreX, centreZ;
        int32_t radius2;
        int16_t spring, layer;
    };
    struct Wall {
        int16_t firstPoint;
        uint8_t pointCount, strength, breakable, heightLimited;
        uint16_t mask;
        int16_t centreX, centreZ;
        int32_t radius2;
    };

    TerrainBuilder(int32_t originX, int32_t originZ, int32_t cellWidth, int32_t cellDepth);

    // A floor of quads between two edges sampled at the same count of points: left[i], right[i]
    // are the ends of the i-th cross line; the floor runs from cross line 0 to the last. Normals
    // come from the geometry. Returns the floor index.
    int AddFloor(const std::vector<Point>& left, const std::vector<Point>& right, int16_t layer,
                 int16_t spring = 0);
    // A rectangle x0..x1, z0..z1 running along +z in n quads, height y0 at z0 and y1 at z1.
    int AddFlatFloor(int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t y0, int32_t y1, int16_t layer,
                     int quads = 1, int16_t spring = 0);
    // A wall through the given points (y of each point is its top). A racer crossing a segment
    // a->b from its left to its right (looking from a to b, x to the right and z up) hits it.
    int AddWall(const std::vector<Point>& points, uint16_t mask, uint8_t strength = 0, uint8_t breakable = 0,
                uint8_t heightLimited = 0);
    int AddGate(int16_t wallA, int16_t wallB, uint16_t spareA, uint16_t spareB, int16_t cost);
    // A straight section along +z from z0 to z1 between x0 (across 0) and x1, at height y, of
    // `rows` rows, each with its own floor; bank is the row bank angle. Returns the section index.
    int AddStraightSection(int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t y, int rows, int16_t layer,
                           int16_t bank = 0);

    // Raw access for fixtures that need odd records.
    std::vector<Point> vertices;
    std::vector<Quad> quads;
    std::vector<Floor> floors;
    std::vector<Wall> walls;
    std::vector<Point> wallPoints;
    std::vector<std::array<int16_t, 11>> sections;
    std::vector<std::array<int16_t, 17>> strips;
    std::vector<std::array<int16_t, 6>> gates;
    int32_t originX, originZ, cellWidth, cellDepth;

    // The file image; the cell lists are built from the floors' and walls' circles.
    std::vector<uint8_t> Bytes() const;
    // Copies the image into TerrainData and sets the collision pointers.
    void Install() const;
};

// Copies a terrain file (cut at the table's size) into TerrainData and sets the collision pointers.
bool LoadTerrainFile(const std::string& hostPath);
// Copies bytes into TerrainData (the rest zeroed) and sets the collision pointers.
void InstallTerrainBytes(const std::vector<uint8_t>& bytes);

// Loads generated course 1..5 from the sample data tree in folder: geometry and point lists,
// terrain and route data (the course arrays are allocated on first use). False when a file is
// missing or unreadable.
bool LoadGeneratedCourse(const std::string& folder, int course);

// Puts the race tables into a known state: sine and random tables, race set-up of a live
// one-player race on course 1 after the countdown, every racer record zeroed.
void ResetRaceForTest();
// Places racer i on (x, y, z) in world units (y downward), facing heading, and resets it.
Player& PlaceRacer(int i, int character, int32_t x, int32_t y, int32_t z, int32_t heading, int32_t layer = 0);
// One race frame for the human racers 0..PLAYERCOUNT-1: movement by their pad words, then physics,
// then the game's per-frame step of the race counters (TickRaceCounters), as the race loop runs them.
void StepHumanRacers(const uint16_t* pads);

// FNV-1a hash of every simulated field of a racer record.
uint64_t HashRacer(const Player& p);
uint64_t HashCombine(uint64_t h, uint64_t v);

} // namespace testing_support
