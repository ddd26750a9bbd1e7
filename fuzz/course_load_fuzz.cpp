// One course loaded whole through its set-up, with its files held in memory: the geometry, terrain
// and route files come from the input and, when the input asks for them, so do all its pictures.
// Whatever they hold, the set-up stays inside its tables and keeps only polygons of loaded vertices
// and routes inside the node table.
//
// Input: course byte, flags byte (weather, light, 3D back end, 15-bit screen, pictures), then the
// geometry, terrain and route files, each after a 32-bit little-endian length (cut to what is
// left); the rest of the input, repeated to the size of the largest course picture, is one
// picture of the course, picked by the course byte over five from its other pictures and then its
// texture pages, or every picture when that points one past the last. A run that read every
// picture would spend most of its time on their texels; the seeds pick each kind of picture.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/screen_state.h"
#include "core/tpage_state.h"
#include "core/tpages.h"
#include "data/course_setup.h"
#include "data/data_state.h"
#include "data/track.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/track_geometry.h"
#include "platform/os/files.h"
#include "race/physics.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"

namespace {

// The ground tile sheet, 320 x 384 texels, is the largest picture a course reads.
constexpr size_t kPictureBytes = 320 * 384 * 3;

void (*const kInits[5])() = {InitIsland, InitCity, InitFactory, InitRuin, InitEmerald};

struct CourseNames {
    std::string track, terrain, route;
    std::vector<std::string> pictures; // the other pictures first, then the texture pages
    std::vector<std::string> pages;
};

bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The pictures of a set-up other than its texture pages are the panoramas, the ground tile sheets
// and maps and the race-display overlays (map, number, weather strip).
bool IsPage(const std::string& p) {
    for (const char* part : {"parallax\\", "emap\\", "\\map_", "\\plop", "\\flake"})
        if (p.find(part) != std::string::npos) return false;
    return EndsWith(p, ".raw");
}

// The files a set-up opens, found by running it once with none of them there.
const CourseNames& NamesOf(int course, int key) {
    static std::map<int, CourseNames> known;
    auto it = known.find(key);
    if (it != known.end()) return it->second;
    plat::ClearMemoryFiles();
    plat::SetMemoryFile("nothing", {});
    plat::ClearOpenedPaths();
    kInits[course]();
    CourseNames names;
    for (const std::string& p : plat::OpenedPaths()) {
        if (EndsWith(p, ".ter"))
            names.terrain = p;
        else if (p.rfind("ai\\", 0) == 0)
            names.route = p;
        else if (EndsWith(p, ".bin"))
            names.track = p;
        else if (!EndsWith(p, ".grd"))
            (IsPage(p) ? names.pages : names.pictures).push_back(p);
    }
    names.pictures.insert(names.pictures.end(), names.pages.begin(), names.pages.end());
    return known[key] = names;
}

// Holds the next length-prefixed piece of the input as the file of that name, without a copy.
void HoldChunk(const std::string& name, const uint8_t*& data, size_t& size) {
    uint32_t length = 0;
    const size_t head = size < 4 ? size : 4;
    for (size_t i = 0; i < head; ++i) length |= uint32_t{data[i]} << (8 * i);
    data += head, size -= head;
    const size_t n = length < size ? length : size;
    plat::SetMemoryFileView(name.c_str(), data, n);
    data += n, size -= n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    fuzz_support::AllocateTrackTablesOnce();
    const int course = data[0] % 5;
    const size_t pick = data[0] / 5;
    const uint8_t flags = data[1];
    data += 2, size -= 2;
    Course = course + 1;
    Weather = (flags & 3) % 3;
    LightVariant = (flags >> 2) & 3;
    RenderMode = flags & 16 ? RENDER_D3D : RENDER_SOFT;
    SBPP = flags & 32 ? 15 : 16;
    const bool pictures = flags & 64;
    PlaybackKind = PLAYBACK_LIVE;
    TextureMemoryClass = 8;
    TPageRoles[TPAGEROLE_PARALLAXPAGES] = 4;

    const CourseNames& names = NamesOf(course, course << 8 | (flags & 63));
    plat::ClearMemoryFiles();
    HoldChunk(names.track, data, size);
    HoldChunk(names.terrain, data, size);
    HoldChunk(names.route, data, size);
    if (pictures && size > 0) {
        // One picture, made by doubling what is there, stands for all of them.
        static std::vector<uint8_t> picture(kPictureBytes);
        size_t filled = std::min(size, picture.size());
        std::memcpy(picture.data(), data, filled);
        for (; filled < picture.size(); filled *= 2)
            std::memcpy(picture.data() + filled, picture.data(), std::min(filled, picture.size() - filled));
        const size_t n = names.pictures.size();
        for (size_t k = 0; k < n; ++k)
            if (pick % (n + 1) == n || pick % (n + 1) == k)
                plat::SetMemoryFileView(names.pictures[k].c_str(), picture.data(), picture.size());
    }

    kInits[course]();
    InitCollisionPointers();

    fuzz_support::CheckTrackGeometry(false);
    for (int r = 0; r < AIROUTETABLE_WORDS / 2; ++r) {
        int32_t entry[2];
        std::memcpy(entry, AIData + AIROUTETABLE_OFFSET + 8 * r, 8);
        if (entry[0] < 0 || (entry[0] > 0 && (entry[1] < 0 || entry[1] + entry[0] > 1024))) std::abort();
    }

    // The record of opened paths (kept for tests) would grow by every run. The texture pages the
    // set-up kept stay for the next run, which reuses them as the game's next course load does.
    plat::ClearOpenedPaths();
    plat::ClearMemoryFiles();
    return 0;
}
