// Computer racers on small hand-made routes: the route walk, branches, the node ring and the
// recovery, the lane rules, the ground commands, jump nodes, skill and rubber band, and racer
// against racer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/core_state.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "race/computer.h"
#include "race/computer_racers.h"
#include "race/computer_state.h"
#include "race/race_state.h"
#include "race/route.h"
#include "shell/shell_state.h"
#include "tests/support/race_harness.h"

namespace {

// A route table written straight into AIData: routes of nodes given as (left x, z, right x, z) in
// world units (stored with z negated, as the route files hold them).
class RouteTest : public ::testing::Test {
  protected:
    struct Node {
        int16_t lx, lz, rx, rz;
        int16_t branch = 0, link = 0;
        uint8_t linkNode = 0, jump = 0;
    };

    void SetUp() override {
        testing_support::ResetRaceForTest();
        std::memset(AIData, 0, sizeof AIData);
        GameSettings.Difficulty = 1;
        RACERCOUNT = 5;
        positionnum = 100;
        BandLow = -3, BandHigh = 10, BandScale = 80, RubberRange = 78;
        CurrentSkill = BaseSkill = 80;
        for (int i = 0; i < PLAYERS; ++i) {
            testing_support::PlaceRacer(i, i, 0, 0, 0, 0);
            RacerTable[i] = &Players[i];
        }
    }

    // Route r: its nodes follow the previous routes' in the node table.
    void AddRoute(const std::vector<Node>& nodes) {
        int32_t r = routes_++, first = used_;
        for (const Node& n : nodes) {
            int16_t w[7] = {
                n.lx, static_cast<int16_t>(-n.lz), n.rx, static_cast<int16_t>(-n.rz), 0, n.branch, n.link};
            uint8_t* p = AIData + AIROUTENODES_OFFSET + used_ * 16;
            std::memcpy(p, w, sizeof w);
            p[14] = n.linkNode;
            p[15] = n.jump;
            ++used_;
        }
        int32_t entry[2] = {static_cast<int32_t>(nodes.size()), first};
        std::memcpy(AIData + AIROUTETABLE_OFFSET + r * 8, entry, 8);
    }
    // n nodes 100 units apart along +z from z0, 200 units wide around x.
    static std::vector<Node> Straight(int n, int16_t x = 0, int16_t z0 = 0) {
        std::vector<Node> v;
        for (int i = 0; i < n; ++i)
            v.push_back({static_cast<int16_t>(x - 100), static_cast<int16_t>(z0 + 100 * i),
                         static_cast<int16_t>(x + 100), static_cast<int16_t>(z0 + 100 * i)});
        return v;
    }
    void SetBranch(int route, int character, uint8_t ahead, uint8_t behind, uint8_t band, uint8_t always,
                   uint8_t condition) {
        uint8_t* p =
            AIData + AIBRANCHTABLE_OFFSET + ((route - 1) * AIBRANCHBLOCK + character) * AIBRANCHRECORD;
        p[0] = ahead, p[1] = behind, p[2] = band, p[3] = always, p[4] = condition;
    }
    // The next random byte read will be b.
    static void NextByteIs(uint8_t b) {
        RandomByteCursor = 17;
        RandomBytes[17] = b;
    }

    Player& Racer(int i = 1) { return Players[i]; }

    int32_t routes_ = 0, used_ = 0;
};

TEST_F(RouteTest, AdvanceWrapsAtTheRouteEndAndFollowsLinks) {
    AddRoute(Straight(5));
    std::vector<Node> side = Straight(3, 500);
    side[2].link = 1; // back onto route 0
    side[2].linkNode = 4;
    AddRoute(side);
    Player& r = Racer();
    EmptyNodeRing(&r);
    int32_t node = 4, route = 0;
    EXPECT_EQ(AdvanceRouteNode(&r, &node, &route), 1);
    EXPECT_EQ(node, 0);
    EXPECT_EQ(route, 0);
    node = 1, route = 1;
    AdvanceRouteNode(&r, &node, &route);
    EXPECT_EQ(route, 1);
    EXPECT_EQ(node, 2);
    // From the linked node the route continues on route 0 at the link node.
    AdvanceRouteNode(&r, &node, &route);
    EXPECT_EQ(route, 0);
    EXPECT_EQ(node, 4);
    // A reversing racer steps down and wraps below 0.
    r.aiReverse = 1;
    EmptyNodeRing(&r);
    node = 0, route = 0;
    AdvanceRouteNode(&r, &node, &route);
    EXPECT_EQ(node, 4);
}

TEST_F(RouteTest, BranchIsTakenByTheChanceOfTheRandomByte) {
    std::vector<Node> main = Straight(6);
    main[2].branch = 2; // route 1 may be taken when leaving node 2
    AddRoute(main);
    AddRoute(Straight(3, 400));
    Player& r = Racer();
    r.type = 3;
    // Inside the band only the band and always chances count: R = byte * 100 >> 8.
    SetBranch(1, 3, 90, 90, 40, 0, 0);
    struct Case {
        uint8_t byte;
        int32_t route;
    } cases[] = {{101, 1}, {102, 1}, {103, 0}, {255, 0}, {0, 1}};
    for (const Case& c : cases) {
        EmptyNodeRing(&r);
        int32_t node = 2, route = 0;
        NextByteIs(c.byte);
        AdvanceRouteNode(&r, &node, &route);
        EXPECT_EQ(route, c.route) << "byte " << int{c.byte};
        EXPECT_EQ(node, c.route == 1 ? 0 : 3);
    }
    // Far ahead of player 1 the ahead chance counts, raised by the lead.
    r.progress = 40u << 21;
    Players[0].progress = 0;
    SetBranch(1, 3, 60, 0, 0, 0, 0);
    EmptyNodeRing(&r);
    int32_t node = 2, route = 0;
    NextByteIs(168); // R = 65 < 60 + 40 * 16 / 80 = 68
    AdvanceRouteNode(&r, &node, &route);
    EXPECT_EQ(route, 1);
    // No branches in tag.
    SubMode = SUB_TAG;
    SetBranch(1, 3, 0, 0, 100, 100, 0);
    EmptyNodeRing(&r);
    node = 2, route = 0;
    NextByteIs(0);
    AdvanceRouteNode(&r, &node, &route);
    EXPECT_EQ(route, 0);
}

TEST_F(RouteTest, BranchBehindAnUnopenedGateOnTheFactoryIsNeverTaken) {
    Course = COURSE_FACTORY;
    testing_support::TerrainBuilder tb(-1024, -1024, 64, 64);
    tb.AddFlatFloor(-900, -900, 900, 900, 0, 0, 0);
    int door = tb.AddWall({{-100, -60, 100}, {100, -60, 100}}, 0xFFFF);
    tb.AddGate(static_cast<int16_t>(door), -1, 0, 0, 5); // closed, costs 5 rings
    tb.Install();
    std::vector<Node> main = Straight(6);
    main[2].branch = 2;
    AddRoute(main);
    AddRoute(Straight(3, 400));
    Player& r = Racer();
    r.type = 2;
    r.rings = 50; // enough rings would do elsewhere, not on the factory
    SetBranch(1, 2, 100, 100, 100, 100, 1);
    for (uint8_t b : {0, 50, 200}) {
        EmptyNodeRing(&r);
        int32_t node = 2, route = 0;
        NextByteIs(b);
        AdvanceRouteNode(&r, &node, &route);
        EXPECT_EQ(route, 0);
    }
    Course = COURSE_ISLAND; // on the island the rings open the way
    EmptyNodeRing(&r);
    int32_t node = 2, route = 0;
    NextByteIs(0);
    AdvanceRouteNode(&r, &node, &route);
    EXPECT_EQ(route, 1);
}

TEST_F(RouteTest, BranchRecordsOutsideTheCoursesTableReadAsZero) {
    Course = COURSE_EMERALD; // two blocks of branch records only
    std::memset(AIData + AIBRANCHTABLE_OFFSET, 77, AIDATA_SIZE - AIBRANCHTABLE_OFFSET);
    EXPECT_EQ(BranchField(2, 3, 0), 77);
    EXPECT_EQ(BranchField(3, 0, 0), 0);
    EXPECT_EQ(BranchField(0, 0, 0), 0); // a branch to route 0 has no block
    EXPECT_EQ(BranchField(1, 16, 0), 0);
}

TEST_F(RouteTest, RetreatWalksBackThroughTheRecordedRunsAndAdvanceReplaysThem) {
    std::vector<Node> main = Straight(20);
    main[5].link = 2; // node 5 leads onto route 1
    main[5].linkNode = 0;
    AddRoute(main);
    std::vector<Node> side = Straight(4, 600);
    side[3].link = 1;
    side[3].linkNode = 12;
    AddRoute(side);
    Player& r = Racer();
    EmptyNodeRing(&r);
    int32_t node = 3, route = 0;
    std::vector<std::pair<int32_t, int32_t>> path;
    for (int i = 0; i < 8; ++i) {
        AdvanceRouteNode(&r, &node, &route);
        path.push_back({route, node});
    }
    // 4 5 | 0 1 2 3 | 12 13
    ASSERT_EQ(path.back(), (std::pair<int32_t, int32_t>{0, 13}));
    for (int i = 6; i >= 0; --i) {
        RetreatRouteNode(&r, &node, &route);
        EXPECT_EQ((std::pair<int32_t, int32_t>{route, node}), path[i]) << i;
    }
    // The oldest run is not left.
    RetreatRouteNode(&r, &node, &route);
    EXPECT_EQ(route, 0);
    EXPECT_EQ(node, 4);
    // Walking on again follows the recorded runs, not the links.
    node = 4;
    for (int i = 1; i < 8; ++i) {
        AdvanceRouteNode(&r, &node, &route);
        EXPECT_EQ((std::pair<int32_t, int32_t>{route, node}), path[i]) << i;
    }
}

TEST_F(RouteTest, AWalkOverCoincidentNodesOrAnEmptyRouteEnds) {
    std::vector<Node> same(6, Node{-100, 50, 100, 50}); // every node at the same place
    AddRoute(same);
    Player& r = Racer();
    InitComputerRacers();
    r.aiBudget = 1 << 20;
    UpdateRacerAI(&r);
    EXPECT_EQ(r.aiTargetX, -100 + 200 * r.aiLaneUsed / 256);
    EXPECT_EQ(r.aiTargetZ, 50);
    std::memset(AIData, 0, sizeof AIData); // no routes at all, as after a missing route file
    InitComputerRacers();
    UpdateRacerAI(&r);
    MoveComputerRacer(&r);
    EXPECT_EQ(r.aiNode, 0);
    EXPECT_EQ(r.aiRouteLength, 0);
}

TEST_F(RouteTest, TheTargetRunsAheadAlongTheRouteAtTheLane) {
    AddRoute(Straight(30));
    InitComputerRacers();
    Player& r = Racer();
    r.aiNode = 0;
    for (int i = 0; i < 5; ++i) UpdateRacerAI(&r);
    // Five frames of budget: the target lies ahead on the route at the racer's lane.
    EXPECT_GT(r.aiTargetZ, 100);
    EXPECT_EQ(r.aiTargetX, -100 + 200 * r.aiLaneUsed / 256);
    EXPECT_GE(r.aiLaneUsed, 64);
    EXPECT_LE(r.aiLaneUsed, 192);
    EXPECT_EQ(r.aiBudget >> 8, r.aiTargetZ - 100 * r.aiNode);
}

TEST_F(RouteTest, ABlockedRacerBacksOffItsBudgetThenReturnsToItsRunWithWallsOff) {
    AddRoute(Straight(200));
    InitComputerRacers();
    Player& r = Racer();
    r.x = 0, r.z = -600 * 4096; // far behind its target, never coming closer
    int f = 0;
    while (r.aiStepTarget > 0 && f < 100) UpdateRacerAI(&r), ++f;
    // Running ahead by more than the threshold turns the step back and starts the countdown.
    EXPECT_LT(r.aiStepTarget, 0);
    EXPECT_EQ(r.aiStepTarget, -r.aiStepBack);
    EXPECT_EQ(r.aiRecover, 150);
    EXPECT_EQ(r.aiBoost, 1);
    // When the countdown runs out the racer goes back to the last node of its latest run.
    int32_t k = r.aiRingWrite;
    int32_t last = r.aiRingNodes[k] + r.aiRingCounts[k] - 1;
    r.aiRecover = 1;
    r.aiDistance = 0;
    UpdateRacerAI(&r);
    EXPECT_EQ(r.aiNoWalls, 120);
    EXPECT_EQ(r.aiRingRead, r.aiRingWrite);
    EXPECT_EQ(r.aiNode, last);
    EXPECT_EQ(r.aiStepTarget, r.aiStepNormal);
    // A budget that has walked far since the countdown began cancels it.
    r.aiRecover = 50;
    r.aiDistance = 800000;
    UpdateRacerAI(&r);
    EXPECT_EQ(r.aiRecover, 0);
    EXPECT_EQ(r.aiNoWalls, 119);
}

TEST_F(RouteTest, AFollowerCloseBehindTakesTheOvertakeLaneWhoseSideAlternates) {
    AddRoute(Straight(50));
    InitComputerRacers();
    Player &a = Racer(1), &b = Racer(2);
    b.aiRoute = a.aiRoute = 0;
    a.aiNode = 10;
    b.aiNode = 14; // four nodes ahead
    std::vector<int> lanes;
    for (int use = 0; use < 30; ++use) {
        a.aiNode = 10;
        UpdateRacerAI(&a);
        lanes.push_back(a.aiLaneTarget);
        a.aiLaneTarget = 0;
    }
    for (int use = 0; use < 12; ++use) EXPECT_EQ(lanes[use], 128 + 48) << use;
    for (int use = 12; use < 21; ++use) EXPECT_EQ(lanes[use], 128 - 48) << use;
    for (int use = 21; use < 30; ++use) EXPECT_EQ(lanes[use], 128 + 48) << use;
    // Five nodes ahead is no longer close.
    a.aiNode = 10;
    b.aiNode = 15;
    a.aiLaneTarget = 77;
    a.aiLane = 0;
    UpdateRacerAI(&a);
    EXPECT_EQ(a.aiLaneTarget, 77);
}

TEST_F(RouteTest, GroundCommandsByTheirConditions) {
    testing_support::TerrainBuilder tb(-1024, -1024, 64, 64);
    tb.AddFlatFloor(-500, -500, 500, 500, 0, 0, 0, 2); // quads 0 and 1
    tb.Install();
    AddRoute(Straight(60, 0, -500));
    struct Case {
        uint8_t byte;
        int16_t reverse, ground;
        int16_t hold, heading; // expected heading hold and heading (hold 0: unchanged heading 999)
    } cases[] = {
        {0x14, 0, 1, 6, 0x400}, {0x14, 1, 1, 0, 999},   {0x14, 0, 0, 0, 999},   {0x24, 1, 1, 6, 0xC00},
        {0x24, 0, 1, 0, 999},   {0x32, 0, 1, 6, 0x200}, {0x32, 1, 1, 6, 0xA00}, {0x66, 1, 1, 6, 0x200},
        {0x63, 1, 1, 6, 0xF00}, {0x75, 1, 1, 6, 0x900}, {0xF9, 1, 1, 6, 0x100}, {0xF9, 0, 0, 0, 999},
    };
    for (const Case& c : cases) {
        InitComputerRacers();
        Player& r = Racer();
        r.aiReverse = c.reverse;
        r.onGround = c.ground;
        r.onFloor = 1;
        r.floorIndex = 0;
        r.floorQuad = 1;
        r.aiHeading = 999;
        AIData[AISTRIPMAP_OFFSET + 1] = c.byte;
        UpdateRacerAI(&r);
        EXPECT_EQ(r.aiHeadingHold, c.hold) << std::hex << int{c.byte} << " rev " << c.reverse;
        if (c.hold) {
            EXPECT_EQ(r.aiHeading, c.heading) << std::hex << int{c.byte} << " rev " << c.reverse;
        }
    }

    // Checkpoints only on entering the quad; the route change of command 4 once per leg.
    InitComputerRacers();
    Player& r = Racer();
    r.onFloor = 1, r.floorIndex = 0, r.floorQuad = 1, r.onGround = 1;
    r.x = 10 * 4096, r.y = -4096, r.z = 20 * 4096;
    AIData[AISTRIPMAP_OFFSET + 1] = 0x43;
    UpdateRacerAI(&r);
    EXPECT_EQ(r.aiCheckX, 10 * 4096);
    EXPECT_EQ(r.aiCheckRoute, 3);
    EXPECT_EQ(r.aiResync, 1);
    r.x = 30 * 4096;
    r.aiResync = 0;
    UpdateRacerAI(&r); // the same quad: no new checkpoint, but the leg's route change again
    EXPECT_EQ(r.aiCheckX, 10 * 4096);
    EXPECT_EQ(r.aiResync, 1);

    // Go to node: (byte & 0x7F) * 2, six nodes on when running backwards, kept inside the route.
    struct Goto {
        uint8_t byte;
        int16_t reverse;
        int32_t node;
    } gotos[] = {{0x85, 0, 10}, {0x85, 1, 4}, {0x81, 1, 56}, {0x80, 1, 54}, {0xC0, 0, 8}};
    for (const Goto& g : gotos) {
        InitComputerRacers();
        Player& q = Racer();
        q.aiReverse = g.reverse;
        q.onFloor = 1, q.floorIndex = 0, q.floorQuad = 1;
        q.aiBudget = 12345;
        AIData[AISTRIPMAP_OFFSET + 1] = g.byte;
        UpdateRacerAI(&q);
        EXPECT_EQ(q.aiRingWrite, 0);
        EXPECT_EQ(q.aiRingRoutes[0], AIRING_EMPTY);
        // The node the command set, walked on by this frame's budget (200 + one step < one node).
        EXPECT_EQ(q.aiNode, g.node) << std::hex << int{g.byte} << " rev " << g.reverse;
    }
}

TEST_F(RouteTest, JumpCommandsAndJumpNodes) {
    testing_support::TerrainBuilder tb(-1024, -1024, 64, 64);
    tb.AddFlatFloor(-500, -500, 500, 500, 0, 0, 0, 2);
    tb.Install();
    std::vector<Node> nodes = Straight(10, 0, -500);
    AddRoute(nodes);
    // Jump command: p & 3 = 1 plain jump, 2 with air time A, on entering the quad, by direction.
    struct Case {
        uint8_t byte;
        int16_t type, reverse;
        int16_t jump, air;
    } cases[] = {{0x01, 1, 0, 1, 0},
                 {0x02, 1, 0, 1, 30 * (256 - 80) / 256},
                 {0x06, 1, 0, 0, 0},
                 {0x06, 1, 1, 1, 30 * (256 - 80) / 256},
                 {0x03, 1, 0, 0, 0}};
    for (const Case& c : cases) {
        InitComputerRacers();
        Player& r = Racer();
        r.type = c.type;
        r.aiReverse = c.reverse;
        r.onFloor = 1, r.floorIndex = 0, r.floorQuad = 1, r.onGround = 1;
        r.aiTargetX = 5000; // far from any jump node
        AIData[AISTRIPMAP_OFFSET + 1] = c.byte;
        UpdateRacerAI(&r);
        EXPECT_EQ(r.aiJump, c.jump) << std::hex << int{c.byte};
        EXPECT_EQ(r.aiAirTime, c.air) << std::hex << int{c.byte};
    }
    // A jump node near the target point sets the air time of its flag, scaled by the skill.
    AIData[AISTRIPMAP_OFFSET + 1] = 0;
    for (uint8_t flag : {2, 4}) {
        AIData[AIROUTENODES_OFFSET + 3 * 16 + 15] = flag;
        InitComputerRacers();
        Player& r = Racer(2);
        r.aiNode = 3;
        r.z = -200 * 4096;
        r.aiTargetX = 10, r.aiTargetZ = -200; // 10 units from the racer
        UpdateRacerAI(&r);
        EXPECT_EQ(r.aiJump, 1);
        EXPECT_EQ(r.aiAirTime, (flag == 2 ? 34 : 69) * (256 - 80) / 256);
    }
    // The course-4 long leap.
    Course = COURSE_RUIN;
    AIData[AISTRIPMAP_OFFSET + 1] = 0x03;
    InitComputerRacers();
    Player& r = Racer();
    r.onFloor = 1, r.floorIndex = 0, r.floorQuad = 1, r.onGround = 1;
    r.aiTargetX = 5000;
    UpdateRacerAI(&r);
    EXPECT_EQ(r.aiJump, 0x1000);
    EXPECT_EQ(r.vy, -0x14000);
    EXPECT_EQ(r.vx, 0x46186);
}

TEST(ComputerSkill, BaseSkillByCourseDifficultyAndCharacter) {
    struct Case {
        int32_t course, difficulty, character, subMode, gameMode;
        uint16_t skill;
    } cases[] = {
        {1, 1, 0, 0, 0, 74}, // 80 - 48 * 4 / 32
        {4, 0, 3, 2, 0, 32}, // (56 - 3) / 2 = 26, minus 26 / 3 = 18, clamped
        {1, 0, 5, 0, 0, 56},  {1, 2, 5, 0, 0, 128}, {2, 2, 0, 0, 0, 86}, // 128 - 229 * 6 / 32
        {2, 0, 0, 0, 0, 42},                                             // 56 - 229 * 2 / 32
        {4, 2, 0, 0, 0, 91},                                             // 121 - 121 / 4 at difficulty 2
        {4, 1, 0, 0, 0, 51},  // 80 - 38 * 4 / 32 = 76, minus 76 / 3
        {5, 0, 9, 0, 0, 128}, // character 9 on the emerald course races at level 5
        {3, 0, 0, 0, 3, 125}, // the hidden-character introduction too
    };
    for (const Case& c : cases) {
        testing_support::ResetRaceForTest();
        Course = c.course;
        SubMode = c.subMode;
        GameMode = c.gameMode;
        Players[0].type = static_cast<int16_t>(c.character);
        EXPECT_EQ(ComputeBaseSkill(c.difficulty), c.skill)
            << "course " << c.course << " difficulty " << c.difficulty << " character " << c.character;
    }
}

TEST_F(RouteTest, RubberBandThresholds) {
    RubberRange = 78; // f / 2 = 39, f / 4 = 19
    BandLow = -3;
    struct Case {
        int32_t lead; // route points the rival leads player 1 by
        uint16_t base, before, after;
    } cases[] = {
        {40, 80, 80, 40},   {39, 80, 80, 70},   {20, 80, 80, 70},  {19, 80, 99, 80},
        {-5, 80, 99, 80},   {-6, 80, 99, 99},   {-39, 80, 99, 99}, {-40, 80, 99, 120},
        {-79, 80, 99, 100}, {-79, 180, 0, 200}, {40, 60, 0, 32},   {20, 36, 0, 32},
    };
    for (const Case& c : cases) {
        BaseSkill = c.base;
        CurrentSkill = c.before;
        Players[0].position = 3;
        Players[0].progress = 200u << 21;
        Racer(2).position = 1;
        Racer(2).progress = static_cast<uint32_t>(200 + c.lead) << 21;
        RaceCounters[CYCLE5] = 0;
        UpdateRubberBand();
        EXPECT_EQ(CurrentSkill, c.after) << "lead " << c.lead << " base " << c.base;
    }
    // With player 1 in the lead the racer in second place is the rival.
    Players[0].position = 1;
    Racer(1).position = 4;
    Racer(2).position = 3;
    Racer(3).position = 2;
    Racer(3).progress = Players[0].progress - (50u << 21);
    BaseSkill = 80, CurrentSkill = 0;
    UpdateRubberBand();
    EXPECT_EQ(CurrentSkill, 120);
}

TEST_F(RouteTest, AStuckRacerReturnsToItsCheckpoint) {
    AddRoute(Straight(40));
    InitComputerRacers();
    Player& r = Racer(3);
    r.aiSkill = 80;
    r.aiCheckX = 50 * 4096, r.aiCheckY = -4096, r.aiCheckZ = 1500 * 4096;
    r.aiCheckRoute = 0;
    r.x = 77 * 4096;
    int served = 0;
    while (r.x == 77 * 4096 && served < 1000) {
        RaceCounters[CYCLE5] = 3;
        UpdateRubberBand();
        ++served;
    }
    EXPECT_EQ(served, (960 - 2 * 80) / 5); // served every fifth frame, +5 a serve
    EXPECT_EQ(r.z, 1500 * 4096);
    // In the same serve it picks up the route at the nearest node with a fresh budget.
    EXPECT_EQ(r.aiNode, 15);
    EXPECT_EQ(r.aiBudget, 2000);
    EXPECT_EQ(r.aiResync, 2);
    UpdateRubberBand();
    UpdateRubberBand();
    EXPECT_EQ(r.aiResync, 0); // back to zero at 4
}

TEST_F(RouteTest, AFinishedRacerKeepsItsSpeedsWhenTheSkillChanges) {
    InitComputerRacers();
    Player& r = Racer();
    int32_t top = r.aiTopSpeed;
    CurrentSkill = 150;
    r.laps = 3;
    ApplyRacerSkill(&r);
    EXPECT_EQ(r.aiTopSpeed, top);
    r.laps = 2;
    ApplyRacerSkill(&r);
    EXPECT_EQ(r.aiSkill, 150);
    EXPECT_EQ(r.aiTopSpeed, CharacterStats[r.type][STAT_TOPSPEED] * 36 / 32 * (150 + 128) / 256);
    EXPECT_EQ(r.aiStepNormal, (150 + 128) * 4500 >> 8);
}

// ---- racer against racer -------------------------------------------------------------------------

class ContactTest : public RouteTest {
  protected:
    // Racer i moving from (x0, z0) to (x1, z1) this frame, in world units.
    static void Moving(Player& r, int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
        r.prevX = x0 * 4096, r.prevZ = z0 * 4096, r.x = x1 * 4096, r.z = z1 * 4096;
        r.prevY = r.y = 0;
        r.vx = (x1 - x0) * 4096, r.vz = (z1 - z0) * 4096;
    }
};

TEST_F(ContactTest, PathsThatCrossWithinAFrameCollide) {
    Player &a = Players[0], &b = Racer();
    a.aiRadius = b.aiRadius = 20;
    Moving(a, -40, 0, 40, 0);
    Moving(b, 0, -40, 0, 40); // the end points are 56 units apart, but they cross on the way
    CollideRacers(&a, &b);
    EXPECT_EQ(a.flash, 0x30001);
    EXPECT_EQ(a.sound, 24);
    EXPECT_EQ(SpringSoundDelay, 5);
    // A warping racer passes through.
    a.flash = b.flash = 0;
    Moving(a, -40, 0, 40, 0);
    Moving(b, 0, -40, 0, 40);
    b.warping = 4;
    CollideRacers(&a, &b);
    EXPECT_EQ(a.flash, 0);
    // Racers that stay apart do not touch.
    b.warping = 0;
    Moving(a, 0, 0, 0, 10);
    Moving(b, 41, 0, 41, 10);
    CollideRacers(&a, &b);
    EXPECT_EQ(a.flash, 0);
}

TEST_F(ContactTest, TouchingRacersArePushedApartByTheirSpeed) {
    Player &a = Players[0], &b = Racer();
    Moving(a, 0, 0, 0, 0);
    Moving(b, 0, 0, 0, 0);
    a.vx = b.vx = 1600;
    BounceRacers(&a, &b, 30 * 4096, 0, 0, 0);
    // Both slowed to 14/16, then b pushed along +x and a back by the least push (v = 7).
    int32_t push = ((30 * 4096) / 8 * 7) >> 3;
    EXPECT_EQ(b.vx, 1400 + push);
    EXPECT_EQ(a.vx, 1400 - push);
    // Fast racers part harder, up to v = 20.
    Moving(a, 0, 0, 0, 200);
    Moving(b, 0, 0, 0, 200);
    a.vx = b.vx = 0;
    BounceRacers(&a, &b, 30 * 4096, 0, 0, 0);
    EXPECT_EQ(b.vx, ((30 * 4096) / 8 * 20) >> 3);
}

TEST_F(ContactTest, TagCatchesEachComputerRacerOnce) {
    SubMode = SUB_TAG;
    TokenCount = 0;
    Player &a = Players[0], &b = Racer();
    a.aiRadius = b.aiRadius = 20;
    for (int touch = 0; touch < 2; ++touch) {
        Moving(a, 0, 0, 10, 0);
        Moving(b, 30, 0, 30, 0);
        b.flash = 0;
        CollideRacers(&a, &b);
        EXPECT_EQ(b.aiTagState, 2);
        EXPECT_EQ(TokenCount, 1);    // the second touch counts no token
        EXPECT_EQ(b.flash, 0x30001); // but still bounces
    }
    // Only racer 0 catches.
    Player& c = Racer(2);
    Moving(c, 0, 0, 10, 0);
    Player& d = Racer(3);
    Moving(d, 30, 0, 30, 0);
    d.aiRadius = c.aiRadius = 20;
    CollideRacers(&c, &d);
    EXPECT_EQ(d.aiTagState, 0);
}

TEST_F(ContactTest, RacersOnOneSectionBumpWithinNinetyFiveUnits) {
    Player &a = Players[0], &b = Racer();
    for (int gap : {94, 95}) {
        a.stripMode = b.stripMode = 1;
        a.stripSection = b.stripSection = 2;
        a.stripU = 0, b.stripU = 0;
        a.stripV = 0, b.stripV = gap * 4096;
        a.stripVU = b.stripVU = 0;
        a.stripVV = 8192, b.stripVV = -8192;
        a.flash = b.flash = 0;
        BumpRacers(&a, &b);
        EXPECT_EQ(a.flash != 0, gap == 94) << gap;
    }
    // Head on along the section: they push apart along it.
    b.stripV = 50 * 4096;
    BumpRacers(&a, &b);
    EXPECT_GT(b.stripVV, -8192 * 14 / 16);
    EXPECT_LT(a.stripVV, 8192 * 14 / 16);
    // Different sections never bump.
    b.stripSection = 3;
    a.flash = 0;
    BumpRacers(&a, &b);
    EXPECT_EQ(a.flash, 0);
}

TEST_F(RouteTest, ComputerRacersStandStillInTheCountdownExceptForTheirHeadStartInTag) {
    AddRoute(Straight(50));
    InitRacerSkill(1);
    InitComputerRacers();
    Countdown = 100;
    StepComputerRacers();
    EXPECT_EQ(Racer().aiWobblePhase, 0);
    SubMode = SUB_TAG;
    Countdown = 60;
    StepComputerRacers();
    EXPECT_EQ(Racer().aiWobblePhase, 0);
    Countdown = 59;
    StepComputerRacers();
    EXPECT_EQ(Racer().aiWobblePhase, 1);
    EXPECT_EQ(StartDelay, 89);
}

} // namespace

namespace {

// Route data of any content (counts, links, branches, command bytes, jump flags) never takes a
// computer racer outside a table or into an endless walk.
TEST(ComputerRacersBadInput, AnyRouteDataIsWalkedSafely) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        testing_support::ResetRaceForTest();
        testing_support::TerrainBuilder tb(-1024, -1024, 64, 64);
        tb.AddFlatFloor(-900, -900, 900, 900, 0, 0, 0, 6);
        tb.AddWall({{-950, -60, 950}, {-950, -60, -950}}, 0xFFFF);
        tb.Install();
        uint32_t x = seed * 2654435761u;
        auto next = [&x] { return x = x * 1103515245u + 12345u, static_cast<uint8_t>(x >> 16); };
        for (int i = 0; i < AIDATA_SIZE; ++i) AIData[i] = next();
        if (seed & 1) { // plausible counts with wild nodes, links and branches
            for (int r = 0; r < AIROUTES; ++r) {
                int32_t entry[2] = {next() % 40, (next() << 2) % 1000};
                std::memcpy(AIData + AIROUTETABLE_OFFSET + r * 8, entry, 8);
            }
        }
        Course = 1 + static_cast<int32_t>(seed % 5);
        SubMode = seed == 4 ? 2 : 0;
        RACERCOUNT = 5;
        positionnum = seed == 2 ? 0 : 50;
        for (int i = 0; i < PLAYERS; ++i)
            testing_support::PlaceRacer(i, (i * 3 + static_cast<int>(seed)) % 10, 20 * i, 0, 0, 0);
        InitRacerSkill(Course);
        InitComputerRacers();
        for (int f = 0; f < 400; ++f) {
            RaceCounters[CYCLE5] = f % 5;
            Players[0].warping = static_cast<int16_t>(f % 7 == 0 ? 150 + f % 40 : 0);
            StepComputerRacers();
            for (int i = 1; i < PLAYERS; ++i) {
                Player& r = Players[i];
                ASSERT_GE(r.aiNode, 0);
                ASSERT_LT(r.aiNode, AIROUTENODES);
                r.warping = static_cast<int16_t>(f % 11 == 0 ? f : 0);
            }
        }
    }
}

} // namespace
