// The software draw list: sprite rectangles in the 640 x 480 virtual space, the capacity stop, the
// bucket checks, insertion at the head of a bucket and the wallpaper tiles.
#include <gtest/gtest.h>

#include <vector>

#include "core/tpage_state.h"
#include "raster/polygon_tables.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "tests/scene/scene_fixture.h"

namespace {

// The primitives the recording sprite filler was handed, in order.
std::vector<const DrawListPrim*> Drawn;
// Keeps the pointer and not a copy, so the primitive's contents must be checked before its record
// is used again.
void RecordPrim(const DrawListPrim* prim) {
    Drawn.push_back(prim);
}

// Swaps in a table with only two fillers set, so that drawing records primitives instead of
// rasterising them. A test that draws a kind needing another filler has to set that entry too. The
// real table and the backdrop role are put back before the base tear-down.
class DrawListTest : public scene_testing::SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        Drawn.clear();
        table_ = PolygonFunctionTable{};
        table_.Sprite3D = RecordPrim;
        table_.DrawPolyGouraud = RecordPrim;
        saved_ = pRender;
        pRender = &table_;
        savedBackdrop_ = TPageRoles[TPAGEROLE_BACKDROP];
        TPageRoles[TPAGEROLE_BACKDROP] = 10;
    }
    void TearDown() override {
        pRender = saved_;
        TPageRoles[TPAGEROLE_BACKDROP] = savedBackdrop_;
        SceneTest::TearDown();
    }
    // Corners 0 and 2 of a queued sprite: x0, y0, x1, y1.
    static std::vector<int32_t> Rect(const DrawListPrim& p) {
        // Corners 0 and 2 are opposite each other, so together they give the whole rectangle.
        return {p.v[0].x, p.v[0].y, p.v[2].x, p.v[2].y};
    }

    PolygonFunctionTable table_{};
    PolygonFunctionTable* saved_ = nullptr;
    int32_t savedBackdrop_ = 0;
};

} // namespace

TEST_F(DrawListTest, SpriteRectanglesFollowTheCurrentView) {
    struct Case {
        int views, splitMode, view;
        int x, y, w, h;
        std::vector<int32_t> rect;
    };
    // The far edge is the last pixel covered: 100 + 64 - 1 = 163. In the quarter view everything
    // is halved first, so 100 becomes 50 and the width 32, ending at 50 + 32 - 1 = 81. A half view
    // only moves the origin: 320 + 640 - 1 = 959.
    const Case cases[] = {
        {1, 1, 0, 0, 0, 640, 480, {0, 0, 639, 479}},     // full screen
        {1, 1, 0, 100, 50, 64, 32, {100, 50, 163, 81}},  // one to one
        {4, 1, 3, 0, 0, 640, 480, {320, 240, 639, 479}}, // a quarter view: half size
        {4, 1, 0, 100, 50, 64, 32, {50, 25, 81, 40}},
        // Half views keep the full view's scale: a full-screen layout runs past the view.
        {2, 1, 1, 0, 0, 640, 480, {320, 0, 959, 479}},
        {2, 0, 1, 0, 0, 640, 480, {0, 240, 639, 719}},
    };
    for (const Case& c : cases) {
        LayOut(640, 480, c.views, c.splitMode);
        SetViewport(&Viewport[c.view]);
        // Restarting the count makes each case reuse record 0. Only the bucket's head is checked
        // below, so links from earlier cases do not matter, but this list is not fit to be
        // flushed.
        DrawListCount = 0;
        S3D_AddSprite(c.x, c.y, 3, c.w, c.h, 7, 16, 32, 64, 48, PRIM_ADD);
        ASSERT_EQ(DrawListCount, 1);
        const DrawListPrim& p = DrawList[0];
        EXPECT_EQ(Rect(p), c.rect) << c.views << " views, view " << c.view;
        EXPECT_EQ(p.v[1].x, c.rect[2]);
        EXPECT_EQ(p.v[3].y, c.rect[3]);
        // The far texel coordinate is one 16.16 step short of 80, which keeps the last sample
        // within texel 79.
        EXPECT_EQ((std::vector<int32_t>{p.v[0].U, p.v[0].V, p.v[2].U, p.v[2].V}),
                  (std::vector<int32_t>{16 << 16, 32 << 16, (80 << 16) - 1, (80 << 16) - 1}));
        EXPECT_EQ(p.flags, PRIM_ADD | PRIM_SPRITE);
        EXPECT_EQ(p.page, 7);
        EXPECT_EQ(OrderTableBase[3], &p);
    }
}

TEST_F(DrawListTest, ThinSpritesAreQueuedButNotDrawnAtOnce) {
    LayOut(640, 480, 4);
    SetViewport(&Viewport[3]);
    // Half of a width of 1 is 0, so the far column comes out one less than the near one. Queuing
    // accepts such a rectangle, while the immediate path below turns it away.
    S3D_AddSprite(10, 10, 0, 1, 20, 0, 0, 0, 1, 1, 0);
    ASSERT_EQ(DrawListCount, 1);
    EXPECT_LT(DrawList[0].v[2].x, DrawList[0].v[0].x);
    S3D_DrawSpriteNow(10, 10, 1, 20, 0, 0, 0, 1, 1, 0);
    EXPECT_TRUE(Drawn.empty());
    S3D_DrawSpriteNow(10, 10, 40, 20, 5, 0, 0, 1, 1, PRIM_HALF);
    ASSERT_EQ(Drawn.size(), 1u);
    EXPECT_EQ(Drawn[0], &ImmediatePrim);
    // The view starts at (320, 240), and 10 halves to 5, giving (325, 245). The size of 40 by 20
    // becomes 20 by 10, ending at (344, 254).
    EXPECT_EQ(Rect(ImmediatePrim), (std::vector<int32_t>{325, 245, 344, 254}));
    // The immediate path adds no sprite flag, unlike queuing, and it leaves the draw list count
    // alone.
    EXPECT_EQ(ImmediatePrim.flags, PRIM_HALF);
    EXPECT_EQ(DrawListCount, 1);
}

TEST_F(DrawListTest, DroppedSpritesUseNoRecord) {
    // Wholly outside the view.
    LayOut(640, 480, 4);
    SetViewport(&Viewport[0]);
    // In the top-left quarter view column 640 becomes 320, just past its right edge. The second
    // sprite becomes rows -100 to -69, above the view.
    S3D_AddSprite(640, 0, 0, 64, 64, 0, 0, 0, 8, 8, 0);
    S3D_AddSprite(0, -200, 0, 64, 64, 0, 0, 0, 8, 8, 0);
    EXPECT_EQ(DrawListCount, 0);
    // Buckets the order table has no head for; any bucket of the table is taken, also one beyond
    // a short draw distance.
    SetDrawDistance(255);
    for (int bucket : {-1, 1024, 5000}) {
        S3D_AddSprite(0, 0, bucket, 64, 64, 0, 0, 0, 8, 8, 0);
        S3D_AddSpriteGouraud(0, 0, bucket, 64, 64, 0, 0, 0, 8, 8, PRIM_LIT, 1, 2, 3);
    }
    // A bucket must be refused before a record is taken, or refused sprites would use up the list
    // without ever being drawn.
    EXPECT_EQ(DrawListCount, 0);
    for (int bucket : {255, 256, 1023}) {
        S3D_AddSprite(0, 0, bucket, 64, 64, 0, 0, 0, 8, 8, 0);
        S3D_AddSpriteGouraud(0, 0, bucket, 64, 64, 0, 0, 0, 8, 8, PRIM_LIT, 1, 2, 3);
    }
    // Three buckets with two sprites each. The tinted sprite for bucket 1023 came last, so it is
    // record 5 and that bucket's head.
    EXPECT_EQ(DrawListCount, 6);
    EXPECT_EQ(OrderTableBase[1023], &DrawList[5]);
    // A full list.
    DrawListCount = DrawListCapacity;
    S3D_AddSprite(0, 0, 0, 64, 64, 0, 0, 0, 8, 8, 0);
    S3D_AddSpriteGouraud(0, 0, 0, 64, 64, 0, 0, 0, 8, 8, PRIM_LIT, 1, 2, 3);
    S3D_DrawWallpaper();
    EXPECT_EQ(DrawListCount, DRAWLIST_SIZE);
    EXPECT_EQ(S3D_NextPrim(), nullptr);
}

TEST_F(DrawListTest, ABucketDrawsItsFirstSpriteLast) {
    S3D_AddSprite(0, 0, 9, 64, 64, 1, 0, 0, 8, 8, 0);
    S3D_AddSprite(0, 0, 9, 64, 64, 2, 0, 0, 8, 8, 0);
    S3D_AddSprite(0, 0, 20, 64, 64, 3, 0, 0, 8, 8, 0);
    S3D_AddSprite(0, 0, 0, 64, 64, 4, 0, 0, 8, 8, 0);
    S3D_FlushDrawList(FarBucket, 0);
    std::vector<int> pages;
    for (const DrawListPrim* p : Drawn) pages.push_back(p->page);
    // The flush goes from the far bucket to the near one, 20, 9, 0. In bucket 9 page 2 was added
    // last and so became the head, and it is drawn before page 1.
    EXPECT_EQ(pages, (std::vector<int>{3, 2, 1, 4}));
    // The flush follows the bucket heads and not the record count, so clearing the heads is enough
    // to leave nothing to draw.
    S3D_ClearOrderTable();
    Drawn.clear();
    S3D_FlushDrawList(FarBucket, 0);
    EXPECT_TRUE(Drawn.empty());
}

TEST_F(DrawListTest, TintedSpritesAreLitPrimitives) {
    S3D_AddSpriteGouraud(0, 0, 4, 64, 32, 6, 8, 8, 16, 16, PRIM_LIT | (2 << PRIM_LEVEL_SHIFT), 100, 200, 300);
    ASSERT_EQ(DrawListCount, 1);
    const DrawListPrim& p = DrawList[0];
    // The flags stay as passed, level bits included, and no sprite flag is added.
    EXPECT_EQ(p.flags, PRIM_LIT | (2 << PRIM_LEVEL_SHIFT));
    // The texels start at 8 and span 16, so the far coordinate is one 16.16 step short of 24.
    const int32_t far = (24 << 16) - 1;
    const int32_t expect[4][4] = {
        {0, 0, 8 << 16, 8 << 16}, {63, 0, far, 8 << 16}, {63, 31, far, far}, {0, 31, 8 << 16, far}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ((std::vector<int32_t>{p.v[k].x, p.v[k].y, p.v[k].U, p.v[k].V}),
                  (std::vector<int32_t>(expect[k], expect[k] + 4)))
            << "corner " << k;
        EXPECT_EQ((std::vector<int32_t>{p.v[k].R, p.v[k].G, p.v[k].B}),
                  (std::vector<int32_t>{100, 200, 300}));
    }
}

TEST_F(DrawListTest, WallpaperTilesCoverTheMainView) {
    S3D_DrawWallpaper();
    ASSERT_EQ(DrawListCount, 6);
    // Tiles measure 256 by 256, and the last column and row are cut to what remains: 640 - 512 =
    // 128 and 480 - 256 = 224. Unlike other sprites, their far edge is the start plus the size,
    // without taking one off.
    const std::vector<int32_t> rects[6] = {{0, 0, 256, 256},   {256, 0, 512, 256},   {512, 0, 640, 256},
                                           {0, 256, 256, 480}, {256, 256, 512, 480}, {512, 256, 640, 480}};
    const int32_t texels[6][2] = {{256, 256}, {256, 256}, {128, 256}, {256, 224}, {256, 224}, {128, 224}};
    for (int i = 0; i < 6; ++i) {
        const DrawListPrim& p = DrawList[i];
        EXPECT_EQ(Rect(p), rects[i]) << "tile " << i;
        EXPECT_EQ(p.v[2].U, texels[i][0] * 65536 - 1);
        EXPECT_EQ(p.v[2].V, texels[i][1] * 65536 - 1);
        EXPECT_EQ(p.page, 10 + i);
        EXPECT_EQ(p.flags, PRIM_SPRITE);
    }
    // All six in the screens' bucket, the last tile at its head.
    EXPECT_EQ(OrderTableBase[ScreenBucket], &DrawList[5]);

    // Drawn from the top-left quarter view: the tiles wholly outside it stop the rest.
    LayOut(640, 480, 4);
    SetViewport(&Viewport[0]);
    DrawListCount = 0;
    S3D_DrawWallpaper();
    // Tiles keep their full size here. The view is 320 wide, so tiles 0 and 1 start inside it at 0
    // and 256. Tile 2 starts at 512, is refused, and ends the loop before the second row.
    EXPECT_EQ(DrawListCount, 2);
}
