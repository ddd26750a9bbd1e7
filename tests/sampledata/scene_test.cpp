// The menu and title scenes hold the objects the screens draw by number.
#include <gtest/gtest.h>

#include "tools/sampledata/course_check.h"
#include "tools/sampledata/scene.h"

namespace {

using namespace sampledata;

TEST(SceneFiles, MenuSceneHasPreviewsAndIcons) {
    std::vector<std::string> bad;
    ParsedTrack t = ParseTrack(BuildOptionScene(), &bad);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(bad, std::vector<std::string>{});
    EXPECT_EQ(t.strips, 0);
    ASSERT_GE(t.records.size(), 24u);
    for (int k : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 21, 22, 23}) EXPECT_GT(t.records[k].polygons, 0) << k;
    // The previews follow their courses: each is a closed ribbon of many quads.
    for (int k = 0; k < 5; ++k) EXPECT_GT(t.records[k].polygons, 100) << k;
    EXPECT_LE(t.maxPage, 16);
}

TEST(SceneFiles, TitleSceneHasItsWavingObjects) {
    ParsedTrack t = ParseTrack(BuildTitleScene());
    ASSERT_TRUE(t.ok);
    ASSERT_GE(t.records.size(), 6u);
    for (int k : {0, 2, 3, 4, 5}) EXPECT_GT(t.records[k].polygons, 0) << k;
    EXPECT_LE(t.maxPage, 3);
}

} // namespace
