// Polygon fillers of the three depths: coverage, clipping, interlace, light ramps, pixel
// operations, colour key, checkerboard and the flat quad, on small hand-checked buffers.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/screen_state.h"
#include "core/settings_state.h"
#include "raster/fillers.h"
#include "raster/palette.h"
#include "raster/polygon_tables.h"
#include "shell/shell_state.h"
#include "tests/raster/raster_fixture.h"

using namespace raster_test;

namespace {

// Closed draws the right column and bottom row of a shape, HalfOpen leaves both out, and Checker
// is the closed shape reduced to pixels whose x ^ y is even. The values index the masks of the
// coverage test, so their order matters.
enum class Coverage { Closed, HalfOpen, Checker };

// The mesh roles are tested first, so a level of their own could not turn them half-open. After
// that, any non-zero level means a blended role and half-open coverage.
Coverage CoverageOf(Role r) {
    if (r == Role::TexMesh || r == Role::LitMesh) return Coverage::Checker;
    if (RoleLevel(r) != 0) return Coverage::HalfOpen;
    return Coverage::Closed;
}

// A background and a texel for which every operation of the depth changes the pixel.
struct DepthColours {
    // Both are pixel values in the depth's own format, a palette index at 8 bits.
    uint32_t background;
    uint32_t texel;
};
// The greys are far enough from both ends that adding or subtracting does not saturate: at 8 bits
// 80 and 64 give 144 or 16, at 15 bits 10 and 8 give 18 or 2. Averages of unequal greys also move
// off the background.
DepthColours ColoursFor(int depth) {
    if (depth == 8) return {GreyIndex(80), GreyIndex(64)};
    if (depth == 15) return {0x294A, 0x2108}; // grey 10 under grey 8
    return {0x528A, 0x4208};                  // (10, 20, 10) under (8, 16, 8)
}

std::string Label(int depth, Role role) {
    return std::to_string(depth) + "-bit " + RoleName(role);
}

// The 8-bit cases draw with the grey palette's tables.
class FillerTest : public RasterTest {
  protected:
    void SetUp() override {
        RasterTest::SetUp();
        InstallGreyPalette();
    }
    // A canvas and a page of the depth, with the depth's light ramps.
    void Prepare(int depth, int width, int height, int pitch) {
        // Assigning over the old pointers would construct the new canvas before destroying the old
        // one. Resetting first keeps the two lifetimes from overlapping.
        canvas_.reset();
        page_.reset();
        canvas_ = std::make_unique<Canvas>(depth, width, height, pitch);
        page_ = std::make_unique<TestPage>(depth);
        // The ramps are laid out for the depth in SBPP, so they are built after the canvas of that
        // depth exists.
        InitColourRamps();
    }
    // This and P are valid only after Prepare or DrawSlanted, because the pointers start out null.
    Canvas& C() { return *canvas_; }
    TestPage& P() { return *page_; }
    // The slanted quad drawn by one filler on a coded page over the depth's background, in a
    // 24 x 20 canvas; returns the quad.
    DrawListPrim DrawSlanted(int depth, Role role);

    std::unique_ptr<Canvas> canvas_;
    std::unique_ptr<TestPage> page_;
};

// Masks of a 12 x 6 canvas.
const char* const AXIS_QUAD_CLOSED = "............\n"
                                     "..#####.....\n"
                                     "..#####.....\n"
                                     "..#####.....\n"
                                     "..#####.....\n"
                                     "............\n";
// The quad runs over columns 2 to 6 and rows 1 to 4; without its right and bottom edges, columns 2
// to 5 and rows 1 to 3 remain.
const char* const AXIS_QUAD_HALF_OPEN = "............\n"
                                        "..####......\n"
                                        "..####......\n"
                                        "..####......\n"
                                        "............\n"
                                        "............\n";
// Cut from the closed shape, not the half-open one, so column 6 and row 4 still have pixels.
const char* const AXIS_QUAD_CHECKER = "............\n"
                                      "...#.#......\n"
                                      "..#.#.#.....\n"
                                      "...#.#......\n"
                                      "..#.#.#.....\n"
                                      "............\n";
// Each side moves one column a row from the tip at (5, 0), so the widths are 1, 3, 5, 7 and 9.
const char* const TIP_CLOSED = ".....#......\n"
                               "....###.....\n"
                               "...#####....\n"
                               "..#######...\n"
                               ".#########..\n"
                               "............\n";
// The tip row starts and ends in column 5, so it is empty once the right end is left out; row 1
// keeps columns 4 and 5 of 4 to 6.
const char* const TIP_HALF_OPEN = "............\n"
                                  "....##......\n"
                                  "...####.....\n"
                                  "..######....\n"
                                  "............\n"
                                  "............\n";
// The tip is missing because 5 ^ 0 is odd. The bottom row starts at column 2, as 1 ^ 4 is odd as
// well.
const char* const TIP_CHECKER = "............\n"
                                ".....#......\n"
                                "....#.#.....\n"
                                "...#.#.#....\n"
                                "..#.#.#.#...\n"
                                "............\n";

TEST_F(FillerTest, AxisQuadAndTriangleTipCoverage) {
    struct Shape {
        const char* name;
        DrawListPrim prim;
        const char* masks[3]; // closed, half-open, checkerboard
    };
    const Shape shapes[] = {
        {"axis quad",
         MakePrim({{2, 1, 0, 0}, {6, 1, 4, 0}, {6, 4, 4, 3}, {2, 4, 0, 3}}, 0),
         {AXIS_QUAD_CLOSED, AXIS_QUAD_HALF_OPEN, AXIS_QUAD_CHECKER}},
        {"triangle",
         MakePrim({{5, 0, 0, 0}, {1, 4, 0, 0}, {9, 4, 0, 0}}, 0),
         {TIP_CLOSED, TIP_HALF_OPEN, TIP_CHECKER}},
    };
    for (int depth : DEPTHS)
        for (Role role : ALL_ROLES)
            for (const Shape& s : shapes) {
                Prepare(depth, 12, 6, 16);
                const DepthColours c = ColoursFor(depth);
                C().Fill(c.background);
                P().Fill(c.texel);
                DrawListPrim prim = s.prim;
                // The level is added with OR, so whatever flags MakePrim set for the shape are
                // kept.
                prim.flags |= LevelFlags(role);
                FillerFor(depth, role)(&prim);
                // The coverage value picks the mask, which is why Shape lists its masks in the
                // order of the enum.
                EXPECT_EQ(C().Mask(c.background), s.masks[int(CoverageOf(role))])
                    << Label(depth, role) << " " << s.name;
                EXPECT_TRUE(C().GuardsIntact()) << Label(depth, role);
            }
}

TEST_F(FillerTest, EdgesSharedByTranslucentQuadsAreBlendedOnce) {
    for (int depth : DEPTHS)
        for (Role role : ALL_ROLES) {
            // Closed and checkerboard roles draw their right and bottom edges, so neighbours
            // overlap there and the rule does not apply to them.
            if (CoverageOf(role) != Coverage::HalfOpen) continue;
            Prepare(depth, 12, 8, 16);
            const DepthColours c = ColoursFor(depth);
            C().Fill(c.background);
            P().Fill(c.texel);
            const uint16_t flags = LevelFlags(role);
            // Left, right and below: they meet at column 6 and row 4.
            DrawListPrim quads[] = {
                MakePrim({{2, 1, 0, 0}, {6, 1, 0, 0}, {6, 4, 0, 0}, {2, 4, 0, 0}}, flags),
                MakePrim({{6, 1, 0, 0}, {10, 1, 0, 0}, {10, 4, 0, 0}, {6, 4, 0, 0}}, flags),
                MakePrim({{2, 4, 0, 0}, {6, 4, 0, 0}, {6, 7, 0, 0}, {2, 7, 0, 0}}, flags)};
            for (const DrawListPrim& q : quads) FillerFor(depth, role)(&q);
            // Pixel (3, 2) lies well inside the left quad and is touched by no other, so it shows
            // the result of exactly one blend. A shared pixel blended twice would differ from it.
            const uint32_t once = C().Get(3, 2);
            EXPECT_NE(once, c.background);
            EXPECT_EQ(C().Mask(c.background), "............\n"
                                              "..########..\n"
                                              "..########..\n"
                                              "..########..\n"
                                              "..####......\n"
                                              "..####......\n"
                                              "..####......\n"
                                              "............\n")
                << Label(depth, role);
            // Covers the bounding box of the three quads; the empty corner at the lower right is
            // passed over by the background test.
            for (int y = 1; y <= 6; ++y)
                for (int x = 2; x <= 9; ++x)
                    if (C().Get(x, y) != c.background) {
                        EXPECT_EQ(C().Get(x, y), once) << Label(depth, role) << " " << x << "," << y;
                    }
        }
}

TEST_F(FillerTest, OpaqueQuadsSharingAnEdgeBothDrawIt) {
    for (int depth : DEPTHS)
        for (Role role : {Role::Tex, Role::Lit}) {
            Prepare(depth, 12, 6, 16);
            TestPage second(depth, 1);
            const DepthColours c = ColoursFor(depth);
            C().Fill(c.background);
            P().Fill(c.texel);
            // The second page differs by one, so the colour in the shared column tells which quad
            // drew it last.
            second.Fill(c.texel + 1);
            DrawListPrim a = MakePrim({{2, 1, 0, 0}, {6, 1, 0, 0}, {6, 4, 0, 0}, {2, 4, 0, 0}}, 0);
            DrawListPrim b = MakePrim({{6, 1, 0, 0}, {10, 1, 0, 0}, {10, 4, 0, 0}, {6, 4, 0, 0}}, 0);
            b.page = 1;
            FillerFor(depth, role)(&a);
            // Column 6 is the right edge of the first quad, and closed coverage has already drawn
            // it at this point.
            const uint32_t first = C().Get(6, 2);
            FillerFor(depth, role)(&b);
            EXPECT_NE(C().Get(6, 2), first)
                << Label(depth, role) << ": the second quad draws the shared column";
            // The shared pixel now matches the inside of the second quad, while column 5 below
            // must still show the first.
            EXPECT_EQ(C().Get(6, 2), C().Get(9, 2)) << Label(depth, role);
            EXPECT_EQ(C().Get(5, 2), first) << Label(depth, role);
        }
}

// A slanted textured quad with a light gradient, wholly inside a 24 x 20 canvas.
DrawListPrim SlantedQuad(uint16_t flags) {
    DrawListPrim p = MakePrim({{3, 2, 0, 0}, {19, 4, 40, 5}, {17, 16, 35, 50}, {2, 13, 3, 30}}, flags);
    // Every corner has its own value in each channel, so the three gradients differ and a swapped
    // or wrongly stepped channel changes the picture.
    const int32_t lights[4][3] = {{Light(4), Light(20), Light(12)},
                                  {Light(28), Light(8), Light(2)},
                                  {Light(12), Light(30), Light(26)},
                                  {Light(0), Light(14), Light(31)}};
    for (int i = 0; i < 4; ++i) {
        p.v[i].R = lights[i][0];
        p.v[i].G = lights[i][1];
        p.v[i].B = lights[i][2];
    }
    return p;
}

// Leaves the canvas, page and drawn image in place, so a caller can read the picture, change the
// view or the interlace setting, and draw the returned quad again under otherwise equal
// conditions.
DrawListPrim FillerTest::DrawSlanted(int depth, Role role) {
    Prepare(depth, 24, 20, 30);
    P().Code();
    const DrawListPrim prim = SlantedQuad(LevelFlags(role));
    C().Fill(ColoursFor(depth).background);
    FillerFor(depth, role)(&prim);
    return prim;
}

TEST_F(FillerTest, ClippingAtEachEdgeShowsTheUnclippedTexels) {
    struct ClipCase {
        const char* name;
        // The bounds are inclusive, so 0, 0, 23, 19 is the whole canvas and each case moves one
        // side or all of them inwards.
        int left, top, right, bottom;
    } clips[] = {{"left", 6, 0, 23, 19},
                 {"top", 0, 5, 23, 19},
                 {"right", 0, 0, 14, 19},
                 {"bottom", 0, 0, 23, 10},
                 {"all four", 5, 6, 15, 11}};
    for (int depth : DEPTHS)
        for (Role role : ALL_ROLES) {
            const uint32_t background = ColoursFor(depth).background;
            const DrawListPrim prim = DrawSlanted(depth, role);
            C().SavePng("clip-reference-" + std::to_string(depth) + "-" + RoleName(role));
            // The unclipped picture is copied before the canvas is refilled. It is packed 24 to a
            // row, without the pitch of 30 that the canvas has.
            std::vector<uint32_t> reference(24 * 20);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 24; ++x) reference[y * 24 + x] = C().Get(x, y);
            for (const ClipCase& k : clips) {
                C().Fill(background);
                // Only the view changes. A filler that cuts off the start of a span or the first
                // rows must still advance texture and light by the part skipped, or the pixels
                // inside would not match the reference.
                SetView(k.left, k.top, k.right, k.bottom);
                FillerFor(depth, role)(&prim);
                int differ = 0;
                for (int y = 0; y < 20; ++y)
                    for (int x = 0; x < 24; ++x) {
                        // Pixels inside the view must equal the reference, which includes
                        // background where the quad does not reach; pixels outside must be
                        // untouched.
                        const bool inside = x >= k.left && x <= k.right && y >= k.top && y <= k.bottom;
                        differ += C().Get(x, y) != (inside ? reference[y * 24 + x] : background);
                    }
                EXPECT_EQ(differ, 0) << Label(depth, role) << " clipped " << k.name;
                SetView(0, 0, 23, 19);
            }
        }
}

TEST_F(FillerTest, InterlaceLeavesOddRowsUntouched) {
    for (int depth : DEPTHS)
        for (Role role : ALL_ROLES) {
            const uint32_t background = ColoursFor(depth).background;
            const DrawListPrim prim = DrawSlanted(depth, role);
            // A snapshot covers the whole buffer with its pitch and guard rows, not just the
            // visible 24 x 20 pixels.
            const std::vector<uint32_t> full = C().Snapshot();
            GameSettings.Interlace = 1;
            C().Fill(background);
            FillerFor(depth, role)(&prim);
            // The setting is global and is switched off straight after the draw, because the next
            // role begins with a full picture.
            GameSettings.Interlace = 0;
            const std::vector<uint32_t> interlaced = C().Snapshot();
            int differ = 0, drawn = 0;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 24; ++x) {
                    // Pixel (5, 3), for instance, is entry (3 + 2) * 30 + 5 = 155.
                    const size_t i = size_t(y + 2) * 30 + x; // two guard rows above
                    // Even rows must match the full picture exactly, so the edges have to be
                    // stepped over a skipped row as well as a drawn one.
                    differ += interlaced[i] != ((y & 1) ? background : full[i]);
                    drawn += interlaced[i] != background;
                }
            EXPECT_EQ(differ, 0) << Label(depth, role);
            // Two empty pictures would agree with each other, so a minimum number of drawn pixels
            // is asked for too.
            EXPECT_GT(drawn, 20) << Label(depth, role);
        }
}

TEST_F(FillerTest, InterlacedPolygonOnOneOddRowDrawsNothing) {
    for (int depth : DEPTHS) {
        Prepare(depth, 12, 6, 16);
        const DepthColours c = ColoursFor(depth);
        C().Fill(c.background);
        P().Fill(c.texel);
        // Half-open, this triangle covers row 3 only.
        DrawListPrim prim = MakePrim({{2, 3, 0, 0}, {8, 3, 0, 0}, {5, 4, 0, 0}}, LevelFlags(Role::TexHalf));
        FillerFor(depth, Role::TexHalf)(&prim);
        // The normal draw comes first, to prove that the triangle really covers row 3 and that the
        // empty result below is due to the interlace.
        EXPECT_EQ(C().Mask(c.background), "............\n"
                                          "............\n"
                                          "............\n"
                                          "..######....\n"
                                          "............\n"
                                          "............\n")
            << depth;
        C().Fill(c.background);
        // Moving on from row 3 to the next even row gives row 4, which is the excluded end, so no
        // rows are left and the filler must cope with an empty range.
        GameSettings.Interlace = 1;
        FillerFor(depth, Role::TexHalf)(&prim);
        GameSettings.Interlace = 0;
        EXPECT_EQ(C().Mask(c.background).find('#'), std::string::npos) << depth;
    }
}

TEST_F(FillerTest, SpanEndsAtTheRightClipColumn) {
    // The view ends at column 9. A quad to 12 is cut by the view, so both kinds of coverage end at
    // 9; a quad to 10 ends there too when half-open, as 10 - 1 = 9. Only a quad ending at 9 itself
    // loses its last column, leaving 8.
    struct Case {
        int right; // last column of the quad
        int lastClosed, lastHalfOpen;
    } cases[] = {{9, 9, 8}, {12, 9, 9}, {10, 9, 9}};
    for (int depth : DEPTHS)
        for (const Case& k : cases)
            for (Role role : {Role::Tex, Role::TexHalf}) {
                Prepare(depth, 16, 4, 20);
                SetView(0, 0, 9, 3);
                const DepthColours c = ColoursFor(depth);
                C().Fill(c.background);
                P().Fill(c.texel);
                DrawListPrim prim = MakePrim(
                    {{2, 0, 0, 0}, {k.right, 0, 0, 0}, {k.right, 3, 0, 0}, {2, 3, 0, 0}}, LevelFlags(role));
                FillerFor(depth, role)(&prim);
                // Stays at -1 when nothing is drawn, which matches no case and so fails.
                int last = -1;
                for (int x = 0; x < 16; ++x)
                    if (C().Get(x, 1) != c.background) last = x;
                EXPECT_EQ(last, role == Role::Tex ? k.lastClosed : k.lastHalfOpen)
                    << Label(depth, role) << " quad to column " << k.right;
            }
}

// One lit pixel of a uniform quad.
uint32_t LitPixel(int depth, uint32_t texel, int32_t r, int32_t g, int32_t b, Role role = Role::Lit,
                  uint32_t background = 0) {
    // Uses a canvas and page of its own rather than those of the fixture, so a test that also
    // calls Prepare has to do so after its calls to this function.
    Canvas canvas(depth, 8, 6, 10);
    TestPage page(depth);
    InitColourRamps();
    canvas.Fill(background);
    page.Fill(texel);
    DrawListPrim prim = MakePrim({{1, 1, 0, 0}, {6, 1, 0, 0}, {6, 4, 0, 0}, {1, 4, 0, 0}}, LevelFlags(role));
    // All corners get the same light, so no gradient enters and the pixel depends only on texel,
    // light, role and background.
    for (DrawListVertex& v : prim.v) v.R = r, v.G = g, v.B = b;
    FillerFor(depth, role)(&prim);
    // Pixel (3, 2) is inside the quad for closed and half-open coverage, but 3 ^ 2 is odd, so the
    // mesh roles leave it undrawn and cannot be measured here.
    return canvas.Get(3, 2);
}

TEST_F(FillerTest, LightRampLevels) {
    // At 15 bits a ramp adds the level less 12 to a channel and clamps the result. 0x7D85 holds
    // 31, 12 and 5: level 0 gives 19, 0, 0, which is 0x4C00, and level 31 gives 31, 31, 24, which
    // is 0x7FF8. At 8 bits each of the eight levels is worth 32 greys, counted from level 3.
    struct Case {
        int depth;
        uint32_t texel;
        // The range ends at 2097151. At 15 bits the level is the light divided by 65536, at 8 bits
        // by 262144; the six-bit green of 16 bits divides by 32768, so its neutral level is 24
        // instead of 12.
        int32_t r, g, b;
        uint32_t expected;
        const char* what;
    } cases[] = {
        {15, 0x7D85, Light(12), Light(12), Light(12), 0x7D85, "level 12 is the texel"},
        {15, 0x7D85, 0, 0, 0, 0x4C00, "level 0 takes 12 steps off every channel"},
        {15, 0x7D85, Light(31), Light(31), Light(31), 0x7FF8, "level 31 saturates channels of 12 or more"},
        {15, 0x7D85, 2097151, 2097151, 2097151, 0x7FF8, "top of the light range"},
        {15, 0x7D85, Light(12), 0, Light(31), 0x7C18, "channels lit independently"},
        {16, 0xFB05, Light(12), 24 << 15, Light(12), 0xFB05, "neutral light, green at twice the scale"},
        {16, 0xFB05, 0, 0, 0, 0x9800, "darkest"},
        {16, 0xFB05, 2097151, 2097151, 2097151, 0xFFF8, "brightest, green to its six-bit maximum"},
        {16, 0xFB05, Light(12), 0, Light(31), 0xF818, "channels lit independently"},
        {8, GreyIndex(80), 3 << 18, 3 << 18, 3 << 18, GreyIndex(80), "level 3 is the texel's own cell"},
        {8, GreyIndex(80), 0, 0, 0, GreyIndex(0), "level 0 takes 96 off, clamped at 0"},
        {8, GreyIndex(80), 2097151, 2097151, 2097151, GreyIndex(208), "level 7 adds 128"},
        {8, GreyIndex(80), 5 << 18, 5 << 18, 5 << 18, GreyIndex(144), "level 5 adds 64"},
        {8, 0, 3 << 18, 3 << 18, 3 << 18, GreyIndex(0), "the key texel unkeyed lights as black"},
    };
    InstallGreyPalette();
    for (const Case& k : cases)
        EXPECT_EQ(LitPixel(k.depth, k.texel, k.r, k.g, k.b), k.expected) << k.depth << "-bit: " << k.what;
}

TEST_F(FillerTest, ColourRampSetsForTheTranslucencyLevels) {
    SBPP = 15;
    InitColourRamps();
    // A ramp is indexed by channel plus light level, so 12 + 31 is a full channel at neutral
    // light. Entries below 12 would be negative and are held at 0, as index 11 shows.
    EXPECT_EQ(ColourRamps[0].red[12 + 31], 31 << 10);
    // The translucent sets are scaled by their share of the blend and rounded down: 31 * 10 / 32
    // is 9. The products are then shifted into the place of their channel.
    EXPECT_EQ(ColourRamps[1].green[43], (31 * 10 / 32) << 5);
    EXPECT_EQ(ColourRamps[2].blue[43], 31 * 17 / 32);
    EXPECT_EQ(ColourRamps[3].red[11], 0);
    SBPP = 16;
    InitColourRamps();
    // Green has six bits here, so its neutral offset doubles to 24 and its weights are in 64ths.
    EXPECT_EQ(ColourRamps[0].green[24 + 63], 63 << 5);
    EXPECT_EQ(ColourRamps[1].green[24 + 63], (63 * 18 / 64) << 5);
    EXPECT_EQ(ColourRamps[3].green[24 + 63], (63 * 49 / 64) << 5);
    EXPECT_EQ(ColourRamps[3].red[43], (31 * 25 / 32) << 11);
    // Other depths leave the ramps alone.
    SBPP = 8;
    // A marker that a rebuild would overwrite, since entry 0 lies below the neutral offset and
    // would become 0.
    ColourRamps[0].red[0] = 77;
    InitColourRamps();
    EXPECT_EQ(ColourRamps[0].red[0], 77);
}

// Each case draws one uniform quad over a uniform screen through LitPixel, so a single pixel gives
// the result of the operation.
TEST_F(FillerTest, PixelOperationsOnChosenValues) {
    // At 15 bits three quarters of a channel is a half plus a quarter, each rounded down: 31 gives
    // 15 + 7 = 22. The lit roles take the texel's share from the ramps, 9 for a quarter, so white
    // over white is 22 + 9 = 31 and stays white.
    struct Case {
        int depth;
        Role role;
        // Add and Sub saturate each channel by itself. 0x5145 holds 20, 10, 5 and 0x503E holds 20,
        // 1, 30; their sum 40, 11, 35 is held to 31, 11, 31, which is 0x7D7F. Taking 0x1185, which
        // is 4, 12, 5, from the first leaves 16, 0, 0, or 0x4000.
        uint32_t screen, texel, expected;
        int32_t light; // every channel; level 12 at 15/16 bits, 3 at 8 bits when neutral
    } cases[] = {
        {15, Role::TexQuarter, 0x7FFF, 0x0000, 0x5AD6, NEUTRAL_LIGHT},
        {15, Role::TexQuarter, 0x0000, 0x7FFF, 0x1CE7, NEUTRAL_LIGHT},
        {15, Role::TexHalf, 0x7FFF, 0x0000, 0x3DEF, NEUTRAL_LIGHT},
        {15, Role::TexHalf, 0x0000, 0x7FFF, 0x3DEF, NEUTRAL_LIGHT},
        {15, Role::TexThreeQuarter, 0x0000, 0x7FFF, 0x5AD6, NEUTRAL_LIGHT},
        {15, Role::TexThreeQuarter, 0x7FFF, 0x0000, 0x1CE7, NEUTRAL_LIGHT},
        {15, Role::LitQuarter, 0x7FFF, 0x7FFF, 0x7FFF, NEUTRAL_LIGHT},
        {15, Role::LitQuarter, 0x0000, 0x7FFF, 0x2529, NEUTRAL_LIGHT},
        {15, Role::LitHalf, 0x0000, 0x7FFF, 0x4210, NEUTRAL_LIGHT},
        {15, Role::LitHalf, 0x7FFF, 0x0000, 0x3DEF, NEUTRAL_LIGHT},
        {15, Role::LitThreeQuarter, 0x0000, 0x7FFF, 0x6318, NEUTRAL_LIGHT},
        {15, Role::LitThreeQuarter, 0x7FFF, 0x0000, 0x1CE7, NEUTRAL_LIGHT},
        {15, Role::Add, 0x5145, 0x503E, 0x7D7F, NEUTRAL_LIGHT},
        {15, Role::Add, 0x1234, 0x7FFF, 0x7FFF, NEUTRAL_LIGHT},
        {15, Role::Sub, 0x5145, 0x1185, 0x4000, NEUTRAL_LIGHT},
        {15, Role::Sub, 0x1234, 0x7FFF, 0x0000, NEUTRAL_LIGHT},
        {16, Role::TexQuarter, 0xFFFF, 0x0000, 0xB5D6, NEUTRAL_LIGHT},
        {16, Role::TexHalf, 0xFFFF, 0x0000, 0x7BEF, NEUTRAL_LIGHT},
        {16, Role::TexThreeQuarter, 0x0000, 0xFFFF, 0xB5D6, NEUTRAL_LIGHT},
        {16, Role::LitQuarter, 0x0000, 0xFFFF, 0x4A29, NEUTRAL_LIGHT},
        {16, Role::LitHalf, 0x0000, 0xFFFF, 0x8410, NEUTRAL_LIGHT},
        {16, Role::LitHalf, 0xFFFF, 0x0000, 0x7BEF, NEUTRAL_LIGHT},
        {16, Role::LitThreeQuarter, 0x0000, 0xFFFF, 0xC618, NEUTRAL_LIGHT},
        {16, Role::Add, 0xF800, 0x0800, 0xF800, NEUTRAL_LIGHT},
        {16, Role::Add, 0x07E0, 0x0020, 0x07E0, NEUTRAL_LIGHT},
        {16, Role::Add, 0x1234, 0xFFFF, 0xFFFF, NEUTRAL_LIGHT},
        {16, Role::Sub, 0x0020, 0x0040, 0x0000, NEUTRAL_LIGHT},
        {16, Role::Sub, 0xFFFF, 0x0821, 0xF7DE, NEUTRAL_LIGHT},
        {8, Role::Add, GreyIndex(80), GreyIndex(64), GreyIndex(144), NEUTRAL_LIGHT},
        {8, Role::Add, GreyIndex(200), GreyIndex(104), GreyIndex(255), NEUTRAL_LIGHT},
        {8, Role::Sub, GreyIndex(80), GreyIndex(64), GreyIndex(16), NEUTRAL_LIGHT},
        {8, Role::Sub, GreyIndex(64), GreyIndex(80), GreyIndex(0), NEUTRAL_LIGHT},
        {8, Role::TexQuarter, GreyIndex(200), GreyIndex(40), GreyIndex(160), NEUTRAL_LIGHT},
        {8, Role::TexHalf, GreyIndex(200), GreyIndex(40), GreyIndex(120), NEUTRAL_LIGHT},
        {8, Role::TexThreeQuarter, GreyIndex(200), GreyIndex(40), GreyIndex(80), NEUTRAL_LIGHT},
        {8, Role::LitQuarter, GreyIndex(200), GreyIndex(40), GreyIndex(176), 5 << 18},
        {8, Role::LitHalf, GreyIndex(200), GreyIndex(40), GreyIndex(120), NEUTRAL_LIGHT},
    };
    InstallGreyPalette();
    for (const Case& k : cases)
        EXPECT_EQ(LitPixel(k.depth, k.texel, k.light, k.light, k.light, k.role, k.screen), k.expected)
            << Label(k.depth, k.role) << std::hex << " screen 0x" << k.screen << " texel 0x" << k.texel;
}

TEST_F(FillerTest, ColourKeyHonouredPerFiller) {
    // Full green at 15 bits is 0x03E0. The 16-bit key is the same five bits moved up one place,
    // with the lowest bit of the six-bit green clear.
    const uint32_t keys[] = {0, 0x03E0, 0x07C0}; // 8, 15, 16 bits
    for (int d = 0; d < 3; ++d) {
        const int depth = DEPTHS[d];
        for (Role role : ALL_ROLES)
            for (bool keyBit : {false, true}) {
                Prepare(depth, 12, 6, 16);
                const uint32_t background = ColoursFor(depth).background;
                C().Fill(background);
                P().Fill(keys[d]);
                DrawListPrim prim = MakePrim({{2, 1, 0, 0}, {6, 1, 0, 0}, {6, 4, 0, 0}, {2, 4, 0, 0}},
                                             uint16_t(LevelFlags(role) | (keyBit ? PRIM_KEY : 0)));
                FillerFor(depth, role)(&prim);
                // Add and Sub skip key texels whatever the flags say; the other roles do so only
                // when the primitive has PRIM_KEY set.
                const bool alwaysKeyed = role == Role::Add || role == Role::Sub;
                const bool skipped = alwaysKeyed || keyBit;
                // Pixel (4, 2) is drawn under every coverage, the checkerboard included as 4 ^ 2
                // is even, so a background pixel here can only mean that the key was skipped.
                EXPECT_EQ(C().Get(4, 2) == background, skipped)
                    << Label(depth, role) << " key bit " << keyBit;
                if (!skipped && role == Role::Tex) {
                    EXPECT_EQ(C().Get(4, 2), keys[d]) << "key drawn as its colour";
                }
            }
    }
    // 0x07E0 (green with bit 5 set) is not the 16-bit key.
    Prepare(16, 12, 6, 16);
    C().Fill(0);
    P().Fill(0x07E0);
    DrawListPrim prim = MakePrim({{2, 1, 0, 0}, {6, 1, 0, 0}, {6, 4, 0, 0}, {2, 4, 0, 0}}, PRIM_KEY);
    // Called with PRIM_KEY set, so the texel is drawn only if the comparison takes in all bits of
    // the pixel.
    S3D_DrawPolyTex16(&prim);
    EXPECT_EQ(C().Get(3, 2), 0x07E0u);
}

TEST_F(FillerTest, KeyTexelsStillAdvanceTheTexture) {
    for (int depth : DEPTHS) {
        Prepare(depth, 12, 4, 16);
        const uint32_t key = depth == 8 ? 0 : depth == 15 ? 0x03E0 : 0x07C0;
        C().Fill(ColoursFor(depth).background);
        // Even columns hold 20, 22, 24 and 26, odd ones the key. Only texture row 0 is written,
        // and the quad keeps v at 0 throughout.
        for (int u = 0; u < 8; ++u) P().Set(u, 0, (u & 1) ? key : 20 + u);
        // One texel a pixel along the row: odd texels are keys, even ones land on their own column.
        DrawListPrim prim = MakePrim({{0, 0, 0, 0}, {8, 0, 8, 0}, {8, 2, 8, 0}, {0, 2, 0, 0}}, PRIM_KEY);
        FillerFor(depth, Role::Tex)(&prim);
        // If a skipped texel did not advance u, column 2 would not show 22. Column 8, the closed
        // right edge, reads a texel not set above and is left out.
        for (int x = 0; x < 8; x += 2)
            EXPECT_EQ(C().Get(x, 1), uint32_t(20 + x)) << depth << "-bit column " << x;
        EXPECT_EQ(C().Get(1, 1), ColoursFor(depth).background);
    }
}

TEST_F(FillerTest, CheckerboardSameAtEveryLevel) {
    for (int depth : DEPTHS) {
        Prepare(depth, 12, 6, 16);
        // The setting has to be in place before the pointers are reset, because the reset chooses
        // between checkerboard and blending fillers by it.
        GameSettings.Translucency = 0;
        InitPolygonPointers();
        ResetPolygonFunctionPointers();
        const DepthColours c = ColoursFor(depth);
        P().Fill(c.texel);
        // Pointers to members let one loop call six slots of whichever table pRender points to;
        // the first three are the lit ones.
        PrimFiller PolygonFunctionTable::*const slots[] = {&PolygonFunctionTable::DrawPolyGouraudQuarter,
                                                           &PolygonFunctionTable::DrawPolyGouraudHalf,
                                                           &PolygonFunctionTable::DrawPolyGouraudThreeQuarter,
                                                           &PolygonFunctionTable::DrawPolyTexQuarter,
                                                           &PolygonFunctionTable::DrawPolyTexHalf,
                                                           &PolygonFunctionTable::DrawPolyTexThreeQuarter};
        for (int i = 0; i < 6; ++i) {
            C().Fill(c.background);
            // Gives levels 1, 2, 3 for the lit slots and 1, 2, 3 again for the textured ones.
            const int level = i % 3 + 1;
            DrawListPrim prim = MakePrim({{2, 1, 0, 0}, {6, 1, 0, 0}, {6, 4, 0, 0}, {2, 4, 0, 0}},
                                         uint16_t(level << PRIM_LEVEL_SHIFT | (i < 3 ? PRIM_LIT : 0)));
            (pRender->*slots[i])(&prim);
            EXPECT_EQ(C().Mask(c.background), AXIS_QUAD_CHECKER)
                << depth << "-bit slot " << (i < 3 ? 5 + i : 6 + i);
            // At (3, 1) x ^ y is 2, so the pixel is drawn, and it must be the texel itself with
            // none of the background mixed in, whatever the level.
            EXPECT_EQ(C().Get(3, 1), c.texel) << depth << "-bit: checkerboard pixels are opaque";
        }
        // The reset puts the blending fillers back into the shared table, so later tests do not
        // inherit the checkerboard.
        GameSettings.Translucency = 1;
        ResetPolygonFunctionPointers();
    }
}

TEST_F(FillerTest, FlatQuadFillsOddStartsAndLengths) {
    struct Case {
        // Both edges are drawn, so {1, 4} is four pixels from an odd column, {1, 5} five, {2, 5}
        // four from an even column and {2, 6} five. These cover each mix of start and length for a
        // filler that writes pixels in pairs.
        int first, last; // columns of the quad's left and right edges
    } cases[] = {{1, 4}, {1, 5}, {2, 5}, {2, 6}, {3, 4}, {0, 15}};
    for (int depth : DEPTHS)
        for (const Case& k : cases) {
            Prepare(depth, 16, 5, 20);
            SetView(0, 0, 13, 4); // the widest quad is cut at column 13
            C().Fill(0xAA);
            DrawListPrim q =
                MakePrim({{k.first, 1, 0, 0}, {k.last, 1, 0, 0}, {k.last, 3, 0, 0}, {k.first, 3, 0, 0}}, 0);
            pRender = depth == 8    ? &PolygonFunctions8
                      : depth == 15 ? &PolygonFunctions15
                                    : &PolygonFunctions16;
            // The 16-bit colour is given in both halves of the word, so single and paired writes
            // agree. At 8 bits the low byte 0x34 must fill every pixel; copying the word as it
            // stands would leave stripes of 0x12.
            pRender->DrawFlatQuad(&q.v[0], &q.v[1], &q.v[2], &q.v[3], 0x12341234u);
            const uint32_t colour = depth == 8 ? 0x34 : 0x1234;
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 16; ++x) {
                    // Coverage is closed on all sides, rows 1 to 3 included, and the right edge is
                    // held to the view's last column.
                    const bool inside = y >= 1 && y <= 3 && x >= k.first && x <= std::min(k.last, 13);
                    EXPECT_EQ(C().Get(x, y), inside ? colour : 0xAAu)
                        << depth << "-bit run " << k.first << ".." << k.last << " at " << x << "," << y;
                }
        }
    // Clears the global table pointer, so nothing later can draw through a table chosen here.
    pRender = nullptr;
}

// The flat quad differs here from the closed textured fillers, which draw a one-pixel row: with
// both edges in column 3 it draws nothing, while edges in columns 3 and 4 fill both columns.
TEST_F(FillerTest, FlatQuadOnePixelWideDrawsNothing) {
    for (int depth : DEPTHS) {
        Prepare(depth, 8, 5, 10);
        C().Fill(0x55);
        DrawListPrim q = MakePrim({{3, 0, 0, 0}, {3, 0, 0, 0}, {3, 4, 0, 0}, {3, 4, 0, 0}}, 0);
        (depth == 8 ? S3D_DrawFlatQuad8 : S3D_DrawFlatQuad)(&q.v[0], &q.v[1], &q.v[2], &q.v[3], 0);
        EXPECT_EQ(C().Mask(0x55).find('#'), std::string::npos) << depth;
    }
}

// Rows 1 to 5 of this sliver are one pixel wide: the left edge stays in column 5 and the right
// one, lit from the far corner, only leaves it at row 6.
TEST_F(FillerTest, OnePixelRowLightComesFromTheRightEndAtEightBits) {
    for (int depth : DEPTHS) {
        const DepthColours c = ColoursFor(depth);
        // The right end's light at row 4 is 4 x 209715 (level 3 at 8 bits); the left end is dark.
        const uint32_t dark = LitPixel(depth, c.texel, 0, 0, 0, Role::Lit, c.background);
        const uint32_t rightLit = LitPixel(depth, c.texel, 838860, 838860, 838860, Role::Lit, c.background);
        Prepare(depth, 12, 12, 16);
        DrawListPrim prim = MakePrim({{5, 0, 0, 0}, {5, 10, 0, 0}, {6, 10, 0, 0}}, 0, 0);
        // Only the corner at (6, 10) is lit, so the left edge stays dark while light grows down
        // the right one by 2097151 / 10 = 209715 a row.
        prim.v[2].R = prim.v[2].G = prim.v[2].B = 2097151;
        C().Fill(c.background);
        P().Fill(c.texel);
        FillerFor(depth, Role::Lit)(&prim);
        // Confirms that row 4 is one pixel wide, without which the next check would not be about a
        // single-pixel row.
        EXPECT_EQ(C().Get(6, 4), c.background);
        // For such a row the 8-bit filler takes the light of the right end, the 15 and 16-bit ones
        // that of the left end.
        EXPECT_EQ(C().Get(5, 4), depth == 8 ? rightLit : dark) << depth;
        // If both lights gave the same pixel, the check above could not tell the two ends apart.
        EXPECT_NE(rightLit, dark);
    }
}

// Every role of a depth on one coded page; written as PNG when asked for, to be looked at.
TEST_F(FillerTest, ShowcaseOfEveryFiller) {
    for (int depth : DEPTHS) {
        Prepare(depth, 128, 96, 136);
        P().Code();
        // The same grey at both depths: 12 in each channel at 15 bits, and 12, 24, 12 at 16 bits,
        // where green has twice the scale.
        uint32_t background = depth == 15 ? 0x318C : 0x630C;
        if (depth == 8) {
            // The menu palette, with the coded page's colours through its inverse table as a loader
            // would put them.
            InstallPalette(MenuPalette.data(), PALETTE_BUILD_ALL);
            for (int v = 0; v < 256; ++v)
                for (int u = 0; u < 256; ++u)
                    P().Set(u, v, InverseColourTable[(u & 31) * 1024 + ((u / 2 + v) % 30) * 32 + (v & 31)]);
            // The inverse table is indexed by three five-bit channels placed 1024, 32 and 1 apart,
            // so this finds the palette entry for the grey used at the other depths.
            background = InverseColourTable[12 * 1024 + 12 * 32 + 12];
        }
        C().Fill(background);
        int i = 0;
        for (Role role : ALL_ROLES) {
            // Each role gets a cell of 32 x 32, four to a row. The 128 x 96 canvas has room for
            // twelve; a thirteenth would start at row 96, below the canvas.
            const int x = (i % 4) * 32, y = (i / 4) * 32;
            DrawListPrim prim = MakePrim({{x + 4, y + 2, 0, 0},
                                          {x + 29, y + 6, 100, 20},
                                          {x + 26, y + 29, 90, 120},
                                          {x + 1, y + 25, 10, 100}},
                                         LevelFlags(role));
            // Lights one corner red, one green and one blue and darkens red in the fourth, so each
            // channel's gradient can be seen.
            prim.v[0].R = Light(31), prim.v[1].G = Light(31), prim.v[2].B = Light(31), prim.v[3].R = Light(4);
            FillerFor(depth, role)(&prim);
            ++i;
        }
        C().SavePng("showcase-" + std::to_string(depth));
        // The picture itself is not compared; the test fails only when a filler writes into the
        // guard area around the canvas.
        EXPECT_TRUE(C().GuardsIntact()) << depth;
    }
}

} // namespace
