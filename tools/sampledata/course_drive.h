// A racer driven on a generated course with the game's own movement and course physics: the
// driver that steers along the course's position points (the demo maker records the attract
// demos with it, the tests race with it), and the search for wall pockets, places behind a wall
// that a racer can get into and never out of.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "race/racer_state.h"
#include "tools/sampledata/course_build.h"

namespace sampledata {

// How the driver takes the course: it aims at the position point `lookAhead` ahead of the nearest
// and accelerates up to `speed` (20.12 units a frame), or up to `bendSpeed` while the point lies
// more than `bendAngle` off its heading.
struct DrivingStyle {
    int32_t lookAhead, speed, bendAngle, bendSpeed;
};
inline constexpr int32_t kFlatOut = 0x7FFFFFFF, kHalfSpeed = 0x18000, kNoBend = 4096;
// Briskly, slowing for the bends; and steadily at about half speed, which every course allows.
inline constexpr DrivingStyle kBrisk{4, kFlatOut, 128, kHalfSpeed};
inline constexpr DrivingStyle kSteady{4, kHalfSpeed, kNoBend, kHalfSpeed};

// The pad word a player steering racer r along the course's position points holds this frame:
// PAD_UP to accelerate, PAD_LEFT or PAD_RIGHT to turn. Needs the course's point lists loaded.
uint16_t SteerAlongCourse(const Player& r, const DrivingStyle& style);

// Loads a course's files into the race tables for a racer to be driven on: geometry and point
// lists, route and terrain, with the race set-up of a live one-racer grand prix after the
// countdown. False when the game does not take the files.
bool LoadCourseForDriving(const CourseSpec& spec, const CourseFiles& files);
// One frame of racer 0 as the race moves a player's racer: its movement by the pad word, the
// course physics, then the frame counters the movement reads.
void StepDrivenRacer(uint16_t pad);

// Drives a racer from every position point into both walls at a spread of angles, from a standing
// and from a flying start, and then on along the course: each must be on its way again within a
// few seconds. The problems found, one per position point and side (none on a sound course).
// Loads the course into the race tables (see LoadCourseForDriving).
std::vector<std::string> FindWallPockets(const CourseSpec& spec, const CourseFiles& files);

// How a racer driven along the centre line from the finish line fared: the laps it drove and the
// longest time it made no headway along the course (frames), with where it stood then (units).
struct CentreLineDrive {
    int32_t laps = 0;
    int32_t longestStop = 0;
    int32_t stopX = 0, stopZ = 0;
};
// Drives racer 0 (character `character`) from the finish line along the centre line in `style`
// for `laps` laps, or until it has made no headway for `giveUp` frames. Needs the course loaded
// (LoadCourseForDriving).
CentreLineDrive DriveCentreLine(const CourseSpec& spec, int32_t character, const DrivingStyle& style,
                                int32_t laps, int32_t giveUp);

// Every character driven along the centre line at racing speed, briskly and steadily, for two
// laps: none may make no headway for longer than two seconds. The problems found, one per drive
// (none on a sound course). Loads the course into the race tables (see LoadCourseForDriving).
std::vector<std::string> FindCentreLineStops(const CourseSpec& spec, const CourseFiles& files);

} // namespace sampledata
