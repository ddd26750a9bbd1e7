/*
 * Builds course geometry and serialises it. Callers fill a TrackFile, using AddBox to append
 * textured boxes to an object and BoundSphere to enclose a vertex set, and Bytes then writes
 * everything in one pass. Strip spheres are worked out during writing, but an object's centre and
 * radius go out as stored, so they must be set first. Counts carry no section tags, so the order
 * of the writes is the format.
 */
#include "tools/sampledata/course_trackfile.h"

#include <algorithm>
#include <cmath>

#include "platform/bytes.h"

namespace sampledata {

void BoundSphere(const std::vector<TrackVertex>& v, std::array<int, 3>& centre, int& radius,
                 std::array<int, 3> offset) {
    // Without vertices there is no v[0] to start the box from, so the result is a radius of 1 at
    // the offset.
    if (v.empty()) {
        centre = offset;
        radius = 1;
        return;
    }
    int lo[3] = {v[0].x, v[0].h, v[0].z}, hi[3] = {v[0].x, v[0].h, v[0].z};
    for (const TrackVertex& p : v) {
        int c[3] = {p.x, p.h, p.z};
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    }
    int mid[3];
    for (int k = 0; k < 3; ++k) mid[k] = (lo[k] + hi[k]) / 2;
    double r = 0;
    for (const TrackVertex& p : v)
        r = std::max(r,
                     std::sqrt(double(p.x - mid[0]) * (p.x - mid[0]) + double(p.h - mid[1]) * (p.h - mid[1]) +
                               double(p.z - mid[2]) * (p.z - mid[2])));
    centre = {mid[0] + offset[0], mid[1] + offset[1], mid[2] + offset[2]};
    // The cast drops the fraction, so the added 2 keeps the farthest vertex inside, up to the cap:
    // x from 0 to 5 gives middle 2, distance 3, radius 5.
    radius = std::min(32767, static_cast<int>(r) + 2);
}

void AddBox(TrackObject& o, double x, double h, double z, double sx, double sh, double sz, int page, int u0,
            int v0, int size, std::array<int, 3> colour) {
    // Corners index the object's whole vertex list, so counting from its current size lets several
    // boxes share one object.
    int base = static_cast<int>(o.vertices.size());
    // Bits 0, 1 and 2 of k pick the plus side in x, height and z, so corner 5 is (+x, -h, +z); the
    // faces table depends on this numbering.
    for (int k = 0; k < 8; ++k) {
        double px = x + (k & 1 ? sx : -sx), ph = h + (k & 2 ? sh : -sh), pz = z + (k & 4 ? sz : -sz);
        int shade = (k & 2) ? 8 : -8; // tops a little lighter than bottoms
        o.vertices.push_back({int(std::lround(px)), int(std::lround(ph)), int(std::lround(pz)),
                              colour[0] + shade, colour[1] + shade, colour[2] + shade});
    }
    static const int faces[6][4] = {{0, 1, 3, 2}, {5, 4, 6, 7}, {4, 0, 2, 6},
                                    {1, 5, 7, 3}, {2, 3, 7, 6}, {4, 5, 1, 0}};
    // The end texel is inclusive: u0 64 with size 32 ends at 95. A start plus size above 256 would
    // wrap in the byte.
    uint8_t u1 = static_cast<uint8_t>(u0 + size - 1), v1 = static_cast<uint8_t>(v0 + size - 1);
    for (const auto& f : faces) {
        ObjectPolygon q;
        q.corner = {base + f[0], base + f[1], base + f[2], base + f[3]};
        q.look = {page, {uint8_t(u0), u1, u1, uint8_t(u0)}, {uint8_t(v0), uint8_t(v0), v1, v1}, 0x02};
        o.quads.push_back(q);
    }
}

std::vector<uint8_t> TrackFile::Bytes() const {
    plat::ByteWriter w;
    w.U32(0); // no visibility masks
    w.U32(static_cast<uint32_t>(strips.size()));
    for (const TrackStrip& s : strips) {
        std::array<int, 3> c;
        int radius;
        BoundSphere(s.pairs, c, radius);
        w.I32(c[0]), w.I32(c[1]), w.I32(-c[2]), w.I32(radius);
        // This counts vertices, not rungs: 10 rungs write 20.
        w.U32(static_cast<uint32_t>(s.pairs.size()));
        for (const TrackVertex& v : s.pairs) {
            // Position = centre + (dx, dy, -dz) with the centre's z already negated back.
            w.I16(int16_t(v.x - c[0])), w.I16(int16_t(v.h - c[1])), w.I16(int16_t(c[2] - v.z));
            w.I16(int16_t(v.r)), w.I16(int16_t(v.g)), w.I16(int16_t(v.b));
        }
        w.U32(static_cast<uint32_t>(s.quads.size()));
        for (const TrackQuad& q : s.quads) {
            w.I16(int16_t(q.page));
            for (int k : {0, 3, 2, 1}) w.U8(q.u[k]), w.U8(q.v[k]);
            w.I16(int16_t(q.flags));
        }
        // Rings have no count: a 1 precedes each, and the -1 after the loop ends the list, even an
        // empty one.
        for (const auto& r : s.rings) w.I32(1), w.I32(r[0]), w.I32(r[1]), w.I32(-r[2]);
        w.I32(-1);
    }
    w.U32(static_cast<uint32_t>(objects.size()));
    for (const TrackObject& o : objects) {
        w.I32(o.centre[0]), w.I32(o.centre[1]), w.I32(-o.centre[2]), w.I32(o.radius);
        w.I32(o.pivot[0]), w.I32(o.pivot[1]), w.I32(-o.pivot[2]);
        w.I16(int16_t(o.angles[0])), w.I16(int16_t(o.angles[1])), w.I16(int16_t(o.angles[2]));
        w.U32(0); // no triangles
        w.U32(static_cast<uint32_t>(o.quads.size()));
        for (const ObjectPolygon& q : o.quads) {
            // The loader reverses a quad's corners: file order is corner 3, 2, 1, 0.
            for (int k = 3; k >= 0; --k) w.I16(int16_t(q.corner[k]));
            for (int k = 3; k >= 0; --k) w.U8(q.look.u[k]), w.U8(q.look.v[k]);
            w.I16(int16_t(q.look.page)), w.I16(int16_t(q.look.flags));
        }
        w.U32(static_cast<uint32_t>(o.vertices.size()));
        for (const TrackVertex& v : o.vertices) {
            w.I16(int16_t(v.x)), w.I16(int16_t(v.h)), w.I16(int16_t(-v.z));
            // AddBox's shading can leave the byte range, and without the clamp 250 + 8 would wrap
            // to 2 instead of stopping at 255.
            w.U8(uint8_t(std::clamp(v.r, 0, 255))), w.U8(uint8_t(std::clamp(v.g, 0, 255)));
            w.U8(uint8_t(std::clamp(v.b, 0, 255))), w.U8(0);
        }
    }
    auto list = [&](const std::vector<TrackPoint>& pts, int scale) {
        w.U32(static_cast<uint32_t>(pts.size()));
        for (const TrackPoint& p : pts) w.I32(p.x * scale), w.I32(p.h * scale), w.I32(-p.z * scale);
    };
    w.U32(0); // no visibility points
    list(startSpline, 1);
    // The start box alone is stored times 4096, so 3 becomes 12288; coordinates of 524288 or more
    // overflow the int.
    list(startBox, 4096);
    list(positions, 1);
    list(podium, 1);
    list(cameras, 1);
    w.U32(static_cast<uint32_t>(warpSpline.size()));
    // Here the middle value is negated, not the last, and each is cut to 16 bits.
    for (const auto& p : warpSpline) w.I16(int16_t(p[0])), w.I16(int16_t(-p[1])), w.I16(int16_t(p[2]));
    return w.Bytes();
}

} // namespace sampledata
