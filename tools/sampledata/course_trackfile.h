// The course geometry file (also the format of the menu and title scenes): strips of road with
// their rings, objects, and the seven point lists. Coordinates here are world x, height (up),
// world z; the writer stores z negated as the format wants. Polygon corners and texture
// coordinates are given in the order the game keeps them after loading.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace sampledata {

struct TrackVertex {
    int x, h, z;
    int r, g, b; // colour levels (96 leaves the texel as it is)
};

struct TrackQuad {
    int page;
    std::array<uint8_t, 4> u, v; // corners 0..3
    int flags;                   // file flags (0x02 double-sided)
};

// A ladder of vertex pairs; quad p joins pairs p and p + 1.
struct TrackStrip {
    std::vector<TrackVertex> pairs; // 2 per rung
    std::vector<TrackQuad> quads;
    std::vector<std::array<int, 3>> rings; // x, height, z
};

struct ObjectPolygon {
    std::array<int, 4> corner; // vertex numbers within the object, corners 0..3
    TrackQuad look;
};

struct TrackObject {
    std::array<int, 3> centre{}; // x, height, z
    int radius = -1;             // -1 hides it
    std::array<int, 3> pivot{};
    std::array<int, 3> angles{};
    std::vector<TrackVertex> vertices; // relative to the pivot
    std::vector<ObjectPolygon> quads;
};

struct TrackPoint {
    int x, h, z;
};

struct TrackFile {
    std::vector<TrackStrip> strips;
    std::vector<TrackObject> objects;
    std::vector<TrackPoint> startSpline, startBox, positions, podium, cameras;
    std::vector<std::array<int, 3>> warpSpline; // (a, b, c) as the game uses them
    std::vector<uint8_t> Bytes() const;
};

// Sphere around a set of vertices (centre at the middle of their box), for strips and objects.
void BoundSphere(const std::vector<TrackVertex>& v, std::array<int, 3>& centre, int& radius,
                 std::array<int, 3> offset = {0, 0, 0});

// An object box of half sizes (sx, sh, sz) around (x, h, z) relative to the pivot, each face
// textured with one cell.
void AddBox(TrackObject& o, double x, double h, double z, double sx, double sh, double sz, int page, int u0,
            int v0, int size, std::array<int, 3> colour);

} // namespace sampledata
