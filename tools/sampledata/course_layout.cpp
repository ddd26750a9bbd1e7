#include "tools/sampledata/course_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sampledata {
namespace {

struct P2 {
    double x, z;
};

double Dist(P2 a, P2 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Centripetal Catmull-Rom point between p1 and p2 at t in [0, 1].
P2 CatmullRom(P2 p0, P2 p1, P2 p2, P2 p3, double t) {
    auto knot = [](double k, P2 a, P2 b) { return k + std::sqrt(std::max(Dist(a, b), 1e-6)); };
    double t0 = 0, t1 = knot(t0, p0, p1), t2 = knot(t1, p1, p2), t3 = knot(t2, p2, p3);
    double u = t1 + (t2 - t1) * t;
    auto lerp = [](P2 a, P2 b, double ta, double tb, double tt) {
        double w = (tt - ta) / (tb - ta);
        return P2{a.x + (b.x - a.x) * w, a.z + (b.z - a.z) * w};
    };
    P2 a1 = lerp(p0, p1, t0, t1, u), a2 = lerp(p1, p2, t1, t2, u), a3 = lerp(p2, p3, t2, t3, u);
    P2 b1 = lerp(a1, a2, t0, t2, u), b2 = lerp(a2, a3, t1, t3, u);
    return lerp(b1, b2, t1, t2, u);
}

// Height between two fixed heights along a stretch of length len at distance s from its start:
// flat for `flat` units at both ends, then a ramp whose slope eases in and out.
double RampHeight(double h0, double h1, double len, double s, double flat) {
    if (len <= 2 * flat + 1) return s < len / 2 ? h0 : h1;
    double a = flat, b = len - flat;
    if (s <= a) return h0;
    if (s >= b) return h1;
    double span = b - a, ease = std::min(600.0, span / 4);
    double slope = 1.0 / (span - ease); // rise per unit at full slope, for a total rise of 1
    double t = s - a, f;
    if (t < ease)
        f = slope * t * t / (2 * ease);
    else if (t > span - ease)
        f = 1.0 - slope * (span - t) * (span - t) / (2 * ease);
    else
        f = slope * ease / 2 + slope * (t - ease);
    return h0 + (h1 - h0) * f;
}

} // namespace

CentreLine BuildCentreLine(const CourseSpec& spec) {
    // Control points with the start straight: four collinear points around the line make the
    // middle stretch exactly straight along the start heading.
    double hd = spec.startHeading * 2 * kPi / 4096.0;
    double dx = std::sin(hd), dz = std::cos(hd);
    std::vector<ControlPoint> cps;
    for (double k : {-1500.0, -600.0, 600.0, 1500.0})
        cps.push_back({spec.lineX + dx * k, spec.lineZ + dz * k, spec.lineHeight});
    // Every further point gets two handles along its mean direction, so the curve runs straight
    // through the point and turns between points, where there is room.
    {
        std::vector<ControlPoint> ring = spec.points;
        ring.insert(ring.begin(), cps.back());
        ring.push_back(cps.front());
        for (size_t i = 1; i + 1 < ring.size(); ++i) {
            const ControlPoint &a = ring[i - 1], &p = ring[i], &b = ring[i + 1];
            double la = std::hypot(p.x - a.x, p.z - a.z), lb = std::hypot(b.x - p.x, b.z - p.z);
            double tx = (p.x - a.x) / la + (b.x - p.x) / lb, tz = (p.z - a.z) / la + (b.z - p.z) / lb;
            double tl = std::hypot(tx, tz);
            double h = std::min(spec.handle, 0.3 * std::min(la, lb));
            if (tl < 1e-6 || h < 50) {
                cps.push_back(p);
                continue;
            }
            tx /= tl, tz /= tl;
            cps.push_back({p.x - tx * h, p.z - tz * h});
            cps.push_back(p);
            cps.push_back({p.x + tx * h, p.z + tz * h});
        }
    }
    int n = static_cast<int>(cps.size());

    // Dense polyline over the closed curve, then resampled evenly every 50 units.
    std::vector<P2> dense;
    std::vector<int> denseCp; // control point at a dense point, or -1
    const int sub = 200;
    for (int i = 0; i < n; ++i) {
        auto at = [&](int k) {
            const ControlPoint& c = cps[((k % n) + n) % n];
            return P2{c.x, c.z};
        };
        for (int j = 0; j < sub; ++j) {
            dense.push_back(CatmullRom(at(i - 1), at(i), at(i + 1), at(i + 2), j / double(sub)));
            denseCp.push_back(j == 0 ? i : -1);
        }
    }
    std::vector<P2> poly;
    std::vector<int> polyCp;
    {
        double carry = 0;
        for (size_t i = 0; i < dense.size(); ++i) {
            P2 a = dense[i], b = dense[(i + 1) % dense.size()];
            if (denseCp[i] >= 0) {
                poly.push_back(a);
                polyCp.push_back(denseCp[i]);
                carry = 0;
            }
            double d = Dist(a, b);
            double t = 50.0 - carry;
            while (t < d) {
                poly.push_back({a.x + (b.x - a.x) * t / d, a.z + (b.z - a.z) * t / d});
                polyCp.push_back(-1);
                t += 50.0;
            }
            carry = d - (t - 50.0);
        }
    }
    // Smooth the bends: every point that is not a control point with a height of its own (or part
    // of the start straight) moves toward its neighbours, many times over.
    int pn = static_cast<int>(poly.size());
    std::vector<char> pinned(pn, 0);
    for (int i = 0; i < pn; ++i)
        if (polyCp[i] >= 0 && (polyCp[i] < 4 || cps[polyCp[i]].height != kNoHeight)) pinned[i] = 1;
    // Places may drift a little off their point (a racer on the road still reaches them); the
    // start straight stays exactly where it is.
    std::vector<P2> target = poly;
    std::vector<char> straight(pn, 0);
    for (int i = 0; i < pn; ++i)
        if (polyCp[i] == 1)
            for (int j = i; polyCp[j % pn] != 2; ++j) straight[j % pn] = 1;
    // A fourth-difference step keeps the direction continuous through the held points.
    std::vector<P2> next(pn);
    for (int iter = 0; iter < 12000; ++iter) {
        for (int i = 0; i < pn; ++i) {
            next[i] = poly[i];
            if (straight[i]) continue;
            const int i1 = i >= 1 ? i - 1 : i - 1 + pn, i2 = i >= 2 ? i - 2 : i - 2 + pn;
            const int j1 = i + 1 < pn ? i + 1 : i + 1 - pn, j2 = i + 2 < pn ? i + 2 : i + 2 - pn;
            P2 a = poly[i2], b = poly[i1], c = poly[i];
            P2 d = poly[j1], e = poly[j2];
            next[i].x -= 0.06 * (a.x - 4 * b.x + 6 * c.x - 4 * d.x + e.x);
            next[i].z -= 0.06 * (a.z - 4 * b.z + 6 * c.z - 4 * d.z + e.z);
            if (pinned[i]) {
                double off = Dist(next[i], target[i]), tol = 70.0;
                if (off > tol) {
                    next[i].x = target[i].x + (next[i].x - target[i].x) * tol / off;
                    next[i].z = target[i].z + (next[i].z - target[i].z) * tol / off;
                }
            }
        }
        poly.swap(next);
    }
    std::vector<double> arc(pn + 1, 0.0);
    for (int i = 0; i < pn; ++i) arc[i + 1] = arc[i] + Dist(poly[i], poly[(i + 1) % pn]);
    double total = arc.back();
    double lineArc = 0;
    std::vector<std::pair<double, double>> fixed; // (arc, height) of the points with a height
    for (int i = 0; i < pn; ++i) {
        if (polyCp[i] == 1)
            lineArc = (arc[i] +
                       [&] {
                           for (int j = i; j < pn; ++j)
                               if (polyCp[j] == 2) return arc[j];
                           return arc[i];
                       }()) /
                      2;
        if (polyCp[i] >= 0 && cps[polyCp[i]].height != kNoHeight)
            fixed.push_back({arc[i], cps[polyCp[i]].height});
    }
    std::sort(fixed.begin(), fixed.end());
    auto heightAt = [&](double s) {
        s = std::fmod(s, total);
        if (s < 0) s += total;
        size_t k = 0;
        while (k < fixed.size() && fixed[k].first <= s) ++k;
        auto lo = k == 0 ? std::make_pair(fixed.back().first - total, fixed.back().second) : fixed[k - 1];
        auto hi =
            k == fixed.size() ? std::make_pair(fixed.front().first + total, fixed.front().second) : fixed[k];
        return RampHeight(lo.second, hi.second, hi.first - lo.first, s - lo.first, 150.0);
    };

    CentreLine line;
    line.length = total;
    int count = static_cast<int>(std::lround(total / std::max(100.0, total / 660.0)));
    line.step = total / count;
    for (int i = 0; i < count; ++i) {
        double s = std::fmod(lineArc + i * line.step, total);
        int k = static_cast<int>(std::upper_bound(arc.begin(), arc.end(), s) - arc.begin()) - 1;
        k = std::clamp(k, 0, pn - 1);
        P2 a = poly[k], b = poly[(k + 1) % pn];
        double seg = arc[k + 1] - arc[k], w = seg > 0 ? (s - arc[k]) / seg : 0;
        Sample smp{};
        smp.x = a.x + (b.x - a.x) * w;
        smp.z = a.z + (b.z - a.z) * w;
        smp.height = heightAt(s);
        smp.s = i * line.step;
        line.samples.push_back(smp);
    }
    // Directions from the neighbouring samples (smoother than the dense chord).
    int m = count;
    for (int i = 0; i < m; ++i) {
        const Sample& p = line.samples[(i + m - 1) % m];
        const Sample& q = line.samples[(i + 1) % m];
        double ddx = q.x - p.x, ddz = q.z - p.z, len = std::hypot(ddx, ddz);
        line.samples[i].dx = ddx / len;
        line.samples[i].dz = ddz / len;
    }
    // The straight itself keeps the exact start heading.
    int held = static_cast<int>(580.0 / line.step);
    for (int i = -held; i <= held; ++i) {
        Sample& smp = line.samples[(i + m) % m];
        smp.dx = dx;
        smp.dz = dz;
    }
    // In the tightest bends the inner edge comes closer to the centre, so no edge folds over.
    for (int i = 0; i < m; ++i) {
        auto turnBetween = [&](int a, int b) {
            const Sample& p = line.samples[(a + m) % m];
            const Sample& q = line.samples[(b + m) % m];
            return std::atan2(p.dx * q.dz - p.dz * q.dx, p.dx * q.dx + p.dz * q.dz);
        };
        // Per step, the sharper of the two steps at this sample; negative turns right.
        double t0 = turnBetween(i - 1, i), t1 = turnBetween(i, i + 1);
        double turn = std::fabs(t0) > std::fabs(t1) ? t0 : t1;
        double radius = std::fabs(turn) > 1e-9 ? line.step / std::fabs(turn) : 1e9;
        double inner = std::min(kRoadHalfWidth, 0.6 * radius);
        if (turn < 0)
            line.samples[i].rightWidth = inner;
        else
            line.samples[i].leftWidth = inner;
    }
    // Where two parts of the road pass close by, the edges that face each other come in.
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) {
            int along = std::min(std::abs(j - i), m - std::abs(j - i));
            if (along * line.step < 2500) continue;
            Sample& a = line.samples[i];
            const Sample& b = line.samples[j];
            double ox = b.x - a.x, oz = b.z - a.z, d = std::hypot(ox, oz);
            if (d >= 2 * kRoadHalfWidth + 40) continue;
            if (std::fabs(a.height - b.height) >= kBridgeClearance) {
                // One road crosses over the other: the higher one goes a layer up around here.
                if (a.height > b.height)
                    for (int k = -10; k <= 10; ++k) line.samples[(i + k + m) % m].upper = true;
                continue;
            }
            double half = d / 2 - 20;
            if (ox * a.dz - oz * a.dx > 0)
                a.rightWidth = std::min(a.rightWidth, half);
            else
                a.leftWidth = std::min(a.leftWidth, half);
        }
    // Round a hairpin the inner edge must not fold back on itself: an edge point lying past the
    // line halfway between its own sample and a neighbour's comes in short of that line. And the
    // edge widens again only gradually past the bend's tightest point: a sudden widening leaves a
    // narrow spike of wall in the bend. Either way the wall would make a pocket that holds a racer.
    constexpr int kFoldReach = 12;         // neighbours looked at, either way
    constexpr double kFoldMargin = 0.9;    // of the way to the halfway line
    constexpr double kEdgeWidening = 0.65; // units of width per unit along the road
    for (int i = 0; i < m; ++i) {
        Sample& a = line.samples[i];
        for (int k = -kFoldReach; k <= kFoldReach; ++k) {
            const Sample& b = line.samples[((i + k) % m + m) % m];
            const double ox = b.x - a.x, oz = b.z - a.z, across = ox * a.dz - oz * a.dx;
            if (k == 0 || std::fabs(across) < 1e-9) continue;
            double& width = across > 0 ? a.rightWidth : a.leftWidth;
            width = std::min(width, kFoldMargin * (ox * ox + oz * oz) / (2 * std::fabs(across)));
        }
    }
    for (int sweep = 0; sweep < 2 * m; ++sweep) {
        const int i = sweep % m, j = (sweep + 1) % m, bi = m - 1 - i, bj = (bi + m - 1) % m;
        const double most = kEdgeWidening * line.step;
        line.samples[j].leftWidth = std::min(line.samples[j].leftWidth, line.samples[i].leftWidth + most);
        line.samples[j].rightWidth = std::min(line.samples[j].rightWidth, line.samples[i].rightWidth + most);
        line.samples[bj].leftWidth = std::min(line.samples[bj].leftWidth, line.samples[bi].leftWidth + most);
        line.samples[bj].rightWidth =
            std::min(line.samples[bj].rightWidth, line.samples[bi].rightWidth + most);
    }
    // The side lane widens the road to the right.
    const SideLane& side = spec.side;
    if (side.first >= 0 && side.width > 0) {
        for (int i = side.first; i <= side.last; ++i) {
            int into = std::min(i - side.first, side.last - i);
            double f = std::min(1.0, into / double(side.ramp));
            line.samples[i].rightWidth =
                std::max(line.samples[i].rightWidth, kRoadHalfWidth + side.width * f);
        }
    }
    return line;
}

const CentreLine& CentreLines::Of(int course) {
    const int k = std::clamp(course, 1, 5) - 1;
    std::call_once(built_[k], [this, k] { lines_[k] = BuildCentreLine(CourseSpecs()[k]); });
    return lines_[k];
}

std::vector<std::string> CheckCentreLine(const CourseSpec& spec, const CentreLine& line) {
    std::vector<std::string> bad;
    auto say = [&](const char* fmt, auto... args) {
        char buf[256];
        std::snprintf(buf, sizeof buf, fmt, args...);
        bad.push_back(spec.name + ": " + buf);
    };
    const auto& s = line.samples;
    int n = static_cast<int>(s.size());
    if (n < 11 || n > 680) say("%d position samples (11..680 allowed)", n);
    for (int i = 0; i < n; ++i) {
        const Sample& a = s[i];
        const Sample& b = s[(i + 1) % n];
        // Turn per unit of length: the inner edge must keep a radius of at least 150 units.
        double cross = a.dx * b.dz - a.dz * b.dx, dot = a.dx * b.dx + a.dz * b.dz;
        double turn = std::fabs(std::atan2(cross, dot));
        double radius = turn > 1e-9 ? line.step / turn : 1e9;
        if (radius < std::min(a.leftWidth, a.rightWidth) || std::min(a.leftWidth, a.rightWidth) < 80)
            say("bend at sample %d has radius %.0f", i, radius);
        double slope = std::fabs(b.height - a.height) / line.step;
        if (slope > kMaxSlope) say("slope %.2f at sample %d", slope, i);
    }
    // Parts of the road that are not neighbours along it keep their walls apart.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            int along = std::min(j - i, n - (j - i));
            if (along * line.step < 2500) continue;
            double ox = s[j].x - s[i].x, oz = s[j].z - s[i].z, d = std::hypot(ox, oz);
            if (d > 2000) continue;
            auto facing = [](const Sample& a, double x, double z) {
                return x * a.dz - z * a.dx > 0 ? a.rightWidth : a.leftWidth;
            };
            double need = facing(s[i], ox, oz) + facing(s[j], -ox, -oz) + 20;
            if (std::fabs(s[i].height - s[j].height) >= kBridgeClearance && s[i].upper != s[j].upper)
                continue;
            if (d < need) {
                say("samples %d and %d only %.0f apart", i, j, d);
                return bad;
            }
        }
    // Every fixed place lies on the road at its height.
    for (const FixedPlace& p : spec.places) {
        double best = 1e18;
        for (const Sample& a : s) {
            double h = std::hypot(a.x - p.x, a.z - p.z), v = p.flat ? 0 : a.height - p.height;
            best = std::min(best, std::hypot(h, v));
        }
        if (best >= p.reach)
            say("%s (%.0f, %.0f, %.0f) is %.0f from the road", p.what.c_str(), p.x, p.height, p.z, best);
    }
    return bad;
}

} // namespace sampledata
