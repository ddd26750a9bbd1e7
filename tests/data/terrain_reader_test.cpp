// Terrain and route files: generated files load whole, route values come out in the machine's
// byte order, and short or long files are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/data_state.h"
#include "data/terrain.h"
#include "platform/os/files.h"
#include "tests/support/harness.h"

namespace {

using testing_support::BuildDir;

// Checks the loaders of terrain and route data through the shared buffers TerrainData and AIData.
// Files on disk and byte arrays built in memory are passed in, and the tests compare return codes
// and buffer contents. Terrain bytes arrive as they are, with the rest of the buffer zeroed, while
// the 16-bit node values and 32-bit route values are stored high byte first in the file and must
// be swapped. Course has to be set before a route load that should succeed, because the expected
// length depends on it.
class TerrainReader : public testing_support::HeadlessTest {};

TEST_F(TerrainReader, GeneratedTerrainAndRouteFilesLoadForEveryCourse) {
    plat::SetProgramFolder(BuildDir());
    const char* terrain[] = {"bin\\extras\\island.ter", "bin\\extras\\city.ter", "bin\\extras\\factory.ter",
                             "bin\\extras\\ruin.ter", "bin\\extras\\emerald.ter"};
    const char* route[] = {"ai\\aistuffi.bin", "ai\\aistuffc.bin", "ai\\aistufff.bin", "ai\\aistuffr.bin",
                           "ai\\aistuffe.bin"};
    for (int c = 1; c <= 5; ++c) {
        SCOPED_TRACE(c);
        Course = c;
        std::vector<uint8_t> ter, ai;
        ASSERT_TRUE(plat::ReadWholeFile(terrain[c - 1], ter));
        ASSERT_TRUE(plat::ReadWholeFile(route[c - 1], ai));
        // The 0xAA fill makes the later zero check meaningful: zeros after the file's last byte
        // can only have been written by this load.
        std::memset(TerrainData, 0xAA, sizeof TerrainData);
        ASSERT_EQ(LoadTerrain(terrain[c - 1]), 0);
        EXPECT_EQ(std::memcmp(TerrainData, ter.data(), ter.size()), 0);
        for (size_t i = ter.size(); i < sizeof TerrainData; ++i) ASSERT_EQ(TerrainData[i], 0) << i;

        EXPECT_EQ(ai.size(), RouteFileLength(c));
        ASSERT_EQ(LoadAI(route[c - 1]), 0);
        int16_t node;
        std::memcpy(&node, AIData + 2 * 5, 2);
        // Word 5 of the node table lies in bytes 10 and 11, high byte first. The cast to int16_t
        // keeps values above 0x7FFF comparable with the signed node.
        EXPECT_EQ(node, static_cast<int16_t>(ai[10] << 8 | ai[11]));
        int32_t count;
        std::memcpy(&count, AIData + AIROUTETABLE_OFFSET, 4);
        EXPECT_EQ(static_cast<uint32_t>(count),
                  uint32_t{ai[16384]} << 24 | ai[16385] << 16 | ai[16386] << 8 | ai[16387]);
        EXPECT_GT(count, 0);
        // From the strip map to the end of the file the data is single bytes, so it must arrive
        // unswapped.
        EXPECT_EQ(std::memcmp(AIData + AISTRIPMAP_OFFSET, ai.data() + AISTRIPMAP_OFFSET,
                              ai.size() - AISTRIPMAP_OFFSET),
                  0);
    }
}

TEST_F(TerrainReader, RouteValuesAreSwappedIntoMachineOrder) {
    std::vector<uint8_t> file(RouteFileLength(1), 0);
    file[0] = 0x12, file[1] = 0x34;
    file[16384] = 0x00, file[16385] = 0x00, file[16386] = 0x01, file[16387] = 0x02;
    // This is the low byte of the 32-bit first node; the count before it, 0x00000102, is 258.
    // Nodes 16 to 273 stay inside the node table, so the range check passes.
    file[16388 + 3] = 0x10; // route 0 starts at node 16
    file[16896] = 0x85;
    file.back() = 0x7E;
    Course = COURSE_ISLAND;
    ASSERT_EQ(LoadAIFromBytes(file.data(), file.size()), 0);
    int16_t node;
    int32_t route;
    std::memcpy(&node, AIData, 2);
    std::memcpy(&route, AIData + AIROUTETABLE_OFFSET, 4);
    EXPECT_EQ(node, 0x1234);
    EXPECT_EQ(route, 258);
    EXPECT_EQ(AIData[AISTRIPMAP_OFFSET], 0x85);
    EXPECT_EQ(AIData[AIBRANCHTABLE_OFFSET + 799], 0x7E);
}

TEST_F(TerrainReader, RouteLengthsFollowTheCourse) {
    EXPECT_EQ(RouteFileLength(1), 22304u);
    EXPECT_EQ(RouteFileLength(5), 21664u);
    for (int c : {2, 3, 4}) EXPECT_EQ(RouteFileLength(c), 22144u);
}

TEST_F(TerrainReader, MissingFilesKeepThePreviousCourse) {
    // Distinct fills show that a failed open returns before either buffer is cleared.
    std::memset(TerrainData, 0x11, sizeof TerrainData);
    std::memset(AIData, 0x22, sizeof AIData);
    EXPECT_EQ(LoadTerrain("bin\\extras\\island.ter"), -1);
    EXPECT_EQ(LoadAI("ai\\aistuffi.bin"), -1);
    EXPECT_EQ(TerrainData[100], 0x11);
    EXPECT_EQ(AIData[100], 0x22);
}

TEST(TerrainReaderBadInput, OverlongTerrainAndShortRouteFilesAreRefused) {
    std::memset(TerrainData, 0x11, sizeof TerrainData);
    std::vector<uint8_t> longFile(TERRAINDATA_SIZE + 1, 0x33);
    EXPECT_EQ(LoadTerrainFromBytes(longFile.data(), longFile.size()), -1);
    EXPECT_EQ(TerrainData[0], 0x11);
    // A file of exactly the buffer's size is whole.
    longFile.pop_back();
    EXPECT_EQ(LoadTerrainFromBytes(longFile.data(), longFile.size()), 0);
    EXPECT_EQ(TerrainData[TERRAINDATA_SIZE - 1], 0x33);
    // An empty file, which arrives as no bytes at all, is an empty terrain.
    EXPECT_EQ(LoadTerrainFromBytes(nullptr, 0), 0);
    // The previous load left 0x33 here, so the zero proves that an empty file still clears the
    // buffer.
    EXPECT_EQ(TerrainData[TERRAINDATA_SIZE - 1], 0);

    std::memset(AIData, 0x22, sizeof AIData);
    for (int c : {1, 3, 5}) {
        Course = c;
        // One byte less than the course needs is the closest length that must fail.
        std::vector<uint8_t> shortFile(RouteFileLength(c) - 1, 0x44);
        EXPECT_EQ(LoadAIFromBytes(shortFile.data(), shortFile.size()), -1);
        EXPECT_EQ(LoadAIFromBytes(nullptr, 0), -1);
        EXPECT_EQ(AIData[0], 0x22);
    }

    // Route tables that leave the node table, or an empty main route.
    Course = COURSE_CITY;
    auto route = [](int r, int32_t count, int32_t first) {
        std::vector<uint8_t> file(RouteFileLength(2), 0);
        // Route 0 must not be empty, so it gets a valid default. When r is 0 the loop below
        // overwrites it, which is how the empty main route is made.
        file[AIROUTETABLE_OFFSET + 3] = 10; // main route: 10 nodes from 0
        for (int k = 0; k < 4; ++k) {
            file[AIROUTETABLE_OFFSET + r * 8 + k] = uint8_t(uint32_t(count) >> (24 - 8 * k));
            file[AIROUTETABLE_OFFSET + r * 8 + 4 + k] = uint8_t(uint32_t(first) >> (24 - 8 * k));
        }
        return file;
    };
    // The node table ends at 1024: 1020 + 4 just fits and 1020 + 5 does not. In the last row the
    // sum of count and first exceeds 32 signed bits, so a wrapped sum must not pass as a small
    // one.
    struct Case {
        int r;
        int32_t count, first;
        int result;
    } cases[] = {{0, 10, 0, 0},  {0, 0, 0, -1},  {3, 5, 1020, -1}, {3, 4, 1020, 0},
                 {3, -1, 0, -1}, {3, 2, -5, -1}, {63, 1, 1023, 0}, {5, 0x7FFFFFFF, 0x7FFFFFFF, -1}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = route(c.r, c.count, c.first);
        EXPECT_EQ(LoadAIFromBytes(file.data(), file.size()), c.result)
            << c.r << " " << c.count << " " << c.first;
    }
}

} // namespace
