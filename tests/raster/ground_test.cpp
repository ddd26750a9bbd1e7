// Ground plane: corner set-up, sky placement, projection and near clipping with synthetic cameras,
// row coverage, and the textured spans over a coded tile map.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "core/app_state.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "raster/fillers.h"
#include "raster/ground.h"
#include "shell/shell_state.h"
#include "tests/raster/raster_fixture.h"

namespace raster_test {
namespace {

constexpr float K = 16777215.0f;

// A camera at world (x, y, z) whose float rotation has the given columns (view x, y, z axes).
ViewCameraRecord Camera(float x, float y, float z, std::array<float, 3> right, std::array<float, 3> up,
                        std::array<float, 3> ahead) {
    ViewCameraRecord c{};
    c.x = int32_t(x * 4096), c.y = int32_t(y * 4096), c.z = int32_t(z * 4096);
    for (int i = 0; i < 3; ++i) {
        c.frotation[i][0] = right[i];
        c.frotation[i][1] = up[i];
        c.frotation[i][2] = ahead[i];
    }
    return c;
}
// Looking straight down from height h: screen right is +x, screen up is +z.
ViewCameraRecord TopDown(float h) {
    return Camera(0, h, 0, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});
}
// Looking along +z from height h.
ViewCameraRecord Level(float x, float h, float z) {
    return Camera(x, h, z, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
}

class GroundTest : public RasterTest {
  protected:
    void SetUp() override {
        RasterTest::SetUp();
        std::memset(PlayfieldMap, 0, sizeof PlayfieldMap); // a course loaded earlier leaves its map
        Course = COURSE_ISLAND;
        MirrorMode = 0;
        ParallaxWidth = 1664;
        ParallaxHeight = 128;
        PlayfieldScale = 20.0f;
        const float e[4] = {-2, 2, 2, -2}; // corners at x -40..40, z 40..-40
        std::memcpy(PlayfieldExtents, e, sizeof e);
        for (PlayfieldQuad& q : PlayfieldQuads) {
            const float u[4] = {0.0001f, 0.4999f, 0.4999f, 0.0001f},
                        v[4] = {0.0001f, 0.0001f, 0.4999f, 0.4999f};
            for (int i = 0; i < 4; ++i) q.corner[i].u = u[i], q.corner[i].v = v[i];
        }
        InitPlayfieldQuads();
        for (EdgeRecord& edge : EdgeTable) edge.used = 0;
        for (int t = 0; t < PLAYFIELDTILE_COUNT; ++t) FillTile(t, uint16_t(t + 1));
    }
    void TearDown() override {
        std::memset(PlayfieldMap, 0, sizeof PlayfieldMap);
        RasterTest::TearDown();
    }
    static void FillTile(int t, uint16_t value) {
        auto* tiles = reinterpret_cast<uint16_t*>(PlayfieldTiles);
        for (int i = 0; i < PLAYFIELDTILE_TEXELS; ++i) tiles[t * PLAYFIELDTILE_TEXELS + i] = value;
    }
    static void SetTexel(int t, int r, int c, uint16_t value) {
        reinterpret_cast<uint16_t*>(PlayfieldTiles)[t * PLAYFIELDTILE_TEXELS + r * 32 + c] = value;
    }
    // Projects view 0 with `camera`, scans it and draws the ground at 16 bits; the scan's result.
    static int Draw(const ViewCameraRecord& camera) {
        UpdatePlayfieldAndSky(0, &camera);
        const int rows = S3D_ScanPlayfieldQuad(0);
        if (rows) S3D_DrawPlayfield16(PlayfieldFirstRow, PlayfieldLastRow - PlayfieldFirstRow + 1);
        return rows;
    }
};

TEST_F(GroundTest, ScaleIsClampedAndStoredBack) {
    for (auto [in, out] : {std::pair{35.0f, 30.0f}, std::pair{12.0f, 20.0f}, std::pair{25.0f, 25.0f}}) {
        PlayfieldScale = in;
        InitPlayfieldQuads();
        EXPECT_EQ(PlayfieldScale, out);
        EXPECT_EQ(PlayfieldQuads[3].corner[2].worldX, out * 2);
        EXPECT_EQ(PlayfieldQuads[3].corner[2].worldZ, out * -2);
    }
}

TEST_F(GroundTest, WholeUnitExtentsSetTheCorners) {
    const float e[4] = {-3.5f, 4.9f, 6.2f, -1.0f}; // W = trunc(9.7) = 9, H = trunc(5.9) = 5
    std::memcpy(PlayfieldExtents, e, sizeof e);
    InitPlayfieldQuads();
    const PlayfieldVertex* c = PlayfieldQuads[1].corner;
    EXPECT_FLOAT_EQ(c[0].worldX, 20 * -3.5f);
    EXPECT_FLOAT_EQ(c[1].worldX, 20 * 5.5f);
    EXPECT_NEAR(c[2].worldZ, 20 * -0.1f, 1e-4);
    EXPECT_NEAR(c[3].worldZ, 20 * -0.1f, 1e-4);
}

TEST_F(GroundTest, SkyScrollFromYawCourseAndMirror) {
    Canvas canvas(16, 64, 48, 64);
    struct Case {
        int course;
        int32_t yaw;
        int mirror;
        int32_t scroll;
    };
    const Case cases[] = {
        {1, 0, 0, 623},     {1, 0, 1, 208},  {2, 0, 0, (1663 + 1664 * 70 / 256) % 1664},
        {1, 2048, 0, 1455}, {6, 0, 0, 1663}, {1, -1, 0, 624}, // a negative yaw is the same as 4095
    };
    for (const Case& k : cases) {
        Course = k.course;
        MirrorMode = k.mirror;
        ViewCameraRecord cam = Level(0, 10, -100);
        cam.yaw = k.yaw;
        UpdatePlayfieldAndSky(2, &cam);
        EXPECT_EQ(SkyViews[2].skyScroll, k.scroll) << k.course << " " << k.yaw << " " << k.mirror;
        EXPECT_GE(SkyViews[2].skyScroll, 0);
        EXPECT_LT(SkyViews[2].skyScroll, 1664);
    }
}

TEST_F(GroundTest, HorizonFollowsThePitchAndSitsLowerOnTheEmeraldCourse) {
    Canvas canvas(16, 64, 48, 64);
    ViewCameraRecord cam = Level(0, 10, -100);
    UpdatePlayfieldAndSky(0, &cam);
    EXPECT_EQ(SkyViews[0].horizonRow, ViewCentreY);
    cam.fpitch = 0.25f;
    UpdatePlayfieldAndSky(0, &cam);
    EXPECT_EQ(SkyViews[0].horizonRow, int32_t(ViewCentreY + ViewScaleY * std::tan(0.25)));
    cam.fpitch = 0;
    Course = COURSE_EMERALD;
    PlayfieldQuads[0].corner[0].viewZ = -77;
    UpdatePlayfieldAndSky(0, &cam);
    EXPECT_EQ(SkyViews[0].horizonRow, ViewCentreY + 64);
    EXPECT_EQ(PlayfieldQuads[0].corner[0].viewZ, -77) << "no projection on course 5";
}

TEST_F(GroundTest, TopDownRectangleCoversItsRowsAndColumns) {
    Canvas canvas(16, 128, 96, 128);
    canvas.Fill(0xFFFF);
    ViewCameraRecord cam = TopDown(200);
    UpdatePlayfieldAndSky(0, &cam);
    ASSERT_EQ(S3D_ScanPlayfieldQuad(0), 1);
    // 40 units at depth 200 with scale 102: 20.4 pixels either side of the centre (64, 48).
    EXPECT_EQ(PlayfieldFirstRow, 27);
    EXPECT_EQ(PlayfieldLastRow, 68);
    for (int y = 27; y <= 67; ++y) {
        ASSERT_EQ(EdgeTable[y].used, 1) << y;
        EXPECT_EQ(EdgeTable[y].left.x, 43) << y;
        EXPECT_EQ(EdgeTable[y].right.x, 84) << y;
    }
    EXPECT_EQ(EdgeTable[68].used, 0) << "an edge stops above its lower end";
    S3D_DrawPlayfield16(PlayfieldFirstRow, PlayfieldLastRow - PlayfieldFirstRow + 1);
    EXPECT_EQ(canvas.Get(43, 40), 1u); // tile 0 everywhere: texel value 1
    EXPECT_EQ(canvas.Get(84, 40), 1u);
    EXPECT_EQ(canvas.Get(42, 40), 0xFFFFu);
    EXPECT_EQ(canvas.Get(85, 40), 0xFFFFu);
    EXPECT_EQ(canvas.Get(60, 26), 0xFFFFu);
    EXPECT_EQ(canvas.Get(60, 68), 0xFFFFu);
    EXPECT_TRUE(canvas.GuardsIntact());
}

// The map cell under each pixel follows u and v across the rectangle: column cells through a map
// coded by column, row cells through one coded by row.
TEST_F(GroundTest, SpansPickTheMapCellUnderEachPixel) {
    for (bool byColumn : {true, false}) {
        for (int r = 0; r < 256; ++r)
            for (int c = 0; c < 256; ++c) PlayfieldMap[r * 256 + c] = uint8_t((byColumn ? c : r) % 120);
        Canvas canvas(16, 128, 96, 128);
        ASSERT_EQ(Draw(TopDown(200)), 1);
        const int centre = byColumn ? 64 : 48;
        for (int i = centre - 18; i <= centre + 15; i += 3) {
            // Pixel i maps to world offset (i + 0.5 - centre) x 200 / 102 from the middle; u runs
            // from 0.0001 at x = -40 to 0.4999 at x = 40, v the same from z = 40 down to z = -40.
            const double world = (i + 0.5 - centre) * 200.0 / 102.0;
            const double cell = (0.0001 + (world + 40) / 80 * 0.4998) * 256;
            const uint32_t p = byColumn ? canvas.Get(i, 48) : canvas.Get(64, i);
            ASSERT_NE(p, 0u) << i;
            EXPECT_NEAR(double(p - 1), cell, 1.5) << (byColumn ? "column " : "row ") << i;
        }
    }
}

TEST_F(GroundTest, LevelCameraClipsTheCornersBehindAndReachesTheBottomRow) {
    Canvas canvas(16, 128, 96, 128);
    ViewCameraRecord cam = Level(0, 10, 0); // corners 2 and 3 lie behind
    ASSERT_EQ(Draw(cam), 1);
    EXPECT_EQ(PlayfieldLastRow, ViewClipBottom);
    EXPECT_EQ(PlayfieldFirstRow, int(48 + 102 * 10 / 40.0f)) << "the far edge";
    for (int y = PlayfieldFirstRow; y < ViewClipBottom; ++y) EXPECT_EQ(canvas.Get(64, y), 1u) << y;
    EXPECT_EQ(canvas.Get(64, PlayfieldFirstRow - 1), 0u);
}

TEST_F(GroundTest, NothingIsDrawnWhenEveryCornerIsBehindOrTheRectangleIsOffScreen) {
    Canvas canvas(16, 128, 96, 128);
    EXPECT_EQ(Draw(Level(0, 10, 100)), 0);   // looking away over the far edge
    EXPECT_EQ(Draw(Level(0, 1000, -50)), 0); // so high that the ground lies below the view
    EXPECT_EQ(canvas.Snapshot(), Canvas(16, 128, 96, 128).Snapshot());
}

TEST_F(GroundTest, ThreeCornersBehindFillOnlyTheFrontTriangle) {
    Canvas canvas(16, 128, 96, 128);
    const float s = std::sqrt(0.5f);
    // From near corner 1 (x 40, z 40) looking further along +x+z: only corner 1 is in front.
    ViewCameraRecord cam = Camera(30, 3, 30, {s, 0, -s}, {0, 1, 0}, {s, 0, s});
    UpdatePlayfieldAndSky(0, &cam);
    int behind = 0;
    for (const PlayfieldVertex& c : PlayfieldQuads[0].corner) behind += c.viewZ < 1;
    ASSERT_EQ(behind, 3);
    ASSERT_EQ(S3D_ScanPlayfieldQuad(0), 1);
    S3D_DrawPlayfield16(PlayfieldFirstRow, PlayfieldLastRow - PlayfieldFirstRow + 1);
    // The triangle's apex is the front corner, on screen at its projected point; rows above it stay.
    const PlayfieldVertex& front = PlayfieldQuads[0].corner[1];
    EXPECT_EQ(PlayfieldFirstRow, front.screenY);
    for (int y = 0; y < front.screenY; ++y)
        for (int x = 0; x < 128; ++x) ASSERT_EQ(canvas.Get(x, y), 0u);
    EXPECT_NE(canvas.Get(int(front.screenX), 95), 0u);
}

TEST_F(GroundTest, EdgesOnOneRowAndSinglePixelRowsDrawNothing) {
    Canvas canvas(16, 64, 32, 64);
    PlayfieldVertex a{}, b{};
    a.viewZ = b.viewZ = 1, a.invZ = b.invZ = 1;
    a.screenX = 10, b.screenX = 40, a.screenY = b.screenY = 12;
    EdgeTable[12].used = 0;
    ScanPlayfieldEdge(&a, &b);
    EXPECT_EQ(EdgeTable[12].used, 0);
    b.screenX = 10, b.screenY = 20; // a vertical edge alone: left x = right x on rows 12..19
    ScanPlayfieldEdge(&a, &b);
    for (int y = 12; y < 20; ++y) EXPECT_EQ(EdgeTable[y].left.x, EdgeTable[y].right.x);
    S3D_DrawPlayfield16(12, 8);
    EXPECT_EQ(canvas.Snapshot(), Canvas(16, 64, 32, 64).Snapshot());
}

TEST_F(GroundTest, InterlaceLeavesOddRows) {
    GameSettings.Interlace = 1;
    Canvas canvas(16, 128, 96, 128);
    canvas.Fill(0xFFFF);
    ASSERT_EQ(Draw(TopDown(200)), 1);
    for (int y = 27; y < 68; ++y) EXPECT_EQ(canvas.Get(64, y), (y & 1) ? 0xFFFFu : 1u) << y;
}

// One row record by hand: texel column t of tile 0 sits at U = t x 2048 + 1024.
void SetSpan(int y, int left, int right, float uLeft, float uRight) {
    EdgeRecord& e = EdgeTable[y];
    e.used = 1;
    e.left.x = left, e.right.x = right;
    e.left.U = std::bit_cast<int32_t>(uLeft), e.right.U = std::bit_cast<int32_t>(uRight);
    e.left.V = e.right.V = std::bit_cast<int32_t>(0.0f);
    e.leftIz = e.rightIz = 1.0f;
}
float TexelU(double t) {
    return float((t * 2048 + 1024) / K);
}

TEST_F(GroundTest, SpanClippedToOnePixelUsesItsClippedLeftEnd) {
    for (int c = 0; c < 32; ++c) SetTexel(0, 0, c, uint16_t(0x100 + c));
    Canvas canvas(16, 64, 8, 64);
    SetView(10, 0, 40, 7);
    SetSpan(2, 5, 10, TexelU(0), TexelU(5));  // ends exactly on the left clip edge
    SetSpan(3, 40, 45, TexelU(0), TexelU(5)); // starts exactly on the right clip edge
    S3D_DrawPlayfield16(2, 2);
    EXPECT_EQ(canvas.Get(10, 2), 0x105u);
    EXPECT_EQ(canvas.Get(40, 3), 0x100u);
    EXPECT_EQ(canvas.Get(9, 2), 0u);
    EXPECT_EQ(canvas.Get(41, 3), 0u);
}

TEST_F(GroundTest, KeyTexelSkipsTwoPixels) {
    for (int c = 0; c < 32; ++c) SetTexel(0, 0, c, uint16_t(0x100 + c));
    SetTexel(0, 0, 4, 0x07C0);
    SetTexel(0, 0, 8, 0x07C0);
    Canvas canvas(16, 16, 4, 16);
    SetSpan(1, 0, 9, TexelU(0), TexelU(9));
    S3D_DrawPlayfield16(1, 1);
    const uint32_t expect[10] = {0x100, 0x101, 0x102, 0x103, 0, 0, 0x106, 0x107, 0, 0};
    for (int x = 0; x < 10; ++x) EXPECT_EQ(canvas.Get(x, 1), expect[x]) << x;
}

TEST_F(GroundTest, EachDepthSkipsItsOwnKey) {
    struct Case {
        int depth;
        PlayfieldFiller filler;
        uint32_t key;
    };
    for (const Case& k : {Case{8, S3D_DrawPlayfield8, 0}, Case{15, S3D_DrawPlayfield15, 0x03E0},
                          Case{16, S3D_DrawPlayfield16, 0x07C0}}) {
        for (int c = 0; c < 32; ++c) {
            const uint32_t texel = c == 3 ? k.key : 0x40 + c;
            if (k.depth == 8)
                PlayfieldTiles[c] = uint8_t(texel);
            else
                SetTexel(0, 0, c, uint16_t(texel));
        }
        Canvas canvas(k.depth, 16, 4, 16);
        canvas.Fill(0x11);
        SetSpan(1, 0, 7, TexelU(0), TexelU(7));
        k.filler(1, 1);
        const uint32_t expect[8] = {0x40, 0x41, 0x42, 0x11, 0x11, 0x45, 0x46, 0x47};
        for (int x = 0; x < 8; ++x) EXPECT_EQ(canvas.Get(x, 1), expect[x]) << k.depth << " " << x;
    }
}

// The spans read the map once per run of pixels inside one cell; every pixel must still be the one
// the plain walk (map byte, then texel, pixel by pixel) gives, over steps from many pixels a cell to
// several cells a pixel, both directions, wrapping coordinates, key texels and bytes past the tiles.
// The spans as drawn (by cell runs, eight or sixteen pixels at a time on the vector unit) against a
// plain walk of every pixel, at 16 and 8 bits, with key texels dense, frequent and rare (a block
// without a key is then common).
template <typename Pixel>
void CheckRunsAgainstThePixelWalk(int depth, bool wide, bool permutes, uint32_t keyOneIn) {
    const Pixel KEY = static_cast<Pixel>(depth == 8 ? 0 : 0x07C0);
    uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    auto* tiles = reinterpret_cast<Pixel*>(PlayfieldTiles);
    for (int i = 0; i < PLAYFIELDTILE_COUNT * PLAYFIELDTILE_TEXELS; ++i)
        tiles[i] = next() % keyOneIn == 0 ? KEY : Pixel(next() | 1);
    for (int i = 0; i < PLAYFIELDMAP_SIZE; ++i) PlayfieldMap[i] = uint8_t(next() % 130);
    constexpr int W = 300, H = 40;
    Canvas canvas(depth, W, H, W);
    InitColourRamps();
    const bool hasWide = WideSpanFill;
    WideSpanFill = wide && hasWide;
    WideGroundPermutes = permutes;
    for (int round = 0; round < 20; ++round) {
        canvas.Fill(0);
        std::vector<uint32_t> expect(size_t(W) * H, 0);
        for (int y = 0; y < H; ++y) {
            const int left = int(next() % W), right = std::min(W - 1, left + int(next() % W));
            // Texel coordinates in units of 1/K of a whole page range; steps up to ~4 cells a pixel.
            const double reach = std::ldexp(1.0, int(next() % 24)) * (right - left + 1);
            const float ul = float((double(next()) - 8e6) / K), vl = float((double(next()) - 8e6) / K);
            const float ur = float(ul + (double(next() % 2001) - 1000) / 1000 * reach / K);
            // A quarter of the rows keep V, as a view square to the map does.
            const float vr =
                next() % 4 == 0 ? vl : float(vl + (double(next() % 2001) - 1000) / 1000 * reach / K);
            EdgeRecord& e = EdgeTable[y];
            e.used = 1;
            e.left.x = left, e.right.x = right;
            e.left.U = std::bit_cast<int32_t>(ul), e.right.U = std::bit_cast<int32_t>(ur);
            e.left.V = std::bit_cast<int32_t>(vl), e.right.V = std::bit_cast<int32_t>(vr);
            e.leftIz = e.rightIz = 1.0f;
            if (left == right) continue;
            // As the drawer: clamped to the 32-bit range before the conversion.
            auto texel = [](float oz) {
                return int32_t(std::trunc(std::clamp(double(oz) * 16777215.0, -2147483648.0, 2147483647.0)));
            };
            uint32_t U = uint32_t(texel(ul)), V = uint32_t(texel(vl));
            const uint32_t dU = uint32_t(int32_t((int64_t(texel(ur)) - int32_t(U)) / (right - left)));
            const uint32_t dV = uint32_t(int32_t((int64_t(texel(vr)) - int32_t(V)) / (right - left)));
            for (int x = left, n = right - left + 1; n > 0;) {
                uint32_t tile = PlayfieldMap[((V >> 8) & 0xFF00) + ((U >> 16) & 0xFF)];
                if (tile >= PLAYFIELDTILE_COUNT) tile = 0;
                const Pixel t = tiles[tile * PLAYFIELDTILE_TEXELS + ((V >> 11) & 31) * 32 + ((U >> 11) & 31)];
                const int steps = t == KEY ? 2 : 1;
                if (steps == 1) expect[size_t(y) * W + x] = t;
                x += steps, n -= steps, U += steps * dU, V += steps * dV;
            }
        }
        if (depth == 8)
            S3D_DrawPlayfield8(0, H);
        else
            S3D_DrawPlayfield16(0, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(canvas.Get(x, y), expect[size_t(y) * W + x])
                    << depth << "-bit, " << (wide ? permutes ? "wide, permutes" : "wide" : "scalar")
                    << ", key 1 in " << keyOneIn << ", round " << round << " " << x << "," << y;
        ASSERT_TRUE(canvas.GuardsIntact());
    }
    WideSpanFill = false;
    WideGroundPermutes = true;
    for (EdgeRecord& e : EdgeTable) e.used = 0;
}

TEST_F(GroundTest, RunsOfOneCellDrawWhatThePixelWalkDraws) {
    // The vector unit with and without the permutes that pick a block's texels from whole tile rows.
    const struct { bool wide, permutes; } paths[] = {{false, false}, {true, false}, {true, true}};
    for (const auto& path : paths)
        for (uint32_t keyOneIn : {2u, 8u, 500u}) {
            CheckRunsAgainstThePixelWalk<uint16_t>(16, path.wide, path.permutes, keyOneIn);
            CheckRunsAgainstThePixelWalk<uint8_t>(8, path.wide, path.permutes, keyOneIn);
            if (HasFatalFailure()) return;
        }
}

TEST(GroundBadInput, KeyAtTheRowEndAndMapBytesPastTheTilesStayInRange) {
    SBPP = 16;
    for (EdgeRecord& e : EdgeTable) e.used = 0;
    auto* tiles = reinterpret_cast<uint16_t*>(PlayfieldTiles);
    for (int i = 0; i < PLAYFIELDTILE_COUNT * PLAYFIELDTILE_TEXELS; ++i) tiles[i] = 0x0123;
    tiles[9] = 0x07C0;                                   // the last pixel's texel of tile 0 row 0
    std::memset(PlayfieldMap, 250, sizeof PlayfieldMap); // every cell past the 120 tiles
    Canvas canvas(16, 10, 4, 10);                        // the span's row ends where the buffer's row does
    canvas.Fill(0x5555);
    SetSpan(3, 0, 9, TexelU(0), TexelU(9));
    S3D_DrawPlayfield16(3, 1);
    for (int x = 0; x < 9; ++x) EXPECT_EQ(canvas.Get(x, 3), 0x0123u) << x;
    EXPECT_EQ(canvas.Get(9, 3), 0x5555u);
    EXPECT_TRUE(canvas.GuardsIntact());
    // Rows asked past the edge table and span ends far outside the view.
    SetSpan(2, -2000000000, 2000000000, -1e30f, 1e30f);
    S3D_DrawPlayfield16(-5, 5000);
    EXPECT_TRUE(canvas.GuardsIntact());
    std::memset(PlayfieldMap, 0, sizeof PlayfieldMap);
    for (EdgeRecord& e : EdgeTable) e.used = 0;
    FrameBufferPtr = nullptr;
}

} // namespace
} // namespace raster_test
