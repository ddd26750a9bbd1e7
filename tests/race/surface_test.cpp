// Water and ice under the racers, the water behaviour of each character class, and the item
// capsules' prizes with their tag and the shield sprite.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/core_state.h"
#include "core/screen_state.h"
#include "core/tpage_state.h"
#include "data/data_state.h"
#include "race/surface.h"
#include "raster/raster_state.h"
#include "shell/shell_state.h"
#include "tests/race/course_objects_fixture.h"

namespace {

class Surface : public CourseObjectsTest {
  protected:
    std::vector<uint8_t> page;
    uint8_t* savedPage = nullptr;
    int savedDepth = 0;
    void SetUp() override {
        CourseObjectsTest::SetUp();
        savedDepth = SBPP;
        SBPP = 15;
        // A ground picture of 128 x 128 world units: tile column x, tile row 127 - z.
        PlayfieldScale = 1;
        PlayfieldExtents[0] = 0, PlayfieldExtents[1] = 128, PlayfieldExtents[2] = 128,
        PlayfieldExtents[3] = 0;
        std::memset(PlayfieldMap, 1, sizeof PlayfieldMap);
        std::memset(PlayfieldTiles, 0, sizeof PlayfieldTiles);
        TPageRoles[TPAGEROLE_PLAYFIELD] = 20;
        savedPage = TPage[20];
    }
    void TearDown() override {
        SBPP = savedDepth;
        TPage[20] = savedPage;
        CourseObjectsTest::TearDown();
    }
    // Tile 0 (the default, 1, is solid) all water, and the map all tile 0.
    void AllWater() {
        std::memset(PlayfieldMap, 0, sizeof PlayfieldMap);
        for (int t = 0; t < PLAYFIELDTILE_TEXELS; ++t) SetTexel15(0, t, 0x3E0);
    }
    static void SetTexel15(int tile, int texel, uint16_t v) {
        std::memcpy(PlayfieldTiles + (tile * PLAYFIELDTILE_TEXELS + texel) * 2, &v, 2);
    }
    // One frame of the surface and water steps.
    static void Step(Player& r) {
        CheckRacerSurface(&r);
        UpdateRacerWater(&r);
    }
};

TEST_F(Surface, GroundTexelFindsTheKeyTexelOfItsTileInEachDepthAndBackEnd) {
    // World (10, 20) is tile column 10, tile row 107, texel column 0, row 31.
    PlayfieldMap[107 * 256 + 10] = 7;
    const int texel = 31 * 32 + 0;
    struct Case {
        int depth;
        uint16_t key;
    } cases[] = {{15, 0x3E0}, {16, 0x7C0}, {8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        SBPP = c.depth;
        std::memset(PlayfieldTiles, 0x21, sizeof PlayfieldTiles);
        if (c.depth == 8)
            PlayfieldTiles[7 * PLAYFIELDTILE_TEXELS + texel] = 0;
        else
            SetTexel15(7, texel, c.key);
        EXPECT_EQ(GroundTexel(10.0f, 20.0f), 0);
        EXPECT_EQ(GroundTexel(10.04f, 20.0f), 1); // the next texel column
        EXPECT_EQ(GroundTexel(11.0f, 20.0f), 1);  // the next tile
    }
    // The 3D back end reads the ground-tile page: tile 7 is row 0, column 7 of the page.
    RenderMode = RENDER_D3D;
    page.assign(TPAGE_RGB_BYTES, 100);
    uint8_t* t = page.data() + (31 * 768) + (7 * 32) * 3;
    t[0] = 7, t[1] = 250, t[2] = 0;
    TPage[20] = page.data();
    EXPECT_EQ(GroundTexel(10.0f, 20.0f), 0);
    EXPECT_EQ(GroundTexel(10.04f, 20.0f), 1);
    // Off the picture counts as water; a course without a ground picture has none.
    EXPECT_EQ(GroundTexel(-1.0f, 20.0f), 0);
    EXPECT_EQ(GroundTexel(200.0f, 20.0f), 0);
    for (float& e : PlayfieldExtents) e = 0;
    EXPECT_EQ(GroundTexel(10.0f, 20.0f), 1);
}

TEST_F(Surface, ASlowRacerSinksAndComesUpAgain) {
    AllWater();
    Player& r = Racer(0, 50, 35, 50);
    Step(r);
    EXPECT_EQ(r.waterState, 1);
    EXPECT_EQ(r.sound, 21);
    EXPECT_EQ(r.sinkDepth, 0x10000);
    for (int f = 0; f < 10; ++f) Step(r);
    EXPECT_EQ(r.sinkDepth, 0x60000);
    // Out of the water the racer comes up, with a splash sound as it leaves full depth.
    std::memset(PlayfieldMap, 1, sizeof PlayfieldMap);
    r.sound = -1;
    Step(r);
    EXPECT_EQ(r.waterState, 0);
    EXPECT_EQ(r.sound, 21);
    EXPECT_EQ(r.effectTimer, 20);
    EXPECT_EQ(r.sinkDepth, 0x50000);
}

TEST_F(Surface, EachCharacterClassMeetsTheWaterItsOwnWay) {
    struct Case {
        int character;
        int32_t forwardSpeed;
        int16_t shield;
        int32_t weather;
        int32_t sinkDepth;
        int16_t specialAnim, shieldAfter, waterState;
        int32_t onIce;
    } cases[] = {
        {0, 0, 0, 0, 0x10000, 0, 0, 1, 0},   // sinks
        {0, 0x5000, 0, 0, 0, 2, 0, 1, 0},    // runs over the water
        {0, 0, -1, 0, 0, 0, -2, 1, 0},       // the shield is lost instead
        {0, 0, 300, 0, 0x10000, 0, 0, 1, 0}, // invincibility ends in the water
        {0, 0, 0, 2, 0, 0, 0, 0, 1},         // frozen in snow
        {3, 0, 0, 0, 0, 2, 0, 1, 0},         // class 1 runs on the water
        {6, 0, 0, 0, 0, 0, 0, 1, 0},         // class 3 walks under it
        {5, 0, 0, 0, 0x10000, 0, 0, 1, 0},   // class 2 sinks
    };
    AllWater();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "character " << c.character << " speed " << c.forwardSpeed
                                        << " shield " << c.shield << " weather " << c.weather);
        Player& r = Racer(0, 50, 35, 50, c.character);
        r.forwardSpeed = c.forwardSpeed;
        r.shield = c.shield;
        Weather = c.weather;
        Step(r);
        EXPECT_EQ(r.sinkDepth, c.sinkDepth);
        EXPECT_EQ(r.specialAnim, c.specialAnim);
        EXPECT_EQ(r.shield, c.shieldAfter);
        EXPECT_EQ(r.waterState, c.waterState);
        EXPECT_EQ(r.onIce, c.onIce);
    }
}

TEST_F(Surface, ALostShieldStaysLostUntilTheRacerLeavesTheWater) {
    AllWater();
    Player& r = Racer(0, 50, 35, 50);
    r.shield = -1;
    for (int f = 0; f < 5; ++f) Step(r);
    EXPECT_EQ(r.shield, -2);
    EXPECT_EQ(r.sinkDepth, 0);
    std::memset(PlayfieldMap, 1, sizeof PlayfieldMap);
    Step(r);
    EXPECT_EQ(r.shield, 0);
}

TEST_F(Surface, NoWaterOnTheEmeraldCourseOnFloorsOrHighUp) {
    AllWater();
    Course = COURSE_EMERALD;
    Player& r = Racer(0, 50, 35, 50);
    Step(r);
    EXPECT_EQ(r.waterState, 0);
    Course = COURSE_ISLAND;
    r.y = -0x31000; // more than 48 units above the ground plane
    Step(r);
    EXPECT_EQ(r.waterState, 0);
    r.y = 0;
    r.onFloor = r.prevOnFloor = 1;
    Step(r);
    EXPECT_EQ(r.waterState, 0);
}

TEST_F(Surface, CapsulePrizesFollowTheRandomByteAndThePosition) {
    struct Case {
        int16_t position;
        int character;
        uint8_t byte;
        int16_t prize;
    } cases[] = {
        {1, 0, 0, 2}, {1, 0, 129, 2}, {1, 0, 130, 3}, {1, 0, 246, 5}, {1, 0, 247, 6}, {1, 0, 255, 6},
        {5, 0, 0, 1}, {5, 0, 130, 4}, {5, 0, 255, 6}, {3, 0, 52, 2},  {1, 3, 255, 4}, {2, 9, 220, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position << " byte " << int(c.byte));
        Player& r = Racer(0, 0, 0, 0, c.character);
        r.position = c.position;
        r.capsuleTimer = 90;
        RandomByteCursor = 0;
        RandomBytes[0] = c.byte;
        ApplyItemCapsule(&r);
        EXPECT_EQ(r.capsulePrize, c.prize);
        EXPECT_EQ(r.capsuleTimer, 89);
    }
}

TEST_F(Surface, EachPrizeHasItsEffect) {
    struct Case {
        uint8_t byte; // for position 1 or 5
        int16_t position;
        int16_t rings, shield, speedUp, sound;
    } cases[] = {
        {0, 5, 0, 0, 240, 9},   {0, 1, 5, 0, 0, -1},    {130, 1, 10, 0, 0, -1},
        {208, 1, 20, 0, 0, -1}, {221, 1, 0, -1, 0, -1}, {250, 1, 0, 900, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte));
        Player& r = Racer(0, 0, 0, 0);
        r.position = c.position;
        r.capsuleTimer = 90;
        RandomByteCursor = 0;
        RandomBytes[0] = c.byte;
        ApplyItemCapsule(&r);
        EXPECT_EQ(r.rings, c.rings);
        EXPECT_EQ(r.shield, c.shield);
        EXPECT_EQ(r.speedUpTimer, c.speedUp);
        EXPECT_EQ(r.sound, c.sound);
    }
}

TEST_F(Surface, ThePrizeTagHopsUpAndStaysUntilTheCapsuleTimerIsDone) {
    Player& r = Racer(0, 0, 0, 0);
    r.position = 1;
    r.capsuleTimer = 90;
    RandomBytes[0] = 0;
    RandomByteCursor = 0;
    ApplyItemCapsule(&r);
    EXPECT_EQ(r.tagHeight, -(SinTable[64 * 32] * 16 + 0x40000));
    while (r.capsuleTimer > 75) ApplyItemCapsule(&r);
    ApplyItemCapsule(&r);
    EXPECT_EQ(r.sound, 27);
    ApplyItemCapsule(&r);
    EXPECT_EQ(r.tagHeight, -0x80000);
    while (r.capsuleTimer > 45) ApplyItemCapsule(&r);
    ApplyItemCapsule(&r);
    EXPECT_EQ(r.tagHeight, 0x0FFFFFFF);
}

TEST_F(Surface, TheShieldSpriteBouncesAroundTheMiddle) {
    Player& r = Racer(0, 0, 0, 0);
    r.shield = -1;
    ShieldBouncePhase = 384;
    ShieldBounceSpeed = 0;
    int32_t lo = 4096, hi = -4096;
    for (int f = 0; f < 300; ++f) {
        ApplyItemCapsule(&r);
        lo = std::min(lo, ShieldBouncePhase);
        hi = std::max(hi, ShieldBouncePhase);
        EXPECT_EQ(r.shieldPhase, SinTable[ShieldBouncePhase & 4095] >> 10);
    }
    EXPECT_LT(lo, 2048);
    EXPECT_GT(hi, 2048);
    EXPECT_LT(hi, 4096);
    r.shield = 100;
    ApplyItemCapsule(&r);
    EXPECT_EQ(r.shieldPhase, 0);
}

} // namespace
