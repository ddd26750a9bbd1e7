// Billboards of rings, prize tags, bubbles, icons and racer particles: each member's rectangle,
// texel window, flags and bucket in software and its depth pull, far divisor and alpha on the 3D
// device, with the points that drop a billboard.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/batch_state.h"
#include "core/framework_state.h"
#include "core/screen_state.h"
#include "race/object_state.h"
#include "race/particle_state.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/scene/course_fixture.h"

namespace {

// Two different page numbers let the tests tell which effects page a quad went to, since device
// vertices are counted per page.
constexpr int FX = 20, FX2 = 21; // the fixture's effects pages

// The fixture's view: the camera at the origin looking along +z, a point (x, y, 256) at column
// 160 + x and row 120 - y.
class RacerBillboards : public course_testing::BatchTest {
  protected:
    void SetUp() override {
        BatchTest::SetUp();
        TPageRoles[TPAGEROLE_EFFECTS] = FX;
        TPageRoles[TPAGEROLE_EFFECTS2] = FX2;
        // The integer and float far distances are set as a pair, here and wherever a test changes
        // them. With 1072, a billboard whose far offset is 72 has a divisor of exactly 1000, which
        // keeps the expected depths easy to check.
        FarZ = 1072, FarZFloat = 1072.0f;
        RingFrame = 5, EffectFrame = 5;
        // An even counter keeps the blinking invincibility sprite visible; the cases that need an
        // odd frame set the counter to 1 themselves.
        RaceCounters[CYCLE2] = 0;
        VIEWCOUNT = 1;
        racer_ = Player{};
        // The particle and pickup tables are globals that the draw functions scan whole, so a slot
        // left over from another test would add an extra billboard to the count.
        for (RacerParticle& p : RacerParticles) p = RacerParticle{};
        for (PickupEffectRecord& e : PickupEffects) e = PickupEffectRecord{};
    }
    void TearDown() override {
        for (RacerParticle& p : RacerParticles) p = RacerParticle{};
        for (PickupEffectRecord& e : PickupEffects) e = PickupEffectRecord{};
        BatchTest::TearDown();
    }
    // The racer standing at depth z units with its point at height 0.
    Player* RacerAt(int32_t z) {
        // Racer positions are 20.12 fixed point. Every call moves the same racer, so a pointer
        // taken earlier stays valid and sees the new depth.
        racer_.z = z << 12;
        return &racer_;
    }
    // A live particle on the view axis. Its position is 24.8, unlike the racer's 20.12, and size
    // is half the width: 10 at depth 256 covers columns 150 to 170. The frame is a texel offset
    // added to u, so 192 + 32 puts the window at 224.
    static RacerParticle Particle(int32_t z, int16_t size = 10) {
        RacerParticle p{};
        p.z = z << 8, p.life = 5, p.size = size;
        p.u = 192, p.v = 128, p.cellSize = 16, p.frameStep = 16, p.frame = 32;
        p.drawFlags = PRIM_HALF, p.page = FX2;
        return p;
    }
    // The last vertex quad of a page.
    static const plat::TLVertex* LastQuad(int page) {
        // Null means that the page holds less than one quad, so callers assert on the pointer
        // before reading through it.
        return VerticeCount[page] >= 4 ? &Vertice[page][VerticeCount[page] - 4] : nullptr;
    }
    Player racer_{};
};

// One table row states what both back ends must produce for the same billboard. The screen
// rectangle is shared, while flags and bucket belong to the software primitive and pull, far
// offset and alpha to the device quad.
TEST_F(RacerBillboards, EachMemberInBothBackEnds) {
    struct Case {
        const char* what;
        // The flag selects the back end, so one row runs the same arguments through both draw
        // functions.
        std::function<void(bool device)> draw;
        int page;
        int32_t left, right, top, bottom;
        int32_t u0, v0, u1, v1; // 16.16
        uint16_t flags;
        int bucket;
        // The pull is taken off the depth and the far offset off the far distance. The tag at 256
        // gets 256 - 72 = 184 over 1072 - 72 = 1000, a depth of 0.184; the shield divides the same
        // 184 by 1072 - 24 = 1048.
        int32_t pull, farOffset;
        uint32_t alpha;
        int cu, cv, cw, ch; // the device's first texels and cell size
    };
    // Half a texel and a whole texel in 16.16. Tags, effect sprites and icons are inset by half a
    // texel on each side, so a 64-texel cell at 0 runs from 0.5 to 63.5. Particles start on the
    // texel edge and end one fixed-point step before the next cell.
    constexpr int32_t H = 32768, T = 65536;
    Player* racer = RacerAt(256);
    // In the effect sprite rows the third argument picks the image: -1 gives the shield and 100
    // the invincibility sprite. The last argument squashes it: the shield's half sizes of 40 and
    // 56 are 48 less and plus the 8 passed, 48 being the half size of the unsquashed invincibility
    // sprite. That sprite's frame 5 sits at texel (64, 64), column 1 of row 1 when four 64-texel
    // cells make a row.
    const Case cases[] = {
        {"prize tag 5",
         [&](bool d) { (d ? D3D_DrawRacerTag : S3D_DrawRacerTag)(racer, 0, 5); },
         FX,
         128,
         192,
         104,
         136,
         H,
         176 * T + H,
         64 * T - H,
         208 * T - H,
         0x8000,
         32,
         72,
         72,
         255,
         0,
         176,
         64,
         32},
        {"prize tag 3",
         [&](bool d) { (d ? D3D_DrawRacerTag : S3D_DrawRacerTag)(racer, 0, 3); },
         FX,
         128,
         192,
         104,
         136,
         128 * T + H,
         144 * T + H,
         192 * T - H,
         176 * T - H,
         0x8000,
         32,
         72,
         72,
         255,
         128,
         144,
         64,
         32},
        {"shield, squashed by 8",
         [&](bool d) { (d ? D3D_DrawRacerEffectSprite : S3D_DrawRacerEffectSprite)(racer, 0, -1, 8); },
         FX,
         120,
         200,
         64,
         176,
         128 * T + H,
         176 * T + H,
         192 * T - H,
         240 * T - H,
         0x8010,
         36,
         72,
         24,
         128,
         128,
         176,
         64,
         64},
        {"invincibility frame 5",
         [&](bool d) { (d ? D3D_DrawRacerEffectSprite : S3D_DrawRacerEffectSprite)(racer, 0, 100, 0); },
         FX2,
         112,
         208,
         72,
         168,
         64 * T + H,
         64 * T + H,
         128 * T - H,
         128 * T - H,
         0x8010,
         36,
         72,
         24,
         96,
         64,
         64,
         64,
         64},
        {"icon of character 1",
         [&](bool d) { (d ? D3D_DrawRacerIcon : S3D_DrawRacerIcon)(racer, 0, 1); },
         FX,
         120,
         200,
         80,
         160,
         144 * T + H,
         48 * T + H,
         192 * T - H,
         96 * T - H,
         0x8000,
         48,
         24,
         24,
         255,
         144,
         48,
         48,
         48},
        {"icon of character 9",
         [&](bool d) { (d ? D3D_DrawRacerIcon : S3D_DrawRacerIcon)(racer, 0, 9); },
         FX,
         120,
         200,
         80,
         160,
         192 * T + H,
         96 * T + H,
         240 * T - H,
         144 * T - H,
         0x8000,
         48,
         24,
         24,
         255,
         192,
         96,
         48,
         48},
        {"half-translucent particle in frame 2",
         [&](bool d) {
             // The slot is filled inside the lambda because the case runs twice, once for each
             // back end.
             RacerParticles[7] = Particle(256);
             (d ? D3D_DrawRacerParticles : S3D_DrawRacerParticles)();
             // Emptied again at once, since the next row draws the whole particle table and
             // expects a single primitive.
             RacerParticles[7] = RacerParticle{};
         },
         FX2,
         150,
         170,
         110,
         130,
         224 * T,
         128 * T,
         240 * T - 1,
         144 * T - 1,
         0x8010,
         32,
         72,
         72,
         128,
         224,
         128,
         16,
         16},
        {"additive particle",
         [&](bool d) {
             RacerParticles[0] = Particle(256);
             // Frame 0 leaves the window at u itself, 192, where the row above has moved on by 32.
             RacerParticles[0].drawFlags = PRIM_ADD, RacerParticles[0].frame = 0;
             (d ? D3D_DrawRacerParticles : S3D_DrawRacerParticles)();
         },
         FX2,
         150,
         170,
         110,
         130,
         192 * T,
         128 * T,
         208 * T - 1,
         144 * T - 1,
         0x8020,
         32,
         72,
         72,
         192,
         192,
         128,
         16,
         16},
    };
    for (const Case& c : cases) {
        Restart();
        RacerAt(256);
        c.draw(false);
        const std::vector<const DrawListPrim*> linked = Linked();
        // A fatal assertion, because the next line indexes the list.
        ASSERT_EQ(linked.size(), 1u) << c.what;
        const DrawListPrim* p = linked[0];
        EXPECT_EQ(BucketOf(p), c.bucket) << c.what;
        EXPECT_EQ(p->page, c.page) << c.what;
        EXPECT_EQ(p->flags, c.flags) << c.what;
        // Vertices 0 and 2 are opposite corners, top left and bottom right, so the two of them fix
        // the whole rectangle.
        EXPECT_EQ((std::vector<int32_t>{p->v[0].x, p->v[2].x, p->v[0].y, p->v[2].y}),
                  (std::vector<int32_t>{c.left, c.right, c.top, c.bottom}))
            << c.what;
        EXPECT_EQ((std::vector<int32_t>{p->v[0].U, p->v[0].V, p->v[2].U, p->v[2].V}),
                  (std::vector<int32_t>{c.u0, c.v0, c.u1, c.v1}))
            << c.what;

        // No restart is needed between the back ends: software primitives go to the draw list and
        // device quads to the page's vertex array.
        c.draw(true);
        const plat::TLVertex* q = LastQuad(c.page);
        ASSERT_NE(q, nullptr) << c.what;
        // The reciprocal of rhw is the pulled view depth, not the depth divided by the far
        // distance. The screen rectangle below still matches the unpulled 256, so the pull changes
        // sorting depth without changing size.
        const float z = float(256 - c.pull);
        EXPECT_FLOAT_EQ(1.0f / q[0].rhw, z) << c.what;
        EXPECT_FLOAT_EQ(q[0].sz, z / (1072.0f - float(c.farOffset))) << c.what;
        EXPECT_EQ(q[0].color, c.alpha << 24 | 0xE0E0E0u) << c.what;
        EXPECT_EQ((std::vector<float>{q[0].sx, q[1].sx, q[0].sy, q[2].sy}),
                  (std::vector<float>{float(c.left), float(c.right), float(c.top), float(c.bottom)}))
            << c.what;
        // The device window goes from the first texel to the last one inside the cell, hence the
        // minus 1: the tag at 0 with width 64 looks up entries 0 and 63.
        EXPECT_EQ((std::vector<float>{q[0].tu, q[0].tv, q[2].tu, q[2].tv}),
                  (std::vector<float>{UVTable[c.cu], UVTable[c.cv], UVTable[c.cu + c.cw - 1],
                                      UVTable[c.cv + c.ch - 1]}))
            << c.what;
    }
}

// The expected alphas follow a line from opaque at depth 0.7 to clear at 0.9. A racer at 872 has
// depth (872 - 72) / 1000 = 0.8, halfway, so 255 / 2 is cut to 127. From 972 on the alpha is 0,
// yet the quad is still emitted.
TEST_F(RacerBillboards, TheDeviceFadesBillboardsOverTheLastOfTheDrawDistance) {
    // The tag's device depth is (z - 72) / 1000 here.
    for (auto [z, alpha] : {std::pair{256, 255u}, {772, 255u}, {872, 127u}, {972, 0u}, {1000, 0u}}) {
        Restart();
        D3D_DrawRacerTag(RacerAt(z), 0, 1);
        ASSERT_NE(LastQuad(FX), nullptr) << z;
        EXPECT_EQ(LastQuad(FX)->color >> 24, alpha) << z;
        S3D_DrawRacerTag(RacerAt(z), 0, 1);
        EXPECT_EQ(Linked().size(), 1u) << "software draws it opaque at " << z;
    }
    Restart();
    // One unit past the far distance of 1072, where the quad is dropped instead of being emitted
    // with alpha 0.
    D3D_DrawRacerTag(RacerAt(1073), 0, 1);
    EXPECT_EQ(VerticeCount[FX], 0) << "past the far depth";
    // The depth of 256 would draw, so an empty page here shows the effect of the page status
    // alone. The count is still 0 from the check before, which makes a restart unnecessary.
    d3dappi.TPageStatus[FX] = 0;
    D3D_DrawRacerTag(RacerAt(256), 0, 1);
    EXPECT_EQ(VerticeCount[FX], 0) << "the page is not ready";
}

// Rings differ from the other billboards: they have no depth pull, and flying rings must come out
// as the same ring moved to their own point.
TEST_F(RacerBillboards, RingsOfTheCourseAndFlyingRings) {
    S3D_DrawRing(0, 0, 256);
    ASSERT_EQ(Linked().size(), 1u);
    const DrawListPrim* p = Linked()[0];
    EXPECT_EQ((std::vector<int32_t>{p->v[0].x, p->v[2].x, p->v[0].y, p->v[2].y, BucketOf(p), p->flags}),
              (std::vector<int32_t>{148, 172, 108, 132, 32, 0x8000}));
    // Rings are inset by a quarter of a texel, not a half: ring frame 5 starts at 5 * 16 = 80, so
    // the window runs from 80.25 to 95.75.
    EXPECT_EQ((std::vector<int32_t>{p->v[0].U, p->v[0].V, p->v[2].U, p->v[2].V}),
              (std::vector<int32_t>{80 * 65536 + 16384, 16384, 95 * 65536 + 49152, 15 * 65536 + 49152}));
    D3D_DrawRing(0, 0, 256);
    const plat::TLVertex* q = LastQuad(FX);
    ASSERT_NE(q, nullptr);
    EXPECT_FLOAT_EQ(q[0].sz, 256.0f / 1072.0f);
    EXPECT_FLOAT_EQ(q[0].rhw, 1072.0f / 256.0f) << "the ring's rhw is that of its device depth";
    // The device takes the cell's outer edges without an inset, column 5 to 6 of sixteen.
    EXPECT_EQ((std::vector<float>{q[0].tu, q[0].tv, q[2].tu, q[2].tv}),
              (std::vector<float>{5.0f / 16, 0.0f, 6.0f / 16, 1.0f / 16}));
    EXPECT_EQ(q[0].color, 0xFFE0E0E0u);

    // At the camera or behind it nothing; too far to have a size, nothing in software.
    for (int32_t z : {0, -10}) {
        Restart();
        S3D_DrawRing(0, 0, z);
        D3D_DrawRing(0, 0, z);
        EXPECT_TRUE(Linked().empty()) << z;
        EXPECT_EQ(VerticeCount[FX], 0) << z;
    }
    Restart();
    // The far distance is raised so that depth 4000 is not rejected for being too far. The ring's
    // half size of 12 then projects to 12 * 256 / 4000, about 0.77 of a pixel, which leaves
    // software nothing to draw while the device still emits its four vertices.
    FarZ = 8000, FarZFloat = 8000.0f;
    S3D_DrawRing(0, 0, 4000);
    D3D_DrawRing(0, 0, 4000);
    EXPECT_TRUE(Linked().empty());
    EXPECT_EQ(VerticeCount[FX], 4);

    // Each active flying ring is a ring at its point (24.8, y downward).
    Restart();
    // The seventh field, 12 here and 0 in the next record, is what marks a slot as active. A
    // height of -20 is upward, so the ring's top row moves from 108 to 88.
    PickupEffects[3] = {10 << 8, -(20 << 8), 256 << 8, 0, 0, 0, 12, 0, 0};
    PickupEffects[9] = {0, 0, 256 << 8, 0, 0, 0, 0, 0, 0}; // free
    S3D_DrawPickupEffects();
    ASSERT_EQ(Linked().size(), 1u);
    EXPECT_EQ(Linked()[0]->v[0].x, 148 + 10);
    EXPECT_EQ(Linked()[0]->v[0].y, 108 - 20);
    D3D_DrawPickupEffects();
    // Exactly one quad, so the device skips the free slot too.
    EXPECT_EQ(VerticeCount[FX], 4);
}

// These cases fix the borders of what is drawn: prizes 1 to 6 have a tag, and some character
// numbers have no icon.
TEST_F(RacerBillboards, TagsBubblesAndIconsThatAreNotDrawn) {
    struct Case {
        const char* what;
        std::function<void()> draw;
        bool drawn;
    };
    Player* racer = RacerAt(256);
    // Below 60 the invincibility sprite is left out on odd frames, and from 60 on it is steady.
    // The shield's -1 is also below 60 but must not blink. In the last case an offset of 400 units
    // up at depth 256 puts the tag's centre at row 120 - 400 = -280, wholly above the view.
    const Case cases[] = {
        {"prize 0", [&] { S3D_DrawRacerTag(racer, 0, 0); }, false},
        {"prize 7", [&] { S3D_DrawRacerTag(racer, 0, 7); }, false},
        {"prize 6", [&] { S3D_DrawRacerTag(racer, 0, 6); }, true},
        {"icon of character 3", [&] { S3D_DrawRacerIcon(racer, 0, 3); }, false},
        {"icon of character 10", [&] { S3D_DrawRacerIcon(racer, 0, 10); }, false},
        {"icon of character -1", [&] { S3D_DrawRacerIcon(racer, 0, -1); }, false},
        {"invincibility at 59 on an odd frame",
         [&] { RaceCounters[CYCLE2] = 1, S3D_DrawRacerEffectSprite(racer, 0, 59, 0); }, false},
        {"invincibility at 59 on an even frame", [&] { S3D_DrawRacerEffectSprite(racer, 0, 59, 0); }, true},
        {"invincibility at 60 on an odd frame",
         [&] { RaceCounters[CYCLE2] = 1, S3D_DrawRacerEffectSprite(racer, 0, 60, 0); }, true},
        {"shield on an odd frame",
         [&] { RaceCounters[CYCLE2] = 1, S3D_DrawRacerEffectSprite(racer, 0, -1, 0); }, true},
        {"a full draw list", [&] { DrawListCount = DrawListCapacity, S3D_DrawRacerTag(racer, 0, 1); }, false},
        {"an offset above the camera's view", [&] { S3D_DrawRacerTag(racer, -(400 << 12), 1); }, false},
    };
    for (const Case& c : cases) {
        Restart();
        RacerAt(256);
        c.draw();
        EXPECT_EQ(!Linked().empty(), c.drawn) << c.what;
    }
}

TEST_F(RacerBillboards, ParticlesStopAtAFullListAndNearOnesVanish) {
    for (int i = 0; i < 4; ++i) RacerParticles[10 + i] = Particle(256);
    // Room for two of the four particles: drawing has to stop with the count exactly at the
    // capacity, not run past it.
    DrawListCount = DrawListCapacity - 2;
    S3D_DrawRacerParticles();
    EXPECT_EQ(Linked().size(), 2u);
    EXPECT_EQ(DrawListCount, DrawListCapacity);

    // A particle wider on the screen than four pixels per unit of its half size is dropped; with
    // three or four views the limit follows the view's share of the screen width.
    struct Case {
        // The view count decides whether the width limit is scaled, and the view width gives the
        // share of the screen used for it.
        int views, viewWidth;
        int32_t z;
        bool drawn;
    } cases[] = {{1, 320, 128, true}, {1, 320, 120, false}, {2, 320, 120, false},
                 {3, 320, 240, true}, {3, 320, 200, false}, {4, 640, 120, false}};
    // With size 10 the full limit is 40 pixels. Depth 128 gives 20 a side, exactly 40, and is
    // kept; depth 120 gives 21 a side and is dropped. Three views of 320 on a 640 screen halve the
    // limit to 20: depth 240 gives 10 whole pixels a side and stays, depth 200 gives 12 and goes.
    // Four views at the full 640 keep the limit of 40.
    for (const Case& c : cases) {
        Restart();
        VIEWCOUNT = c.views, ViewWidth = c.viewWidth, SWIDTH = 640;
        RacerParticles[0] = Particle(c.z);
        S3D_DrawRacerParticles();
        EXPECT_EQ(Linked().size(), c.drawn ? 1u : 0u) << c.views << " " << c.z;
        D3D_DrawRacerParticles();
        EXPECT_EQ(VerticeCount[FX2], 4) << "the device has no limit";
    }
    // A spent slot is skipped.
    Restart();
    RacerParticles[0] = Particle(256);
    // The other fields stay those of a drawable particle, so life alone decides.
    RacerParticles[0].life = 0;
    S3D_DrawRacerParticles();
    EXPECT_TRUE(Linked().empty());
}

// For this cell on the first effects page the device reads 64 texels further right than software
// does, so the two back ends must not be made to share one u.
TEST_F(RacerBillboards, TheDeviceTakesTheGlitterFromFurtherRight) {
    RacerParticle p = Particle(256);
    p.u = 0, p.v = 96, p.page = FX, p.frame = 16;
    RacerParticles[0] = p;
    S3D_DrawRacerParticles();
    ASSERT_EQ(Linked().size(), 1u);
    // Software uses u plus frame as they stand, 0 + 16.
    EXPECT_EQ(Linked()[0]->v[0].U, 16 * 65536);
    D3D_DrawRacerParticles();
    ASSERT_EQ(VerticeCount[FX], 4);
    EXPECT_EQ(Vertice[FX][0].tu, UVTable[64 + 16]);
    // The far edge moves by the same 64 texels: 64 + 16 + 15 = 95 is the last texel of the
    // 16-texel cell.
    EXPECT_EQ(Vertice[FX][2].tu, UVTable[64 + 16 + 15]);
    // The same cell on another page keeps its place.
    Restart();
    p.page = FX2;
    RacerParticles[0] = p;
    D3D_DrawRacerParticles();
    EXPECT_EQ(Vertice[FX2][0].tu, UVTable[16]);
}

} // namespace
