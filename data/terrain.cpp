#include "data/terrain.h"

#include <cstring>
#include <vector>

#include "core/debug.h"
#include "data/data_state.h"
#include "platform/bytes.h"
#include "platform/calllog.h"
#include "platform/os/files.h"

int LoadTerrainFromBytes(const uint8_t* data, size_t size) {
    if (size > TERRAINDATA_SIZE) return -1;
    // An empty file comes as no bytes at all (possibly a null pointer): nothing to copy.
    if (size > 0) std::memcpy(TerrainData, data, size);
    // The collision code reads sections by the header's offsets: what lies past a short file's
    // end must not be taken for records of the course before.
    std::memset(TerrainData + size, 0, TERRAINDATA_SIZE - size);
    return 0;
}

int LoadTerrain(const char* name) {
    plat::LogCall("LoadTerrain");
    DebugPrintf("LoadTerrain\n");
    // Kept from load to load: a course load then makes no new block for it.
    static std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(name, bytes, TERRAINDATA_SIZE + 1)) return -1;
    return LoadTerrainFromBytes(bytes.data(), bytes.size());
}

size_t RouteFileLength(int course) {
    const size_t branches = course == 1 ? 800 : course == 5 ? 160 : 640;
    return AIBRANCHTABLE_OFFSET + branches;
}

namespace {
constexpr int kRouteNodes = AIROUTENODE_WORDS / 8; // 16-byte nodes
constexpr int kRoutes = AIROUTETABLE_WORDS / 2;

// Every route's nodes lie in the node table, and the main route has at least one.
bool RoutesFit(const uint8_t* data, size_t size) {
    plat::ByteReader in(data, size);
    in.Seek(AIROUTETABLE_OFFSET);
    for (int r = 0; r < kRoutes; ++r) {
        const int64_t count = in.I32BE(), first = in.I32BE();
        if (count < 0 || (r == 0 && count == 0)) return false;
        if (count > 0 && (first < 0 || first + count > kRouteNodes)) return false;
    }
    return !in.Short();
}
} // namespace

int LoadAIFromBytes(const uint8_t* data, size_t size) {
    const size_t length = RouteFileLength(Course);
    if (size < length || !RoutesFit(data, size)) return -1;
    plat::ByteReader in(data, size);
    for (int i = 0; i < AIROUTENODE_WORDS; ++i) {
        const int16_t v = in.I16BE();
        std::memcpy(AIData + AIROUTENODES_OFFSET + 2 * i, &v, 2);
    }
    for (int i = 0; i < AIROUTETABLE_WORDS; ++i) {
        const int32_t v = in.I32BE();
        std::memcpy(AIData + AIROUTETABLE_OFFSET + 4 * i, &v, 4);
    }
    in.Read(AIData + AISTRIPMAP_OFFSET, length - AISTRIPMAP_OFFSET);
    return 0;
}

int LoadAI(const char* name) {
    plat::LogCall("LoadAI");
    DebugPrintf("LoadAI\n");
    static std::vector<uint8_t> bytes; // kept from load to load, as the terrain's
    if (!plat::ReadWholeFile(name, bytes, AIDATA_SIZE)) return -1;
    return LoadAIFromBytes(bytes.data(), bytes.size());
}
