// The emblem meshes: the game emblem (a seven-pointed star with flat front and back faces and a
// bulging rim), the place numbers 1 to 5 standing as solid figures, and a spare cog. Every mesh is scaled to
// its row's exact extents, and its normals are the area-weighted normals of the triangles around each vertex.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tools/sampledata/emblem_meshes.h"

namespace sampledata {
namespace {

struct Vec {
    double x, y, z;
};
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec Cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

struct Point {
    double x, y;
};

// A mesh under construction: each triangle carries the direction its outside should face.
struct Mesh {
    std::vector<Vec> points;
    std::vector<std::array<int, 3>> triangles;
    std::vector<Vec> outside;

    int Add(Vec p) {
        points.push_back(p);
        return int(points.size()) - 1;
    }
    void Triangle(int a, int b, int c, Vec out) {
        triangles.push_back({a, b, c});
        outside.push_back(out);
    }
    void Quad(int a, int b, int c, int d, Vec out) {
        Triangle(a, b, c, out);
        Triangle(a, c, d, out);
    }
};

// The outward normal of a triangle as the drawer's facing test sees it: a triangle whose corners go
// clockwise on the screen faces the eye, and the model's y grows downward.
Vec Outward(const std::vector<Vec>& p, const std::array<int, 3>& t) {
    return Cross(p[t[2]] - p[t[0]], p[t[1]] - p[t[0]]);
}

double SignedArea(const std::vector<Point>& poly) {
    double a = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Point &p = poly[i], &q = poly[(i + 1) % poly.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

// The outward normal (in the plane) of the edge from p to q of an outline of the given winding.
Vec EdgeOutward(Point p, Point q, double area) {
    const double dx = q.x - p.x, dy = q.y - p.y;
    return area > 0 ? Vec{dy, -dx, 0} : Vec{-dy, dx, 0};
}

// An outline refined to n points by splitting its longest edges, so that its corners stay put.
std::vector<Point> Refine(std::vector<Point> poly, size_t n) {
    while (poly.size() < n) {
        size_t longest = 0;
        double best = -1;
        for (size_t i = 0; i < poly.size(); ++i) {
            const Point &p = poly[i], &q = poly[(i + 1) % poly.size()];
            const double d = std::hypot(q.x - p.x, q.y - p.y);
            if (d > best) best = d, longest = i;
        }
        const Point &p = poly[longest], &q = poly[(longest + 1) % poly.size()];
        poly.insert(poly.begin() + long(longest) + 1, Point{(p.x + q.x) / 2, (p.y + q.y) / 2});
    }
    return poly;
}

bool InsideTriangle(Point p, Point a, Point b, Point c) {
    const auto side = [](Point u, Point v, Point w) {
        return (v.x - u.x) * (w.y - u.y) - (v.y - u.y) * (w.x - u.x);
    };
    const double d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    return (d1 > 1e-9 && d2 > 1e-9 && d3 > 1e-9) || (d1 < -1e-9 && d2 < -1e-9 && d3 < -1e-9);
}

// Ear clipping of a simple outline: n - 2 triangles over its point indices.
std::vector<std::array<int, 3>> Triangulate(const std::vector<Point>& poly) {
    std::vector<int> left(poly.size());
    for (size_t i = 0; i < left.size(); ++i) left[i] = int(i);
    const double sign = SignedArea(poly) > 0 ? 1 : -1;
    std::vector<std::array<int, 3>> out;
    while (left.size() > 3) {
        const size_t n = left.size();
        int chosen = -1;
        double chosenTurn = -1;
        for (size_t i = 0; i < n; ++i) {
            const Point a = poly[left[(i + n - 1) % n]], b = poly[left[i]], c = poly[left[(i + 1) % n]];
            const double turn = sign * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
            if (turn <= 1e-9) continue;
            bool empty = true;
            for (size_t j = 0; j < n && empty; ++j) {
                if (j == i || j == (i + 1) % n || j == (i + n - 1) % n) continue;
                empty = !InsideTriangle(poly[left[j]], a, b, c);
            }
            // Of the ears, take the one with the widest corner: it keeps the triangles from being slivers.
            const double len = std::hypot(b.x - a.x, b.y - a.y) * std::hypot(c.x - b.x, c.y - b.y);
            if (empty && turn / len > chosenTurn) chosenTurn = turn / len, chosen = int(i);
        }
        if (chosen < 0) chosen = 0; // only straight corners are left
        const size_t i = size_t(chosen);
        out.push_back({left[(i + n - 1) % n], left[i], left[(i + 1) % n]});
        left.erase(left.begin() + long(i));
    }
    out.push_back({left[0], left[1], left[2]});
    return out;
}

// How sharply the outline turns at each point, sharpest first.
std::vector<int> SharpestCorners(const std::vector<Point>& poly) {
    const size_t n = poly.size();
    std::vector<std::pair<double, int>> turn;
    for (size_t i = 0; i < n; ++i) {
        const Point a = poly[(i + n - 1) % n], b = poly[i], c = poly[(i + 1) % n];
        const double t = std::abs(std::atan2(c.y - b.y, c.x - b.x) - std::atan2(b.y - a.y, b.x - a.x));
        turn.push_back({-std::min(t, 2 * M_PI - t), int(i)});
    }
    std::stable_sort(turn.begin(), turn.end());
    std::vector<int> out;
    for (const auto& t : turn) out.push_back(t.second);
    return out;
}

// A solid figure: the outline (m points after refining) as a flat front face at z -1, the same at
// z +1 as the back face unless the figure is open at the back, and the side wall between them.
// vertices and triangles are the row's counts: the front face's largest triangles are split at
// their centres for the triangles left over, and the sharpest corners get a second vertex on the
// wall (a crease) for the vertices left over.
Mesh Figure(const std::vector<Point>& coarse, size_t m, bool closed, int vertices, int triangles) {
    const std::vector<Point> poly = Refine(coarse, m);
    const double area = SignedArea(poly);
    const int n = int(m);
    const int faceTriangles = closed ? 4 * n - 4 : 3 * n - 2;
    const int splits = (triangles - faceTriangles) / 2;
    const int creases = vertices - 2 * n - splits;
    Mesh mesh;
    std::vector<int> front(m), back(m), frontOut(m), backOut(m);
    for (int i = 0; i < n; ++i) front[i] = mesh.Add({poly[i].x, poly[i].y, -1});
    for (int i = 0; i < n; ++i) back[i] = mesh.Add({poly[i].x, poly[i].y, 1});
    frontOut = front, backOut = back;
    const std::vector<int> sharp = SharpestCorners(poly);
    for (int k = 0; k < creases && k < 2 * n; ++k) {
        const int i = sharp[size_t(k % n)];
        if (k < n)
            frontOut[i] = mesh.Add(mesh.points[front[i]]);
        else
            backOut[i] = mesh.Add(mesh.points[back[i]]);
    }
    std::vector<std::array<int, 3>> face = Triangulate(poly);
    for (int s = 0; s < splits; ++s) {
        size_t largest = 0;
        double best = -1;
        for (size_t t = 0; t < face.size(); ++t) {
            const Vec c = Cross(mesh.points[front[face[t][1]]] - mesh.points[front[face[t][0]]],
                                mesh.points[front[face[t][2]]] - mesh.points[front[face[t][0]]]);
            if (std::abs(c.z) > best) best = std::abs(c.z), largest = t;
        }
        // The centre point joins the outline points as a face point of its own.
        const std::array<int, 3> t = face[largest];
        const Vec &p0 = mesh.points[front[t[0]]], &p1 = mesh.points[front[t[1]]],
                  &p2 = mesh.points[front[t[2]]];
        const Vec centre{(p0.x + p1.x + p2.x) / 3, (p0.y + p1.y + p2.y) / 3, -1};
        const int c = int(front.size()); // a face point beyond the outline points
        front.push_back(mesh.Add(centre));
        face.erase(face.begin() + long(largest));
        face.push_back({t[0], t[1], c});
        face.push_back({t[1], t[2], c});
        face.push_back({t[2], t[0], c});
    }
    for (const auto& t : face) mesh.Triangle(front[t[0]], front[t[1]], front[t[2]], {0, 0, -1});
    if (closed)
        for (const auto& t : Triangulate(poly)) mesh.Triangle(back[t[0]], back[t[1]], back[t[2]], {0, 0, 1});
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        mesh.Quad(frontOut[i], front[j], back[j], backOut[i], EdgeOutward(poly[i], poly[j], area));
    }
    return mesh;
}

// The game emblem: a seven-pointed star. Its front and back faces are fans from the centre; the rim
// has three rings of points (front edge, a bulge at z 0, back edge), with a crease at every tip.
Mesh Star() {
    constexpr int TIPS = 7;
    constexpr int BETWEEN[TIPS] = {4, 4, 4, 4, 4, 3, 3};
    std::vector<Point> outline;
    std::vector<bool> tip;
    for (int t = 0; t < TIPS; ++t) {
        const double a0 = 2 * M_PI * t / TIPS, a1 = 2 * M_PI * (t + 1) / TIPS;
        for (int k = 0; k <= BETWEEN[t]; ++k) {
            const double u = double(k) / (BETWEEN[t] + 1);
            const double r = 1.0 - 0.52 * std::sin(M_PI * u);
            const double a = a0 + (a1 - a0) * u - M_PI / 2;
            outline.push_back({r * std::cos(a), r * std::sin(a)});
            tip.push_back(k == 0);
        }
    }
    const int n = int(outline.size()); // 33
    const double area = SignedArea(outline);
    Mesh mesh;
    const double depth[3] = {-1, 0, 1}, bulge[3] = {1, 1.08, 1};
    const int frontCentre = mesh.Add({0, 0, -1});
    std::vector<int> frontFace(n), backFace(n);
    for (int i = 0; i < n; ++i) frontFace[i] = mesh.Add({outline[i].x, outline[i].y, -1});
    const int backCentre = mesh.Add({0, 0, 1});
    for (int i = 0; i < n; ++i) backFace[i] = mesh.Add({outline[i].x, outline[i].y, 1});
    // Rim ring r: the point a segment ends on (in) and the point the next one starts from (out).
    std::vector<int> in[3], out[3];
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < n; ++i) {
            const Vec p{outline[i].x * bulge[r], outline[i].y * bulge[r], depth[r]};
            in[r].push_back(mesh.Add(p));
            out[r].push_back(tip[i] ? mesh.Add(p) : in[r].back());
        }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        mesh.Triangle(frontCentre, frontFace[i], frontFace[j], {0, 0, -1});
        mesh.Triangle(backCentre, backFace[i], backFace[j], {0, 0, 1});
        const Vec side = EdgeOutward(outline[i], outline[j], area);
        for (int r = 0; r < 2; ++r) mesh.Quad(out[r][i], in[r][j], in[r + 1][j], out[r + 1][i], side);
    }
    return mesh;
}

// A cog of 27 teeth with a flat face, open at the back (the spare row).
std::vector<Point> Cog() {
    std::vector<Point> out;
    for (int i = 0; i < 81; ++i) {
        const double a = 2 * M_PI * i / 81;
        const double r = (i % 3 == 0) ? 0.78 : 1.0;
        out.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return out;
}

// The figures 1 to 5, y growing downward, in a box 8.5 wide and 10 high.
std::vector<Point> FigureOutline(int figure) {
    const std::vector<Point> outlines[5] = {
        {{4, 0}, {6, 0}, {6, 8}, {8, 8}, {8, 10}, {2, 10}, {2, 8}, {4, 8}, {4, 3}, {2, 4}, {2, 2}},
        {{0, 3},
         {1, 1},
         {3, 0},
         {5, 0},
         {7, 1},
         {8, 3},
         {7.5, 5},
         {3, 8.2},
         {8, 8.2},
         {8, 10},
         {0, 10},
         {0, 8.6},
         {5.2, 4.6},
         {5.6, 3.4},
         {5, 2.2},
         {4, 2},
         {3, 2.2},
         {2.3, 3.2}},
        {{0, 1.5}, {2, 0},   {6, 0},   {8, 1.5},   {8, 3.8},   {6.8, 5}, {8, 6.2},   {8, 8.5},   {6, 10},
         {2, 10},  {0, 8.5}, {0, 7.5}, {2.2, 7.5}, {3, 8.2},   {5, 8.2}, {5.8, 7.4}, {5.8, 6.6}, {5, 5.9},
         {3, 5.9}, {3, 4.1}, {5, 4.1}, {5.8, 3.4}, {5.8, 2.6}, {5, 1.8}, {3, 1.8},   {2.2, 2.5}, {0, 2.5}},
        {{0.5, 0},
         {2.5, 0},
         {2, 5.8},
         {5, 5.8},
         {5, 2.5},
         {7.2, 2.5},
         {7.2, 5.8},
         {8.5, 5.8},
         {8.5, 7.8},
         {7.2, 7.8},
         {7.2, 10},
         {5, 10},
         {5, 7.8},
         {0, 7.8},
         {0, 6}},
        {{1, 0},     {8, 0},     {8, 2},     {3, 2},     {2.8, 3.8}, {5, 3.6},  {7, 4.2},   {8, 5.8},
         {8, 8},     {6.5, 9.6}, {4, 10},    {1.5, 9.6}, {0, 8.6},   {0.8, 7},  {2.2, 7.8}, {4, 8.2},
         {5.6, 7.6}, {6, 6.4},   {5.4, 5.6}, {4, 5.4},   {2.4, 5.8}, {0.6, 5.6}},
    };
    return outlines[figure - 1];
}

struct Extent {
    int lo, hi;
};
struct RowShape {
    Extent x, y, z;
};
constexpr RowShape ROW_SHAPES[EMBLEMMODEL_COUNT] = {
    {{-1680, 1500}, {-840, 1059}, {-339, 339}}, {{-260, 201}, {-380, 358}, {-104, 94}},
    {{-290, 279}, {-400, 319}, {-105, 94}},     {{-289, 280}, {-400, 339}, {-105, 94}},
    {{-319, 280}, {-370, 330}, {-105, 94}},     {{-270, 299}, {-380, 340}, {-105, 94}},
    {{-557, 871}, {-1142, 851}, {-534, 534}},
};

int Scale(double v, double lo, double hi, Extent e) {
    return int(std::lround(e.lo + (v - lo) * (e.hi - e.lo) / (hi - lo)));
}

// Scales the mesh onto the row's extents, turns every triangle to face its outside, works out the
// normals and writes the row into the tables.
void Store(const Mesh& mesh, const RowShape& shape, EmblemVertex* vertices, EmblemTriangle* triangles) {
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    for (const Vec& p : mesh.points) {
        const double c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    }
    std::vector<Vec> scaled;
    for (size_t i = 0; i < mesh.points.size(); ++i) {
        const Vec& p = mesh.points[i];
        EmblemVertex& v = vertices[i];
        v = EmblemVertex{};
        v.x = Scale(p.x, lo[0], hi[0], shape.x);
        v.y = Scale(p.y, lo[1], hi[1], shape.y);
        v.z = Scale(p.z, lo[2], hi[2], shape.z);
        scaled.push_back({double(v.x), double(v.y), double(v.z)});
    }
    std::vector<Vec> normal(scaled.size(), Vec{0, 0, 0});
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        std::array<int, 3> tri = mesh.triangles[t];
        if (Dot(Outward(scaled, tri), mesh.outside[t]) < 0) std::swap(tri[1], tri[2]);
        triangles[t] = {tri[0], tri[1], tri[2]};
        const Vec n = Outward(scaled, tri);
        for (int k : tri) normal[size_t(k)] = normal[size_t(k)] + n;
    }
    for (size_t i = 0; i < scaled.size(); ++i) {
        const double len = std::sqrt(Dot(normal[i], normal[i]));
        if (len <= 0) continue;
        vertices[i].nx = int(std::lround(normal[i].x * 4096 / len));
        vertices[i].ny = int(std::lround(normal[i].y * 4096 / len));
        vertices[i].nz = int(std::lround(normal[i].z * 4096 / len));
    }
}

} // namespace

EmblemMeshTables BuildEmblemMeshes() noexcept {
    EmblemMeshTables tables{};
    const Mesh meshes[EMBLEMMODEL_COUNT] = {
        Star(),
        Figure(FigureOutline(1), 40, true, EMBLEM_ROW_VERTICES[1], EMBLEM_ROW_TRIANGLES[1]),
        Figure(FigureOutline(2), 25, true, EMBLEM_ROW_VERTICES[2], EMBLEM_ROW_TRIANGLES[2]),
        Figure(FigureOutline(3), 32, true, EMBLEM_ROW_VERTICES[3], EMBLEM_ROW_TRIANGLES[3]),
        // An odd number of triangles cannot close a solid: the 4 and the cog are open at the back.
        Figure(FigureOutline(4), 25, false, EMBLEM_ROW_VERTICES[4], EMBLEM_ROW_TRIANGLES[4]),
        Figure(FigureOutline(5), 30, true, EMBLEM_ROW_VERTICES[5], EMBLEM_ROW_TRIANGLES[5]),
        Figure(Cog(), 81, false, EMBLEM_ROW_VERTICES[6], EMBLEM_ROW_TRIANGLES[6]),
    };
    int vertex = 0, triangle = 0;
    for (int r = 0; r < EMBLEMMODEL_COUNT; ++r) {
        // A mesh that came out at other counts than its row's would overrun the tables: leave it empty.
        if (int(meshes[r].points.size()) == EMBLEM_ROW_VERTICES[r] &&
            int(meshes[r].triangles.size()) == EMBLEM_ROW_TRIANGLES[r])
            Store(meshes[r], ROW_SHAPES[r], &tables.vertices[vertex], &tables.triangles[triangle]);
        vertex += EMBLEM_ROW_VERTICES[r];
        triangle += EMBLEM_ROW_TRIANGLES[r];
    }
    return tables;
}

std::string EmblemMeshTableText(const EmblemMeshTables& meshes) {
    std::string out =
        "// The emblem meshes, one row after the other: written by tools/sampledata/emblem_meshes.cpp\n"
        "// (ZARVOR_UPDATE_GOLDEN=1 build/zarvor_tests --gtest_filter='EmblemMeshTable.*').\n"
        "#pragma once\n"
        "#include \"scene/emblem_types.h\"\n\n"
        "// clang-format off\n"
        "inline constexpr EmblemMeshTables EMBLEM_MESHES = {\n    {\n";
    for (const EmblemVertex& v : meshes.vertices)
        out += "        {" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) +
               ", " + std::to_string(v.nx) + ", " + std::to_string(v.ny) + ", " + std::to_string(v.nz) +
               ", 0, 0, 0, 0, 0, 0},\n"; // the scratch of a draw starts at zero
    out += "    },\n    {\n";
    for (const EmblemTriangle& t : meshes.triangles)
        out += "        {" + std::to_string(t.a) + ", " + std::to_string(t.b) + ", " + std::to_string(t.c) +
               "},\n";
    out += "    },\n};\n// clang-format on\n";
    return out;
}

} // namespace sampledata
