/*
 * Builds ten box-limbed figures as binary model, shade and animation data and writes them to the
 * sample tree. WriteCharacters takes each index through BuildCharacter, which makes the limb
 * meshes once and hands them to both ModelBytes and ShadeBytes, so the two agree on vertex order,
 * and then samples Pose frame by frame. Meshes and poses both take their proportions from BodyOf,
 * which keeps joints at the ends of the limbs they connect. CheckCharacter tests the finished data
 * against fixed limits and computes the poses again; its messages mark the run as failed but don't
 * stop the writing.
 */
#include "tools/sampledata/character.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "platform/bytes.h"

namespace sampledata {
namespace {

constexpr double kTau = 6.283185307179586;

struct CharacterInfo {
    const char* folder;
    const char* model;
    const char* animPrefix;
    // The frames are divided over this many files, numbered from 1 after the prefix.
    int animFiles;
    const char* shade;
    int rootHeight; // the code's height of the model's root, in world units
    double scale;   // body size
    std::array<int, 3> body, limbs, head;
};

// The position in this table is the character number. Code below singles out 1 for the tubes and 3
// for extra motions, so entries can't be reordered alone.
const CharacterInfo kCharacters[10] = {
    {"zarvo",
     "zarvo_h.bin",
     "zan",
     14,
     "zarvo_h.grd",
     35,
     1.0,
     {60, 80, 150},
     {70, 90, 160},
     {140, 120, 100}},
    {"pimlo",
     "pimlo_h.bin",
     "pan",
     15,
     "pimlo_h.grd",
     30,
     0.8,
     {160, 120, 40},
     {170, 140, 60},
     {180, 150, 80}},
    {"dobrenth",
     "dobre_h.bin",
     "dan",
     15,
     "dobre_h.grd",
     36,
     1.05,
     {150, 50, 50},
     {160, 70, 60},
     {170, 120, 100}},
    {"ixa", "ixa_h3.bin", "ian", 11, "ixa_h3.grd", 35, 1.2, {60, 130, 70}, {80, 140, 80}, {120, 160, 110}},
    {"helvarth",
     "helvaz.bin",
     "han",
     9,
     "helvarth.grd",
     10,
     1.3,
     {110, 110, 120},
     {90, 90, 100},
     {150, 150, 160}},
    {"mzarvo", "mzarvoz.bin", "mzan", 13, "mzarvo.grd", 35, 1.0, {40, 40, 60}, {60, 60, 80}, {120, 100, 100}},
    {"dpimlo",
     "dpimloz.bin",
     "dpan",
     10,
     "dpimlo.grd",
     35,
     0.85,
     {120, 60, 140},
     {140, 80, 150},
     {160, 130, 160}},
    {"mdobre",
     "mdobrez.bin",
     "mdan",
     13,
     "mdobre.grd",
     35,
     1.05,
     {90, 40, 40},
     {110, 60, 50},
     {150, 110, 90}},
    {"mhelva",
     "mhelvaz.bin",
     "mhan",
     14,
     "mhelva.grd",
     35,
     1.25,
     {70, 90, 90},
     {60, 80, 80},
     {130, 150, 150}},
    {"szarvo",
     "szarvoz.bin",
     "szan",
     14,
     "szarvo.grd",
     35,
     1.0,
     {180, 160, 50},
     {190, 170, 70},
     {200, 180, 120}},
};

// Limbs in order: torso, head, upper and lower arm left and right, thigh and shin left and right.
enum Limb {
    // This order is also the order of the limbs in the model file and of the records within a
    // frame. The torso must stay first, because that makes its vertex numbers the same within the
    // limb and in the whole model.
    kTorso,
    kHead,
    kUpperArmL,
    kLowerArmL,
    kUpperArmR,
    kLowerArmR,
    kThighL,
    kShinL,
    kThighR,
    kShinR,
    kLimbs
};
constexpr int kModelPolygons = 128; // face, flip-book and fixed polygon numbers all lie below this
constexpr int kTubeVertices = 340;  // character 1's tubes number its vertices up to 339

struct Vert {
    double x, y, z;    // body space relative to the limb origin, world units
    double nx, ny, nz; // body-space normal
    std::array<int, 3> colour;
};
struct Quad {
    // Indices count from the start of the quad's own limb, and the corners go round the edge of
    // the face.
    int v[4];
    int page, u0, v0;
    int flags = 0x02; // file flags: 0x02 double-sided, 0 one-sided
};
struct LimbMesh {
    std::vector<Vert> verts;
    std::vector<Quad> quads;
};

void AddBox(LimbMesh& m, double x0, double x1, double y0, double y1, double z0, double z1,
            std::array<int, 3> c, int page, int u0, int v0) {
    int base = static_cast<int>(m.verts.size());
    // The bits of k choose the corner: 1 for x, 2 for y, 4 for z, so corner 5 is (x1, y0, z1). The
    // face table below relies on this numbering.
    for (int k = 0; k < 8; ++k) {
        double x = k & 1 ? x1 : x0, y = k & 2 ? y1 : y0, z = k & 4 ? z1 : z0;
        // A corner is shared by three faces, so its normal points out along the diagonal; dividing
        // by the square root of 3 makes its length 1.
        double nx = k & 1 ? 1 : -1, ny = k & 2 ? 1 : -1, nz = k & 4 ? 1 : -1, l = std::sqrt(3.0);
        m.verts.push_back({x, y, z, nx / l, ny / l, nz / l, c});
    }
    static const int faces[6][4] = {{0, 1, 3, 2}, {5, 4, 6, 7}, {4, 0, 2, 6},
                                    {1, 5, 7, 3}, {2, 3, 7, 6}, {4, 5, 1, 0}};
    for (const auto& f : faces)
        m.quads.push_back({{base + f[0], base + f[1], base + f[2], base + f[3]}, page, u0, v0});
}

struct Body {
    double s;    // scale
    double root; // root height
    double thigh, shin, upperArm, lowerArm, shoulderY, shoulderZ, hipZ, torsoTop;
};

Body BodyOf(int c) {
    const CharacterInfo& ci = kCharacters[c];
    Body b;
    b.s = ci.scale;
    b.root = ci.rootHeight;
    // The floor of 4 keeps legs from vanishing under a low root. Root height 35 gives 34, split
    // into thigh and shin of 17; height 10 gives 9 and two parts of 4.5.
    double legs = std::max(4.0, ci.rootHeight - 1.0); // feet just touch the ground
    b.thigh = legs * 0.5, b.shin = legs * 0.5;
    b.torsoTop = 20 * b.s, b.shoulderY = 18 * b.s, b.shoulderZ = 9 * b.s, b.hipZ = 4 * b.s;
    b.upperArm = 9 * b.s, b.lowerArm = 9 * b.s;
    return b;
}

// Limb vertices are relative to the joint the limb turns about: arms and legs reach from 0 down to
// minus their length, while torso and head rise from 0. Pose places those joints.
std::vector<LimbMesh> BuildMeshes(int c) {
    const CharacterInfo& ci = kCharacters[c];
    Body b = BodyOf(c);
    std::vector<LimbMesh> limbs(kLimbs);
    double s = b.s;
    AddBox(limbs[kTorso], -4 * s, 4 * s, 0, b.torsoTop, -7 * s, 7 * s, ci.body, 0, 0, 64);
    AddBox(limbs[kHead], -5 * s, 5 * s, 0, 10 * s, -5 * s, 5 * s, ci.head, 0, 32, 64);
    for (Limb l : {kUpperArmL, kUpperArmR})
        AddBox(limbs[l], -2 * s, 2 * s, -b.upperArm, 0, -2 * s, 2 * s, ci.limbs, 0, 64, 64);
    for (Limb l : {kLowerArmL, kLowerArmR})
        AddBox(limbs[l], -1.8 * s, 1.8 * s, -b.lowerArm, 0, -1.8 * s, 1.8 * s, ci.head, 0, 96, 64);
    for (Limb l : {kThighL, kThighR})
        AddBox(limbs[l], -2.5 * s, 2.5 * s, -b.thigh, 0, -2.5 * s, 2.5 * s, ci.limbs, 0, 128, 64);
    for (Limb l : {kShinL, kShinR})
        AddBox(limbs[l], -4 * s, 2 * s, -b.shin, 0, -2 * s, 2 * s, ci.body, 0, 160, 64);
    // The rest of the polygons as a grid of small panels in the middle of the torso, so every polygon
    // number the code addresses exists (face pictures, flip-books). They face inward and are drawn
    // one-sided: from outside the torso's own face covers them in both back ends, whether depth is
    // decided by a depth buffer or by the software order table.
    LimbMesh& torso = limbs[kTorso];
    // Ten boxes give 60 quads, so 68 panels are missing; in 17 columns that makes 4 rows and 5 *
    // 18 = 90 grid points.
    int have = 0;
    for (const LimbMesh& m : limbs) have += static_cast<int>(m.quads.size());
    int pad = kModelPolygons - have, cols = 17, rows = (pad + cols - 1) / cols;
    int base = static_cast<int>(torso.verts.size());
    for (int r = 0; r <= rows; ++r)
        for (int k = 0; k <= cols; ++k)
            torso.verts.push_back(
                {0.0, 2 * s + r * (16 * s) / rows, -6 * s + k * (12 * s) / cols, 1, 0, 0, ci.body});
    for (int q = 0; q < pad; ++q) {
        // A row has one more point than panels, hence cols + 1: panel 20 is row 1, column 3, and
        // its first corner is base + 21.
        int r = q / cols, k = q % cols, a = base + r * (cols + 1) + k;
        torso.quads.push_back(
            {{a, a + 1, a + cols + 2, a + cols + 1}, q % 2, 8 * (q % 32), 128 + 8 * (q / 32), 0});
    }
    if (c == 1) {
        // Four short tubes of two six-point rings beside the body, numbered as the drawing code
        // expects; the other new points sit inside the torso.
        static const int rings[4][12] = {{175, 176, 178, 179, 177, 174, 187, 181, 180, 193, 195, 188},
                                         {184, 185, 197, 192, 191, 194, 208, 207, 210, 209, 206, 205},
                                         {303, 304, 306, 308, 307, 305, 319, 318, 325, 322, 312, 311},
                                         {320, 321, 326, 314, 315, 323, 334, 338, 339, 337, 336, 335}};
        // The torso holds 98 vertices by now, 8 from the box and 90 from the grid. Filling it to
        // 340 makes the ring numbers, which run from 174 to 339, valid indices without touching
        // those already used by quads.
        while (static_cast<int>(torso.verts.size()) < kTubeVertices)
            torso.verts.push_back({0, 8 * s, 0, 0, 1, 0, ci.body});
        for (int t = 0; t < 4; ++t)
            for (int k = 0; k < 12; ++k) {
                // Entries 0 to 5 of a row form the lower ring at height 4 and entries 6 to 11 the
                // upper one at 14, both times the scale, with points 60 degrees apart.
                double a = kTau * (k % 6) / 6, y = (k < 6 ? 4 : 14) * s, z = (t % 2 ? 8 : -8) * s,
                       x = (t < 2 ? 3 : 6) * s;
                // This replaces a filler point in place. No quads are added for the tubes, so the
                // polygon count stays at 128.
                torso.verts[rings[t][k]] = {x + std::cos(a) * 1.5 * s,
                                            y,
                                            z + std::sin(a) * 1.5 * s,
                                            std::cos(a),
                                            0,
                                            std::sin(a),
                                            ci.limbs};
            }
    }
    return limbs;
}

// One frame's pose: per limb a body-space origin (world units above the root) and three angles.
struct LimbPose {
    // Units are still unscaled here; BuildCharacter multiplies by 16 and flips z when it writes
    // the record.
    double x, y, z;
    int roll, yaw, pitch;
};

int Ang(double radians) {
    // The mask brings negative angles into 0..4095: minus a quarter turn is -1024 and becomes
    // 3072.
    return static_cast<int>(std::lround(radians * 4096 / kTau)) & 4095;
}

// Frames count from 1. The chain below picks a motion by frame range and sets a few joint values,
// and the rest of the function turns those into limb origins and angles. Frames that match no
// range keep zeros and stand upright.
std::vector<LimbPose> Pose(int c, int frame) {
    Body b = BodyOf(c);
    double hipSwing = 0, knee = 0, armSwing = 0, elbow = 0, lean = 0, side = 0, bob = 0, headYaw = 0,
           armRaise = 0, spin = 0;
    // A cycle overwrites lean, elbow, bob and both swings, so a branch that wants its own value
    // must set it after the call; side is left alone.
    auto cycle = [&](int first, int len, double amp) {
        double ph = kTau * (frame - first) / len;
        hipSwing = amp * std::sin(ph), knee = 0.4 + 0.4 * std::max(0.0, std::sin(ph + 1.2));
        armSwing = -0.8 * amp * std::sin(ph), elbow = -0.6, lean = 0.15, bob = 1.0 * std::fabs(std::sin(ph));
    };
    // Character 3 has its own motions in frames 69 to 108. Their tests must precede the general
    // ones, which would otherwise claim those frames.
    bool ixa = c == 3;
    if (frame <= 12)
        cycle(1, 12, 0.52);
    else if (frame <= 18)
        spin = kTau * (frame - 13) / 6, knee = 1.8, hipSwing = -1.2, elbow = -1.5, bob = -12;
    else if (frame <= 28)
        side = (frame <= 23 ? 1 : -1) * 0.08 * (1 + (frame - (frame <= 23 ? 19 : 24))), cycle(1, 12, 0.3);
    else if (ixa && frame >= 69 && frame <= 84)
        lean = 0.6, cycle(69, 8, 0.8), lean = 0.6;
    else if (ixa && frame >= 85 && frame <= 108)
        cycle(85, 8, 0.7);
    else if (frame <= 64)
        bob = 0.5 * std::sin(kTau * (frame - 29) / 36), armSwing = 0.08 * std::sin(kTau * (frame - 29) / 36),
        elbow = -0.2;
    else if (frame <= 72)
        armRaise = 2.6 + 0.3 * std::sin(kTau * (frame - 65) / 8),
        elbow = -0.3 * std::sin(kTau * (frame - 65) / 4);
    else if (frame <= 80)
        lean = 0.35, armSwing = 0.2, headYaw = 0.3 * std::sin(kTau * (frame - 73) / 8);
    else if (frame <= 85)
        lean = -0.35 * (frame - 80) / 5, hipSwing = -0.4, knee = 0.3;
    else if (frame <= 90)
        knee = 1.6 * (frame - 85) / 5, hipSwing = -0.8 * (frame - 85) / 5, bob = -8 * (frame - 85) / 5,
        lean = 0.4;
    else if (frame <= 98)
        cycle(91, 8, 0.75);
    else if (frame <= 100)
        hipSwing = -0.6, knee = 0.2, lean = -0.5, side = 0.3;
    else if (frame <= 102)
        armRaise = 2.2, hipSwing = 0.3 * (frame - 100), knee = 0.6;
    else if (frame <= 104)
        armRaise = 2.9, hipSwing = 0.1, bob = 2;
    else if (frame <= 116)
        headYaw = 0.6 * std::sin(kTau * (frame - 105) / 12),
        bob = 1.5 * std::fabs(std::sin(kTau * (frame - 105) / 6)), armSwing = 0.2;

    // The root sinks with bent knees so the feet stay on the ground.
    double legLen = b.thigh + b.shin;
    // This is the left leg's vertical extent, as its shin hangs at knee - hipSwing. With two parts
    // of 17, no swing and a knee of 0.4 it is 32.66, so the leg is 1.34 short and the root drops
    // by half of that.
    double reach = b.thigh * std::cos(hipSwing) + b.shin * std::cos(hipSwing - knee);
    double sink = std::max(0.0, legLen - reach);
    double rootY = bob - sink * 0.5 + (frame >= 13 && frame <= 18 ? 0 : 0);
    std::vector<LimbPose> p(kLimbs);
    // Forward is -x; a roll of +a swings a hanging limb back (+x).
    auto hang = [&](double ox, double oy, double oz, double angle, double len, LimbPose& upper,
                    LimbPose& lower, double bend) {
        upper = {ox, oy, oz, Ang(angle + spin), 0, 0};
        // The lower part starts where the upper one ends: angle 0 puts the joint straight down by
        // len, and a positive angle moves it toward +x.
        double kx = ox + std::sin(angle + spin) * len, ky = oy - std::cos(angle + spin) * len;
        lower = {kx, ky, oz, Ang(angle + bend + spin), 0, 0};
    };
    double tl = lean; // torso leans forward by turning toward -x
    p[kTorso] = {0, rootY, 0, Ang(-tl + spin), 0, Ang(side)};
    // The head and shoulders follow the leaning torso, so their origins are turned about the root
    // by the same lean.
    double topX = -std::sin(tl) * b.torsoTop, topY = rootY + std::cos(tl) * b.torsoTop;
    p[kHead] = {topX, topY + 1, 0, Ang(-tl + spin), Ang(headYaw), Ang(side)};
    double shX = -std::sin(tl) * b.shoulderY, shY = rootY + std::cos(tl) * b.shoulderY;
    // The arms get opposite swings, and armSwing already runs against hipSwing, so each arm moves
    // against the leg on its side.
    hang(shX, shY, -b.shoulderZ, armSwing - armRaise * 0.0, b.upperArm, p[kUpperArmL], p[kLowerArmL], elbow);
    hang(shX, shY, b.shoulderZ, -armSwing, b.upperArm, p[kUpperArmR], p[kLowerArmR], elbow);
    // This replaces the arm poses made above. Upper and lower arm get the same angle, so a raised
    // arm is straight and elbow has no effect on it.
    if (armRaise != 0)
        for (Limb l : {kUpperArmL, kUpperArmR, kLowerArmL, kLowerArmR}) {
            // Raised arms turn sideways (about the forward axis) instead of swinging.
            bool left = l == kUpperArmL || l == kLowerArmL;
            double a = left ? -armRaise : armRaise;
            // Only the forearm is moved out along the arm; the upper arm starts at the shoulder
            // itself.
            double len = (l == kLowerArmL || l == kLowerArmR) ? b.upperArm : 0;
            p[l] = {shX,
                    shY + std::cos(armRaise) * -len,
                    (left ? -b.shoulderZ : b.shoulderZ) + std::sin(a) * len,
                    0,
                    0,
                    Ang(a)};
        }
    hang(0, rootY, -b.hipZ, -hipSwing, b.thigh, p[kThighL], p[kShinL], knee);
    // The right knee bends fully only while its thigh swings back, and to three tenths otherwise.
    hang(0, rootY, b.hipZ, hipSwing, b.thigh, p[kThighR], p[kShinR], hipSwing > 0 ? knee : 0.3 * knee);
    // Limbs whose origin drops below the ground are not drawn: lift the whole pose if needed.
    double lowest = 1e9;
    for (const LimbPose& l : p) lowest = std::min(lowest, l.y + b.root);
    // Moving the limbs together keeps the joints closed: a lowest origin of -3 lifts the pose by
    // 4, to 1 above the ground.
    if (lowest < 1)
        for (LimbPose& l : p) l.y += 1 - lowest;
    return p;
}

// A limb is written as a vertex count, 16-byte vertices, a triangle count, a quad count and
// 20-byte quads. Positions must stay within 2048 units, or their 16-bit values overflow.
std::vector<uint8_t> ModelBytes(const std::vector<LimbMesh>& limbs) {
    plat::ByteWriter w;
    for (const LimbMesh& m : limbs) {
        w.I32(static_cast<int32_t>(m.verts.size()));
        for (const Vert& v : m.verts) {
            // Limb frame = (z, y, x) of body space, in 1/16 units.
            w.I16(int16_t(std::lround(v.z * 16))), w.I16(int16_t(std::lround(v.y * 16))),
                w.I16(int16_t(std::lround(v.x * 16)));
            // Normals swap x and z just as positions do, with 4096 standing for length 1.
            w.I16(int16_t(std::lround(v.nz * 4096))), w.I16(int16_t(std::lround(v.ny * 4096))),
                w.I16(int16_t(std::lround(v.nx * 4096)));
            w.U8(uint8_t(v.colour[0])), w.U8(uint8_t(v.colour[1])), w.U8(uint8_t(v.colour[2])), w.U8(0);
        }
        w.I32(0); // no triangles
        w.I32(static_cast<int32_t>(m.quads.size()));
        for (const Quad& q : m.quads) {
            for (int k = 3; k >= 0; --k) w.I16(int16_t(q.v[k])); // the loader reverses quad corners
            // Panels lie at v 128 and below on the page and use 8-texel squares; box faces use 32.
            // The last texel is inclusive, so a panel at u 248 ends at 255 and still fits a byte.
            int size = q.v0 >= 128 ? 8 : 32;
            uint8_t u0 = uint8_t(q.u0), u1 = uint8_t(q.u0 + size - 1), v0 = uint8_t(q.v0),
                    v1 = uint8_t(q.v0 + size - 1);
            uint8_t us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
            // Texture corners are reversed along with the vertex indices, which keeps each pair
            // together.
            for (int k = 3; k >= 0; --k) w.U8(us[k]), w.U8(vs[k]);
            w.I16(int16_t(q.page)), w.I16(int16_t(q.flags));
        }
    }
    // A negative value where the next vertex count would stand ends the list.
    w.I32(-1);
    return w.Bytes();
}

// Shade levels: level L lights the model from a sun at relative heading (47 - L) * 128 (mod
// 4096) behind the racer's own heading, 40 degrees up; level 15 has the sun straight ahead.
std::vector<uint8_t> ShadeBytes(const std::vector<LimbMesh>& limbs) {
    // The pointers refer into limbs, which must not change meanwhile. The order matches
    // ModelBytes, so a shade entry belongs to the vertex at the same position.
    std::vector<const Vert*> verts;
    for (const LimbMesh& m : limbs)
        for (const Vert& v : m.verts) verts.push_back(&v);
    std::vector<uint8_t> out;
    for (int level = 0; level < 32; ++level) {
        // The levels go round the circle in steps of 128, and 64 puts the sun in the middle of its
        // step: level 15 gives 0 * 128 + 64, about 5.6 degrees off straight ahead.
        double d = (((47 - level) & 31) * 128 + 64) * kTau / 4096, e = 40 * kTau / 360;
        double sx = -std::cos(d) * std::cos(e), sy = std::sin(e), sz = -std::sin(d) * std::cos(e);
        for (const Vert* v : verts) {
            double lit = std::max(0.0, v->nx * sx + v->ny * sy + v->nz * sz);
            // Brightness runs from 0.55 facing away to 1.2 facing the sun, so the clamp matters
            // for colour values above 212.
            double f = 0.55 + 0.65 * lit;
            for (int k = 0; k < 3; ++k)
                out.push_back(uint8_t(std::clamp(std::lround(v->colour[k] * f), 0L, 255L)));
        }
    }
    return out;
}

} // namespace

// c must be 0 to 9, as it indexes the table unchecked.
CharacterFiles BuildCharacter(int c) {
    const CharacterInfo& ci = kCharacters[c];
    CharacterFiles f;
    f.folder = std::string("bin\\objects\\") + ci.folder + "\\";
    std::vector<LimbMesh> limbs = BuildMeshes(c);
    f.model = ModelBytes(limbs);
    f.shade = ShadeBytes(limbs);
    f.limbs = kLimbs;
    for (const LimbMesh& m : limbs) f.vertices += int(m.verts.size()), f.polygons += int(m.quads.size());
    Body b = BodyOf(c);
    for (int file = 0; file < ci.animFiles; ++file) {
        plat::ByteWriter w;
        // The four leading bytes come before the records, and CheckCharacter subtracts them from
        // the file's size.
        w.I32(0);
        // A file's end is computed as the next one's start, so the split leaves no gap or overlap
        // even when the division has a remainder.
        int first = file * kCharacterFrames / ci.animFiles,
            last = (file + 1) * kCharacterFrames / ci.animFiles;
        for (int frame = first; frame < last; ++frame)
            for (const LimbPose& p : Pose(c, frame + 1)) {
                // A record is six 32-bit values, 24 bytes, with positions in sixteenths of a unit.
                w.I32(int32_t(std::lround(p.x * 16))), w.I32(int32_t(std::lround((p.y) * 16)));
                w.I32(int32_t(std::lround(-p.z * 16))), w.I32(p.roll), w.I32(p.yaw), w.I32(p.pitch);
            }
        (void)b;
        f.animations.push_back({std::string(ci.animPrefix) + std::to_string(file + 1) + ".bin", w.Bytes()});
    }
    return f;
}

// An empty result means the character passed.
std::vector<std::string> CheckCharacter(int c, const CharacterFiles& f) {
    std::vector<std::string> bad;
    auto say = [&](const std::string& s) { bad.push_back(std::string(kCharacters[c].folder) + ": " + s); };
    if (f.limbs > 18) say("too many limbs");
    if (f.polygons < kModelPolygons) say("too few polygons");
    if (c == 1 && f.vertices < kTubeVertices) say("too few vertices for the tubes");
    if (f.shade.size() != size_t(f.vertices) * 32 * 3) say("shade table size");
    size_t records = 0;
    for (const auto& a : f.animations) {
        if ((a.second.size() - 4) % 24) say(a.first + " holds a partial record");
        // The records of the files are added up because a single file's share depends on rounding;
        // only the total is fixed.
        records += (a.second.size() - 4) / 24;
    }
    if (records != size_t(kCharacterFrames) * f.limbs) say("frames missing");
    // Every limb origin stays above the ground in every frame (the drawing hides limbs below it).
    for (int frame = 1; frame <= kCharacterFrames; ++frame)
        for (const LimbPose& p : Pose(c, frame))
            if (p.y + kCharacters[c].rootHeight < 0)
                say("a limb goes under the ground in frame " + std::to_string(frame));
    return bad;
}

bool WriteCharacters(SampleTree& tree) {
    bool ok = true;
    int vertices = 0, polygons = 0, limbs = 0;
    for (int c = 0; c < 10; ++c) {
        CharacterFiles f = BuildCharacter(c);
        // A complaint makes the result false, but the files below are still written and can be
        // inspected.
        for (const std::string& b : CheckCharacter(c, f))
            std::fprintf(stderr, "sampledata: %s\n", b.c_str()), ok = false;
        vertices += f.vertices, polygons += f.polygons, limbs += f.limbs;
        tree.WriteFile(f.folder + kCharacters[c].model, f.model);
        tree.WriteFile(f.folder + kCharacters[c].shade, f.shade);
        for (const auto& a : f.animations) tree.WriteFile(f.folder + a.first, a.second);
    }
    // These limits apply to the ten characters together, so they can only be tested after the
    // loop. The limbs, for example, come to 100 of 115 and the polygons to 1280 of 1917.
    if (vertices > 3349 || polygons > 1917 || limbs > 115 || 10 * kCharacterFrames * kLimbs > 15974) {
        std::fprintf(stderr, "sampledata: characters overrun the model tables\n");
        ok = false;
    }
    return ok;
}

} // namespace sampledata
