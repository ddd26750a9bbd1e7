// The shape of each generated course: a closed centre line through control points, sampled at even
// arc-length steps from the finish line on, with the road height along it. Everything else of a
// course (road strips, floors, walls, route, point lists, items) is built from these samples.
//
// Axes: world x, world z, and height upward (the racer's y is -height). Heading h (4096 a turn)
// points along (sin h, cos h) in (x, z); a racer's right is (cos h, -sin h).
#pragma once
#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace sampledata {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRoadHalfWidth = 300.0; // road edge (and wall) distance from the centre line
constexpr double kLaneHalfWidth = 240.0; // route node points either side of the centre
constexpr double kNoHeight = -1.0e9;     // a control point whose height follows its neighbours
// Steepest road: about 25 degrees. Above 22.5 degrees the race code nudges racers downhill, which
// the few steepest ramps are allowed to do.
constexpr double kMaxSlope = 0.47;
// Least height between a road and another one that crosses over it.
constexpr double kBridgeClearance = 150.0;

struct ControlPoint {
    double x, z;
    double height = kNoHeight;
};

// A fixed place the game code addresses by world position (balloon places, factory points).
struct FixedPlace {
    double x, height, z;
    double reach; // the largest 3D distance at which the code counts a racer as there
    bool flat;    // reach measured in the ground plane only
    std::string what;
};

// One centre-line sample; sample 0 lies on the finish line, samples run in racing direction.
struct Sample {
    double x, z, height;
    double dx, dz;                      // unit direction of travel
    double s;                           // arc length from the line
    double leftWidth = kRoadHalfWidth;  // road edge to the left (narrower in the tightest bends)
    double rightWidth = kRoadHalfWidth; // road edge to the right (wider where a side lane runs)
    bool upper = false;                 // passes over another part of the road: one collision layer up
    double LaneLeft() const { return std::min(kLaneHalfWidth, std::max(leftWidth / 2, leftWidth - 90)); }
    double LaneRight() const { return std::min(kLaneHalfWidth, std::max(rightWidth / 2, rightWidth - 90)); }
};

// A side lane to the right of the main road between two samples, split off by a median wall and
// closed by a ring gate at its entrance.
struct SideLane {
    int first = -1, last = -1; // samples where the widening starts and ends (none when first < 0)
    double width = 700.0;      // extra road width at full split
    int ramp = 6;              // samples over which the road widens and narrows again
    double MedianNear() const { return kRoadHalfWidth + 20.0; }
    double MedianFar() const { return kRoadHalfWidth + 80.0; }
};

struct CourseSpec {
    int course;            // 1 island .. 5 emerald
    std::string name;      // lower-case course name ("island")
    std::string trackPath; // course geometry file
    std::string terrainPath;
    std::string routePath;
    int startHeading;                 // heading of the start straight
    int layer;                        // collision layer racers start on
    double lineX, lineZ, lineHeight;  // middle of the finish line
    std::vector<ControlPoint> points; // in racing direction; the start straight is added
    std::vector<FixedPlace> places;
    std::array<double, 4> groundExtents; // x0, z1, x1, z0 in world units; all 0 without ground
    int minObjectCount;                  // strips + objects the course file must hold
    SideLane side;
    // Look: vertex colour levels of road and walls, and the wall height.
    // Light levels (96 leaves a texel as it is). Road channels stay within 101..104: with the road's
    // shading of up to 5 either way, every road vertex keeps all three channels in the 8-bit light
    // step that leaves texels unchanged (96..127), so an 8-bit screen shows the road as grey and as
    // bright as a 16-bit one instead of dropping a channel by a whole step.
    std::array<int, 3> roadColour, wallColour;
    double wallHeight;
    double handle = 450; // how far the curve runs straight through each control point
};

// The five course specifications, in course order.
const std::vector<CourseSpec>& CourseSpecs();

struct CentreLine {
    std::vector<Sample> samples;
    double length = 0;
    double step = 0;
};

// Samples the closed curve through the course's control points (with its start straight) from the
// finish line on. Deterministic.
CentreLine BuildCentreLine(const CourseSpec& spec);

// The centre lines of the five courses of CourseSpecs() for one run of the generator: each is built
// once, when first asked for, and shared by everything made from it; safe to use from several
// threads.
class CentreLines {
  public:
    const CentreLine& Of(int course);

  private:
    std::once_flag built_[5];
    CentreLine lines_[5];
};

// Problems of the shape itself (tight bends, steep slopes, road parts too close, places missed).
std::vector<std::string> CheckCentreLine(const CourseSpec& spec, const CentreLine& line);

} // namespace sampledata
