// Primitives built from course data can carry any page byte, coordinates and light: the fillers
// must stay inside the page table, the edge table, the light tables and the view.
#include <gtest/gtest.h>

#include <climits>

#include "core/screen_state.h"
#include "core/tpage_state.h"
#include "raster/fillers.h"
#include "raster/palette.h"
#include "shell/shell_state.h"
#include "tests/raster/raster_fixture.h"

using namespace raster_test;

namespace {

// The 8-bit fillers need palette tables, so every test starts with the grey ones, and they are
// freed before the base fixture is torn down.
class FillerBadInput : public RasterTest {
  protected:
    void SetUp() override {
        RasterTest::SetUp();
        InstallGreyPalette();
    }
    void TearDown() override {
        FreePaletteTables();
        RasterTest::TearDown();
    }
};

TEST_F(FillerBadInput, PageNumbersPastTheTableOrNotLoadedDrawNothing) {
    for (int depth : DEPTHS)
        for (Role role : ALL_ROLES)
            for (int page : {1, 32, 44, 45, 255}) { // page 1 is not loaded; 32 on are past the table
                Canvas canvas(depth, 12, 6, 16);
                // Page 0 is loaded on purpose: a filler that wrapped the number, as 32 & 31 = 0
                // would, would find a real page and draw.
                TestPage loaded(depth, 0);
                InitColourRamps();
                loaded.Fill(20);
                canvas.Fill(0x55);
                // A non-zero word would pass a null check if a filler took it for a page pointer.
                TPageRoles[TPAGEROLE_NEXTFREE] =
                    0x12345; // role words sit past the page pointers in the game's numbering
                DrawListPrim prim =
                    MakePrim({{1, 1, 0, 0}, {9, 1, 0, 0}, {9, 4, 0, 0}, {1, 4, 0, 0}}, LevelFlags(role));
                prim.page = uint8_t(page);
                FillerFor(depth, role)(&prim);
                EXPECT_EQ(canvas.Mask(0x55).find('#'), std::string::npos)
                    << depth << "-bit " << RoleName(role) << " page " << page;
            }
}

// A quad whose corners lie a billion pixels out covers the view exactly.
TEST_F(FillerBadInput, VerticesFarOutsideTheViewFillItExactly) {
    // Opposite corners are 2^31 apart, one more than INT32_MAX, so an edge or span difference
    // taken in 32 bits would overflow.
    const int32_t far = 1 << 30;
    for (int depth : DEPTHS)
        for (Role role : ALL_ROLES) {
            Canvas canvas(depth, 20, 12, 24);
            TestPage page(depth);
            InitColourRamps();
            page.Fill(depth == 8 ? GreyIndex(64) : 0x2108);
            canvas.Fill(depth == 8 ? GreyIndex(80) : 0x294A);
            // The bounds are inclusive and leave a border of canvas on each side, where a pixel
            // drawn outside the view shows up.
            SetView(2, 1, 17, 10);
            DrawListPrim prim =
                MakePrim({{-far, -far, 0, 0}, {far, -far, 255, 0}, {far, far, 255, 255}, {-far, far, 0, 255}},
                         LevelFlags(role));
            FillerFor(depth, role)(&prim);
            const uint32_t bg = depth == 8 ? GreyIndex(80) : 0x294A;
            int wrong = 0;
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 20; ++x) {
                    const bool inView = x >= 2 && x <= 17 && y >= 1 && y <= 10;
                    const bool drawn = canvas.Get(x, y) != bg;
                    const bool checker = role == Role::TexMesh || role == Role::LitMesh;
                    // Counts pixels drawn where they should not be and the reverse. The
                    // checkerboard keeps pixels whose x ^ y is even: (3, 1) gives 2 and is drawn,
                    // (4, 1) gives 5 and is not.
                    wrong += drawn != (inView && (!checker || ((x ^ y) & 1) == 0));
                }
            EXPECT_EQ(wrong, 0) << depth << "-bit " << RoleName(role);
            EXPECT_TRUE(canvas.GuardsIntact());
        }
}

TEST_F(FillerBadInput, ExtremeCoordinatesStayInsideTheView) {
    // Both ends of the integer range, small values, and 2^21 either side of zero; 2^21 is also one
    // past the top of the light range.
    const int32_t values[] = {INT32_MIN, INT32_MIN + 1, -(1 << 21),    -1,       0,
                              5,         1 << 21,       INT32_MAX - 1, INT32_MAX};
    const int n = int(std::size(values));
    for (int depth : DEPTHS) {
        Canvas canvas(depth, 16, 10, 20);
        TestPage page(depth);
        InitColourRamps();
        page.Code();
        canvas.Fill(0x55);
        SetView(3, 2, 12, 7);
        uint32_t seed = 1;
        for (int i = 0; i < 400; ++i) {
            DrawListPrim prim{};
            for (DrawListVertex& v : prim.v) {
                // The seed is fixed, so each run draws the same primitives. The low bits of such a
                // generator repeat quickly, which is why r drops eight of them.
                seed = seed * 1103515245u + 12345u;
                const unsigned r = seed >> 8;
                // The divisors 9, 81 and 729 are powers of n, so each field takes its own base-9
                // digit of r. They must change along with the number of values.
                v = DrawListVertex{values[r % n], values[(r / 9) % n],  int32_t(r % 4096 * 977), -int32_t(r),
                                   INT32_MAX,     values[(r / 81) % n], values[(r / 729) % n]};
            }
            // Arbitrary flag bits go to every filler, including levels that do not belong to its
            // role.
            prim.flags = uint16_t(seed >> 3);
            FillerFor(depth, ALL_ROLES[i % std::size(ALL_ROLES)])(&prim);
            (depth == 8 ? S3D_DrawFlatQuad8 : S3D_DrawFlatQuad)(&prim.v[0], &prim.v[1], &prim.v[2],
                                                                &prim.v[3], 0);
        }
        // Only pixels outside the view are compared, because what such quads leave inside it is
        // not fixed.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 16; ++x)
                if (x < 3 || x > 12 || y < 2 || y > 7) {
                    ASSERT_EQ(canvas.Get(x, y), 0x55u)
                        << depth << "-bit pixel outside the view at " << x << "," << y;
                }
        EXPECT_TRUE(canvas.GuardsIntact());
    }
}

// The edge table has 768 rows: a taller view draws polygons in those rows and never past them.
TEST_F(FillerBadInput, ViewTallerThanTheEdgeTable) {
    for (int depth : DEPTHS) {
        Canvas canvas(depth, 8, 1000, 8);
        TestPage page(depth);
        InitColourRamps();
        page.Fill(depth == 8 ? GreyIndex(64) : 0x2108);
        canvas.Fill(0x55);
        // The quad spans rows 700 to 990 and so crosses the end of the table: row 767 is the last
        // it can draw, 768 the first it must leave.
        DrawListPrim prim = MakePrim({{1, 700, 0, 0}, {6, 700, 0, 0}, {6, 990, 0, 0}, {1, 990, 0, 0}}, 0);
        FillerFor(depth, Role::Tex)(&prim);
        (depth == 8 ? S3D_DrawFlatQuad8 : S3D_DrawFlatQuad)(&prim.v[0], &prim.v[1], &prim.v[2], &prim.v[3],
                                                            0);
        EXPECT_NE(canvas.Get(3, 767), 0x55u) << depth;
        EXPECT_EQ(canvas.Get(3, 768), 0x55u) << depth;
        EXPECT_EQ(canvas.Get(3, 990), 0x55u) << depth;
        EXPECT_TRUE(canvas.GuardsIntact());
    }
}

// Light outside 0..2,097,151 is held to that range rather than indexing past the tables.
TEST_F(FillerBadInput, LightOutOfRangeIsHeldToItsEnds) {
    struct Case {
        int32_t light, same;
    } cases[] = {{-5000000, 0}, {INT32_MIN, 0}, {3000000, 2097151}, {INT32_MAX, 2097151}};
    for (int depth : DEPTHS)
        for (Role role : {Role::Lit, Role::LitHalf, Role::LitMesh})
            for (const Case& c : cases) {
                uint32_t pixels[2];
                // Draws the quad twice, with the wild light and then with the end of the range it
                // should be held to. Comparing the two avoids writing down a pixel value per depth
                // and role.
                for (int k = 0; k < 2; ++k) {
                    Canvas canvas(depth, 8, 6, 10);
                    TestPage page(depth);
                    InitColourRamps();
                    page.Code();
                    canvas.Fill(depth == 8 ? GreyIndex(80) : 0x294A);
                    DrawListPrim prim = MakePrim({{0, 0, 0, 0}, {7, 0, 90, 0}, {7, 5, 90, 90}, {0, 5, 0, 90}},
                                                 LevelFlags(role), k == 0 ? c.light : c.same);
                    FillerFor(depth, role)(&prim);
                    // At (4, 2) x ^ y is 6, which is even, so the checkerboard role draws this
                    // pixel too.
                    pixels[k] = canvas.Get(4, 2);
                }
                EXPECT_EQ(pixels[0], pixels[1]) << depth << "-bit " << RoleName(role) << " light " << c.light;
            }
}

TEST_F(FillerBadInput, EightBitFillersWithoutPaletteTables) {
    FreePaletteTables();
    for (Role role : ALL_ROLES) {
        Canvas canvas(8, 12, 6, 16);
        TestPage page(8);
        page.Fill(9);
        canvas.Fill(0x55);
        DrawListPrim prim =
            MakePrim({{1, 1, 0, 0}, {9, 1, 0, 0}, {9, 4, 0, 0}, {1, 4, 0, 0}}, LevelFlags(role));
        FillerFor(8, role)(&prim);
        // These two roles copy texels straight to the screen; the other roles look their result up
        // in a table and must draw nothing without it.
        const bool needsNoTable = role == Role::Tex || role == Role::TexMesh;
        EXPECT_EQ(canvas.Get(4, 2) != 0x55u, needsNoTable) << RoleName(role);
    }
    // A blend filler handed level 0 has no table to blend with.
    InstallGreyPalette();
    Canvas canvas(8, 12, 6, 16);
    TestPage page(8);
    page.Fill(9);
    canvas.Fill(0x55);
    DrawListPrim prim = MakePrim({{1, 1, 0, 0}, {9, 1, 0, 0}, {9, 4, 0, 0}, {1, 4, 0, 0}}, 0);
    // Called directly, since the level in the flags is 0 and the point is to reach a blend filler
    // with it.
    S3D_DrawPolyTexBlend8(&prim);
    S3D_DrawPolyGouraudBlend8(&prim);
    EXPECT_EQ(canvas.Mask(0x55).find('#'), std::string::npos);
}

TEST_F(FillerBadInput, NoFrameBufferDrawsNothing) {
    for (int depth : DEPTHS) {
        // No Canvas is made in this test, so the screen state is set by hand.
        SBPP = depth;
        TWIDTH = 16;
        SetView(0, 0, 11, 5);
        TestPage page(depth);
        FrameBufferPtr = nullptr;
        DrawListPrim prim = MakePrim({{1, 1, 0, 0}, {9, 1, 0, 0}, {9, 4, 0, 0}, {1, 4, 0, 0}}, 0);
        // There is no buffer to look at afterwards; the test passes if the calls return without
        // touching memory through the null pointer.
        for (Role role : ALL_ROLES) FillerFor(depth, role)(&prim);
        (depth == 8 ? S3D_DrawFlatQuad8 : S3D_DrawFlatQuad)(&prim.v[0], &prim.v[1], &prim.v[2], &prim.v[3],
                                                            0);
    }
}

} // namespace
