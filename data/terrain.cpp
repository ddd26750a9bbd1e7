#include "data/terrain.h"

#include <cstring>
#include <vector>

#include "data/data_state.h"
#include "platform/bytes.h"
#include "platform/calllog.h"
#include "platform/files.h"
#include "race/race_state.h"
#include "shell/debug.h"

int LoadTerrainFromBytes(const uint8_t* data, size_t size) {
    if (size > TERRAINDATA_SIZE) return -1;
    std::memcpy(TerrainData, data, size);
    // The collision code reads sections by the header's offsets: what lies past a short file's
    // end must not be taken for records of the course before.
    std::memset(TerrainData + size, 0, TERRAINDATA_SIZE - size);
    return 0;
}

int LoadTerrain(const char* name) {
    plat::LogCall("LoadTerrain");
    DebugPrintf("LoadTerrain\n");
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(name, bytes, TERRAINDATA_SIZE + 1)) return -1;
    return LoadTerrainFromBytes(bytes.data(), bytes.size());
}

size_t RouteFileLength(int course) {
    const size_t branches = course == 1 ? 800 : course == 5 ? 160 : 640;
    return AIBRANCHTABLE_OFFSET + branches;
}

int LoadAIFromBytes(const uint8_t* data, size_t size) {
    const size_t length = RouteFileLength(Course);
    if (size < length) return -1;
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
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(name, bytes, AIDATA_SIZE)) return -1;
    return LoadAIFromBytes(bytes.data(), bytes.size());
}
