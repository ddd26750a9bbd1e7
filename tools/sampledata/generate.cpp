#include "tools/sampledata/generate.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "tools/sampledata/character.h"
#include "tools/sampledata/course_build.h"
#include "tools/sampledata/course_map.h"
#include "tools/sampledata/ground.h"
#include "tools/sampledata/names.h"
#include "tools/sampledata/pictures.h"
#include "tools/sampledata/scene.h"
#include "tools/sampledata/sky.h"
#include "tools/sampledata/sounds.h"

namespace sampledata {
namespace {

// Folders the game writes into but does not create: save slots, ghosts, and the demos, which are
// recorded into the tree once it is written.
void WriteEmptyFolders(SampleTree& tree) {
    tree.Folder("save");
    tree.Folder("bin\\demos");
    for (const char* direction : {"normal", "reverse"})
        for (const CourseNames& course : kCourses)
            tree.Folder(std::string("ghost\\") + direction + "\\" + course.folder);
}

} // namespace

void WriteSampleTree(SampleTree& tree) {
    // Every writer makes files of its own, from nothing but its own inputs: they run on a few
    // threads, each into a part of the tree, and the parts are taken back in this order.
    struct Writer {
        std::function<void(SampleTree&)> write;
        int cost; // rough share of the run's time, so the longest writers start first
    };
    CentreLines lines; // shared by the courses and the menu scene
    std::vector<Writer> writers;
    auto add = [&](std::function<void(SampleTree&)> write, int cost) {
        writers.push_back({std::move(write), cost});
    };
    add(WritePages, 20);
    add(WriteOverlays, 2);
    add(WriteFullScreenPictures, 12);
    for (int course = 1; course <= 5; ++course)
        add([course](SampleTree& t) { WriteCourseSkies(t, course); }, course == 5 ? 1 : 6);
    add(WriteRainbow, 0);
    add(WriteGround, 4);
    add(WriteSounds, 4);
    add(WriteCdTracks, 12);
    add(
        [&](SampleTree& t) {
            if (!WriteCourses(t, lines)) t.Fail("courses", "the course files failed their self-checks");
        },
        14);
    add([&](SampleTree& t) { WriteScenes(t, lines); }, 2);
    add([&](SampleTree& t) { WriteCourseMaps(t, lines); }, 1);
    add(
        [](SampleTree& t) {
            if (!WriteCharacters(t)) t.Fail("bin\\objects", "the characters failed their self-checks");
        },
        4);
    add(WriteEmptyFolders, 0);
    const size_t count = writers.size();
    std::vector<size_t> order(count);
    for (size_t k = 0; k < count; ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return writers[a].cost > writers[b].cost; });
    std::vector<SampleTree> parts(count, tree.Part());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t k; (k = next.fetch_add(1)) < count;) writers[order[k]].write(parts[order[k]]);
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    for (const SampleTree& part : parts) tree.Merge(part);
}

} // namespace sampledata
