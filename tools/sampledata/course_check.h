// Reads a course's written files back and checks them with the formulas the race code uses: the
// start box sectors on either side of the line, a point inside every floor quad, route node pairs
// that enclose the road, and every fixed object number and world position within reach.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/sampledata/course_layout.h"

namespace sampledata {

struct CourseFiles;

struct ParsedTerrain {
    bool ok = false;
    std::vector<std::array<int, 3>> vertices; // x, y (down), z
    struct Quad {
        int corner[4]; // vertex indices
        int nx, ny, nz;
    };
    std::vector<Quad> quads;
    struct Floor {
        int first, count, cx, cz;
        int64_t radius2;
        int spring, layer;
    };
    std::vector<Floor> floors;
    struct Wall {
        int first, count, mask, cx, cz;
        int64_t radius2;
    };
    std::vector<Wall> walls;
    std::vector<std::array<int, 3>> wallPoints;
    std::vector<int16_t> cells;
    std::vector<uint16_t> lists;
    struct Gate {
        int wallA, wallB, spareA, spareB, state, cost;
    };
    std::vector<Gate> gates;
    int ox = 0, oz = 0, cw = 0, cd = 0;

    int CellOf(int x, int z) const; // -1 outside the grid
    std::vector<uint16_t> CellEntries(int cell) const;
    // The race code's floor tests on whole-unit points (done in 20.12 as the code does).
    bool PointInFloor(int x, int z, int floor, int* quad) const;
    int64_t FloorQuadHeight(int64_t x, int64_t z, int floor, int quad) const; // 20.12, y down
    // The highest floor holding (x, z) whose layer is at most `layer`; -1 when none.
    int FloorAt(int x, int z, int layer, int* quad, int64_t* y) const;
    // A floor holding (x, z) whose surface there lies within tol units of `height`; -1 when none.
    int FloorNear(int x, int z, double height, double tol) const;
};

struct ParsedRoute {
    bool ok = false;
    struct Node {
        int lx, lz, rx, rz; // world units (z already turned back)
        int height, branch, link, linkNode, jump;
    };
    std::vector<std::vector<Node>> routes; // by route number
    std::vector<uint8_t> stripMap, gridMap, branchTable;
};

struct ParsedTrack {
    bool ok = false;
    int strips = 0;
    struct Record {
        int x, y, z, radius; // centre (world axes, height up)
        int px, py, pz;
        int polygons, vertices, ringCount;
        bool strip;
    };
    std::vector<Record> records;
    std::vector<std::array<int, 3>> rings;
    std::vector<std::array<int, 3>> lists[6]; // vis, start spline, start box, positions, podium, cameras
    std::vector<std::array<int, 3>> warp;     // (a, b, c) as the ride uses them
    int vertexCount = 0, polygonCount = 0, maxPage = 0;
};

ParsedTerrain ParseTerrain(const std::vector<uint8_t>& bytes);
ParsedRoute ParseRoute(const std::vector<uint8_t>& bytes, int course);
// Course and scene files alike; vertex index and strip ladder errors go to `bad`.
ParsedTrack ParseTrack(const std::vector<uint8_t>& bytes, std::vector<std::string>* bad = nullptr);

// Start-box sector code of a whole-unit point (7 before the line, 6 after it).
int StartBoxSector(const std::vector<std::array<int, 3>>& box, int x, int z);

std::vector<std::string> CheckCourseFiles(const CourseSpec& spec, const CourseFiles& files);

} // namespace sampledata
