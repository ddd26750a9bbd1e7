// Builds the three data files of a course (geometry, terrain, route) from its centre line, and
// writes all five courses into the tree.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/sampledata/course_layout.h"
#include "tools/sampledata/tree.h"

namespace sampledata {

// Fixed object numbers of a course that carry items the racers drive through.
struct CourseItems {
    std::vector<int> tokens, capsules, specials;
    int warp = -1, landmark = -1;
    // Objects whose polygon numbers the scenery code rewrites, with the count it needs.
    std::vector<std::pair<int, int>> polygonCounts;
    std::vector<int> movable;
    int gateCount = 2;
    int startNode = -1; // route node the computer racers start from, when the code fixes it
    int tagNode = -1;   // the node odd racers start from in tag, when fixed
};

const CourseItems& ItemsOf(int course);

struct CourseFiles {
    std::vector<uint8_t> track, terrain, route;
};

CourseFiles BuildCourse(const CourseSpec& spec, const CentreLine& line);

// Route file length by course.
size_t RouteFileLength(int course);

// Writes every course's files; false when a self-check failed (the problems are printed).
bool WriteCourses(SampleTree& tree, CentreLines& lines);

} // namespace sampledata
