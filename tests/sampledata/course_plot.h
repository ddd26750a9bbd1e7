// Top-down picture of a course drawn from its written files: road floors shaded by height, walls,
// route lanes, position points, the start box, items and the fixed places.
#pragma once
#include <string>

#include "tools/sampledata/course_build.h"

namespace testing_support {
bool PlotCourse(const sampledata::CourseSpec& spec, const sampledata::CourseFiles& files,
                const std::string& pngPath);
}
