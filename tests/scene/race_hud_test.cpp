// The race display of a view and the overlay over the screen: the sprites of every mode, view
// class, podium and countdown against lists worked out from the layout, the values that pick
// cells kept on their strips, the countdown voices, and the 3D device queueing the same sprites.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "core/app_state.h"
#include "core/batch_state.h"
#include "core/pause_state.h"
#include "data/data_state.h"
#include "net/net_state.h"
#include "platform/calllog.h"
#include "race/net_game.h"
#include "race/race_state.h"
#include "raster/polygon_tables.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/scene/course_fixture.h"

namespace {

// SetUp stores these numbers in TPageRoles, so the page of a drawn sprite can be compared with a
// constant. They must stay distinct, because Queued reads and empties one vertex list per page.
constexpr int HUD = 9, HUD2 = 10, FX = 11; // the fixture's race display and effects pages

// A sprite as (page, x, y, w, h) in virtual pixels and its cell (u, v, tw, th).
struct Sprite {
    int page, x, y, w, h, u, v, tw, th;
    // Gives the equality the list comparisons use and the order Queued and Sorted sort by: member
    // order, so page first, then x, then y.
    auto operator<=>(const Sprite&) const = default;
};
// Lets a failed comparison print a sprite in the same field order as the brace initialisers of the
// expected lists.
std::ostream& operator<<(std::ostream& os, const Sprite& s) {
    return os << "{" << s.page << ", " << s.x << ", " << s.y << ", " << s.w << ", " << s.h << ", " << s.u
              << ", " << s.v << ", " << s.tw << ", " << s.th << "}";
}
using Sprites = std::vector<Sprite>;

// A global because the render table takes a plain function, which cannot carry a pointer to the
// test. Sprites pile up here in draw order until someone clears it, so a test that calls the
// overlay directly clears it first.
Sprites Drawn;
void RecordSprite(const DrawListPrim* p) {
    // Texture coordinates are 16.16 fixed point, and corners 0 and 2 are opposite corners of the
    // quad. The far corner is inclusive, hence the + 1 on sizes: a far U of 0x0FFFFF plus 1 is 16
    // << 16, so a cell starting at u 8 measures 8 texels wide.
    const int u = p->v[0].U >> 16, v = p->v[0].V >> 16;
    Drawn.push_back({p->page, p->v[0].x, p->v[0].y, p->v[2].x - p->v[0].x + 1, p->v[2].y - p->v[0].y + 1, u,
                     v, ((p->v[2].U + 1) >> 16) - u, ((p->v[2].V + 1) >> 16) - v});
}

// Joins two lists and keeps their order, which matters because the software lists are compared in
// draw order. The left list is taken by value, so the shared pieces stay unchanged.
Sprites operator+(Sprites a, const Sprites& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Reference pieces, from the layout of the display. Times and lap times are 0.
Sprites Time0(int x, int y) {
    // Eight sprites: the six digits first, then the two separators, although the separators lie
    // between the digits on screen. Tests index into this order, for example sprite 3 is the digit
    // at offset 56. Digit cells are 8 texels wide, so the separator's cell at u 80 follows the ten
    // digits.
    Sprites out;
    for (int dx : {0, 16, 40, 56, 80, 96}) out.push_back({HUD2, x + dx, y, 16, 32, 0, 136, 8, 16});
    for (int dx : {34, 74}) out.push_back({HUD2, x + dx, y, 6, 32, 80, 136, 3, 16});
    return out;
}
// The same eight-sprite order as Time0 in the small font: 6-texel digits drawn 12 wide, with the
// separator after the ten digits at u 60.
Sprites Lap0(int x, int y) {
    Sprites out;
    for (int dx : {0, 12, 28, 40, 56, 68}) out.push_back({HUD2, x + dx, y, 12, 16, 0, 128, 6, 8});
    for (int dx : {24, 52}) out.push_back({HUD2, x + dx, y, 4, 16, 60, 128, 2, 8});
    return out;
}
// Three laps of eight sprites, 18 pixels apart. The shift of 32 lines up the right edges: with x =
// 512 a lap ends at 544 + 80 = 624, and the total time ends at 512 + 112 = 624.
Sprites Laps0(int x) {
    return Lap0(x + 32, 52) + Lap0(x + 32, 70) + Lap0(x + 32, 88);
}
// Digit d is found by its place on the strip: 3 is the cell at u 24. The caller keeps d within
// 0..9, since u 80 is already the separator.
Sprite Digit(int x, int y, int d) {
    return {HUD2, x, y, 16, 32, 8 * d, 136, 8, 16};
}
// The ring cells run backwards along their strip, so frame 3 is at u 16 * 12 = 192. The count is
// passed as hundreds, tens and units, because leading zeros are drawn.
Sprites Rings(int ringFrame, int h, int t, int u) {
    return {{FX, 16, 16, 32, 32, 16 * (15 - ringFrame), 0, 16, 16},
            Digit(56, 16, h),
            Digit(72, 16, t),
            Digit(88, 16, u)};
}
// Characters 0..9 fill the strip up to u 160. Character 10 would begin there, on top of the cell
// of place number 1, which is why such a value has to draw nothing.
Sprite SmallFace(int x, int y, int c) {
    return {HUD2, x, y, 32, 32, 16 * c, 216, 16, 16};
}
// The row at v 232 holds 24-texel cells. Tests recognise a face by v 216 (small) or v 232 (large),
// so those two rows must not be used by another sprite they count.
Sprite LargeFace(int x, int y, int c) {
    return {HUD2, x, y, 48, 48, 24 * c, 232, 24, 24};
}
// Places count from 1, so the first cell is at u 160 and place 5 is at u 224.
Sprite PlaceNumber(int x, int y, int p) {
    return {HUD2, x, y, 32, 16, 144 + 16 * p, 224, 16, 8};
}
// Expects a place of 1..5, as it indexes the table with place - 1 unchecked. The tests for other
// places expect an empty list instead of calling this.
Sprite Banner(int x, int y, int w, int h, int place) {
    const int cells[5][4] = {
        {192, 169, 63, 43}, {0, 212, 64, 44}, {64, 212, 64, 44}, {128, 212, 64, 44}, {192, 212, 63, 43}};
    const int* c = cells[place - 1];
    return {HUD, x, y, w, h, c[0], c[1], c[2], c[3]};
}
// A counter reading n out of 5: icon, digit, slash, total. x moves the icon alone, because the
// digits and slash stand at fixed columns. The cell (u, v) selects the icon: (176, 112) for
// tokens, (128, 112) for balloons.
Sprites OneOfFive(int x, int y, int u, int v, int n) {
    return {{HUD2, x, y, 32, 32, u, v, 16, 16},
            Digit(56, y, n),
            {HUD2, 74, y + 4, 10, 26, 172, 138, 5, 13},
            Digit(84, y, 5)};
}
// Drawn at twice the cell size. The lose cell starts at v 145, directly under this one (108 + 37),
// and is one texel taller.
Sprite Win(int x) {
    return {HUD, x, 82, 192, 74, 64, 108, 96, 37};
}
Sprite Lose(int x) {
    return {HUD, x, 82, 192, 76, 64, 145, 96, 38};
}

// Racers of the fixture: racer 0 (character 0) runs second with 7 rings; racers 1..4 are
// characters 6, 7, 5, 9 in places 1, 3, 4, 5.
constexpr int TYPES[PLAYERS] = {0, 6, 7, 5, 9};
// Indexed by racer, not by place. Racer 0 is put second on purpose, so a display that confused
// index order with place order would fail.
constexpr int PLACES_OF[PLAYERS] = {2, 1, 3, 4, 5};

// The grand-prix standings of the fixture's racers in a roomy view, racers in index order.
Sprites Standings() {
    Sprites out;
    for (int i = 0; i < PLAYERS; ++i) {
        // The row comes from the place and the list order from the index: racer 0, second, is
        // listed first but sits at y 180, below racer 1 at 136. Its large face is 48 pixels
        // against 32, so it moves 8 up and 8 left to keep the same centre, and its number moves
        // right to clear it.
        const int y = 136 + 44 * (PLACES_OF[i] - 1);
        if (i == 0)
            out = out + Sprites{LargeFace(24, y - 8, TYPES[i]), PlaceNumber(74, y + 24, PLACES_OF[i])};
        else
            out = out + Sprites{SmallFace(32, y, TYPES[i]), PlaceNumber(66, y + 16, PLACES_OF[i])};
    }
    return out;
}

// A 640 x 480 view whose virtual pixels are screen pixels, the display pages at fixed numbers and
// the software sprites recorded.
class RaceHud : public course_testing::BatchTest {
  protected:
    // Runs before every test and puts the whole race state at known values, because the display
    // reads it from globals. The base set-up comes first so that the values written here are the
    // ones that stay.
    void SetUp() override {
        BatchTest::SetUp();
        // The clip edges are inclusive, so they are one less than the width and height.
        ViewClipRight = 639, ViewClipBottom = 479, ViewWidth = 640, ViewHeight = 480;
        ViewScaleX = ViewScaleY = 512;
        TPageRoles[TPAGEROLE_RACEDISPLAY] = HUD;
        TPageRoles[TPAGEROLE_RACEDISPLAY2] = HUD2;
        TPageRoles[TPAGEROLE_EFFECTS] = FX;
        // What the test found, recorded by the first set-up only: a repeated one would take the
        // recorder and the fixture's own values for the ones to put back.
        if (!recorded_) {
            recorded_ = true;
            saved_ = pRender;
            // The order of these four must match the tie in TearDown. They have the same type, so
            // a swap would compile and restore the wrong globals.
            net_ = {NetworkGame, NetworkLobbyGame, NetSyncScheme, AllGo};
            std::copy(std::begin(ProgressRecord.CharacterStatus), std::end(ProgressRecord.CharacterStatus),
                      status_);
        }
        // Sprite3D is the one entry given a function, so a sprite is recorded only if the display
        // draws it through that entry.
        recorder_.Sprite3D = RecordSprite;
        pRender = &recorder_;
        Drawn.clear();
        // A game on this machine alone, so the countdown is not held for other players and the
        // session notice stays off.
        NetworkGame = NetworkLobbyGame = 0, NetSyncScheme = 1, AllGo = 1;
        // Status 0 counts as locked, which keeps the token counter in the grand-prix display on
        // the island.
        std::fill(std::begin(ProgressRecord.CharacterStatus), std::end(ProgressRecord.CharacterStatus), 0);
        for (int i = 0; i < PLAYERS; ++i) {
            // Starts from an empty racer so that balloons, lap times, timers and tag state of an
            // earlier case do not add or change sprites.
            Players[i] = Player{};
            Players[i].type = int16_t(TYPES[i]);
            Players[i].position = int16_t(PLACES_OF[i]);
        }
        Players[0].rings = 7;
        RACERCOUNT = 5, VIEWCOUNT = 1, SplitSideBySide = 0;
        Course = COURSE_ISLAND, GameMode = MODE_GRANDPRIX, SubMode = SUB_RACE, PlaybackKind = PLAYBACK_LIVE;
        // Zero counters keep the podium and the countdown sign off. Ring frame 3 and two tokens
        // are the values the expected lists are built with.
        PodiumCounter = Countdown = StartTimer = 0, RingFrame = 3, TokenCount = 2, FrameCounter = 0;
        RaceCounters[CYCLE16] = 0;
        ShowMiniMap = 0;
    }
    void TearDown() override {
        // The render table points into this fixture object, so it has to be put back before the
        // object goes away.
        pRender = saved_;
        Drawn.clear();
        std::tie(NetworkGame, NetworkLobbyGame, NetSyncScheme, AllGo) = net_;
        std::copy(std::begin(status_), std::end(status_), ProgressRecord.CharacterStatus);
        for (Player& p : Players) p = Player{};
        plat::StopCallLog();
        BatchTest::TearDown();
    }
    // The software display of the racer of a view.
    Sprites Software(int view = 0) {
        // Clears the recorder, draws once and returns a copy, so a result stays valid when the
        // next call reuses the global list.
        Drawn.clear();
        S3D_DrawHUD(&Players[view]);
        return Drawn;
    }
    // What the 3D device queued on the three pages, each with its depth and colour checked.
    Sprites Queued(float z = 10.0f) {
        // Turns the queued vertices back into sprites and empties the queues, so it must run after
        // each device draw that a later check should not see. The queues are split by page and the
        // draw order across pages is lost, hence the sorted result: compare it with Sorted(list).
        Sprites out;
        for (int page : {HUD, HUD2, FX}) {
            // Four vertices make a sprite, with corners 0 and 2 opposite. The far corner is
            // exclusive here, so the sizes need no + 1, unlike in RecordSprite.
            for (int k = 0; k + 3 < VerticeCount[page]; k += 4) {
                const plat::TLVertex* q = &Vertice[page][k];
                EXPECT_EQ(q[0].color, 0xFFE0E0E0u);
                // rhw is the reciprocal of the depth, so 0.1 stands for depth 10.
                EXPECT_NEAR(1.0f / q[0].rhw, z, 1e-3f);
                // Device coordinates are fractions of a 256-texel page. Adding a half before
                // truncating absorbs float error: 135.9999 still reads as 136.
                const auto texel = [](float t) { return int(t * 256.0f + 0.5f); };
                out.push_back({page, int(q[0].sx), int(q[0].sy), int(q[2].sx - q[0].sx),
                               int(q[2].sy - q[0].sy), texel(q[0].tu), texel(q[0].tv),
                               texel(q[2].tu) - texel(q[0].tu), texel(q[2].tv) - texel(q[0].tv)});
            }
            VerticeCount[page] = IndexCount[page] = 0;
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    static Sprites Sorted(Sprites s) {
        std::sort(s.begin(), s.end());
        return s;
    }

    bool recorded_ = false;
    PolygonFunctionTable* saved_ = nullptr;
    PolygonFunctionTable recorder_{};
    // NetworkGame, NetworkLobbyGame, NetSyncScheme and AllGo, in that order, as the first set-up
    // found them.
    std::tuple<int32_t, int32_t, int32_t, int32_t> net_;
    int32_t status_[PROGRESS_CHARACTERS] = {};
};

// Compares complete lists, so an extra sprite, a lacking one or a changed draw order fails in the
// software half. The device half checks the same sprites without their order.
TEST_F(RaceHud, EveryModeInAWideRoomyView) {
    struct Case {
        const char* what;
        int32_t mode, sub;
        Sprites want;
    };
    const Sprites rings = Rings(3, 0, 0, 7);
    const Case cases[] = {
        {"grand prix", MODE_GRANDPRIX, SUB_RACE,
         Time0(512, 16) + Laps0(512) + rings + Standings() + OneOfFive(16, 432, 176, 112, 2)},
        {"multiplayer race", MODE_MULTIPLAYER, SUB_RACE,
         Time0(512, 16) + Laps0(512) + rings + Sprites{Banner(16, 404, 80, 60, 2)}},
        {"multiplayer balloon hunt", MODE_MULTIPLAYER, SUB_BALLOONS,
         Time0(512, 16) + rings + OneOfFive(16, 432, 128, 112, 4)},
        {"time attack forward", MODE_TIMEATTACK, SUB_FORWARD, Time0(512, 16) + Laps0(512)},
        {"time attack reverse", MODE_TIMEATTACK, SUB_REVERSE, Time0(512, 16) + Laps0(512)},
        {"tag", MODE_TIMEATTACK, SUB_TAG,
         Time0(512, 16) + Sprites{SmallFace(24, 104, 6), LargeFace(16, 168, 7), SmallFace(24, 248, 5),
                                  SmallFace(24, 320, 9)}},
        {"balloon hunt", MODE_TIMEATTACK, SUB_BALLOONS, Time0(512, 16) + OneOfFive(16, 432, 128, 112, 4)},
        {"hidden-character introduction", MODE_HIDDENINTRO, SUB_RACE, rings},
        {"hidden-character race", MODE_HIDDENRACE, SUB_RACE,
         Time0(512, 16) + Laps0(512) + rings + Sprites{Banner(16, 404, 80, 60, 2)}},
    };
    // Both values are set for the whole table, because only some modes show them: the balloons
    // appear in the two hunts, and the tag state makes racer 2, character 7, the large face in
    // tag. Tag rows are 72 apart from y 104, so its row is 176, less 8 for the large face.
    Players[0].balloons = 4;
    Players[2].aiTagState = 2;
    for (const Case& c : cases) {
        GameMode = c.mode, SubMode = c.sub;
        EXPECT_EQ(Software(), c.want) << c.what;
        // The 3D device lays out the same sprites, all at depth 10.
        D3D_DrawHUD(0);
        EXPECT_EQ(Queued(), Sorted(c.want)) << c.what;
    }
}

TEST_F(RaceHud, TheTotalTimeSumsTheLapsWithoutTheirRecordMarks) {
    GameMode = MODE_TIMEATTACK;
    // 60 + 120 gives 180 ticks, which reads as 3 seconds. The mark is a flag inside the stored lap
    // time, and adding it to the sum would change the total.
    Players[0].lapTimes[0] = 60 | LAPRECORD_MARK;
    Players[0].lapTimes[1] = 120;
    const Sprites s = Software();
    ASSERT_EQ(s.size(), 8u + 24u);
    // Sprite 3 is the units digit of the seconds. Sprites 8 and 16 below are the first digits of
    // laps one and two, and the record colour is the same strip 64 texels further along.
    EXPECT_EQ(s[3], Digit(512 + 56, 16, 3)) << "00:03:00";
    EXPECT_EQ(s[8].u, 64 + 0) << "the first lap in the record colour";
    EXPECT_EQ(s[16].u, 0);
}

TEST_F(RaceHud, TheTokenCounterWhileTheCoursesHiddenCharacterIsLocked) {
    struct Case {
        int32_t course, status;
        bool shown;
    } cases[] = {{COURSE_ISLAND, 0, true}, {COURSE_ISLAND, 1, true},   {COURSE_ISLAND, 2, false},
                 {COURSE_RUIN, 2, false},  {COURSE_EMERALD, 0, false}, {COURSE_CITY, 0, true}};
    // The counter depends on the course and on one character's status: 0 and 1 show it, 2 hides
    // it, and on COURSE_EMERALD it is absent even at status 0.
    for (const Case& c : cases) {
        Course = c.course;
        std::fill(std::begin(ProgressRecord.CharacterStatus), std::end(ProgressRecord.CharacterStatus), 0);
        // The status that matters is stored at the course number plus 4. The others are reset on
        // each pass so that an earlier case cannot decide this one.
        ProgressRecord.CharacterStatus[c.course + 4] = c.status;
        const Sprites s = Software();
        // Looks for the token icon at its exact place and cell, so the digits beside it have no
        // influence.
        const bool shown =
            std::find(s.begin(), s.end(), Sprite{HUD2, 16, 432, 32, 32, 176, 112, 16, 16}) != s.end();
        EXPECT_EQ(shown, c.shown) << c.course << " " << c.status;
    }
}

TEST_F(RaceHud, NarrowViewsLoseTheWideElements) {
    // A balloon hunt in four views with the mini-map on; character 3 shows its special-move icon.
    GameMode = MODE_MULTIPLAYER, SubMode = SUB_BALLOONS, VIEWCOUNT = 4, ShowMiniMap = 1;
    Players[0].type = 3, Players[0].balloons = 1;
    // One pixel under the limit of 160: the time, rings, counter and map all go, and the icon
    // moves from x 472 to 592.
    ViewWidth = 159;
    EXPECT_EQ(Software(), (Sprites{{HUD2, 592, 16, 32, 32, 144, 112, 16, 16}}))
        << "the icon 120 to the right";
    ViewWidth = 160;
    const Sprites s = Software();
    const Sprites want = Time0(512, 16) + Sprites{{HUD2, 472, 16, 32, 32, 144, 112, 16, 16}} +
                         Rings(3, 0, 0, 7) + OneOfFive(16, 432, 128, 112, 1);
    // Guards the iterator arithmetic below. Just the start of the list is compared, because the
    // sprites the mini-map puts after its first are not the subject here.
    ASSERT_GT(s.size(), want.size());
    EXPECT_EQ(Sprites(s.begin(), s.begin() + long(want.size())), want);
    EXPECT_EQ(s[want.size()], (Sprite{HUD2, 432, 304, 192, 160, 128, 0, 96, 80})) << "the mini-map follows";
}

TEST_F(RaceHud, LapTimesAndPlaceNumbersNeedARoomyView) {
    struct Case {
        int32_t views, side, width;
        bool roomy;
    } cases[] = {{1, 0, 320, true}, {1, 0, 319, false}, {2, 0, 319, false}, {2, 0, 640, true},
                 {2, 1, 160, true}, {2, 1, 159, false}, {4, 0, 320, true},  {4, 0, 200, false}};
    // The limit is 320 for a view across the whole screen or one of four, and 160 when two views
    // stand side by side. The cases sit on both sides of it, such as 320 and 319.
    for (const Case& c : cases) {
        VIEWCOUNT = c.views, SplitSideBySide = c.side, ViewWidth = c.width;
        const Sprites s = Software();
        // Counts by texture row: v 128 holds the lap digits and separators (3 laps of 8 make 24),
        // and v 224 holds the place numbers, one for each of the five racers.
        const auto count = [&](int v) {
            return std::count_if(s.begin(), s.end(),
                                 [v](const Sprite& p) { return p.page == HUD2 && p.v == v; });
        };
        EXPECT_EQ(count(128), c.roomy ? 24 : 0) << c.views << " " << c.side << " " << c.width;
        EXPECT_EQ(count(224), c.roomy ? 5 : 0) << c.views << " " << c.side << " " << c.width;
    }
    // Two side-by-side views move the time and the icon left.
    VIEWCOUNT = 2, SplitSideBySide = 1, ViewWidth = 320, GameMode = MODE_MULTIPLAYER;
    // Character 4 needs ten rings for its icon, so the count is set to exactly that.
    Players[0].type = 4, Players[0].rings = 10;
    const Sprites s = Software();
    // Both elements move by 320: the time from 512 to 192, the icon from 472 to 152. The icon is
    // sprite 32, after 8 sprites of time and 24 of laps.
    EXPECT_EQ(Sprites(s.begin(), s.begin() + 8), Time0(192, 16));
    EXPECT_EQ(s[32], (Sprite{HUD2, 152, 16, 32, 32, 160, 112, 16, 16}));
}

TEST_F(RaceHud, TheSpecialMoveIcon) {
    struct Case {
        int type, rings, timer, cycle;
        bool shown;
    } cases[] = {
        {3, 0, 0, 0, true},    {3, 0, 150, 0, false}, {3, 0, 300, 0, false}, {3, 0, 301, 7, true},
        {3, 0, 301, 8, false}, {4, 10, 0, 0, true},   {4, 9, 0, 0, false},   {8, 10, 0, 0, true},
        {8, 50, 5, 0, false},  {0, 50, 0, 0, false},
    };
    GameMode = MODE_TIMEATTACK;
    // Character 3 depends on its timer: shown at 0, hidden up to 300, then blinking with the first
    // half of the 16-step cycle, so step 7 shows and step 8 hides. Characters 4 and 8 need at
    // least ten rings and a timer of 0. Character 0 has no icon.
    for (const Case& c : cases) {
        Players[0].type = int16_t(c.type), Players[0].rings = int16_t(c.rings);
        Players[0].specialTimer = int16_t(c.timer), RaceCounters[CYCLE16] = c.cycle;
        const Sprites s = Software();
        // Searches by position, because the cell differs from character to character while the
        // place stays the same.
        const bool shown =
            std::any_of(s.begin(), s.end(), [](const Sprite& p) { return p.x == 472 && p.y == 16; });
        EXPECT_EQ(shown, c.shown) << c.type << " " << c.rings << " " << c.timer << " " << c.cycle;
    }
}

TEST_F(RaceHud, ValuesOffTheirStripsDrawNothing) {
    GameMode = MODE_MULTIPLAYER;
    struct Case {
        const char* what;
        void (*set)();
        Sprites want; // what the ring counter and the place banner show
    } cases[] = {
        {"rings below 0 read 000", [] { Players[0].rings = -5; },
         Rings(3, 0, 0, 0) + Sprites{Banner(16, 404, 80, 60, 2)}},
        {"rings above 999 read 999", [] { Players[0].rings = 1234; },
         Rings(3, 9, 9, 9) + Sprites{Banner(16, 404, 80, 60, 2)}},
        {"no banner for place 0", [] { Players[0].position = 0; }, Rings(3, 0, 0, 7)},
        {"no banner for place 6", [] { Players[0].position = 6; }, Rings(3, 0, 0, 7)},
    };
    // Each case starts over, so a value set by the one before cannot leak in. The mode is set
    // again after that, since the set-up chooses grand prix.
    for (const Case& c : cases) {
        Restart();
        GameMode = MODE_MULTIPLAYER;
        c.set();
        const Sprites s = Software();
        // Skips the 32 sprites of the total time and the laps. What follows must be exactly the
        // ring counter and, where there is one, the banner.
        EXPECT_EQ(Sprites(s.begin() + 32, s.end()), c.want) << c.what;
    }
    // The token and balloon counters show one digit; a count outside 0..9 leaves its digit out.
    Restart();
    // A count of 12 has no single digit, so the counter keeps its icon, slash and total: three
    // sprites at the end of the list instead of four.
    TokenCount = 12;
    Players[3].type = 10, Players[4].position = 9; // a peer's character and place
    Sprites s = Software();
    EXPECT_EQ(Sprites(s.end() - 3, s.end()), (Sprites{{HUD2, 16, 432, 32, 32, 176, 112, 16, 16},
                                                      {HUD2, 74, 436, 10, 26, 172, 138, 5, 13},
                                                      Digit(84, 432, 5)}));
    // Three faces remain from five racers: racer 3 drops out for its character and racer 4 for its
    // place.
    EXPECT_EQ(std::count_if(s.begin(), s.end(), [](const Sprite& p) { return p.v == 216 || p.v == 232; }), 3)
        << "no face for character 10 nor for place 9";
    Restart();
    GameMode = MODE_TIMEATTACK, SubMode = SUB_TAG;
    // Character -1 lies before the strip. Being tagged does not bring its face back, so three of
    // the four opponents follow the eight sprites of the time.
    Players[2].type = -1, Players[2].aiTagState = 2;
    EXPECT_EQ(Software().size(), 8u + 3u);
}

TEST_F(RaceHud, ThePodium) {
    PodiumCounter = 1;
    // Listed by racer but placed by finishing position: first stands at x 176 and each further
    // place 64 to the right, so racer 0, second, is at 240.
    const Sprites row = {SmallFace(240, 400, 0),   PlaceNumber(240, 382, 2), SmallFace(176, 400, 6),
                         PlaceNumber(176, 382, 1), SmallFace(304, 400, 7),   PlaceNumber(304, 382, 3),
                         SmallFace(368, 400, 5),   PlaceNumber(368, 382, 4), SmallFace(432, 400, 9),
                         PlaceNumber(432, 382, 5)};
    const Sprite podium = {HUD, 64, 32, 512, 48, 0, 0, 256, 24};
    EXPECT_EQ(Software(), (Sprites{Banner(256, 96, 128, 96, 2), podium} + row));
    Players[0].position = 4;
    ViewWidth = 300;
    Sprites narrowRow;
    // A narrow view loses the place numbers but keeps the faces, which are picked out by their row
    // v 216.
    for (const Sprite& s : row)
        if (s.v == 216) narrowRow.push_back(s);
    // Fourth place is 176 + 3 * 64 = 368. Racer 3 is still fourth as well, so two faces share that
    // spot; places are not checked for duplicates.
    narrowRow[0].x = 368;
    EXPECT_EQ(Software(), (Sprites{Banner(256, 96, 128, 96, 4)} + narrowRow)) << "no podium banner for 4th";
    NetworkGame = 1;
    EXPECT_EQ(Software(), Sprites{Banner(256, 96, 128, 96, 4)});
    NetworkGame = 0;

    GameMode = MODE_HIDDENINTRO;
    EXPECT_EQ(Software(), (Sprites{{HUD, 94, 64, 324, 52, 0, 24, 162, 26},
                                   {HUD, 448, 64, 100, 54, 0, 50, 50, 27},
                                   {HUD, 111, 128, 418, 52, 0, 77, 209, 26}}));
    // The hidden-character race: the player won when the hidden character finished behind.
    GameMode = MODE_HIDDENRACE;
    // Racer 1 is the hidden character, so the result is decided by comparing its place with that
    // of racer 0.
    Players[0].position = 1, Players[1].position = 2;
    EXPECT_EQ(Software(), (Sprites{Win(224)}));
    Players[0].position = 2, Players[1].position = 1;
    EXPECT_EQ(Software(), (Sprites{Lose(224)}));

    // Two players: the winner's view shows the win banner, the other the lose banner.
    GameMode = MODE_MULTIPLAYER, VIEWCOUNT = 2, Players[0].position = 2, Players[1].position = 1;
    // Side by side, both banners start at x 64, centred in a 320-wide half. Stacked, they stand on
    // opposite sides, with centres at 192 and 448, 128 either way from the middle.
    for (int side : {0, 1}) {
        SplitSideBySide = side;
        EXPECT_EQ(Software(1), (Sprites{Win(side ? 64 : 96)})) << side;
        EXPECT_EQ(Software(0), (Sprites{Lose(side ? 64 : 352)})) << side;
    }
    // With three views there is no longer a win or lose banner; the player's place is shown
    // instead, and place 7 has none.
    VIEWCOUNT = 3;
    EXPECT_EQ(Software(0), (Sprites{Banner(256, 96, 128, 96, 2)}));
    Players[0].position = 7;
    EXPECT_TRUE(Software(0).empty());
}

TEST_F(RaceHud, TheCountdownSignGrows) {
    // In this mode the ring counter is the whole display, so whatever else appears is the sign.
    GameMode = MODE_HIDDENINTRO;
    Players[0].rings = 0;
    struct Case {
        int32_t countdown, start;
        Sprites sign;
    } cases[] = {
        {60, 0, {}},
        {59, 0, {{HUD, 256, 86, 128, 68, 0, 108, 64, 34}}},
        {30, 0, {{HUD, 179, 45, 282, 150, 0, 108, 64, 34}}},
        {29, 0, {{HUD, 256, 86, 128, 68, 0, 142, 64, 34}}},
        {1, 0, {{HUD, 182, 47, 276, 146, 0, 142, 64, 34}}},
        {0, 60, {{HUD, 256, 86, 128, 68, 0, 176, 64, 34}}},
        {0, 1, {{HUD, 99, 3, 442, 234, 0, 176, 64, 34}}},
        {0, 0, {}},
    };
    // The cell changes at 59, 29 and start timer 60, and each sign begins at twice its cell size,
    // 128 x 68. It then widens by about 5.3 pixels a frame: 282 wide at 30, 29 frames later. The
    // centre stays at (320, 120), for example 179 + 282 / 2 = 320.
    for (const Case& c : cases) {
        Countdown = c.countdown, StartTimer = c.start;
        EXPECT_EQ(Software(), Rings(3, 0, 0, 0) + c.sign) << c.countdown << " " << c.start;
    }
    // Split views put the centre in their own half.
    Countdown = 59, VIEWCOUNT = 2;
    SplitSideBySide = 0;
    // The sign is drawn last, so back() finds it. Stacked views move its centre to y 60, and
    // side-by-side views move it to x 160.
    EXPECT_EQ(Software().back(), (Sprite{HUD, 256, 26, 128, 68, 0, 108, 64, 34}));
    SplitSideBySide = 1;
    EXPECT_EQ(Software().back(), (Sprite{HUD, 96, 86, 128, 68, 0, 108, 64, 34}));
}

TEST_F(RaceHud, AHeldNetworkCountdownBlinksSet) {
    // Recognises the sign by its cell row 142, since its size and position depend on the
    // countdown.
    const auto setShown = [this] {
        const Sprites s = Software();
        return std::any_of(s.begin(), s.end(), [](const Sprite& p) { return p.page == HUD && p.v == 142; });
    };
    Countdown = 3;
    NetworkGame = 1, NetSyncScheme = 3, AllGo = 0;
    std::vector<int> shown, want;
    // The display reads this same global, so it serves as the loop counter. Of 16 frames, 0..6 are
    // blank and 7..15 show the sign.
    for (FrameCounter = 0; FrameCounter < 32; ++FrameCounter) shown.push_back(setShown());
    for (int f = 0; f < 32; ++f) want.push_back(f % 16 >= 7);
    EXPECT_EQ(shown, want);
    NetworkGame = 0, NetworkLobbyGame = 1;
    // Frame 0 is in the blank part of the blink. A sign that blinks is therefore absent here, and
    // one that is present in the cases below must be steady.
    FrameCounter = 0;
    EXPECT_FALSE(setShown()) << "the lobby's race holds too";
    // Every go arrived, another scheme, or no network: SET stays.
    for (auto [game, scheme, go] : {std::tuple{1, 3, 1}, {1, 1, 0}, {0, 3, 0}}) {
        NetworkGame = game, NetworkLobbyGame = 0, NetSyncScheme = scheme, AllGo = go;
        EXPECT_TRUE(setShown()) << game << scheme << go;
    }
}

// What became of the session, in the name labels' font centred under the top row, for as long as
// its frames run, in a network race only.
TEST_F(RaceHud, ANetworkRaceShowsTheSessionNoticeWhileItsFramesRun) {
    GameMode = MODE_MULTIPLAYER;
    NetworkGame = 1;
    // Glyph numbers rather than characters, closed by GLYPH_END, which tells the display where the
    // line stops.
    const int32_t line[] = {0, 1, 37, GLYPH_END}; // "AB."
    std::copy(std::begin(line), std::end(line), NetRaceNotice);
    NetRaceNoticeFrames = 0;
    // The same race without the notice, taken first so that the lists below differ from it by the
    // notice alone. The notice is drawn before the other sprites, hence notice + race.
    const Sprites race = Software();
    // Label-font cells: A (64, 189) and B (70, 189) 6 wide, the period (169, 156) 4 wide, each
    // drawn twice as wide and 22 high; the line is 32 wide, so it starts at 320 - 16.
    const Sprites notice = {{HUD2, 304, 64, 12, 22, 64, 189, 6, 11},
                            {HUD2, 316, 64, 12, 22, 70, 189, 6, 11},
                            {HUD2, 328, 64, 8, 22, 169, 156, 4, 11}};
    NetRaceNoticeFrames = 1;
    EXPECT_EQ(Software(), notice + race);
    D3D_DrawHUD(0);
    EXPECT_EQ(Queued(), Sorted(notice + race));
    NetworkGame = 0;
    // Drawn while a notice frame is still left, then compared with a draw at 0, so the missing
    // network game is what hides the line.
    const Sprites alone = Software();
    NetRaceNoticeFrames = 0;
    EXPECT_EQ(alone, Software()) << "a race of this machine alone shows none";
}

TEST_F(RaceHud, TheCountdownVoicesBelongToRacerZero) {
    GameMode = MODE_MULTIPLAYER, VIEWCOUNT = 2;
    // Filters the call log down to the sound calls, because drawing logs other calls too.
    const auto voices = [] {
        std::vector<std::string> out;
        for (const std::string& s : plat::CallLog())
            if (s.starts_with("PlaySfx")) out.push_back(s);
        return out;
    };
    struct Case {
        int32_t countdown, start;
        const char* voice;
    } cases[] = {{59, 0, "PlaySfx(53)"},
                 {29, 0, "PlaySfx(54)"},
                 {0, 60, "PlaySfx(55)"},
                 {58, 0, nullptr},
                 {0, 59, nullptr}};
    // A voice belongs to the first frame of each sign: 59 speaks and 58 is silent. Both views are
    // drawn, yet one voice is expected, so the second racer's view must not repeat it.
    for (const Case& c : cases) {
        Countdown = c.countdown, StartTimer = c.start;
        const std::vector<std::string> want =
            c.voice ? std::vector<std::string>{c.voice} : std::vector<std::string>{};
        plat::StartCallLog();
        Software(0);
        Software(1);
        EXPECT_EQ(voices(), want) << "software, racer 0 of two views " << c.countdown << " " << c.start;
        // Starts the log again so the software half's voice is not counted for the device. The
        // views are drawn in reverse order here, so the voice cannot simply belong to whichever
        // view comes first.
        plat::StartCallLog();
        D3D_DrawHUD(1);
        D3D_DrawHUD(0);
        // Called just to empty the vertex queues before the next case.
        Queued();
        EXPECT_EQ(voices(), want) << "3D device, view 0 " << c.countdown << " " << c.start;
    }
    // A network player whose own racer is not racer 0 hears none.
    NetworkGame = 1, VIEWCOUNT = 1, Countdown = 59;
    plat::StartCallLog();
    Software(2);
    D3D_DrawHUD(2);
    EXPECT_TRUE(voices().empty());
    // Has to come before the next draw: leftovers of view 2 would otherwise look like sprites of a
    // view past the racers.
    Queued();
    D3D_DrawHUD(PLAYERS); // a view past the racers draws nothing
    EXPECT_TRUE(Queued().empty());
}

TEST_F(RaceHud, TheDeviceRunsTheWarningFirstAndStacksTheMiniMap) {
    ShowMiniMap = 1;
    GameMode = MODE_TIMEATTACK;
    RaceCounters[CYCLE2] = 0; // the ghost's marker shows
    plat::StartCallLog();
    D3D_DrawHUD(0);
    const std::vector<std::string> log = plat::CallLog();
    // Compares just the first three logged calls, so later ones may change without failing this
    // check.
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3),
              (std::vector<std::string>{"D3D_DrawHUD", "D3D_DrawWarning", "D3D_DrawMiniMap"}));
    // Four vertices a sprite: 8 for the time, 24 for the laps and 6 for the mini-map, which shares
    // this page, make 38 sprites and 152 vertices.
    EXPECT_EQ(VerticeCount[HUD2], 4 * (8 + 24 + 1 + 5));
    PlaybackKind = PLAYBACK_DEMO;
    Drawn.clear();
    S3D_DrawHUD(&Players[0]);
    EXPECT_EQ(Drawn.size(), 8u + 24u) << "no mini-map in playback";
}

// The overlay in the main view.
TEST_F(RaceHud, ThePlaybackLabelBlinksOnceASecond) {
    TickRate = 30;
    for (int32_t kind : {PLAYBACK_DEMO, PLAYBACK_REPLAY}) {
        PlaybackKind = kind, Paused = 1; // no pause panel in playback
        std::vector<int> shown;
        // Starting at 100 enters the blink in the middle: 100 % 30 = 10, so five frames show the
        // label, fifteen do not, and so on. Sixty frames cover two full periods.
        for (FrameCounter = 100; FrameCounter < 160; ++FrameCounter) {
            Drawn.clear();
            S3D_DrawOverlay();
            ASSERT_LE(Drawn.size(), 1u);
            if (!Drawn.empty()) {
                EXPECT_EQ(Drawn[0], (Sprite{HUD, 226, 214, 188, 52, 162, 24, 94, 26}));
            }
            shown.push_back(int(Drawn.size()));
        }
        std::vector<int> want;
        for (int f = 100; f < 160; ++f) want.push_back(f % 30 < 15);
        EXPECT_EQ(shown, want) << kind;
        // Frame 0 lies in the visible half of the blink, so the device must queue the label, at
        // depth 5 instead of the display's 10.
        FrameCounter = 0;
        D3D_DrawOverlay();
        EXPECT_EQ(Queued(5.0f), (Sprites{{HUD, 226, 214, 188, 52, 162, 24, 94, 26}}));
    }
    TickRate = 0; // never a division by zero
    Drawn.clear();
    S3D_DrawOverlay();
    EXPECT_TRUE(Drawn.empty());
}

TEST_F(RaceHud, ThePausePanelHighlightsTheCursorsEntry) {
    Paused = 0;
    S3D_DrawOverlay();
    EXPECT_TRUE(Drawn.empty());
    Paused = 1;
    // 0..2 name the three entries; 3 and -1 lie just outside and must leave the panel drawn with
    // nothing highlighted.
    for (int32_t cursor : {0, 1, 2, 3, -1}) {
        PauseSelection = cursor;
        Drawn.clear();
        S3D_DrawOverlay();
        // The panel comes first, so the title and entries are drawn over it. A highlighted entry
        // uses the cell 11 texels lower, v 61 instead of 50.
        Sprites want = {{HUD, 224, 192, 192, 128, 160, 104, 96, 64},
                        {HUD, 266, 180, 108, 26, 120, 194, 54, 13}};
        for (int k = 0; k < 3; ++k)
            want.push_back({HUD, 254, 220 + 24 * k, 132, 22, 50 + 66 * k, k == cursor ? 61 : 50, 66, 11});
        EXPECT_EQ(Drawn, want) << cursor;
        D3D_DrawOverlay();
        // The panel lies at depth 5, the title and entries over it at 4.
        for (int k = 0; k < VerticeCount[HUD]; k += 4)
            EXPECT_NEAR(1.0f / Vertice[HUD][k].rhw, k == 0 ? 5.0f : 4.0f, 1e-3f);
        // Emptied by hand, because Queued expects one depth for the sprites it reads and the panel
        // uses two.
        VerticeCount[HUD] = IndexCount[HUD] = 0;
    }
}

} // namespace
