// Racer animation: the frame lists of every character, the sequence chosen for each motion, the
// mirrored switches, list ends and holds, the running rate, and the texture flip-books.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "data/data_state.h"
#include "race/anim_state.h"
#include "race/animation.h"
#include "race/race_state.h"
#include "tests/support/race_harness.h"

namespace {

std::vector<int> Entries(int c, int s) {
    const AnimList& l = AnimSequences[c][s];
    return std::vector<int>(l.entries, l.entries + l.count);
}

std::vector<int> Span(int from, int to) {
    std::vector<int> v;
    for (int f = from;; f += from <= to ? 1 : -1) {
        v.push_back(f);
        if (f == to) break;
    }
    return v;
}

std::vector<int> Cat(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

// The frames of a list without its closing pair.
std::vector<int> Frames(int c, int s) {
    std::vector<int> v = Entries(c, s);
    v.resize(v.size() - 2);
    return v;
}

} // namespace

TEST(AnimationLists, CharacterZerosListsAreTheGameLists) {
    EXPECT_EQ(Entries(0, 0), (std::vector<int>{1, 2, 3, 0x1004, 5, 6, 7, 8, 9, 0x200A, 11, 12, -1, 13}));
    EXPECT_EQ(Entries(0, 2), Cat({std::vector<int>(61, 29), Span(30, 64), Span(63, 53), {-1, 23}}));
    EXPECT_EQ(Entries(0, 3), Cat({Span(19, 23), {-1, 2}}));
    EXPECT_EQ(Entries(0, 8), Cat({Span(23, 19), {-2, 2}}));
    EXPECT_EQ(Entries(0, 6), Cat({Span(65, 72), Span(71, 66), {-1, 15}}));
    EXPECT_EQ(Entries(0, 12), (std::vector<int>{91, 92, 0x105D, 94, 95, 96, 0x2061, 98, -1, 9}));
    EXPECT_EQ(Entries(0, 13), std::vector<int>{});
    EXPECT_EQ(Entries(0, 17), Cat({Span(105, 116), Span(115, 106), {-1, 23}}));
    EXPECT_EQ(Entries(3, 10), Cat({Span(69, 84), {-1, 7}}));
    EXPECT_EQ(Entries(3, 11), Cat({Span(85, 108), Span(107, 102), {-1, 15}}));
    EXPECT_EQ(Entries(3, 12), Cat({Span(100, 85), {-2, 2}}));
    EXPECT_EQ(Entries(3, 13), Cat({Span(80, 69), {-2, 2}}));
}

TEST(AnimationLists, EveryCharactersListsHaveTheirLengthsMirrorsAndFootMarks) {
    const int counts[CHARACTERS][ANIMSEQUENCES] = {
        {14, 8, 109, 7, 7, 7, 16, 16, 7, 7, 7, 7, 10, 0, 3, 3, 3, 24},
        {14, 8, 24, 7, 7, 7, 22, 24, 7, 7, 7, 7, 10, 18, 3, 3, 3, 46},
        {14, 8, 94, 7, 7, 7, 24, 68, 7, 7, 8, 8, 10, 18, 3, 3, 3, 48},
        {24, 0, 8, 7, 7, 18, 24, 24, 7, 7, 18, 32, 18, 14, 6, 0, 0, 24},
        {30, 0, 197, 7, 7, 18, 24, 24, 7, 7, 0, 0, 0, 0, 6, 0, 0, 24},
        {16, 7, 108, 7, 7, 7, 16, 16, 7, 7, 0, 0, 16, 0, 3, 3, 3, 32},
        {39, 0, 43, 0, 0, 7, 24, 86, 0, 0, 0, 0, 30, 0, 3, 3, 3, 38},
        {16, 7, 176, 7, 7, 7, 41, 24, 7, 7, 0, 0, 16, 3, 3, 3, 3, 48},
        {14, 7, 159, 7, 7, 7, 24, 74, 7, 7, 0, 0, 24, 0, 3, 3, 3, 48},
        {14, 8, 102, 7, 7, 7, 73, 32, 7, 7, 7, 7, 24, 0, 3, 3, 3, 48},
    };
    for (int c = 0; c < CHARACTERS; ++c)
        for (int s = 0; s < ANIMSEQUENCES; ++s) {
            SCOPED_TRACE(testing::Message() << "character " << c << " sequence " << s);
            const std::vector<int> e = Entries(c, s);
            ASSERT_EQ(static_cast<int>(e.size()), counts[c][s]);
            if (e.empty()) continue;
            // Only a closing pair jumps, and it lands on a frame of the list's own.
            for (size_t i = 0; i + 2 < e.size(); ++i) EXPECT_GT(e[i], 0);
            const int back = static_cast<int>(e.size()) - 1 - e.back();
            EXPECT_TRUE(e[e.size() - 2] == -1 || e[e.size() - 2] == -2);
            ASSERT_GE(back, 0);
            EXPECT_LT(back, static_cast<int>(e.size()) - 2);
            // Frames exist in every character's animation records (120 frames a character).
            for (size_t i = 0; i + 2 < e.size(); ++i) EXPECT_LE(e[i] & 0xFFF, 120);
            // Foot marks only in the running lists of the characters that leave footprints.
            const bool feet = (c <= 2 || c == 8 || c == 9) && (s == 0 || s == 12);
            int marks = 0;
            for (size_t i = 0; i + 2 < e.size(); ++i) marks += e[i] >= 0x1000;
            if (!(c == 3 && s == 12)) {
                EXPECT_EQ(marks, feet ? 2 : 0);
            }
        }
    // Unwinding lists are their partners backwards, ending at the partner's first frame.
    for (int c = 0; c < CHARACTERS; ++c) {
        SCOPED_TRACE(c);
        std::vector<std::pair<int, int>> pairs = {{3, 8}, {4, 9}};
        if (c <= 2) pairs.push_back({10, 11});
        for (auto [a, b] : pairs) {
            if (AnimSequences[c][a].count == 0) continue;
            std::vector<int> f = Frames(c, a);
            EXPECT_EQ(Frames(c, b), std::vector<int>(f.rbegin(), f.rend()));
            EXPECT_EQ(Entries(c, b).end()[-2], -2);
        }
    }
    // A longer running list keeps both feet in order: character 8's fast run of 22 frames.
    std::vector<int> run = Frames(8, 12);
    std::vector<int> marked;
    for (int v : run)
        if (v >= 0x1000) marked.push_back(v);
    EXPECT_EQ(marked, (std::vector<int>{0x105D, 0x2061}));
}

namespace {

class AnimationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::ResetRaceForTest();
        PodiumCounter = 0;
        Player& r = testing_support::PlaceRacer(0, 0, 0, 0, 0, 0);
        r.onGround = 1;
    }
    void TearDown() override { PodiumCounter = 0; }
    // Runs the chooser on racer 0 for frames frames and returns the frames shown.
    std::vector<int> Show(int frames) {
        std::vector<int> shown;
        for (int k = 0; k < frames; ++k) {
            SelectRacerAnimation(&Players[0]);
            shown.push_back(Players[0].animFrame);
        }
        return shown;
    }
};

} // namespace

TEST_F(AnimationTest, TheSequenceFollowsTheMotion) {
    const int32_t top = CharacterStats[0][STAT_TOPSPEED];
    struct Case {
        const char* what;
        int character;
        void (*set)(Player&);
        int16_t expected;
    } cases[] = {
        {"standing still", 0, [](Player&) {}, 2},
        {"running", 0, [](Player& r) { r.forwardSpeed = 0x8000; }, 0},
        {"braking hard", 0, [](Player& r) { r.forwardSpeed = -0x5000; }, 5},
        {"leaning right", 0, [](Player& r) { r.forwardSpeed = 0x1000, r.sideSpeed = 0x5000; }, 3},
        {"leaning left", 0, [](Player& r) { r.forwardSpeed = 0x1000, r.sideSpeed = -0x5000; }, 4},
        {"skidding", 0, [](Player& r) { r.forwardSpeed = 0x10000, r.skid = 5; }, 14},
        {"crouched", 0, [](Player& r) { r.forwardSpeed = 0, r.dashCharge = 2; }, 10},
        {"rolling", 0, [](Player& r) { r.forwardSpeed = 0x8000, r.dashCharge = 1; }, 1},
        {"falling fast", 0, [](Player& r) { r.onGround = 0, r.vy = 0x20000; }, 15},
        {"character 5 does not fall", 5, [](Player& r) { r.onGround = 0, r.vy = 0x20000; }, 0},
        {"character 1 flying", 1, [](Player& r) { r.onGround = 0, r.specialAnim = 1; }, 13},
        {"character 2 gliding", 2, [](Player& r) { r.onGround = 0, r.specialAnim = 4; }, 13},
        {"character 3 water run", 3, [](Player& r) { r.forwardSpeed = 0x8000, r.specialAnim = 2; }, 11},
        {"character 3 charging", 3, [](Player& r) { r.specialAnim = 3; }, 10},
        {"character 4 keeps leaning out", 4, [](Player& r) { r.forwardSpeed = 0x1000, r.sideSpeed = 0x5000; },
         -1},
        {"caught in tag", 0, [](Player& r) { r.aiTagState = 2, r.forwardSpeed = 0x8000; }, 7},
        {"warping", 0, [](Player& r) { r.warping = 3, r.forwardSpeed = -0x5000; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Players[0] = Player{};
        Player& r = testing_support::PlaceRacer(0, c.character, 0, 0, 0, 0);
        r.onGround = 1;
        c.set(r);
        SelectRacerAnimation(&r);
        // A character 4 without a played list takes none of 3, 4, 5 and starts running.
        EXPECT_EQ(r.animSequence, c.expected < 0 ? 0 : c.expected);
        EXPECT_EQ(r.playedSequence, r.animSequence);
    }
    // Running fast for characters other than 3 and 4, and staying fast down to three quarters.
    Player& r = testing_support::PlaceRacer(0, 0, 0, 0, 0, 0);
    r.onGround = 1, r.forwardSpeed = top;
    SelectRacerAnimation(&r);
    EXPECT_EQ(r.animSequence, 12);
    r.forwardSpeed = top * 3 / 4 + 1;
    SelectRacerAnimation(&r);
    EXPECT_EQ(r.animSequence, 12);
    r.forwardSpeed = top * 3 / 4;
    SelectRacerAnimation(&r);
    EXPECT_EQ(r.animSequence, 0);
}

TEST_F(AnimationTest, StartPodiumAndHiddenRaceOverrideTheMotion) {
    Player& r = Players[0];
    r.forwardSpeed = 0x8000;
    Countdown = 61;
    SelectRacerAnimation(&r);
    EXPECT_EQ(r.animSequence, 17);
    Countdown = 60;
    SelectRacerAnimation(&r);
    EXPECT_EQ(r.animSequence, 0);
    // Computer racers wait for the whole countdown, except in tag.
    Player& cpu = testing_support::PlaceRacer(1, 0, 0, 0, 0, 0);
    cpu.onGround = 1, cpu.forwardSpeed = 0x8000;
    SelectRacerAnimation(&cpu);
    EXPECT_EQ(cpu.animSequence, 17);
    SubMode = SUB_TAG;
    SelectRacerAnimation(&cpu);
    EXPECT_EQ(cpu.animSequence, 0);
    Countdown = 0, SubMode = SUB_RACE;

    PodiumCounter = 5;
    for (auto [mode, position, expected] :
         {std::tuple{0, 3, 6}, {0, 4, 7}, {1, 1, 6}, {1, 2, 7}, {3, 5, 17}}) {
        GameMode = mode, r.position = static_cast<int16_t>(position);
        SelectRacerAnimation(&r);
        EXPECT_EQ(r.animSequence, expected) << mode << " " << position;
    }
}

TEST_F(AnimationTest, StandingStillThenMovingOffStepsAtOnce) {
    Show(3);
    EXPECT_EQ(Players[0].animSequence, 2);
    EXPECT_EQ(Players[0].animFrame, 29);
    Players[0].forwardSpeed = 0x100; // far too slow for a step of its own
    std::vector<int> shown = Show(1);
    EXPECT_EQ(Players[0].animSequence, 0);
    EXPECT_EQ(shown, std::vector<int>{1});
    EXPECT_EQ(Players[0].animRecordFrame, 0);
    EXPECT_EQ(Players[0].animStepped, 1);
    Show(1);
    EXPECT_EQ(Players[0].animStepped, 0);
}

TEST_F(AnimationTest, TheRunningCycleStepsWithTheSpeed) {
    Player& r = Players[0];
    for (auto [speed, period] : {std::pair{0x8000, 4}, {0x20000, 2}}) {
        r.forwardSpeed = speed;
        Show(3); // into the running list
        r.animHold = 0;
        std::vector<int> steps;
        for (int k = 0; k < 12; ++k) {
            SelectRacerAnimation(&r);
            if (r.animStepped) steps.push_back(k);
        }
        ASSERT_GE(steps.size(), 2u);
        for (size_t i = 1; i < steps.size(); ++i) EXPECT_EQ(steps[i] - steps[i - 1], period) << speed;
    }
    // The list loops back to its start and raises the footstep sounds of its marks.
    r.forwardSpeed = 0x20000;
    r.sound = -1;
    std::vector<int> shown;
    for (int k = 0; k < 60 && shown.size() < 14; ++k) {
        SelectRacerAnimation(&r);
        if (r.animStepped && r.animSequence == 0) shown.push_back(r.animFrame);
        if (r.animStepped && r.animFrame == 4) {
            EXPECT_EQ(r.sound, 3);
        }
        if (r.animStepped && r.animFrame == 10) {
            EXPECT_EQ(r.sound, 4);
        }
        r.sound = -1;
    }
    EXPECT_NE(std::find(shown.begin(), shown.end(), 12), shown.end());
    const auto twelve = std::find(shown.begin(), shown.end(), 12);
    ASSERT_NE(twelve + 1, shown.end());
    EXPECT_EQ(twelve[1], 1);
}

TEST_F(AnimationTest, EndingALeanUnwindsFromWhereItStopped) {
    Player& r = Players[0];
    r.forwardSpeed = 0x1000, r.sideSpeed = 0x5000;
    EXPECT_EQ(Show(3), (std::vector<int>{19, 20, 21}));
    r.sideSpeed = 0;
    EXPECT_EQ(Show(3), (std::vector<int>{21, 20, 19}));
    // The unwinding list ends: its last frame holds and the sequence counts as ended, which the
    // next frame turns back into running.
    Show(1);
    EXPECT_EQ(r.animFrame, 19);
    EXPECT_EQ(r.animSequence, -1);
    Show(1);
    EXPECT_EQ(r.animSequence, 0);
    // A lean held to its end unwinds the whole list.
    r.sideSpeed = 0x5000;
    Show(8);
    EXPECT_EQ(r.animFrame, 23);
    r.sideSpeed = 0;
    EXPECT_EQ(Show(5), (std::vector<int>{23, 22, 21, 20, 19}));
}

TEST_F(AnimationTest, CharacterThreesWaterRunUnwindsAndHoldsAgainstLesserChoices) {
    Player& r = testing_support::PlaceRacer(0, 3, 0, 0, 0, 0);
    r.onGround = 1, r.forwardSpeed = 0x8000, r.specialAnim = 2;
    EXPECT_EQ(Show(4), (std::vector<int>{85, 86, 87, 88}));
    // Leaving the water run plays the exit list backwards from the mirrored point: 4 entries in
    // become entry 16 - 4 of list 12 (88, 87, ...).
    r.specialAnim = 0;
    EXPECT_EQ(Show(3), (std::vector<int>{88, 87, 86}));
    EXPECT_EQ(r.animSequence, 12);
    // The exit holds against a new lean (priority), then ends.
    r.sideSpeed = 0x9000;
    Show(1);
    EXPECT_EQ(r.animSequence, 12);
    EXPECT_EQ(r.animFrame, 85);
    Show(1);
    EXPECT_EQ(r.animSequence, -1);
    EXPECT_EQ(r.animFrame, 85);
    Show(1);
    EXPECT_EQ(r.animSequence, 3);
}

TEST_F(AnimationTest, ASpringLaunchWithoutAListOfItsOwnRunsTheNextList) {
    for (int c : {3, 4}) {
        Player& r = testing_support::PlaceRacer(0, c, 0, 0, 0, 0);
        r.onGround = 0;
        r.animSequence = 16;
        SelectRacerAnimation(&r);
        EXPECT_EQ(r.animSequence, 16) << c;
        EXPECT_EQ(r.animFrame, 105) << c; // the first frame of list 17
    }
    // The crouch of character 2 unwinds from its sixth frame.
    Player& r = testing_support::PlaceRacer(0, 2, 0, 0, 0, 0);
    r.onGround = 1, r.dashCharge = 2;
    Show(8);
    EXPECT_EQ(r.animSequence, 10);
    r.dashCharge = 0;
    std::vector<int> back = Show(6);
    std::vector<int> expected = Frames(2, 10);
    EXPECT_EQ(back, std::vector<int>(expected.rbegin(), expected.rend()));
}

TEST(FlipBooks, TheQuadsScrollByTheSpeedAndTheMenuRow) {
    ScenePolygon polys[2] = {};
    for (auto& p : polys)
        for (auto& uv : p.texCoords) uv[0] = (200 + 3) * 65536 + 5, uv[1] = 96 * 65536;
    ScrollQuadUVs(polys, 2, 128 * 65536, 96 * 65536, 90 * 65536);
    EXPECT_EQ(polys[1].texCoords[3][0], 128 * 65536 + ((203 * 65536 + 5) & 0x7FFFF));
    EXPECT_EQ(polys[1].texCoords[3][1], 90 * 65536);

    // Character 5's four quads from its polygon 48.
    CharacterModels[5].firstPolygon = 100, CharacterModels[5].polygonCount = 60;
    for (int i = 148; i < 152; ++i)
        for (auto& uv : ModelPolygons[i].texCoords) uv[0] = 0, uv[1] = 96 * 65536;
    FlipBookV[0] = 96 * 65536;
    Player r{};
    r.type = 5, r.forwardSpeed = 0x8000; // b = 16
    RaceCounters[CYCLE3] = 1, FrameCounter = 2;
    AnimateRacerUVs5(&r);
    EXPECT_EQ(FlipBookV[0], 80 * 65536);
    EXPECT_EQ(ModelPolygons[148].texCoords[0][1], 80 * 65536);
    EXPECT_EQ(ModelPolygons[151].texCoords[2][0], (128 + 16) * 65536);
    RaceCounters[CYCLE3] = 0; // every other frame the speed counts half
    AnimateRacerUVs5(&r);
    EXPECT_EQ(FlipBookV[0], 88 * 65536);
    r.forwardSpeed = -5;
    AnimateRacerUVs5(&r);
    EXPECT_EQ(ModelPolygons[150].texCoords[1][1], 96 * 65536);
    FrameCounter = 3;
    AnimateCharUVsMenu(5);
    EXPECT_EQ(FlipBookV[0], 80 * 65536);
    FrameCounter = 4;
    AnimateCharUVsMenu(5);
    EXPECT_EQ(ModelPolygons[149].texCoords[0][1], 64 * 65536);
    // A model without the quads is left alone.
    CharacterModels[5].polygonCount = 40;
    AnimateCharUVsMenu(5);
    EXPECT_EQ(FlipBookV[0], 64 * 65536);
    FlipBookV[0] = 96 * 65536;
}
