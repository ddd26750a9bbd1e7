// The ambient particles: which courses have them, the island's flyers and drifters, the factory's
// vents, the emerald sparkles behind the human racers, the title's twinkles, and both drawers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/batch_state.h"
#include "core/core_state.h"
#include "core/d3dapp.h"
#include "core/random.h"
#include "core/screen_state.h"
#include "net/net_state.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "scene/ambient_particles.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/scene/course_fixture.h"

namespace {

// Drives the ambient particle pool through set-up, per-frame update and both drawers, and checks
// positions, lifetimes and emitted primitives. The update tests choose Course and FrameCounter,
// call InitParticles, then step UpdateParticles; the cursors ParticleNext and FactoryNext show
// which slots were filled. The random cursor and frame counter are shared globals, so the fixture
// rewinds them around each test. The draw tests bypass the emitters: PlaceOne fills slot 0 by
// hand, and the output is read back from the order table or the page batch.
constexpr int32_t UNIT = 256; // a particle position unit per world unit

// The pool's state is put back by the course set-up itself; each test chooses its course.
class AmbientParticlesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SRand(7);
        RandomWordCursor = RandomTable;
        RenderMode = RENDER_SOFT;
        GameMode = MODE_GRANDPRIX;
        SubMode = SUB_FORWARD;
        NetworkGame = 0;
        PLAYERCOUNT = 1;
        FrameCounter = 0;
    }
    void TearDown() override {
        Course = 0;
        InitParticles();
        RandomWordCursor = RandomTable;
        PLAYERCOUNT = 1;
        FrameCounter = 0;
        for (Player& p : Players) p = Player{};
    }
    // Counts slots in use, which is not the same as particles alive: a used slot may have a life
    // of 0.
    static int Active() {
        return static_cast<int>(std::count_if(std::begin(AmbientParticles), std::end(AmbientParticles),
                                              [](const AmbientParticle& p) { return p.active != 0; }));
    }
};

TEST_F(AmbientParticlesTest, OnlyTheIslandFactoryAndEmeraldHaveParticles) {
    const struct {
        int32_t course;
        int active;
    } cases[] = {
        {COURSE_CITY, 0}, {COURSE_RUIN, 0}, {COURSE_FACTORY, 64}, {COURSE_EMERALD, 64}, {COURSE_ISLAND, 64}};
    for (const auto& c : cases) {
        Course = c.course;
        InitParticles();
        // Twenty frames fill at most 40 factory slots at two a frame, so the expected 64 shows
        // that set-up itself puts slots in use, not only the emission.
        for (int f = 0; f < 20; ++f, ++FrameCounter) UpdateParticles();
        EXPECT_EQ(Active(), c.active) << "course " << c.course;
        if (c.active == 0) {
            for (const AmbientParticle& p : AmbientParticles) EXPECT_EQ(p.life, 0);
        }
    }
}

TEST_F(AmbientParticlesTest, IslandDriftersEachReadSevenRandomWordsAndAReverseTimeAttackHasOnlyFlyers) {
    for (int32_t sub : {SUB_FORWARD, SUB_REVERSE}) {
        SCOPED_TRACE(sub);
        GameMode = MODE_TIMEATTACK;
        SubMode = sub;
        RandomWordCursor = RandomTable;
        Course = COURSE_ISLAND;
        InitParticles();
        // Set-up places the flyers first, so the cursor it leaves is both their number and the
        // slot of the first drifter, if there is one.
        const int flyers = ParticleNext;
        EXPECT_GE(flyers, 18);
        EXPECT_LE(flyers, 30);
        const int drifters = sub == SUB_REVERSE ? 0 : AMBIENTPARTICLE_COUNT - flyers;
        // A word takes two steps of the cursor, so 40 drifters of seven words move it by 560.
        // Flyers must not read from this table, or the distance would be off.
        EXPECT_EQ(RandomWordCursor - RandomTable, 2 * 7 * drifters);
        EXPECT_EQ(Active(), flyers + drifters);
        for (int i = 0; i < flyers; ++i) {
            const AmbientParticle& p = AmbientParticles[i];
            EXPECT_EQ(p.life, 1);
            // 49152 position units are 192 world units, the farthest a flyer may start from its
            // home along x.
            EXPECT_LE(std::abs(p.x - p.homeX), 49152);
        }
        if (drifters > 0) {
            EXPECT_EQ(AmbientParticles[flyers].life, 750);
        }
    }
    // Flyers never die; drifters stop at the end of their 750 frames.
    GameMode = MODE_GRANDPRIX;
    SubMode = SUB_FORWARD;
    InitParticles();
    const int flyers = ParticleNext;
    for (int f = 0; f < 760; ++f) UpdateParticles();
    EXPECT_EQ(AmbientParticles[0].life, 1);
    // A copy, not a reference, so that the position after one more update can be compared with it;
    // 760 updates have already gone ten past the drifter's end.
    const AmbientParticle stopped = AmbientParticles[flyers];
    EXPECT_EQ(stopped.life, 0);
    UpdateParticles();
    EXPECT_EQ(AmbientParticles[flyers].x, stopped.x);
}

// The vent follows from the frame counter alone, as frame / 30 modulo 5: 75 gives vent 2, 149
// gives 4 and 150 wraps to 0. The cases can therefore jump between frames without updating through
// the skipped ones.
TEST_F(AmbientParticlesTest, FactoryVentsPuffInTurnForThirtyFramesEach) {
    Course = COURSE_FACTORY;
    InitParticles();
    const struct {
        int32_t frame;
        int vent;
        int32_t x, y, z; // world units
    } cases[] = {{0, 0, -5572, 521, -499},  {29, 0, -5572, 521, -499}, {30, 1, -4576, 400, 1035},
                 {75, 2, -10037, 150, 102}, {100, 3, -5575, 521, -69}, {149, 4, -4152, 400, 1035},
                 {150, 0, -5572, 521, -499}};
    for (const auto& c : cases) {
        FrameCounter = c.frame;
        const int slot = FactoryNext;
        UpdateParticles();
        EXPECT_EQ(FactoryEmitter, c.vent) << "frame " << c.frame;
        const AmbientParticle& p = AmbientParticles[slot];
        // Placed within 64 units of the vent, then moved once by about the vent's velocity.
        EXPECT_NEAR(p.x / UNIT, c.x, 64 + 45) << "frame " << c.frame;
        EXPECT_NEAR(p.y / UNIT, c.y, 64 + 45);
        EXPECT_NEAR(p.z / UNIT, c.z, 64 + 45);
        EXPECT_EQ(p.life, 11);
        EXPECT_EQ(p.flags, PRIM_SPRITE | PRIM_HALF);
        EXPECT_EQ(FactoryNext, (slot + 2) % AMBIENTPARTICLE_COUNT);
    }
}

// Racer positions carry 12 fraction bits and their y axis is opposite to the particles', so racer
// 0 at y = -50 << 12 gets sparkles around y = +50. Even frames serve racer 0 and odd frames racer
// 1.
TEST_F(AmbientParticlesTest, EmeraldSparklesAlternateBetweenTwoHumanRacersByFrameParity) {
    PLAYERCOUNT = 2;
    Players[0].x = 1000 << 12, Players[0].y = -(50 << 12), Players[0].z = 0;
    Players[1].x = -(3000 << 12), Players[1].y = 0, Players[1].z = 2000 << 12;
    Course = COURSE_EMERALD;
    InitParticles();
    for (int32_t f = 10; f < 14; ++f) {
        FrameCounter = f;
        UpdateParticles();
        const AmbientParticle& p = AmbientParticles[f % AMBIENTPARTICLE_COUNT];
        const Player& r = Players[f % 2];
        EXPECT_NEAR(p.x / UNIT, r.x >> 12, 256) << "frame " << f;
        EXPECT_NEAR(p.y / UNIT, -(r.y >> 12), 128);
        EXPECT_NEAR(p.z / UNIT, r.z >> 12, 256);
        EXPECT_EQ(p.life, 13);
        // The texture column follows the remaining life: 13 / 2 is 6 in whole numbers, less 3
        // gives 3, so the cell starts at texel 48.
        EXPECT_EQ(p.u, 0 + 16 * std::abs(13 / 2 - 3));
    }
}

// Slot 0 is followed from its start to its end. The update that starts a twinkle also ages it, so
// its life reads 7 straight after the first call, and each further call takes one off.
TEST_F(AmbientParticlesTest, TheTitleStartsTwoTwinklesAFrameThatLastEightFrames) {
    InitTitleParticles();
    EXPECT_EQ(Active(), AMBIENTPARTICLE_COUNT);
    UpdateTitleParticles();
    EXPECT_EQ(ParticleNext, 2);
    EXPECT_EQ(AmbientParticles[0].life, 7);
    EXPECT_EQ(AmbientParticles[1].life, 7);
    EXPECT_EQ(AmbientParticles[2].life, 0);
    // Offsets 0, 0, 16, 16, 32, 32, 48 over the seven frames a twinkle is drawn.
    std::vector<int> offsets = {AmbientParticles[0].frameOffset};
    // Seven more updates take the life from 7 to 0. The last one records nothing, which leaves the
    // first sample plus six. The offset is (7 - life) / 2 cells of 16, so life 4 gives 16 and life
    // 1 gives 48.
    for (int f = 0; f < 7; ++f) {
        UpdateTitleParticles();
        if (AmbientParticles[0].life > 0) offsets.push_back(AmbientParticles[0].frameOffset);
    }
    EXPECT_EQ(offsets, (std::vector<int>{0, 0, 16, 16, 32, 32, 48}));
    EXPECT_EQ(AmbientParticles[0].life, 0);
    EXPECT_EQ(ParticleNext, 16);
}

// One live particle of a kind at (x, y, z) world units, the rest of the pool unused.
AmbientParticle& PlaceOne(uint16_t flags, int32_t x, int32_t y, int32_t z, int page, int16_t half = 20) {
    for (AmbientParticle& p : AmbientParticles) p = AmbientParticle{};
    AmbientParticle& p = AmbientParticles[0];
    p.x = x * UNIT, p.y = y * UNIT, p.z = z * UNIT;
    p.flags = flags;
    p.halfWidth = p.halfHeight = half;
    p.cellSize = 16;
    p.u = 64, p.v = 96;
    p.page = static_cast<uint8_t>(page);
    p.life = 5;
    p.active = 1;
    return p;
}

class AmbientDrawTest : public course_testing::CourseTest {
  protected:
    void SetUp() override {
        // The base set-up comes first because it gives ViewWidth and ViewHeight the 320 x 240 that
        // is copied below.
        CourseTest::SetUp();
        savedMain_[0] = MainViewWidth, savedMain_[1] = MainViewHeight;
        MainViewWidth = ViewWidth, MainViewHeight = ViewHeight; // one full-screen view
    }
    void TearDown() override {
        for (AmbientParticle& p : AmbientParticles) p = AmbientParticle{};
        MainViewWidth = savedMain_[0], MainViewHeight = savedMain_[1];
        CourseTest::TearDown();
    }
    int32_t savedMain_[2] = {};
};

TEST_F(AmbientDrawTest, SoftwareSpritesSkipTheTooCloseAndTurnHalfTranslucentFarAway) {
    // One unit a pixel at depth 256; the size limit is 5 x the half width (320 / 320 x 5).
    const int32_t far = DistanceFadeSteps[4] * 8 + 8 * 8; // a bucket past the fade step
    // With a half width of 20 the limit is 100 pixels: at depth 40 the half width already projects
    // to 20 x 256 / 40 = 128, at depth 300 only to about 17.
    const struct {
        const char* what;
        uint16_t flags;
        int32_t z;
        bool drawn;
        uint16_t drawnFlags;
    } cases[] = {
        {"near opaque", PRIM_SPRITE, 300, true, PRIM_SPRITE},
        {"too close", PRIM_SPRITE, 40, false, 0},
        {"behind", PRIM_SPRITE, -50, false, 0},
        {"far opaque", PRIM_SPRITE, far, true, PRIM_SPRITE | PRIM_HALF},
        {"far additive", PRIM_SPRITE | PRIM_ADD, far, true, PRIM_SPRITE | PRIM_ADD | PRIM_HALF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DrawListCount = 0;
        S3D_ClearOrderTable();
        // Far ones are made big enough to cover some pixels there.
        PlaceOne(c.flags, 0, 0, c.z, 3, c.z > 1000 ? 200 : 20);
        S3D_DrawParticles();
        const auto linked = Linked();
        ASSERT_EQ(linked.size(), c.drawn ? 1u : 0u);
        if (!c.drawn) continue;
        const DrawListPrim* prim = linked[0];
        EXPECT_EQ(prim->flags, c.drawnFlags);
        // A sprite is sorted 24 buckets farther than its own depth: 300 >> 3 is 37, so it lands in
        // bucket 61.
        EXPECT_EQ(BucketOf(prim), (c.z >> 3) + 24);
        EXPECT_EQ(prim->v[0].U, 64 << 16);
        EXPECT_EQ(prim->v[2].U, (80 << 16) - 1);
    }
    // A particle with no life or an unused slot is never drawn.
    DrawListCount = 0;
    S3D_ClearOrderTable();
    // Slot 0 is in use without life and slot 1 has life without being in use, so each condition is
    // tested on its own.
    PlaceOne(PRIM_SPRITE, 0, 0, 300, 3).life = 0;
    AmbientParticles[1] = AmbientParticles[0];
    AmbientParticles[1].life = 3, AmbientParticles[1].active = 0;
    S3D_DrawParticles();
    EXPECT_TRUE(Linked().empty());
}

class AmbientBatchTest : public course_testing::BatchTest {
  protected:
    void TearDown() override {
        for (AmbientParticle& p : AmbientParticles) p = AmbientParticle{};
        BatchTest::TearDown();
    }
};

// Near sprites take a fixed alpha by kind: 128 half translucent, 255 opaque, 192 additive.
// Distance lowers it, to 127 for an opaque one at 6547 and to 0 for an additive one at 7775, which
// is still batched rather than skipped.
TEST_F(AmbientBatchTest, DeviceAlphaFollowsTheKindAndFadesWithDistance) {
    constexpr int PAGE = 3;
    const struct {
        uint16_t flags;
        int32_t z;
        uint32_t alpha;
    } cases[] = {{PRIM_SPRITE | PRIM_HALF, 300, 128},
                 {PRIM_SPRITE, 300, 255},
                 {PRIM_SPRITE | PRIM_ADD, 300, 192},
                 {PRIM_SPRITE, 6547, 127},
                 {PRIM_SPRITE | PRIM_ADD, 7775, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z);
        VerticeCount[PAGE] = IndexCount[PAGE] = 0;
        PlaceOne(c.flags, 0, 0, c.z, PAGE);
        D3D_DrawParticles();
        const auto tris = Triangles(PAGE);
        ASSERT_EQ(tris.size(), 2u);
        EXPECT_EQ(tris[0][0]->color, c.alpha << 24 | 0xE0E0E0u);
        EXPECT_FLOAT_EQ(tris[0][0]->rhw, 1.0f / float(c.z));
        EXPECT_FLOAT_EQ(tris[0][0]->tu, UVTable[64]);
        EXPECT_FLOAT_EQ(tris[0][1]->tu, UVTable[79]);
    }
    // Nothing while the page is not ready.
    VerticeCount[PAGE] = IndexCount[PAGE] = 0;
    PlaceOne(PRIM_SPRITE, 0, 0, 300, PAGE);
    d3dappi.TPageStatus[PAGE] = 3;
    D3D_DrawParticles();
    EXPECT_EQ(IndexCount[PAGE], 0);
    d3dappi.TPageStatus[PAGE] = 4;
}

} // namespace
