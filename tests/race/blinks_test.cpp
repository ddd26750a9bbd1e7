// Racer blinks and face skins: the random blink draws, the pick-up flash, and the face polygons
// rewritten before each racer is drawn.
#include <gtest/gtest.h>

#include "core/random.h"
#include "core/tpage_state.h"
#include "data/data_state.h"
#include "race/blinks.h"
#include "race/race_state.h"
#include "raster/raster_state.h"

namespace {

class BlinksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (Player& p : Players) p = Player{};
        RACERCOUNT = 2;
        TPageRoles[TPAGEROLE_CHARACTERA] = 11;
        TPageRoles[TPAGEROLE_CHARACTERB] = 12;
        for (int c = 0; c < CHARACTERS; ++c) CharacterModels[c] = {}, CharacterModels[c].polygonCount = 128;
        CharacterModels[0].firstPolygon = 0;
        CharacterModels[1].firstPolygon = 200;
        for (int i = 0; i < 400; ++i) ModelPolygons[i] = {};
    }
    // The kind a blink draw of d gives (0 none).
    static int32_t KindOf(int d) { return d < 100 ? 0x10003 : d < 200 ? 0x20003 : d < 700 ? 0x30002 : 0; }
};

} // namespace

TEST_F(BlinksTest, BlinksAreDrawnWhenNoneRunsAndLastTheirFrames) {
    Players[0].type = 0, Players[1].type = 1;
    for (uint32_t seed : {1u, 77u, 4242u}) {
        SRand(seed);
        int draws[64];
        for (int& d : draws) d = Rand();
        SRand(seed);
        Players[0].flash = Players[1].flash = 0;
        int next = 0;
        int32_t expect[2] = {0, 0};
        for (int frame = 0; frame < 30; ++frame) {
            for (int i = 0; i < 2; ++i) {
                if ((expect[i] & 0xFFFF) == 0) {
                    expect[i] = KindOf(draws[next++]);
                    if (expect[i] == 0) continue;
                }
                expect[i] -= 1;
            }
            UpdateBlinkTimers();
            ASSERT_EQ(Players[0].flash, expect[0]) << seed << " " << frame;
            ASSERT_EQ(Players[1].flash, expect[1]) << seed << " " << frame;
        }
    }
    // Characters 4, 6 and 8 never blink and draw nothing.
    for (int16_t c : {4, 6, 8}) {
        Players[0].type = Players[1].type = c;
        Players[0].flash = 0;
        SRand(5);
        UpdateBlinkTimers();
        EXPECT_EQ(Players[0].flash, 0);
        const int after = Rand();
        SRand(5);
        EXPECT_EQ(after, Rand()); // the generator did not move
    }
}

TEST_F(BlinksTest, APickUpFlashClosesBothEyesForOneFrame) {
    Players[0].type = 0;
    Players[0].flash = 0x30001;
    UpdateBlinkTimers();
    EXPECT_EQ(Players[0].flash, 0x30000);
    SelectRacerSkin(0);
    // Polygon 98 takes the first closed list (page B), polygon 104 the second.
    EXPECT_EQ(ModelPolygons[98].tpage, 12);
    EXPECT_EQ(ModelPolygons[98].texCoords[0][0], 159 * 65536 + 65535);
    EXPECT_EQ(ModelPolygons[98].texCoords[0][1], 192 * 65536);
    EXPECT_EQ(ModelPolygons[104].tpage, 12);
    EXPECT_EQ(ModelPolygons[104].texCoords[2][1], 223 * 65536 + 65535);
    // The next frame draws again; with nothing drawn the open lists come back.
    Players[0].flash = 0;
    SelectRacerSkin(0);
    EXPECT_EQ(ModelPolygons[98].tpage, 11);
    EXPECT_EQ(ModelPolygons[98].texCoords[1][0], 128 * 65536);
    EXPECT_EQ(ModelPolygons[108].texCoords[0][0], 223 * 65536 + 65535);
}

TEST_F(BlinksTest, EachRacerShowsItsOwnFaceOnASharedModel) {
    Players[0].type = Players[1].type = 1;
    Players[0].flash = 0x10002; // first face closed
    Players[1].flash = 0;
    SelectRacerSkin(0);
    EXPECT_EQ(ModelPolygons[278].tpage, 12);
    EXPECT_EQ(ModelPolygons[283].tpage, 11); // the second face stays open
    SelectRacerSkin(1);
    EXPECT_EQ(ModelPolygons[278].tpage, 11);
    EXPECT_EQ(ModelPolygons[278].texCoords[0][1], 191 * 65536 + 65535);
    // A model too small for its face polygons, or a character without faces, is left alone.
    Players[0].type = 4;
    ModelPolygons[CharacterModels[4].firstPolygon + 101].tpage = 99;
    SelectRacerSkin(0);
    EXPECT_EQ(ModelPolygons[CharacterModels[4].firstPolygon + 101].tpage, 99);
    CharacterModels[1].polygonCount = 70;
    ModelPolygons[278].tpage = 99;
    ApplyRacerSkin(1, 0);
    EXPECT_EQ(ModelPolygons[278].tpage, 99);
}
