// The filler tables: which table is current, the translucency patch, and the draw-list flush with
// its dispatch by flags.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "core/screen_state.h"
#include "core/settings_state.h"
#include "raster/fillers.h"
#include "raster/polygon_tables.h"
#include "shell/shell_state.h"
#include "tests/raster/raster_fixture.h"

using namespace raster_test;

namespace {

// The calls a recording table received: slot and prim.
struct Call {
    int slot;
    // Null for the fillers that are not handed a prim: flat, sky and playfield.
    const DrawListPrim* prim;
    bool operator==(const Call&) const = default;
};
// Global because the table holds plain function pointers, which can carry no state of their own.
// Tests that flush more than once clear it in between.
std::vector<Call> calls;

// One instance for each slot, so the slot number is part of the function and a recorded call tells
// which pointer was used.
template <int Slot> void Record(const DrawListPrim* p) {
    calls.push_back({Slot, p});
}
void RecordFlat(const DrawListVertex*, const DrawListVertex*, const DrawListVertex*, const DrawListVertex*,
                uint32_t) {
    calls.push_back({1, nullptr});
}
void RecordSky(const SkyView*) {
    // Stands in both sky slots, 12 and 13, and reports 12 for either, so a test could not tell the
    // two apart from the record.
    calls.push_back({12, nullptr});
}
void RecordPlayfield(int32_t, int32_t) {
    calls.push_back({14, nullptr});
}

// Filled by position: the place in this list is the slot number that the tests expect, so it has
// to follow the member order of PolygonFunctionTable.
PolygonFunctionTable recordingTable = {Record<0>,  RecordFlat, Record<2>, Record<3>, Record<4>,
                                       Record<5>,  Record<6>,  Record<7>, Record<8>, Record<9>,
                                       Record<10>, Record<11>, RecordSky, RecordSky, RecordPlayfield};

class PolygonTablesTest : public RasterTest {
  protected:
    void SetUp() override {
        RasterTest::SetUp();
        calls.clear();
        for (DrawListPrim*& head : heads_) head = nullptr;
        // The flush reads the buckets through this global, which here points into the fixture.
        OrderTableBase = heads_;
    }
    void TearDown() override {
        // Every table back to its blended set.
        GameSettings.Translucency = 1;
        // The tables are globals and keep a patch after the test ends. A reset only touches the
        // table pRender points to, so each one is made current in turn.
        for (PolygonFunctionTable* t : {&PolygonFunctions8, &PolygonFunctions15, &PolygonFunctions16}) {
            pRender = t;
            ResetPolygonFunctionPointers();
        }
        pRender = nullptr;
        // heads_ goes away with the fixture, and the global must not keep pointing to it.
        OrderTableBase = nullptr;
        RasterTest::TearDown();
    }
    // Links prims into a bucket head first, as producers do.
    void Push(int bucket, DrawListPrim& p) {
        // The old head is saved in the prim before the head is replaced, or the rest of the list
        // would be lost. Prims are linked, not copied, so they must live until the flush is over.
        p.next = heads_[bucket];
        heads_[bucket] = &p;
    }

    // One list head a bucket, null when the bucket is empty.
    DrawListPrim* heads_[ORDERTABLE_BUCKETS];
};

// The bits are ranked: 0x8000 beats 0x1000, which beats 0x0020, which beats 0x0040. Only the last
// group and the plain case look at the level, the two bits in 0x0600, which is added to slot 4 or
// 8. With 0x0040 | 0x0400 the level is 0x0400 >> 9 = 2, giving slot 6.
TEST_F(PolygonTablesTest, FlagsSelectTheSlot) {
    struct Case {
        uint16_t flags;
        int slot;
    } cases[] = {
        {0x8000 | 0x1000, 0}, // a sprite picks its own mode
        {0x8000 | 0x0040 | 0x0600, 0},
        {0x1000 | 0x0020, 3}, // subtractive wins over additive
        {0x1000 | 0x0040, 3},
        {0x0020, 2},
        {0x0020 | 0x0040 | 0x0400, 2},
        {0x0040, 4},
        {0x0040 | 0x0100, 4}, // bit 0x0100 is not a level bit
        {0x0040 | 0x0200, 5},
        {0x0040 | 0x0400, 6},
        {0x0040 | 0x0600, 7},
        {0x0000, 8},
        {0x0100, 8},
        {0x0200, 9},
        {0x0400, 10},
        {0x0600, 11},
        {0x0001 | 0x0008 | 0x0010 | 0x0800, 8},
    };
    pRender = &recordingTable;
    for (const Case& c : cases) {
        calls.clear();
        DrawListPrim p{};
        p.flags = c.flags;
        Push(0, p);
        S3D_FlushDrawList(0, 0);
        // The prim dies at the end of this turn. Left in the bucket, it would be linked behind the
        // next one and walked again.
        heads_[0] = nullptr;
        // ASSERT, because the next line reads calls[0].
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].slot, c.slot) << std::hex << "flags 0x" << c.flags;
    }
}

TEST_F(PolygonTablesTest, FlushDrawsFarBucketsFirstAndEachListInOrder) {
    DrawListPrim far{}, a{}, b{}, c{}, nearest{};
    Push(1023, far);
    Push(5, b); // pushed first: ends last in the list
    Push(5, a);
    Push(3, c);
    Push(0, nearest);
    pRender = &recordingTable;
    S3D_FlushDrawList(1023, 0);
    // The prims have no flags set, so slot 8 takes them all and only the order differs. The
    // highest bucket is the farthest.
    EXPECT_EQ(calls, (std::vector<Call>{{8, &far}, {8, &a}, {8, &b}, {8, &c}, {8, &nearest}}));
    calls.clear();
    // Both ends of the range are included: buckets 5 and 3 are drawn, 1023 and 0 are not.
    S3D_FlushDrawList(5, 3);
    EXPECT_EQ(calls, (std::vector<Call>{{8, &a}, {8, &b}, {8, &c}}));
    calls.clear();
    S3D_FlushDrawList(4, 4); // an empty bucket
    EXPECT_TRUE(calls.empty());
}

TEST_F(PolygonTablesTest, FlushNeedsATableAndAView) {
    DrawListPrim p{};
    Push(7, p);
    pRender = nullptr;
    S3D_FlushDrawList(1023, 0);
    pRender = &recordingTable;
    OrderTableBase = nullptr;
    S3D_FlushDrawList(1023, 0);
    EXPECT_TRUE(calls.empty());
    // Bucket numbers past the order table are held to it.
    OrderTableBase = heads_;
    // The range becomes the whole table, so the prim in bucket 7 is drawn exactly once. Unchecked,
    // these numbers would read outside heads_.
    S3D_FlushDrawList(5000, -3);
    EXPECT_EQ(calls.size(), 1u);
}

// Depth 24 has no table of its own and falls to the 8-bit one.
TEST_F(PolygonTablesTest, CurrentTableFollowsTheDepth) {
    struct Case {
        int sbpp;
        PolygonFunctionTable* table;
    } cases[] = {{16, &PolygonFunctions16},
                 {15, &PolygonFunctions15},
                 {8, &PolygonFunctions8},
                 {24, &PolygonFunctions8}};
    for (const Case& c : cases) {
        SBPP = c.sbpp;
        InitPolygonPointers();
        EXPECT_EQ(pRender, c.table) << c.sbpp;
    }
}

struct TranslucentSlots {
    // The slots that the translucency setting changes, named by slot number: a quarter, a half and
    // three quarters, first Gouraud, then textured.
    PrimFiller s5, s6, s7, s9, s10, s11;
    bool operator==(const TranslucentSlots&) const = default;
};
TranslucentSlots SlotsOf(const PolygonFunctionTable& t) {
    return {t.DrawPolyGouraudQuarter, t.DrawPolyGouraudHalf, t.DrawPolyGouraudThreeQuarter,
            t.DrawPolyTexQuarter,     t.DrawPolyTexHalf,     t.DrawPolyTexThreeQuarter};
}

TEST_F(PolygonTablesTest, TranslucencyPatchesOnlyTheCurrentTable) {
    struct Case {
        int sbpp;
        PolygonFunctionTable* table;
        // The 15-bit and 16-bit tables blend with one filler for each level, the 8-bit table with
        // one for all three. The checker set uses a single mesh filler for all levels at each
        // depth.
        TranslucentSlots blended, checker;
    } cases[] = {
        {15,
         &PolygonFunctions15,
         {S3D_DrawPolyGouraudQuarter15, S3D_DrawPolyGouraudHalf15, S3D_DrawPolyGouraudThreeQuarter15,
          S3D_DrawPolyTexQuarter15, S3D_DrawPolyTexHalf15, S3D_DrawPolyTexThreeQuarter15},
         {S3D_DrawPolyGouraudMesh15, S3D_DrawPolyGouraudMesh15, S3D_DrawPolyGouraudMesh15,
          S3D_DrawPolyTexMesh15, S3D_DrawPolyTexMesh15, S3D_DrawPolyTexMesh15}},
        {16,
         &PolygonFunctions16,
         {S3D_DrawPolyGouraudQuarter16, S3D_DrawPolyGouraudHalf16, S3D_DrawPolyGouraudThreeQuarter16,
          S3D_DrawPolyTexQuarter16, S3D_DrawPolyTexHalf16, S3D_DrawPolyTexThreeQuarter16},
         {S3D_DrawPolyGouraudMesh16, S3D_DrawPolyGouraudMesh16, S3D_DrawPolyGouraudMesh16,
          S3D_DrawPolyTexMesh16, S3D_DrawPolyTexMesh16, S3D_DrawPolyTexMesh16}},
        {8,
         &PolygonFunctions8,
         {S3D_DrawPolyGouraudBlend8, S3D_DrawPolyGouraudBlend8, S3D_DrawPolyGouraudBlend8,
          S3D_DrawPolyTexBlend8, S3D_DrawPolyTexBlend8, S3D_DrawPolyTexBlend8},
         {S3D_DrawPolyGouraudMesh8, S3D_DrawPolyGouraudMesh8, S3D_DrawPolyGouraudMesh8, S3D_DrawPolyTexMesh8,
          S3D_DrawPolyTexMesh8, S3D_DrawPolyTexMesh8}},
    };
    for (const Case& c : cases) {
        // Whole tables are copied before the patch, so that a change in any slot of any table
        // shows up, not just in the six expected ones.
        const PolygonFunctionTable before15 = PolygonFunctions15, before16 = PolygonFunctions16,
                                   before8 = PolygonFunctions8;
        EXPECT_TRUE(SlotsOf(*c.table) == c.blended) << c.sbpp << ": the tables start blended";
        SBPP = c.sbpp;
        InitPolygonPointers();
        GameSettings.Translucency = 0;
        ResetPolygonFunctionPointers();
        EXPECT_TRUE(SlotsOf(*c.table) == c.checker) << c.sbpp;
        // The other slots and the other tables keep their contents.
        PolygonFunctionTable expected = c.sbpp == 15 ? before15 : c.sbpp == 16 ? before16 : before8;
        // The copy from before the patch gets the six checker fillers by hand; it then equals the
        // patched table only if no other slot moved. One value serves three slots because the
        // levels share their mesh filler.
        expected.DrawPolyGouraudQuarter = expected.DrawPolyGouraudHalf =
            expected.DrawPolyGouraudThreeQuarter = c.checker.s5;
        expected.DrawPolyTexQuarter = expected.DrawPolyTexHalf = expected.DrawPolyTexThreeQuarter =
            c.checker.s9;
        EXPECT_EQ(std::memcmp(c.table, &expected, sizeof expected), 0) << c.sbpp;
        for (const auto& [table, before] :
             {std::pair{&PolygonFunctions15, &before15}, std::pair{&PolygonFunctions16, &before16},
              std::pair{&PolygonFunctions8, &before8}})
            if (table != c.table) {
                EXPECT_EQ(std::memcmp(table, before, sizeof *before), 0) << c.sbpp;
            }
        // Switching back must bring the separate levels back too, although the patch had put the
        // same filler in all three.
        GameSettings.Translucency = 1;
        ResetPolygonFunctionPointers();
        EXPECT_TRUE(SlotsOf(*c.table) == c.blended) << c.sbpp;
    }
}

TEST_F(PolygonTablesTest, DepthChangeKeepsTheTranslucencyChoice) {
    SBPP = 16;
    InitPolygonPointers();
    GameSettings.Translucency = 0;
    ResetPolygonFunctionPointers();
    // The depth change selects its table and patches it.
    SBPP = 8;
    InitPolygonPointers();
    // Selecting a table does not patch it, so a depth change needs both calls in this order. The
    // setting is still 0 from before, and the 8-bit table, untouched so far, must now get its mesh
    // fillers.
    ResetPolygonFunctionPointers();
    EXPECT_EQ(PolygonFunctions8.DrawPolyGouraudHalf, S3D_DrawPolyGouraudMesh8);
    EXPECT_EQ(PolygonFunctions8.DrawPolyTexQuarter, S3D_DrawPolyTexMesh8);
}

TEST_F(PolygonTablesTest, PatchBeforeAnyTableIsChosenChangesNothing) {
    const PolygonFunctionTable before15 = PolygonFunctions15, before16 = PolygonFunctions16,
                               before8 = PolygonFunctions8;
    pRender = nullptr;
    GameSettings.Translucency = 0;
    // With no current table the reset must return without writing through the null pointer and
    // without choosing a table itself.
    ResetPolygonFunctionPointers();
    EXPECT_EQ(std::memcmp(&PolygonFunctions15, &before15, sizeof before15), 0);
    EXPECT_EQ(std::memcmp(&PolygonFunctions16, &before16, sizeof before16), 0);
    EXPECT_EQ(std::memcmp(&PolygonFunctions8, &before8, sizeof before8), 0);
    EXPECT_EQ(pRender, nullptr);
}

// Painter's order through the real 16-bit fillers: the near quad ends on top where they overlap.
TEST_F(PolygonTablesTest, FlushPaintsFarToNear) {
    Canvas canvas(16, 12, 6, 16);
    TestPage red(16, 0), blue(16, 1);
    red.Fill(0xF800);
    blue.Fill(0x001F);
    canvas.Fill(0);
    InitColourRamps();
    InitPolygonPointers();
    DrawListPrim nearQuad = MakePrim({{4, 1, 0, 0}, {10, 1, 0, 0}, {10, 4, 0, 0}, {4, 4, 0, 0}}, 0);
    nearQuad.page = 1;
    DrawListPrim farQuad = MakePrim({{1, 1, 0, 0}, {7, 1, 0, 0}, {7, 4, 0, 0}, {1, 4, 0, 0}}, 0);
    // The near quad is pushed first, so it can end on top only through its lower bucket number,
    // not through the order of the pushes.
    Push(2, nearQuad);
    Push(9, farQuad);
    S3D_FlushDrawList(1023, 0);
    // The far quad spans x 1 to 7 and the near one 4 to 10. Column 2 is covered by the far quad
    // alone, 5 by both and 9 by the near quad alone, all clear of the edges.
    EXPECT_EQ(canvas.Get(2, 2), 0xF800u);
    EXPECT_EQ(canvas.Get(5, 2), 0x001Fu);
    EXPECT_EQ(canvas.Get(9, 2), 0x001Fu);
}

} // namespace
