// The sample-data generator, which the build runs whenever it changes: the whole tree, written into a
// fresh folder with its writers on their threads (wall time), and the centre line of the course
// with the most control points, the longest single step of a course.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "tests/support/harness.h"
#include "tools/sampledata/course_layout.h"
#include "tools/sampledata/generate.h"

static void BM_WriteSampleTree(benchmark::State& state) {
    for (auto _ : state) {
        testing_support::TempFolder folder;
        sampledata::SampleTree tree(folder.Path());
        sampledata::WriteSampleTree(tree);
        if (tree.Failed()) state.SkipWithError("the tree was not written");
    }
}
BENCHMARK(BM_WriteSampleTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

static void BM_BuildCentreLine(benchmark::State& state) {
    const auto& specs = sampledata::CourseSpecs();
    const auto most = std::max_element(specs.begin(), specs.end(), [](const auto& a, const auto& b) {
        return a.points.size() < b.points.size();
    });
    for (auto _ : state) benchmark::DoNotOptimize(sampledata::BuildCentreLine(*most).length);
}
BENCHMARK(BM_BuildCentreLine)->Unit(benchmark::kMillisecond);
