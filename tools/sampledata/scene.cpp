// The menu and title scenes: course files with objects only. The menus show objects 0..4 as the
// course previews (ruin, factory, island, city, emerald, each the shape of its course), 5..10 and
// 21..23 as mode icons; the title waves objects 0 and 2..5.
#include "tools/sampledata/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "tools/sampledata/course_layout.h"
#include "tools/sampledata/course_trackfile.h"

namespace sampledata {
namespace {

// A course as a ribbon 600 units across at most, centred on the object's origin.
TrackObject Preview(const CentreLine& line, int page) {
    const auto& s = line.samples;
    double lx = 1e9, hx = -1e9, lz = 1e9, hz = -1e9, top = 1;
    for (const Sample& a : s)
        lx = std::min(lx, a.x), hx = std::max(hx, a.x), lz = std::min(lz, a.z), hz = std::max(hz, a.z),
        top = std::max(top, a.height);
    double scale = 600 / std::max(hx - lx, hz - lz), cx = (lx + hx) / 2, cz = (lz + hz) / 2;
    TrackObject o;
    int n = static_cast<int>(s.size()), step = 4;
    for (int i = 0; i < n; i += step) {
        const Sample& a = s[i];
        double x = (a.x - cx) * scale, z = (a.z - cz) * scale, h = a.height * scale;
        double rx = a.dz * 12, rz = -a.dx * 12;
        int shade = static_cast<int>(40 * a.height / top);
        o.vertices.push_back({int(std::lround(x - rx)), int(std::lround(h)), int(std::lround(z - rz)),
                              90 + shade, 90 + shade, 100});
        o.vertices.push_back({int(std::lround(x + rx)), int(std::lround(h)), int(std::lround(z + rz)),
                              90 + shade, 90 + shade, 100});
    }
    int pairs = static_cast<int>(o.vertices.size()) / 2;
    for (int k = 0; k < pairs; ++k) {
        int a = 2 * k, b = 2 * ((k + 1) % pairs);
        uint8_t v0 = uint8_t(64 * (k % 4));
        o.quads.push_back({{a, a + 1, b + 1, b},
                           {page, {0, 63, 63, 0}, {v0, v0, uint8_t(v0 + 63), uint8_t(v0 + 63)}, 0x02}});
    }
    // The start line as a small gate.
    AddBox(o, (s[0].x - cx) * scale, s[0].height * scale + 12, (s[0].z - cz) * scale, 4, 12, 4, page, 64, 0,
           32, {140, 140, 60});
    BoundSphere(o.vertices, o.centre, o.radius);
    return o;
}

// A small spinning icon: a stack of boxes whose shape differs by entry.
TrackObject Icon(int kind, int page, std::array<int, 3> colour) {
    TrackObject o;
    int blocks = 2 + kind % 4;
    for (int b = 0; b < blocks; ++b) {
        double a = 6.2831853 * b / blocks, r = 40 + 10 * (kind % 3);
        AddBox(o, std::cos(a) * r, 20 * b - 20, std::sin(a) * r, 24, 20, 24, page, 32 * (kind % 8),
               32 * (b % 8), 32, colour);
    }
    AddBox(o, 0, 0, 0, 18, 60, 18, page, 32 * (kind % 8), 0, 32, {colour[1], colour[2], colour[0]});
    BoundSphere(o.vertices, o.centre, o.radius);
    return o;
}

} // namespace

std::vector<uint8_t> BuildOptionScene(CentreLines& lines) {
    TrackFile tf;
    const auto& specs = CourseSpecs();
    // The five centre lines side by side (each is built once a run, and the courses may be
    // building them already).
    {
        std::vector<std::thread> builders;
        for (const CourseSpec& spec : specs) builders.emplace_back([&] { lines.Of(spec.course); });
        for (std::thread& t : builders) t.join();
    }
    // Object k shows course kPreviewCourse[k], on one of that course's menu pages.
    const int previewCourse[5] = {4, 3, 1, 2, 5}, previewPage[5] = {0, 3, 7, 11, 12};
    for (int k = 0; k < 5; ++k) tf.objects.push_back(Preview(lines.Of(previewCourse[k]), previewPage[k]));
    for (int k = 5; k < 24; ++k)
        tf.objects.push_back(
            Icon(k, 13, {uint8_t(60 + 7 * k % 80), uint8_t(140 - 3 * k), uint8_t(80 + 5 * k % 90)}));
    return tf.Bytes();
}

std::vector<uint8_t> BuildOptionScene() {
    CentreLines lines;
    return BuildOptionScene(lines);
}

std::vector<uint8_t> BuildTitleScene() {
    TrackFile tf;
    for (int k = 0; k < 6; ++k)
        tf.objects.push_back(Icon(k + 2, 0, {uint8_t(150 - 15 * k), uint8_t(90 + 12 * k), 120}));
    return tf.Bytes();
}

bool WriteScenes(SampleTree& tree, CentreLines& lines) {
    if (tree.Wanted("bin\\option\\option3.bin"))
        tree.WriteFile("bin\\option\\option3.bin", BuildOptionScene(lines));
    if (tree.Wanted("bin\\titles\\titles3.bin"))
        tree.WriteFile("bin\\titles\\titles3.bin", BuildTitleScene());
    return true;
}

} // namespace sampledata
