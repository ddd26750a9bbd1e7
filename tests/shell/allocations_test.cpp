// The tables start-up allocates once: a later start-up, or a test that pointed a table at memory of
// its own, gets the table's own block back, and shutdown frees only that block.
#include <gtest/gtest.h>

#include <vector>

#include "data/data_state.h"
#include "scene/scene_state.h"

namespace {

TEST(StartUpTables, CourseTablesTakeBackTheirBlocksAndFreeOnlyThem) {
    ASSERT_TRUE(AllocateCourseTables());
    VisObjRecord* const objects = VisObj;
    TrackPoint* const points = TrackPoints;
    VisObj[3].radius = 77;

    // Something else left the pointers at memory of its own (here the stack): the next call points
    // them back at the same blocks, which kept their contents.
    VisObjRecord local[4] = {};
    TrackPoint localPoints[2] = {};
    VisObj = local;
    TrackPoints = localPoints;
    ASSERT_TRUE(AllocateCourseTables());
    EXPECT_EQ(VisObj, objects);
    EXPECT_EQ(TrackPoints, points);
    EXPECT_EQ(VisObj[3].radius, 77);

    // Freeing with a foreign pointer in place releases the block, not the foreign memory (which
    // would be a corrupted heap under the address sanitizer), and clears every pointer.
    VisObj = local;
    FreeCourseTables();
    EXPECT_EQ(VisObj, nullptr);
    EXPECT_EQ(TrackVertices, nullptr);
    EXPECT_EQ(TrackPolygons, nullptr);
    EXPECT_EQ(TrackRings, nullptr);
    EXPECT_EQ(TrackPoints, nullptr);

    // A new start-up allocates afresh, zeroed.
    ASSERT_TRUE(AllocateCourseTables());
    EXPECT_EQ(VisObj[3].radius, 0);
}

TEST(StartUpTables, DrawListTakesBackItsBlockAndFreesOnlyIt) {
    ASSERT_TRUE(AllocateDrawList());
    DrawListPrim* const own = DrawList;
    std::vector<DrawListPrim> local(8);
    DrawList = local.data();
    ASSERT_TRUE(AllocateDrawList());
    EXPECT_EQ(DrawList, own);
    DrawList = local.data();
    FreeDrawList();
    EXPECT_EQ(DrawList, nullptr);
    ASSERT_TRUE(AllocateDrawList());
    EXPECT_NE(DrawList, nullptr);
}

} // namespace
