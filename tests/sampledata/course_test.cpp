// The generated courses: read back from their bytes and checked with the race code's formulas, and
// driven into their walls with the race's own physics; each check is also shown to catch a damaged
// file or a course that holds a racer. A top-down picture of every course is written beside the
// tests (build/course_<name>.png).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "tests/sampledata/course_plot.h"
#include "tests/support/golden.h"
#include "tests/support/harness.h"
#include "tools/sampledata/course_build.h"
#include "tools/sampledata/course_check.h"
#include "tools/sampledata/course_drive.h"

namespace {

using namespace sampledata;

struct Built {
    CentreLine line;
    CourseFiles files;
};

const Built& CourseNumber(int course) {
    static std::vector<Built> built;
    if (built.empty())
        for (const CourseSpec& spec : CourseSpecs()) {
            Built b{BuildCentreLine(spec), {}};
            b.files = BuildCourse(spec, b.line);
            built.push_back(std::move(b));
        }
    return built[course - 1];
}

class CourseFilesTest : public ::testing::TestWithParam<int> {};

TEST_P(CourseFilesTest, PassSelfChecksAndArePlotted) {
    const CourseSpec& spec = CourseSpecs()[GetParam() - 1];
    const Built& b = CourseNumber(GetParam());
    EXPECT_EQ(CheckCentreLine(spec, b.line), std::vector<std::string>{});
    EXPECT_EQ(CheckCourseFiles(spec, b.files), std::vector<std::string>{});
    EXPECT_EQ(b.files.route.size(), RouteFileLength(GetParam()));
    EXPECT_LE(b.files.terrain.size(), 87040u);
    std::string png = testing_support::TestOutputDir() + "/course_" + spec.name + ".png";
    EXPECT_TRUE(testing_support::PlotCourse(spec, b.files, png));
}

TEST_P(CourseFilesTest, StartGridFacesTheStartHeadingOnTheLine) {
    const CourseSpec& spec = CourseSpecs()[GetParam() - 1];
    ParsedTrack tr = ParseTrack(CourseNumber(GetParam()).files.track);
    ASSERT_TRUE(tr.ok);
    const auto& pos = tr.lists[3];
    double h = std::atan2(pos[1][0] - pos[0][0], pos[1][2] - pos[0][2]) * 4096 / (2 * kPi);
    int heading = (int(std::lround(h)) % 4096 + 4096) % 4096;
    EXPECT_NEAR(heading, spec.startHeading == 0 && heading > 2048 ? 4096 : spec.startHeading, 8);
    // Grid places (5..9) stand behind the line, the reverse start (10) after it.
    const auto& box = tr.lists[2];
    for (int k = 5; k <= 9; ++k) EXPECT_EQ(StartBoxSector(box, tr.lists[4][k][0], tr.lists[4][k][2]), 7) << k;
    EXPECT_EQ(StartBoxSector(box, tr.lists[4][10][0], tr.lists[4][10][2]), 6);
}

TEST_P(CourseFilesTest, RacersDrivenIntoTheWallsGetFree) {
    const CourseSpec& spec = CourseSpecs()[GetParam() - 1];
    EXPECT_EQ(FindWallPockets(spec, CourseNumber(GetParam()).files), std::vector<std::string>{});
}

// Every character driven along each course's centre line at racing speed makes headway: none
// stands for more than two seconds.
TEST_P(CourseFilesTest, DrivenAlongTheCentreLineNothingStopsForLong) {
    const CourseSpec& spec = CourseSpecs()[GetParam() - 1];
    EXPECT_EQ(FindCentreLineStops(spec, CourseNumber(GetParam()).files), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(AllCourses, CourseFilesTest, ::testing::Values(1, 2, 3, 4, 5));

// A closed road round a triangle of 4800-unit sides, run anticlockwise (left turns), every corner
// rounded off with the given radius, sampled every 100 units, at the full road width all round.
CentreLine TriangleLine(double cornerRadius) {
    const double side = 4800, step = 100, turn = 2 * kPi / 3;
    double cx[3], cz[3];
    for (int k = 0; k < 3; ++k)
        cx[k] = side / std::sqrt(3.0) * std::cos(kPi / 2 + k * turn),
        cz[k] = side / std::sqrt(3.0) * std::sin(kPi / 2 + k * turn);
    // Each leg runs from the end of one corner's arc to the start of the next one's; the arc turns
    // left round a middle on the left of the leg.
    const double cut = cornerRadius * std::tan(turn / 2);
    std::vector<std::array<double, 2>> dense;
    for (int k = 0; k < 3; ++k) {
        const int j = (k + 1) % 3;
        const double ux = (cx[j] - cx[k]) / side, uz = (cz[j] - cz[k]) / side;
        for (double t = cut; t < side - cut; t += 1) dense.push_back({cx[k] + ux * t, cz[k] + uz * t});
        const double mx = cx[j] - ux * cut - uz * cornerRadius, mz = cz[j] - uz * cut + ux * cornerRadius;
        const double a0 = std::atan2(-ux, uz); // of the arc start seen from the middle
        for (double a = 0; cornerRadius > 0 && a < turn; a += 1 / cornerRadius)
            dense.push_back({mx + cornerRadius * std::cos(a0 + a), mz + cornerRadius * std::sin(a0 + a)});
    }
    CentreLine line;
    double walked = 0, next = 0;
    for (size_t i = 0; i < dense.size(); ++i) {
        const auto& a = dense[i];
        const auto& b = dense[(i + 1) % dense.size()];
        const double d = std::hypot(b[0] - a[0], b[1] - a[1]);
        for (; next < walked + d; next += step) {
            Sample smp{};
            const double t = (next - walked) / d;
            smp.x = a[0] + (b[0] - a[0]) * t, smp.z = a[1] + (b[1] - a[1]) * t, smp.s = next;
            line.samples.push_back(smp);
        }
        walked += d;
    }
    const int n = static_cast<int>(line.samples.size());
    for (int i = 0; i < n; ++i) {
        const Sample& p = line.samples[(i + n - 1) % n];
        const Sample& q = line.samples[(i + 1) % n];
        const double len = std::hypot(q.x - p.x, q.z - p.z);
        line.samples[i].dx = (q.x - p.x) / len, line.samples[i].dz = (q.z - p.z) / len;
    }
    line.step = step;
    line.length = walked;
    return line;
}

// At sharp corners the inner wall folds back on itself and the outer one closes in a narrow wedge,
// and both hold a racer that gets in; round wide corners every racer gets free.
TEST(CourseSelfCheck, FindsTheWallPocketsOfSharpCorners) {
    const CourseSpec& spec = CourseSpecs()[0];
    EXPECT_FALSE(FindWallPockets(spec, BuildCourse(spec, TriangleLine(0))).empty());
    EXPECT_EQ(FindWallPockets(spec, BuildCourse(spec, TriangleLine(800))), std::vector<std::string>{});
}

// A racer driven along the centre line stands for good in the folds of sharp corners, and drives
// on round wide ones.
TEST(CourseSelfCheck, FindsTheCentreLineStopsOfSharpCorners) {
    const CourseSpec& spec = CourseSpecs()[0];
    EXPECT_FALSE(FindCentreLineStops(spec, BuildCourse(spec, TriangleLine(0))).empty());
    EXPECT_EQ(FindCentreLineStops(spec, BuildCourse(spec, TriangleLine(800))), std::vector<std::string>{});
}

// Damage one file in a way the race code would trip over; the self-check must say so.
TEST(CourseSelfCheck, CatchesDamagedFiles) {
    const CourseSpec& spec = CourseSpecs()[0];
    const CourseFiles& good = CourseNumber(1).files;
    auto damaged = [&](auto change) {
        CourseFiles f = good;
        change(f);
        return !CheckCourseFiles(spec, f).empty();
    };
    ParsedTerrain t = ParseTerrain(good.terrain);
    auto header = [&](const CourseFiles& f, int word) {
        int32_t v;
        std::memcpy(&v, f.terrain.data() + 4 * word, 4);
        return v;
    };
    // Start box corners exchanged: the sectors come out the wrong way round.
    EXPECT_TRUE(damaged([&](CourseFiles& f) {
        ParsedTrack tr = ParseTrack(f.track);
        size_t end = f.track.size() - 4 - tr.warp.size() * 6;
        size_t boxAt =
            end - 12 * (tr.lists[5].size() + tr.lists[4].size() + tr.lists[3].size()) - 3 * 4 - 12 * 4;
        std::swap_ranges(f.track.begin() + boxAt, f.track.begin() + boxAt + 12, f.track.begin() + boxAt + 12);
    }));
    // A floor quad corner moved off its place: the quad no longer holds its middle.
    EXPECT_TRUE(damaged([&](CourseFiles& f) {
        int32_t quads = header(f, 1);
        f.terrain[quads + 14 * 40] = f.terrain[quads + 14 * 40 + 4];
        f.terrain[quads + 14 * 40 + 1] = f.terrain[quads + 14 * 40 + 5];
    }));
    // A cell list cut short: floors and walls go missing from cells their circles reach.
    EXPECT_TRUE(damaged([&](CourseFiles& f) {
        int32_t lists = header(f, 8);
        for (size_t e = 1; e < t.lists.size(); ++e) {
            uint16_t v = t.lists[e];
            if (!(v & 0x8000) && e + 1 < t.lists.size()) {
                v |= 0x8000;
                f.terrain[lists + 2 * e + 1] = uint8_t(v >> 8);
                break;
            }
        }
    }));
    // A route node pulled far off to one side ends off the road.
    EXPECT_TRUE(damaged([&](CourseFiles& f) { f.route[16 * 30] ^= 0x40; }));
    // The route file cut short is not a route file.
    EXPECT_TRUE(damaged([&](CourseFiles& f) { f.route.resize(f.route.size() - 1); }));
}

} // namespace
