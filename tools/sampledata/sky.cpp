#include "tools/sampledata/sky.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/sampledata/checks.h"
#include "tools/sampledata/names.h"
#include "tools/sampledata/noise.h"

namespace sampledata {
namespace {

constexpr int W = kPanoramaWidth, H = kPanoramaHeight;

struct SkyLight {
    int sunAngle; // in a 3328-column turn
    Rgb colour;
};
// The game's sky light per course 1..4 and weather 0..2, for dusk, day and night; the sun in the
// picture sits where the game puts the light.
constexpr SkyLight kSkyLights[4][3][3] = {
    {{{2644, {238, 191, 135}}, {1576, {68, 117, 254}}, {3080, {186, 205, 206}}},
     {{2068, {226, 154, 185}}, {1972, {153, 186, 163}}, {2940, {34, 58, 43}}},
     {{281, {229, 178, 77}}, {1031, {122, 150, 180}}, {2962, {31, 39, 75}}}},
    {{{400, {218, 137, 82}}, {928, {217, 205, 236}}, {2924, {45, 79, 77}}},
     {{412, {176, 104, 125}}, {882, {146, 152, 184}}, {2928, {108, 104, 124}}},
     {{1738, {203, 128, 103}}, {1804, {255, 251, 255}}, {617, {6, 8, 83}}}},
    {{{2104, {255, 197, 111}}, {1664, {99, 179, 254}}, {1648, {19, 46, 11}}},
     {{3113, {81, 60, 91}}, {2188, {234, 228, 204}}, {2036, {65, 64, 109}}},
     {{1244, {154, 121, 153}}, {1960, {186, 220, 249}}, {1103, {48, 46, 22}}}},
    {{{1662, {255, 123, 33}}, {1607, {199, 224, 243}}, {1474, {63, 77, 80}}},
     {{1648, {185, 113, 67}}, {744, {158, 125, 126}}, {2026, {121, 105, 117}}},
     {{1614, {255, 192, 149}}, {1655, {229, 203, 195}}, {1681, {54, 39, 64}}}},
};
constexpr SkyLight kEmeraldLight{832, {128, 128, 128}};

const SkyLight& LightOf(int course, int weather, Light light) {
    if (course == 5) return kEmeraldLight;
    int column = light == Light::Dusk ? 0 : light == Light::Day ? 1 : 2;
    return kSkyLights[course - 1][weather][column];
}

// Signed distance in columns round the turn.
int WrapDelta(int x, int centre) {
    return ((x - centre) % W + W + W / 2) % W - W / 2;
}

// Height in rows of the course's horizon silhouette at column x.
int SilhouetteHeight(int course, int x, uint32_t seed) {
    switch (course) {
    case 1: { // the sea with low islands
        int n = FractalNoise(x, 0, 64, 4, seed, W / 64, 0);
        return 5 + std::max(0, n - 140) / 3;
    }
    case 2: { // a skyline
        int block = x / 16;
        return 10 + static_cast<int>(Hash3(block, 1, seed) % 38) + (Hash3(block, 2, seed) % 5 == 0 ? 12 : 0);
    }
    case 3: { // sheds, tanks and chimneys
        int shed = 12 + static_cast<int>(Hash3(x / 26, 3, seed) % 14);
        bool chimney = x % 52 >= 20 && x % 52 < 26 && Hash3(x / 52, 4, seed) % 2 == 0;
        return chimney ? shed + 24 + static_cast<int>(Hash3(x / 52, 5, seed) % 12) : shed;
    }
    case 4: { // mountains
        int n = FractalNoise(x, 0, 128, 5, seed, W / 128, 0);
        return 8 + n * n / 1100;
    }
    default: { // crystal spires
        int local = x % 64, peak = 14 + static_cast<int>(Hash3(x / 64, 6, seed) % 40);
        return std::max(6, peak - std::abs(local - 32) * peak / 20);
    }
    }
}

} // namespace

std::string PanoramaPath(int course, int weather, Light light) {
    const CourseNames& c = kCourses[course - 1];
    if (course == 5) return "emerald\\parallax\\_e.raw";
    std::string name = std::string("_") + c.letter;
    if (weather == 1) name += "_r";
    if (weather == 2) name += "_s";
    if (light == Light::Night) name += "_n";
    if (light == Light::Dusk) name += "_dd";
    return std::string(c.folder) + "\\parallax\\" + name + ".raw";
}

int SunColumn(int course, int weather, Light light) {
    return LightOf(course, weather, light).sunAngle / 2;
}

constexpr int kTopRows = 12; // rows that fade in from the fill colour

Image MakePanorama(int course, int weather, Light light) {
    std::string path = PanoramaPath(course, weather, light);
    uint32_t seed = HashName(path), shapeSeed = HashName(kCourses[course - 1].folder);
    const SkyLight& sky = LightOf(course, weather, light);
    int sun = sky.sunAngle / 2;

    Rgb zenith, horizon, cloud;
    int sunRow, sunRadius, cover;
    switch (light) {
    case Light::Day:
        zenith = {40, 96, 210}, horizon = {175, 210, 245}, cloud = {246, 246, 250};
        break;
    case Light::Dusk:
        zenith = {34, 30, 100}, horizon = {255, 150, 80}, cloud = {250, 178, 150};
        break;
    case Light::Night:
        zenith = {3, 5, 22}, horizon = {22, 32, 72}, cloud = {48, 54, 80};
        break;
    }
    sunRow = light == Light::Dusk ? 90 : 32;
    sunRadius = light == Light::Dusk ? 14 : light == Light::Night ? 8 : 11;
    cover = light == Light::Night ? 172 : 150;
    if (course == 5) zenith = {30, 10, 64}, horizon = {60, 160, 130}, cloud = {120, 80, 160};
    int dim = light == Light::Day ? 256 : light == Light::Dusk ? 190 : 70;
    if (weather == 1) { // overcast and darker
        zenith = Mix(zenith, Scale({96, 100, 112}, dim), 170);
        horizon = Mix(horizon, Scale({130, 134, 144}, dim), 170);
        cloud = Scale({86, 90, 100}, dim + 20);
        cover = 96;
    } else if (weather == 2) { // pale
        zenith = Mix(zenith, Scale({214, 222, 236}, dim), 150);
        horizon = Mix(horizon, Scale({236, 238, 244}, dim), 150);
        cloud = Scale({232, 234, 242}, dim);
        cover = 112;
    }
    horizon = Mix(horizon, sky.colour, 70);
    Rgb land = Mix(Scale(horizon, 90), {10, 12, 16}, light == Light::Night ? 160 : 90);
    if (weather == 2) land = Mix(land, {236, 240, 248}, 120);
    Rgb sunColour = light == Light::Night  ? Rgb{230, 232, 220}
                    : light == Light::Dusk ? Rgb{255, 170, 70}
                                           : Rgb{255, 248, 210};
    int sunStrength = weather == 1 ? 160 : weather == 2 ? 210 : 256;

    Image pano(W, H);
    for (int x = 0; x < W; ++x) {
        int ground = SilhouetteHeight(course, x, shapeSeed);
        int dx = WrapDelta(x, sun);
        for (int y = 0; y < H; ++y) {
            Rgb c = Mix(zenith, horizon, y * y * 256 / (H * H));
            int dy = y - sunRow;
            int d2 = dx * dx + dy * dy;
            // Glow round the sun, then the disc, behind the clouds.
            if (d2 < 36 * sunRadius * sunRadius)
                c = Mix(c, sunColour,
                        sunStrength * (36 * sunRadius * sunRadius - d2) / (36 * sunRadius * sunRadius) / 3);
            if (d2 <= sunRadius * sunRadius) c = Mix(c, sunColour, 256);
            if ((light == Light::Night || course == 5) && y < 100 && Hash3(x, y, seed) % 260 == 0)
                c = Mix(c, {255, 255, 240}, 200);
            int n = FractalNoise(x, y * 3, 64, 4, seed, W / 64, 0);
            if (n > cover && y < H - 8) c = Mix(c, cloud, std::min(230, (n - cover) * 5));
            if (weather == 1 && (x + y / 3) % 32 == 0 && Hash3((x + y / 3) / 32, y / 8, seed) % 3 == 0)
                c = Mix(c, {200, 205, 215}, 90);
            if (weather == 2 && Hash3(x, y, seed + 1) % 180 == 0) c = {248, 250, 255};
            // In rain and snow the disc still shows through the clouds, paler: the course is lit
            // from where it stands.
            if (weather && d2 <= sunRadius * sunRadius) c = Mix(c, sunColour, sunStrength);
            if (y >= H - ground) {
                c = Scale(land, 230 + static_cast<int>(Hash3(x / 4, y / 4, shapeSeed) % 40));
                // Lit windows in the city at night.
                if (course == 2 && light == Light::Night && x % 4 == 1 && y % 5 == 2 &&
                    Hash3(x, y, seed) % 3 == 0)
                    c = {250, 220, 120};
                if (weather == 2 && y < H - ground + 3) c = {240, 244, 250};
            }
            // The game fills the screen above the panorama with its first pixel: the top rows fade
            // from exactly that colour, so no seam shows where the picture begins.
            if (y < kTopRows) c = Mix(zenith, c, y * 256 / kTopRows);
            pano.Set(x, y, c);
        }
    }
    pano.NudgeOffKey();
    return pano;
}

void WriteCourseSkies(SampleTree& tree, int course) {
    for (int weather = 0; weather < 3; ++weather)
        for (Light light : {Light::Day, Light::Night, Light::Dusk}) {
            if (course == 5 && (weather || light != Light::Day)) continue;
            WritePicture(tree, PanoramaPath(course, weather, light), W, H, KeyUse::Opaque,
                         [=] { return MakePanorama(course, weather, light); });
        }
}

void WriteSkies(SampleTree& tree) {
    for (int course = 1; course <= 5; ++course) WriteCourseSkies(tree, course);
    WriteRainbow(tree);
}

void WriteRainbow(SampleTree& tree) {
    WritePicture(tree, "general\\rainbow.raw", 256, 256, KeyUse::Allowed, [] {
        // The right-hand leg of the arc: the game draws it as stored beside the sun's opposite
        // point and mirrored on the other side. Black adds nothing where it is blended in.
        Image rainbow(256, 256);
        const Rgb bands[] = {{255, 40, 40},  {255, 140, 20}, {250, 230, 40}, {60, 220, 60},
                             {40, 120, 255}, {90, 50, 200},  {160, 60, 220}};
        constexpr int cx = -320, cy = 296, outer = 422, width = 6;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                double d = std::hypot(x - cx, y - cy);
                int band = static_cast<int>((outer - d) / width);
                if (band < 0 || band >= 7) continue;
                // Soft toward the arc's lower end, so it fades into the horizon.
                int fade = std::clamp(256 - (y - 140) * 2, 60, 256);
                rainbow.Set(x, y, OffKey(Scale(bands[band], fade)));
            }
        return rainbow;
    });
}

} // namespace sampledata
