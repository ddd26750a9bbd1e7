// Name labels over the other players' racers in a network race: where they start and end in depth,
// how far labels fade on each back end, whose racers get one, and which cells of the race display
// page the marker and the name come from.
#include <gtest/gtest.h>

#include <vector>

#include "core/batch_state.h"
#include "core/screen_state.h"
#include "net/lobby.h"
#include "net/net_messages.h"
#include "net/net_state.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "scene/scene_state.h"
#include "tests/scene/course_fixture.h"

namespace {

constexpr int LABEL_PAGE = 7;
constexpr int32_t ANCHOR_HEIGHT = 0x64000; // the label sits this far above the racer

// The fixture's camera at the origin looking along +z; the other player's racer straight ahead, low
// enough that its label's anchor lies on the view axis.
class NameLabels : public course_testing::BatchTest {
  protected:
    void SetUp() override {
        BatchTest::SetUp();
        TPageRoles[TPAGEROLE_RACEDISPLAY2] = LABEL_PAGE;
        Reset();
    }
    // Two players, the own one in slot 0 and "AB" in slot 1; nothing queued.
    void Reset() {
        for (Player& p : Players) p = Player{};
        NetPlayerTable = NetPlayerTableRecord{};
        PLAYERCOUNT = 2;
        VIEWCOUNT = 1;
        NetPlayerSlot = 0;
        SetName(1, {0, 1});
        DrawListCount = 0;
        S3D_ClearOrderTable();
    }
    void TearDown() override {
        NetPlayerTable = NetPlayerTableRecord{};
        NetPlayerSlot = 0;
        for (Player& p : Players) p = Player{};
        BatchTest::TearDown();
    }
    static void SetName(int row, std::vector<int32_t> glyphs, bool ended = true) {
        int32_t* name = NetPlayerTable.rows[row].name;
        for (int k = 0; k < NAME_GLYPHS; ++k) name[k] = GLYPH_END;
        for (size_t k = 0; k < glyphs.size() && k < size_t(NAME_GLYPHS); ++k) name[k] = glyphs[k];
        if (!ended)
            for (int k = int(glyphs.size()); k < NAME_GLYPHS; ++k) name[k] = glyphs.back();
    }
    static void PlaceAhead(int racer, int32_t depth) {
        Players[racer].x = 0;
        Players[racer].y = ANCHOR_HEIGHT;
        Players[racer].z = depth << 12;
    }
    // Software: the primitives queued and their bucket; 3D device: the quads of the label page.
    std::vector<const DrawListPrim*> SoftLabels(int32_t depth) {
        RenderMode = RENDER_SOFT;
        PlaceAhead(1, depth);
        S3D_DrawPlayerNames();
        return Linked();
    }
    int DeviceQuads(int32_t depth) {
        RenderMode = RENDER_D3D;
        std::fill_n(VerticeCount, TPAGE_COUNT, 0);
        std::fill_n(IndexCount, TPAGE_COUNT, 0);
        PlaceAhead(1, depth);
        D3D_DrawPlayerNames();
        return VerticeCount[LABEL_PAGE] / 4;
    }
};

TEST_F(NameLabels, SoftwareStartsAtDepth128AndHalvesPastTheFifthFadeStep) {
    // The fixture's draw distance: far bucket 1023, the fifth fade step at bucket 900.
    ASSERT_EQ(FarBucket, 1023);
    ASSERT_EQ(DistanceFadeSteps[4], 900);
    struct Case {
        int32_t depth;
        int prims; // marker and two glyphs, or nothing
        int bucket;
        bool half;
    } cases[] = {
        {127, 0, 0, false}, // right next to the camera: no label
        {128, 3, 0, false}, // the nearest bucket
        {(900 + 16) * 8, 3, 900, false},
        {(901 + 16) * 8, 3, 901, true}, // past the fade step: half translucent
        {(1023 + 16) * 8 + 7, 3, 1023, true},
        {(1024 + 16) * 8, 0, 0, false}, // beyond the far bucket
    };
    for (const Case& c : cases) {
        Reset();
        const auto prims = SoftLabels(c.depth);
        ASSERT_EQ(int(prims.size()), c.prims) << c.depth;
        for (const DrawListPrim* p : prims) {
            EXPECT_EQ(BucketOf(p), c.bucket) << c.depth;
            EXPECT_EQ((p->flags & PRIM_HALF) != 0, c.half) << c.depth;
            EXPECT_EQ(p->page, LABEL_PAGE);
        }
    }
}

TEST_F(NameLabels, DeviceStartsAtDepth97AndFadesBetween70And90PerCentOfTheFarDepth) {
    FarZ = 1000, FarZFloat = 1000.0f;
    struct Case {
        int32_t depth;
        int quads;
        uint32_t alpha;
    } cases[] = {
        {96, 0, 0},                                             // its sprite depth would be 0
        {97, 3, 255},                                           // sprite depth 1
        {700, 3, 255},                                          // 70 %: not yet fading
        {800, 3, 127}, {850, 3, 63}, {900, 3, 0}, {1000, 3, 0}, // still queued, wholly transparent
        {1001, 0, 0},                                           // beyond the far depth
    };
    for (const Case& c : cases) {
        ASSERT_EQ(DeviceQuads(c.depth), c.quads) << c.depth;
        for (int k = 0; k < VerticeCount[LABEL_PAGE]; ++k) {
            const plat::TLVertex& v = Vertice[LABEL_PAGE][k];
            EXPECT_EQ(v.color, c.alpha << 24 | 0xFFFFFFu) << c.depth;
            EXPECT_FLOAT_EQ(v.rhw, 1.0f / float(c.depth - 96)) << c.depth;
        }
    }
}

TEST_F(NameLabels, OnlyOtherPlayersInASingleView) {
    PLAYERCOUNT = 3;
    SetName(0, {2});
    SetName(2, {3, 4, 5});
    PlaceAhead(0, 300), PlaceAhead(2, 300);
    NetPlayerSlot = 1;
    EXPECT_EQ(SoftLabels(300).size(), 1u + 1 + 1 + 3) << "players 0 and 2, not the own slot 1";

    Reset();
    PLAYERCOUNT = PLAYERS; // five racers, but the session table has four rows
    PlaceAhead(4, 300);
    EXPECT_EQ(SoftLabels(300).size(), 3u) << "slot 1 only: the fifth racer has no row";

    Reset();
    VIEWCOUNT = 2;
    EXPECT_EQ(SoftLabels(300).size(), 0u) << "split screen";
    VIEWCOUNT = 1;
    EXPECT_EQ(DeviceQuads(300), 3);
    VIEWCOUNT = 2;
    EXPECT_EQ(DeviceQuads(300), 0) << "split screen";
}

TEST_F(NameLabels, MarkerAndNameCellsComeFromTheLabelFontRows) {
    // One glyph of each font row: space (row 188), digit 1 (198), shifted A (208), B (218).
    SetName(1, {36, 27, 0 | GLYPH_SHIFTED, 1});
    FarZ = 1000, FarZFloat = 1000.0f;
    ASSERT_EQ(DeviceQuads(512), 5);
    struct Cell {
        int u, v, w, h;
    } expect[] = {
        {64, 157, 8, 10},                                   // marker
        {GlyphCells[36].u + 64, 156, GlyphCells[36].w, 11}, // space
        {GlyphCells[27].u + 64, 167, GlyphCells[27].w, 11},
        {ShiftedGlyphCells[0].u + 64, 178, ShiftedGlyphCells[0].w, 11},
        {GlyphCells[1].u + 64, 189, GlyphCells[1].w, 11},
    };
    // At depth 512 one virtual unit is one unit of the 640-wide space: the label centre is (320, 240).
    int x = 320 + 12;
    for (int q = 0; q < 5; ++q) {
        const plat::TLVertex* v = &Vertice[LABEL_PAGE][4 * q];
        EXPECT_FLOAT_EQ(v[0].tu * 256.0f, float(expect[q].u)) << q;
        EXPECT_FLOAT_EQ(v[0].tv * 256.0f, float(expect[q].v)) << q;
        EXPECT_FLOAT_EQ((v[2].tu - v[0].tu) * 256.0f, float(expect[q].w)) << q;
        EXPECT_FLOAT_EQ((v[2].tv - v[0].tv) * 256.0f, float(expect[q].h)) << q;
        // Screen: the fixture's view is 320 x 240, half the virtual space.
        const float sx = float(ViewScaleX) / 512.0f;
        if (q == 0) {
            EXPECT_FLOAT_EQ(v[0].sx, (320 - 8) * sx);
            EXPECT_FLOAT_EQ(v[0].sy, (240 - 20) * sx);
            EXPECT_FLOAT_EQ(v[2].sx - v[0].sx, 16 * sx);
        } else {
            EXPECT_FLOAT_EQ(v[0].sx, float(x) * sx) << q;
            EXPECT_FLOAT_EQ(v[0].sy, (240 - 26) * sx) << q;
            EXPECT_FLOAT_EQ(v[2].sx - v[0].sx, float(2 * expect[q].w) * sx) << q;
            EXPECT_FLOAT_EQ(v[2].sy - v[0].sy, 22 * sx) << q;
            x += 2 * expect[q].w;
        }
    }
}

TEST_F(NameLabels, APeersBadGlyphsAndMissingEndMarkAreDrawnSafely) {
    struct Case {
        const char* what;
        std::vector<int32_t> name;
        bool ended;
        size_t prims;
    } cases[] = {
        {"a name without its end mark stops at 15 glyphs", {0}, false, 1 + 15},
        {"index past the font ends the name", {0, 46, 1}, true, 1 + 1},
        {"a large index ends the name", {0, 0x7FFF, 1}, true, 1 + 1},
        {"bits other than the shift bit end it", {0, 1 | 0x20000, 1}, true, 1 + 1},
        {"a negative code other than the end mark ends it", {0, -2, 1}, true, 1 + 1},
        {"a glyph without a shifted form is skipped", {0, 33 | GLYPH_SHIFTED, 1}, true, 1 + 2},
    };
    for (const Case& c : cases) {
        Reset();
        SetName(1, c.name, c.ended);
        EXPECT_EQ(SoftLabels(300).size(), c.prims) << c.what;
    }
}

} // namespace
