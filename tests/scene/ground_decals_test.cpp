// The decals on the water: where they are placed, how rain, dry weather and snow age them, and
// both drawers with the rule that only the view that placed a decal frees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "core/batch_state.h"
#include "core/d3dapp.h"
#include "core/random.h"
#include "core/screen_state.h"
#include "data/data_state.h"
#include "race/camera_state.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/scene/course_fixture.h"

namespace {

// Page number given to the decals' page role; the tests index the page status and the vertex and
// index counts by it.
constexpr int HUD2_PAGE = 11;

// Puts back the ground picture and the decal slots a test changed.
struct DecalState {
    // The member initialisers take the snapshot when the object is constructed, which for a
    // fixture member is before SetUp. Nothing is put back until Restore is called.
    std::vector<uint8_t> map{PlayfieldMap, PlayfieldMap + PLAYFIELDMAP_SIZE};
    std::vector<uint8_t> tiles{PlayfieldTiles, PlayfieldTiles + sizeof PlayfieldTiles};
    float extents[4] = {PlayfieldExtents[0], PlayfieldExtents[1], PlayfieldExtents[2], PlayfieldExtents[3]};
    float scale = PlayfieldScale;
    int depth = SBPP, mode = RenderMode, hud2 = TPageRoles[TPAGEROLE_RACEDISPLAY2];
    void Restore() const {
        std::copy(map.begin(), map.end(), PlayfieldMap);
        std::copy(tiles.begin(), tiles.end(), PlayfieldTiles);
        std::copy(extents, extents + 4, PlayfieldExtents);
        PlayfieldScale = scale;
        SBPP = depth;
        RenderMode = mode;
        TPageRoles[TPAGEROLE_RACEDISPLAY2] = hud2;
        // Decals, weather and cameras are reset to zero, not to saved values. Life 0 marks a slot
        // free, so its old frame and owner may stay.
        std::fill_n(DecalLife, GROUNDDECAL_COUNT, 0);
        DecalNext = 0;
        Weather = 0;
        for (ViewCameraRecord& c : ViewCamera) c = ViewCameraRecord{};
    }
};

void ClearDecals() {
    std::fill_n(DecalLife, GROUNDDECAL_COUNT, 0);
    std::fill_n(DecalFrame, GROUNDDECAL_COUNT, 0);
    std::fill_n(DecalFinalFrame, GROUNDDECAL_COUNT, 0);
    std::fill_n(DecalOwner, GROUNDDECAL_COUNT, 0);
    // A spawn advances DecalNext before using it, so after this the next decal goes to slot 1, not
    // slot 0.
    DecalNext = 0;
}

// A live decal centred on (x, z), owned by a view.
void PutDecal(int slot, int32_t x, int32_t z, int owner, int frame = 0) {
    // Life and frame add up to 14, as they do for a spawned decal while it ages: frame 5 leaves a
    // life of 9.
    DecalLife[slot] = 14 - frame;
    DecalFrame[slot] = frame;
    DecalOwner[slot] = owner;
    // Corners 0 and 1 form the far edge and 2 and 3 the near one for a camera looking along +z. A
    // decal at z 300 spans depths 340 to 260.
    const int32_t xs[4] = {x - 40, x + 40, x + 40, x - 40}, zs[4] = {z + 40, z + 40, z - 40, z - 40};
    for (int k = 0; k < 4; ++k) GroundDecals[slot].corner[k] = {xs[k], 0, zs[k]};
}

// A ground picture 4096 units across centred on the origin at 15 bits: tile 1 solid, tile 0 water.
class DecalPlacing : public ::testing::Test {
  protected:
    void SetUp() override {
        SBPP = 15;
        RenderMode = RENDER_SOFT;
        PlayfieldScale = 1;
        PlayfieldExtents[0] = -2048, PlayfieldExtents[1] = 2048, PlayfieldExtents[2] = 2048,
        PlayfieldExtents[3] = -2048;
        // Every tile is zeroed first and only tile 0 is then given the water colour, so tile 1
        // stays zero and counts as solid.
        std::memset(PlayfieldTiles, 0, sizeof PlayfieldTiles);
        const uint16_t water = 0x03E0;
        // A texel takes two bytes at 15 bits, and the tile store is addressed in bytes, hence the
        // offset of t * 2.
        for (int t = 0; t < PLAYFIELDTILE_TEXELS; ++t) std::memcpy(PlayfieldTiles + t * 2, &water, 2);
        // Tests start on solid ground; those that need a decal on the map call Ground(0)
        // themselves.
        Ground(1);
        for (ViewCameraRecord& c : ViewCamera) c = ViewCameraRecord{};
        ClearDecals();
        Weather = 1;
        // A fixed seed gives the same placements on each run, whichever tests ran before.
        SRand(5);
    }
    void TearDown() override { saved_.Restore(); }
    static void Ground(uint8_t tile) { std::memset(PlayfieldMap, tile, PLAYFIELDMAP_SIZE); }

  private:
    DecalState saved_;
};

TEST_F(DecalPlacing, SolidGroundGivesNoDecalButTheSlotStillAdvances) {
    // The slot number moves on before the ground is tested, so a refused decal still uses up its
    // turn: slot 1 stays empty and the next spawn takes slot 2.
    SpawnWeatherDecal(0);
    EXPECT_EQ(DecalNext, 1);
    for (int i = 0; i < GROUNDDECAL_COUNT; ++i) EXPECT_EQ(DecalLife[i], 0);

    Ground(0);
    // A viewZ of 4096 is 1.0 in 4.12, and viewX is still 0, so the view points along +z. The
    // square's centre is then (300, -200 + 1024), that is (300, 824).
    ViewCamera[0].ix = 300, ViewCamera[0].iz = -200, ViewCamera[0].viewZ = 4096;
    SpawnWeatherDecal(0);
    EXPECT_EQ(DecalNext, 2);
    EXPECT_EQ(DecalLife[2], 14);
    EXPECT_EQ(DecalFrame[2], 0);
    EXPECT_EQ(DecalOwner[2], 0);
    // An 80-unit square about a centre in the 2048-unit square 1024 ahead of the camera.
    const auto& c = GroundDecals[2].corner;
    // The position is random, so the centre is worked back from corner 0, which lies 40 to the
    // left and 40 beyond. The range and the shape are then checked against it.
    const int32_t cx = c[0].x + 40, cz = c[0].z - 40;
    EXPECT_GE(cx, 300 - 1024);
    EXPECT_LT(cx, 300 + 1024);
    EXPECT_GE(cz, -200 + 1024 - 1024);
    EXPECT_LT(cz, -200 + 1024 + 1024);
    const int32_t want[4][2] = {
        {cx - 40, cz + 40}, {cx + 40, cz + 40}, {cx + 40, cz - 40}, {cx - 40, cz - 40}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(c[k].x, want[k][0]);
        EXPECT_EQ(c[k].y, 0);
        EXPECT_EQ(c[k].z, want[k][1]);
    }
}

TEST_F(DecalPlacing, OffTheMapCountsAsWater) {
    // Far beyond the extents of 2048, while the map itself is still solid everywhere, so a decal
    // can only come from the rule for points off the map.
    ViewCamera[1].ix = 100000;
    SpawnWeatherDecal(1);
    EXPECT_EQ(DecalLife[1], 14);
    EXPECT_EQ(DecalOwner[1], 1);
}

TEST_F(DecalPlacing, ViewsShareTheSlotsInTurnAndSkipALiveOne) {
    Ground(0);
    // The first spawn takes slot 15 and the second wraps round to slot 0.
    DecalNext = 14;
    SpawnWeatherDecal(0);
    SpawnWeatherDecal(1);
    EXPECT_EQ(DecalOwner[15], 0);
    EXPECT_EQ(DecalOwner[0], 1);
    EXPECT_EQ(DecalNext, 0);
    // Slot 1 is the next in turn and is made live here. The spawn moves DecalNext onto it, finds
    // it taken and gives up, leaving its life, owner and frame alone.
    DecalLife[1] = 5, DecalOwner[1] = 3, DecalFrame[1] = 9;
    SpawnWeatherDecal(0);
    EXPECT_EQ(DecalNext, 1);
    EXPECT_EQ(DecalLife[1], 5);
    EXPECT_EQ(DecalOwner[1], 3);
    EXPECT_EQ(DecalFrame[1], 9);
}

TEST_F(DecalPlacing, RainAndDryDecalsAreFreeAfterFourteenFrames) {
    Ground(0);
    for (int weather : {0, 1}) {
        // Also puts DecalNext back to 0, so that each weather's decal lands in slot 1.
        ClearDecals();
        Weather = weather;
        SpawnWeatherDecal(0);
        // Thirteen steps bring the decal to frame 13 with a life of 14 - 13 = 1; the fourteenth
        // frees it.
        for (int f = 0; f < 13; ++f) AgeWeatherDecals();
        EXPECT_EQ(DecalFrame[1], 13);
        EXPECT_EQ(DecalLife[1], 1);
        AgeWeatherDecals();
        EXPECT_EQ(DecalLife[1], 0);
        AgeWeatherDecals();
        EXPECT_EQ(DecalFrame[1], 14) << "a free slot is not aged";
    }
}

TEST_F(DecalPlacing, SnowDecalsStopAtAnOddFrameAndStay) {
    Ground(0);
    Weather = 2;
    std::set<int32_t> finals;
    // The seed is set once, in SetUp, so the 64 spawns draw on through one random sequence.
    for (int n = 0; n < 64; ++n) {
        ClearDecals();
        SpawnWeatherDecal(0);
        const int32_t final = DecalFinalFrame[1];
        finals.insert(final);
        // Far more steps than the 14 that free a rain decal, so an unchanged slot shows that it
        // has stopped for good. A final frame of 9 stays at 9 with a life of 5.
        for (int f = 0; f < 40; ++f) AgeWeatherDecals();
        EXPECT_EQ(DecalFrame[1], final);
        EXPECT_EQ(DecalLife[1], 14 - final);
    }
    // Equality demands that each of the four values turns up and that no other does.
    EXPECT_EQ(finals, (std::set<int32_t>{7, 9, 11, 13}));
}

// The decal drawers: the course fixture's camera at the origin looking along +z, raised 50 units.
class DecalDrawing : public course_testing::BatchTest {
  protected:
    void SetUp() override {
        BatchTest::SetUp();
        ClearDecals();
        CameraIntY = 50;
        // The drawers compare a decal's owner with this view, so owner 0 in the sight cases means
        // the view's own decal.
        CurrentView = 0;
        TPageRoles[TPAGEROLE_RACEDISPLAY2] = HUD2_PAGE;
    }
    void TearDown() override {
        ClearDecals();
        CameraIntY = 0;
        BatchTest::TearDown();
    }
};

// Where a decal lies, who owns it, and what each back end's drawer does with it.
struct SightCase {
    int32_t x, z;
    int owner;
    // A decal is lost only when its owner finds it behind the camera or past the draw distance.
    // Missing the screen sideways does not free it.
    bool drawn, kept;
};
// In the second row, x 5000 at depth 300 projects to about 160 + 4266 = 4426, far off to the
// right, though its depth is in range.
constexpr SightCase SIGHT_CASES[] = {
    {0, 300, 0, true, true},     // ahead
    {5000, 300, 0, false, true}, // in front, off to the side
    {0, -300, 0, false, false},  // behind its owner
    {0, -300, 1, false, true},   // behind, seen by a view that does not own it
    {0, 20000, 0, false, false}, // past the draw distance
    {0, 20000, 2, false, true},  // past it, another view's
};

TEST_F(DecalDrawing, SoftwareDrawsWhatItSeesAndFreesOnlyItsOwnLostDecals) {
    RenderMode = RENDER_SOFT;
    for (const SightCase& c : SIGHT_CASES) {
        ClearDecals();
        S3D_ClearOrderTable();
        DrawListCount = 0;
        PutDecal(3, c.x, c.z, c.owner, 5);
        S3D_DrawGroundDecals();
        EXPECT_EQ(DrawListCount, c.drawn ? 1 : 0) << c.x << "," << c.z;
        EXPECT_EQ(DecalLife[3] != 0, c.kept) << c.x << "," << c.z << " owner " << c.owner;
    }
    // The one ahead: an additive keyed quad of frame 5 (row 2 of the strip) in the bucket of the
    // mean depth of corners 0 and 2.
    ClearDecals();
    S3D_ClearOrderTable();
    DrawListCount = 0;
    PutDecal(0, 0, 300, 0, 5);
    S3D_DrawGroundDecals();
    const auto linked = Linked();
    ASSERT_EQ(linked.size(), 1u);
    const DrawListPrim* p = linked[0];
    // The two depths give 600 >> 4 = 37, the mean of 300 divided by 8, and the fixed 48 makes it
    // bucket 85.
    EXPECT_EQ(BucketOf(p), ((340 + 260) >> 4) + 48);
    EXPECT_EQ(p->flags, PRIM_ADD | PRIM_KEY | PRIM_QUAD);
    EXPECT_EQ(p->page, HUD2_PAGE);
    // Integer division cuts toward zero: -10240 / 340 is -30, so x is 130. The ground lies 50
    // below the eye, which puts y below the centre at 120 + 37 = 157.
    EXPECT_EQ(p->v[0].x, 160 + (-40 * 256) / 340);
    EXPECT_EQ(p->v[0].y, 120 - (-50 * 256) / 340);
    EXPECT_EQ(p->v[2].x, 160 + (40 * 256) / 260);
    EXPECT_EQ(p->v[2].y, 120 - (-50 * 256) / 260);
    // Two frames share a row of 32 texels, so frame 5 is on row 5 >> 1 = 2, which starts at texel
    // 64.
    const int32_t row = 64;
    EXPECT_EQ(p->v[0].U, 224 << 16);
    // One unit short of texel 256 in 16.16, so the right edge stays inside the page. The lower
    // edge ends one unit short of 32 rows in the same way.
    EXPECT_EQ(p->v[1].U, 0xFFFFFF);
    EXPECT_EQ(p->v[2].U, 0xFFFFFF);
    EXPECT_EQ(p->v[3].U, 224 << 16);
    EXPECT_EQ(p->v[0].V, row << 16);
    EXPECT_EQ(p->v[1].V, row << 16);
    EXPECT_EQ(p->v[2].V, (row << 16) + 0x1FFFFF);
    EXPECT_EQ(p->v[3].V, (row << 16) + 0x1FFFFF);
}

TEST_F(DecalDrawing, Direct3DDrawsWhatItSeesAndFreesOnlyItsOwnLostDecals) {
    for (const SightCase& c : SIGHT_CASES) {
        ClearDecals();
        // The drawer appends, so both counts go back to zero before each case; one quad then shows
        // as two triangles, six indices.
        IndexCount[HUD2_PAGE] = VerticeCount[HUD2_PAGE] = 0;
        PutDecal(3, c.x, c.z, c.owner, 5);
        D3D_DrawGroundDecals();
        EXPECT_EQ(IndexCount[HUD2_PAGE], c.drawn ? 6 : 0) << c.x << "," << c.z;
        EXPECT_EQ(DecalLife[3] != 0, c.kept) << c.x << "," << c.z << " owner " << c.owner;
    }
    ClearDecals();
    IndexCount[HUD2_PAGE] = VerticeCount[HUD2_PAGE] = 0;
    // Frame 13 is on row 13 >> 1 = 6, which starts at texel 6 x 32 = 192.
    PutDecal(0, 0, 300, 0, 13);
    D3D_DrawGroundDecals();
    const auto tris = Triangles(HUD2_PAGE);
    ASSERT_EQ(tris.size(), 2u);
    const plat::TLVertex* v0 = tris[0][0];
    const plat::TLVertex* v2 = tris[0][2];
    EXPECT_EQ(v0->color, 0x80E0E0E0u);
    // Texel 224 of 256; the strip is 32 texels wide, an eighth of the page, and ends at 1.0.
    EXPECT_FLOAT_EQ(v0->tu, 0.875f);
    EXPECT_FLOAT_EQ(v2->tu, 1.0f);
    EXPECT_FLOAT_EQ(v0->tv, 192.0f / 256);
    EXPECT_FLOAT_EQ(v2->tv, 192.0f / 256 + 0.125f);
    // Pushed 16 units back.
    EXPECT_FLOAT_EQ(v0->sz, (340.0f + 16) / (FarZFloat + 16));
    EXPECT_FLOAT_EQ(v0->rhw, 1.0f / (340 + 16));
    // The screen position still divides by the true depth of 340 and gives 130. The push back
    // changes only sz and rhw.
    EXPECT_EQ(v0->sx, float(160 + (-40 * 256) / 340));
}

TEST_F(DecalDrawing, Direct3DLeavesDecalsAloneWhileItsPageIsNotReady) {
    // Behind its owner, a decal that the drawer would free if the page were ready, so a life still
    // at 14 shows that the slots were not processed at all.
    PutDecal(0, 0, -300, 0);
    d3dappi.TPageStatus[HUD2_PAGE] = 2;
    D3D_DrawGroundDecals();
    EXPECT_EQ(DecalLife[0], 14);
    EXPECT_EQ(IndexCount[HUD2_PAGE], 0);
}

} // namespace
