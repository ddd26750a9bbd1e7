/*
 * Draws a course from above into a 1400 by 1400 pixel buffer and saves it as a PNG. The terrain,
 * route and track bytes are parsed back first, and if one of them does not parse the result is
 * false and no picture is written. World positions go through one shared mapping to pixels, used
 * by the small dot and line helpers. Later layers paint over earlier ones, so the filled floors
 * must come first and the item markers near the end.
 */
#include "tests/sampledata/course_plot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/os/png_writer.h"
#include "tools/sampledata/course_check.h"

namespace testing_support {

bool PlotCourse(const sampledata::CourseSpec& spec, const sampledata::CourseFiles& files,
                const std::string& pngPath) {
    using namespace sampledata;
    ParsedTerrain t = ParseTerrain(files.terrain);
    ParsedRoute r = ParseRoute(files.route, spec.course);
    ParsedTrack tr = ParseTrack(files.track);
    if (!t.ok || !r.ok || !tr.ok) return false;
    const int size = 1400;
    std::vector<uint32_t> img(size * size, 0x183018);
    // The picture covers a square 32 cells wide from the terrain's origin. Rows count downwards,
    // so z is flipped: the origin's z lands on row 1399 and larger z lies higher up.
    double span = 32.0 * t.cw, scale = size / span;
    auto px = [&](double x) { return (x - t.ox) * scale; };
    auto pz = [&](double z) { return size - 1 - (z - t.oz) * scale; };
    // Paints a square of 2 * rad + 1 pixels a side, clipped to the picture; rad 0 is a single
    // pixel.
    auto dot = [&](double x, double z, uint32_t c, int rad) {
        int cx = int(px(x)), cy = int(pz(z));
        for (int a = -rad; a <= rad; ++a)
            for (int b = -rad; b <= rad; ++b)
                if (cx + a >= 0 && cx + a < size && cy + b >= 0 && cy + b < size)
                    img[(cy + b) * size + cx + a] = c;
    };
    auto line = [&](double x0, double z0, double x1, double z1, uint32_t c) {
        // One step more than the longer pixel distance leaves no gaps, and keeps the division
        // valid when both ends coincide.
        int steps = int(std::max(std::fabs(px(x1) - px(x0)), std::fabs(pz(z1) - pz(z0)))) + 1;
        for (int k = 0; k <= steps; ++k) dot(x0 + (x1 - x0) * k / steps, z0 + (z1 - z0) * k / steps, c, 0);
    };
    // Floors: every pixel centre tested against the quads, shaded by height.
    for (const auto& q : t.quads) {
        double lx = 1e9, hx = -1e9, lz = 1e9, hz = -1e9, y = 0;
        for (int c : q.corner) {
            const auto& v = t.vertices[c];
            lx = std::min(lx, px(v[0])), hx = std::max(hx, px(v[0])), lz = std::min(lz, pz(v[2])),
            hz = std::max(hz, pz(v[2]));
            y += -v[1] / 4.0;
        }
        // The mean of the negated corner y sets the grey: 600 gives 140, and from 1980 up it stays
        // at 255.
        int g = std::clamp(int(90 + y / 12), 60, 255);
        uint32_t colour = uint32_t(g) << 16 | uint32_t(g) << 8 | uint32_t(g);
        for (int yy = int(lz); yy <= int(hz); ++yy)
            for (int xx = int(lx); xx <= int(hx); ++xx) {
                if (xx < 0 || yy < 0 || xx >= size || yy >= size) continue;
                // The inverse of px and pz, taken at the middle of the pixel.
                double wx = t.ox + (xx + 0.5) / scale, wz = t.oz + (size - 1 - yy + 0.5) / scale;
                bool inside = true;
                for (int k = 0; k < 4 && inside; ++k) {
                    const auto& a = t.vertices[q.corner[k]];
                    const auto& b = t.vertices[q.corner[(k + 1) % 4]];
                    // The point must lie on the same side of all four edges, which works for
                    // corners running clockwise in the picture. Points on an edge count as inside,
                    // so adjoining floors leave no seam.
                    inside = (wx - a[0]) * (b[2] - a[2]) - (wz - a[2]) * (b[0] - a[0]) >= 0;
                }
                if (inside) img[yy * size + xx] = colour;
            }
    }
    for (const auto& n : r.routes[0]) line(n.lx, n.lz, n.rx, n.rz, 0x3060C0);
    for (size_t k = 1; k < r.routes.size(); ++k)
        for (const auto& n : r.routes[k]) line(n.lx, n.lz, n.rx, n.rz, 0x40C0C0);
    for (const auto& w : t.walls)
        for (int k = 0; k + 1 < w.count; ++k) {
            const auto& a = t.wallPoints[w.first + k];
            const auto& b = t.wallPoints[w.first + k + 1];
            line(a[0], a[2], b[0], b[2], w.mask == 0xFFFF ? 0xE04040 : 0xE0A040);
        }
    for (const auto& p : tr.lists[3]) dot(p[0], p[2], 0x80FF80, 0);
    const auto& box = tr.lists[2];
    for (int k = 0; k < 4; ++k)
        line(box[k][0], box[k][2], box[(k + 1) % 4][0], box[(k + 1) % 4][2], 0xFFFF00);
    for (const auto& ring : tr.rings) dot(ring[0], ring[2], 0xFFD700, 0);
    const CourseItems& items = ItemsOf(spec.course);
    // The item lists hold indices into the track's records, which supply the position.
    auto item = [&](int index, uint32_t c) { dot(tr.records[index].px, tr.records[index].pz, c, 3); };
    for (int i : items.tokens) item(i, 0xFF8000);
    for (int i : items.capsules) item(i, 0x00FFFF);
    for (int i : items.specials) item(i, 0x00FF00);
    item(items.warp, 0xFF00FF);
    for (const auto& p : spec.places) dot(p.x, p.z, 0xFF60FF, 2);
    return plat::WritePng(pngPath, img.data(), size, size);
}

} // namespace testing_support
