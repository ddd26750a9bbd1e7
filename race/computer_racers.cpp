/*
 * Turns skill, route nodes and commands laid in the ground into the motion of the computer racers.
 * Set-up computes the base skill, fills RacerTable and puts the racers on route 0. After that
 * UpdateRubberBand moves CurrentSkill with the gap to player 1, UpdateRacerAI walks a distance
 * budget along the route to a target point, and MoveComputerRacer steers and accelerates toward
 * that point. The racers share CurrentSkill and the overtaking side; the rest of their state sits
 * in the ai fields of Player. Route distances are counted in 1/256 units, positions and speeds in
 * 20.12.
 */
#include "race/computer_racers.h"

#include <cstring>

#include "core/random.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "platform/calllog.h"
#include "race/computer_state.h"
#include "race/fixed.h"
#include "race/homing_shots.h"
#include "race/movement.h"
#include "race/race_state.h"
#include "race/route.h"
#include "race/sections.h"
#include "race/terrain.h"

namespace {

// InitRacerStats scales these to 7/8, or to 9/8 in tag; player 1 keeps the bare value.
constexpr int16_t RacerRadius[CHARACTERS] = {20, 20, 28, 44, 44, 20, 20, 22, 40, 20};
// Frames a racer may slow its fall after a jump, before the skill scaling; 0 gives a plain jump.
constexpr int16_t AirTimeA[CHARACTERS] = {0, 30, 34, 0, 0, 0, 34, 0, 0, 0};
constexpr int16_t AirTimeB[CHARACTERS] = {0, 90, 69, 0, 0, 0, 0, 0, 0, 0};

// Flee distance in tag, by player 1's character (rows) and the computer racer's (columns).
constexpr uint8_t TagFlee[CHARACTERS][CHARACTERS] = {
    {16, 48, 24, 63, 56, 16, 30, 20, 40, 40}, {14, 16, 24, 60, 52, 16, 30, 20, 40, 40},
    {15, 44, 16, 62, 54, 16, 30, 20, 40, 40}, {8, 24, 26, 16, 25, 16, 30, 20, 40, 40},
    {13, 20, 18, 22, 16, 16, 30, 20, 40, 40}, {16, 48, 24, 63, 56, 16, 30, 20, 40, 40},
    {16, 48, 24, 63, 56, 16, 16, 20, 40, 40}, {16, 48, 24, 63, 56, 16, 30, 16, 40, 40},
    {16, 48, 24, 63, 56, 16, 30, 20, 16, 40}, {16, 48, 24, 63, 56, 16, 30, 20, 40, 16},
};

// Skill handicap by course 1..5 and player 1's character.
constexpr uint8_t SkillHandicap[5][CHARACTERS] = {
    {48, 64, 48, 64, 64, 0, 0, 0, 0, 0}, {229, 0, 0, 16, 0, 0, 0, 0, 0, 0},
    {16, 16, 16, 32, 32, 0, 0, 0, 0, 0}, {38, 43, 43, 48, 48, 0, 0, 0, 0, 0},
    {8, 16, 16, 40, 48, 0, 0, 0, 0, 0},
};

// Base skill by level 1..7; entry 0 for any other level.
constexpr int32_t SkillByLevel[8] = {40, 56, 72, 80, 104, 128, 160, 192};

// BandLow, BandHigh, BandScale, RubberRange by course 1..5.
constexpr int32_t CourseBands[5][4] = {
    {-3, 10, 80, 78}, {-4, 12, 96, 102}, {-3, 10, 80, 200}, {-3, 10, 80, 200}, {-2, 5, 32, 49},
};

// Three units a frame are added to vy in each frame of free motion. Positive vy is downward, so
// jumps set it negative.
constexpr int32_t GRAVITY = 0x3000;
// 37.5 units a frame in 20.12.
constexpr int32_t FALL_LIMIT = 0x25800;
// The three requests are bits of aiJump.
constexpr int16_t JUMP_REQUEST = 0x0001;
constexpr int16_t CHARGE_REQUEST = 0x0800;
constexpr int16_t LONGJUMP_REQUEST = 0x1000;
// A marker value of aiDrift and not a bit: ordinary drift stays within 4096 either way, so it
// can't be mistaken for one.
constexpr int16_t WALLSKIP_DRIFT = 0x4000;

// A type outside the table falls back to character 0, so the index stays in range.
const int32_t* Stats(const Player* r) {
    return CharacterStats[r->type >= 0 && r->type < CHARACTERS ? r->type : 0];
}
int32_t Character(const Player* r) {
    return r->type >= 0 && r->type < CHARACTERS ? r->type : 0;
}

int32_t Units(int32_t v) {
    return v >> 12;
}

// Takes 64-bit differences so that the squares don't overflow 32 bits; callers compare the square
// or take its root.
int64_t Distance2(int64_t dx, int64_t dz) {
    return dx * dx + dz * dz;
}

// Route points the racer leads player 1 by (with laps).
int32_t PointsAhead(const Player* r) {
    return static_cast<int32_t>(r->progress >> 21) - static_cast<int32_t>(Players[0].progress >> 21);
}

// Demo playback runs at difficulty 1 whatever the setting, which fixes both the base skill and the
// shot threshold.
int32_t DemoDifficulty() {
    return PlaybackKind == PLAYBACK_DEMO ? 1 : GameSettings.Difficulty;
}

// The budget and the node ring start over from the current node.
void RestartBudget(Player* r, int32_t budget) {
    // aiStep keeps its value; just the amount added to it in each frame goes back to normal.
    r->aiBoost = 0;
    r->aiProgress = 0;
    r->aiBudget = budget;
    r->aiStepTarget = r->aiStepNormal;
    // The recorded runs led to the old place on the route, so walking back over them from the new
    // node would be wrong.
    EmptyNodeRing(r);
}

// At skill 80, c is 208: the normal step is 3656, the back step 609, the threshold 446 and the
// maximum 19968, which is 78 units a frame.
void SetSteps(Player* r, int32_t skill) {
    int32_t c = skill + 128;
    r->aiStepNormal = static_cast<uint16_t>(c * 4500 >> 8);
    r->aiStepBack = static_cast<uint16_t>(c * 750 >> 8);
    r->aiStepThreshold = static_cast<int16_t>(c * 550 >> 8);
    r->aiStepMax = c * 96;
}

// Skill 128 makes c 256: acceleration is then exactly the character's own and top speed 9/8 of it.
void SetSpeeds(Player* r, int32_t skill) {
    const int32_t* st = Stats(r);
    int32_t c = skill + 128;
    r->aiTopSpeed = static_cast<int32_t>(int64_t{st[STAT_TOPSPEED]} * 36 / 32 * c / 256);
    r->aiAccel = st[STAT_ACCEL] * c / 256;
}

// ---- lane -----------------------------------------------------------------------------------------

bool RacerCloseAhead(const Player* r) {
    // Starts at 1, so player 1 is not a reason to change lanes.
    for (int i = 1; i < PLAYERS; ++i) {
        const Player* o = RacerTable[i];
        if (o == r || o->aiRoute != r->aiRoute) continue;
        // Counted in the direction of travel: for a reversed racer a lower node number is ahead.
        int32_t d = (o->aiNode - r->aiNode) * (r->aiReverse ? -1 : 1);
        if (d >= 1 && d <= 4) return true;
    }
    return false;
}

void UpdateLane(Player* r) {
    ++r->aiWobblePhase;
    r->aiWobble = static_cast<int16_t>(SinTable[(r->aiWobblePhase * 16) & ANGLE_MASK]);
    // The lane moves one step a frame, so a new target never makes the racer jump sideways.
    if (r->aiLane < r->aiLaneTarget) {
        ++r->aiLane;
    } else if (r->aiLane > r->aiLaneTarget) {
        --r->aiLane;
    } else {
        // Once the target is reached, the wobble makes it creep one step a frame to either side,
        // and the lane follows at once.
        if (r->aiWobble > 127)
            --r->aiLaneTarget;
        else if (r->aiWobble < 127)
            ++r->aiLaneTarget;
        r->aiLane = r->aiLaneTarget;
    }
    if (GameMode == MODE_HIDDENINTRO) {
        r->aiLaneTarget = 128;
    } else if (RacerCloseAhead(r)) {
        // The count and side are shared by all computer racers, so the side changes after a number
        // of uses, not frames: with the count at 8, the ninth use flips it. The target becomes 80
        // or 176.
        if (--OvertakeCount < 0) {
            OvertakeCount = 8;
            OvertakeLane = -OvertakeLane;
        }
        r->aiLaneTarget = static_cast<int16_t>(128 + OvertakeLane);
    }
    // The wobble goes into the used value and not into aiLane, so it doesn't add up from frame to
    // frame.
    int32_t used = r->aiLane + (r->aiWobble >> 9);
    r->aiLaneUsed = static_cast<int16_t>(used < 64 ? 64 : used > 192 ? 192 : used);
}

// ---- commands of the ground -----------------------------------------------------------------------

void Checkpoint(Player* r, int32_t route) {
    // UpdateRubberBand puts the racer back here when aiStuck reaches its limit; clearing aiStuck
    // starts that count again.
    r->aiCheckX = r->x;
    r->aiCheckY = r->y;
    r->aiCheckZ = r->z;
    r->aiStuck = 0;
    r->aiCheckRoute = static_cast<int16_t>(route);
}

// The 6 is also the factor on grip in MoveComputerRacer, and any nonzero value doubles the turn
// rate there. A commanded heading ends a running recovery.
void HoldHeading(Player* r, int32_t heading) {
    r->aiHeadingHold = 6;
    r->aiRecover = 0;
    r->aiNoWalls = 0;
    r->aiHeading = static_cast<int16_t>(heading & ANGLE_MASK);
}

// Better racers hang for a shorter time: 30 frames at skill 80 become 30 * 176 / 256 = 20.
int32_t AirTime(const Player* r, const int16_t* table) {
    return table[Character(r)] * (256 - r->aiSkill) / 256;
}

// Command 0: jumps, the charge of character 3 and the course leaps.
void JumpCommand(Player* r, int32_t p, bool newKey) {
    // Parameter 8 belongs to the charge alone; the random byte passes for 63 of its 256 values.
    if (p == 8) {
        if (newKey && r->type == 3 && NextRandomByte() > 192 && r->aiReverse == 0) r->aiJump = CHARGE_REQUEST;
        return;
    }
    // Bit 3 makes the jump a matter of chance, 33 of 256. The byte is drawn just on entering a
    // cell, so standing there doesn't repeat the try.
    if (p & 8) {
        if (!newKey || NextRandomByte() > 32) return;
    } else if (!newKey) {
        return;
    }
    // Bit 2 names the direction the jump is for. Parameter 13, binary 1101, is a chance jump, for
    // reversed racers, of the plain kind 1.
    if (((p >> 2) & 1) != r->aiReverse) return;
    int32_t dir = r->aiReverse ? -1 : 1;
    switch (p & 3) {
    case 1:
        r->aiJump = JUMP_REQUEST;
        r->aiAirTime = 0;
        break;
    case 2:
        r->aiJump = JUMP_REQUEST;
        r->aiAirTime = static_cast<int16_t>(AirTime(r, AirTimeA));
        break;
    case 3:
        if (Course == COURSE_FACTORY && r->aiRoute == 0) {
            // This leap writes the speeds itself and sets no request, since ComputerVertical would
            // replace vy with the character's own jump.
            r->motionState = 1;
            r->onGround = 0;
            r->vy = -0x3C000;
            r->vx = dir * 0x32906;
            r->vz = -0xC72;
            r->aiAirTime = 0;
        } else if (Course == COURSE_FACTORY) {
            r->aiJump = JUMP_REQUEST;
            r->aiAirTime = static_cast<int16_t>(AirTime(r, AirTimeB));
        } else if (Course == COURSE_RUIN) {
            r->aiJump = LONGJUMP_REQUEST;
            r->motionState = 1;
            // Must be cleared here: ComputerVertical drops all requests of a racer on the ground,
            // and the long jump bit has to last through the flight to raise the top speed.
            r->onGround = 0;
            r->vy = -0x14000;
            r->vx = dir * 0x46186;
            r->vz = 0;
        }
        break;
    default:
        break;
    }
}

void RunCommand(Player* r, uint8_t byte, bool newKey) {
    int32_t cmd = byte >> 4, p = byte & 15;
    bool ground = r->onGround != 0;
    bool rev = r->aiReverse != 0;
    // These commands use the low seven bits as half a node number: 0x95 gives 21 * 2 = 42, or 36
    // in reverse. They act on entry alone, or the racer would be pinned to that node.
    if (cmd >= 8 && cmd <= 14) {
        if (!newKey) return;
        int32_t node = (byte & 0x7F) * 2 - (rev ? 6 : 0);
        r->aiNode = WrapRouteNode(r->aiRoute, node);
        // Comes before RestartBudget, which copies the aiStepNormal that a changed skill sets
        // here.
        ApplyRacerSkill(r);
        RestartBudget(r, 200);
        return;
    }
    switch (cmd) {
    case 0:
        JumpCommand(r, p, newKey);
        break;
    case 1:
        // Headings come in sixteenths of a turn, 256 each; adding 8 to the parameter gives the
        // opposite direction.
        if (ground && !rev) HoldHeading(r, p * 256);
        break;
    case 2:
        if (ground && rev) HoldHeading(r, (p + 8) * 256);
        break;
    case 3:
        if (ground) HoldHeading(r, rev ? (p + 8) * 256 : p * 256);
        break;
    case 4:
        // The route changes now, the node later: aiResync 1 becomes 2 at the racer's next turn in
        // UpdateRubberBand, which then looks up the nearest node. Until the count is back at 0,
        // further route commands are ignored.
        if (r->aiResync == 0) {
            r->aiResync = 1;
            r->aiRoute = p;
        }
        if (newKey) Checkpoint(r, p);
        break;
    case 5:
        if (newKey) Checkpoint(r, p);
        break;
    case 6:
        // For corners: the reversed racer leaves a quarter turn off the forward heading. A
        // negative result is fine, as HoldHeading masks it: parameter 1 gives -768, which becomes
        // 3328.
        if (ground) HoldHeading(r, rev ? (p - 4) * 256 : p * 256);
        break;
    case 7:
        if (ground) HoldHeading(r, rev ? (p + 4) * 256 : p * 256);
        break;
    case 15:
        if (ground) HoldHeading(r, rev ? (p + 8) * 256 : p * 256);
        if (newKey) Checkpoint(r, r->aiRoute);
        break;
    default:
        break;
    }
}

void GroundCommands(Player* r) {
    uint8_t byte;
    uint16_t key;
    // The index is checked because the floor table is read with it below.
    bool onFloor = r->onFloor == 1 && r->floorIndex >= 0 && r->floorIndex < TERRAINFLOORCOUNT;
    if (onFloor) {
        int32_t quad = ReadFloor(r->floorIndex).firstQuad + r->floorQuad;
        byte = StripCommand(quad);
        key = static_cast<uint16_t>(quad & 0x7FFF);
    } else {
        int32_t cell = CellOf(r->x, r->z);
        byte = GridCommand(cell);
        // Grid cells get the top bit and floor quads have it masked off, so moving between the two
        // always counts as a new key. 0xFFFF stands for a place off the grid.
        key = cell < 0 ? 0xFFFF : static_cast<uint16_t>(cell + 0x8000);
    }
    bool newKey = key != r->aiLastCell;
    // Staying on one commanded cell suggests the racer is held up. Drift grows by 8 a frame from
    // 1, passes 240 after 30 frames and becomes the marker after 512.
    if (!newKey && byte != 0) {
        int32_t d = r->aiDrift + (r->aiDrift < 0 ? -8 : 8);
        r->aiDrift = static_cast<int16_t>(d > 4096 || d < -4096 ? WALLSKIP_DRIFT : d);
    } else {
        r->aiDrift = (NextRandomByte() & 2) ? 1 : -1;
    }
    // In the tag states other than 0 the ground gives no orders; the drift above is still kept up.
    if (r->aiTagState != 0) byte = 0;
    // A hold lasts one frame and must be commanded again in the next.
    r->aiHeadingHold = 0;
    RunCommand(r, byte, newKey);
    r->aiLastCell = key;
    if (r->aiTagState == 2) r->aiHeadingHold = 0;
    if (r->aiHeadingHold) {
        // Has to follow RunCommand, because HoldHeading clears aiNoWalls. It is 2 since Recovery
        // takes one off in the same frame.
        if (r->aiDrift == WALLSKIP_DRIFT) r->aiNoWalls = 2;
        if (r->aiDrift > 240)
            r->aiHeading = static_cast<int16_t>((r->aiHeading + r->aiDrift - 240) & ANGLE_MASK);
        if (r->aiDrift < -240)
            r->aiHeading = static_cast<int16_t>((r->aiHeading + r->aiDrift + 240) & ANGLE_MASK);
    }
}

// ---- budget and recovery --------------------------------------------------------------------------

// Back to the last recorded run, with the walls off for a while.
void ReturnToRing(Player* r) {
    r->aiBoost = 0;
    r->aiStepTarget = r->aiStepNormal;
    r->aiRingRead = r->aiRingWrite;
    r->aiNoWalls = 120;
    // The mask works as a modulo because AIRING is a power of two.
    int32_t k = r->aiRingWrite & (AIRING - 1);
    if (r->aiRingRoutes[k] != AIRING_EMPTY && r->aiRingCounts[k] > 0) {
        r->aiRoute = r->aiRingRoutes[k];
        // Takes the end of the run that lies furthest along the direction of travel: a run of 5
        // from node 40 gives 44 forward and 40 in reverse.
        r->aiNode = r->aiRingNodes[k] + (r->aiReverse ? 0 : r->aiRingCounts[k] - 1);
    }
    r->aiDistance = r->aiNodesWalked = r->aiProgress = r->aiBudget = 0;
}

void Recovery(Player* r) {
    if (r->aiNoWalls > 0) --r->aiNoWalls;
    if (r->aiRecover > 0) {
        // Covering 800000, or 3125 units, within the countdown proves the racer is free again;
        // otherwise it is put back on its recorded run when the count ends.
        if (int64_t{r->aiDistance} + r->aiBudget > 800000) {
            r->aiRecover = 0;
        } else if (--r->aiRecover == 0) {
            ReturnToRing(r);
        }
    }
}

void ProgressCheck(Player* r, int32_t groundX, int32_t groundZ) {
    int64_t t = Distance2(int64_t{Units(r->x)} - r->aiTargetX, int64_t{Units(r->z)} - r->aiTargetZ);
    int64_t g = Distance2(int64_t{groundX} - r->aiTargetX, int64_t{groundZ} - r->aiTargetZ);
    // The racer came nearer to the target and is within about 346 units of it, so the count of
    // fruitless progress starts over.
    if (g - t > 200 && t < 120000) {
        r->aiNodesWalked = r->aiProgress = r->aiBoost = 0;
        r->aiStepTarget = r->aiStepNormal;
    }
    // The target ran ahead while the racer came no nearer. A negative step target then slows the
    // walk and draws the target back toward the racer.
    if (r->aiStepTarget == r->aiStepNormal && r->aiProgress > r->aiStepThreshold) {
        if (!r->aiReverse) {
            ++r->aiBoost;
            // A recovery already running keeps its countdown, so repeated stalls can't put off its
            // end.
            if (r->aiRecover == 0) {
                r->aiRecover = 150;
                r->aiDistance = 0;
            }
        }
        r->aiStepTarget = -r->aiStepBack;
    }
    if (r->aiProgress < -450 && r->aiReverse) {
        r->aiBoost = 2;
        r->aiStepTarget = r->aiStepNormal;
    }
    // Far enough back: the walk goes forward again.
    if (r->aiProgress < -750) {
        r->aiBoost = 0;
        r->aiStepTarget = r->aiStepNormal;
    }
}

// aiStepTarget is added to aiStep in each frame, so it acts as an acceleration; aiStepMax bounds
// the step both ways.
void StepBudget(Player* r) {
    int32_t step = r->aiStep + r->aiStepTarget;
    r->aiStep = step > r->aiStepMax ? r->aiStepMax : step < -r->aiStepMax ? -r->aiStepMax : step;
    r->aiBudget += r->aiStep;
    if (r->warping > 2) {
        // The warp spline holds three words a point; the ride reads point warping / 3 - 1.
        int32_t point = r->warping / 3 - 1;
        if (point < 4) {
            EmptyNodeRing(r);
            r->aiBudget = 0;
        }
        // From point 4 on, this takes back the step added above, so the target moves by the length
        // of the spline entry instead.
        r->aiBudget -= r->aiStep;
        if (WarpSplinePoints != nullptr && point >= 0 && point < WARPSPLINEPOINTCOUNT) {
            const TrackPoint& w = WarpSplinePoints[point];
            r->aiBudget += 256 * ISqrt(int64_t{w.x} * w.x + int64_t{w.y} * w.y);
        }
    } else if (r->stripMode) {
        // On a strip the step is replaced by a much smaller fixed one: 228 at skill 80, under one
        // unit a frame.
        r->aiBudget += r->aiStepNormal / 16 - r->aiStep;
    }
}

// Walks the budget along the route and places the target point.
void WalkRoute(Player* r) {
    int32_t count = RouteCount(r->aiRoute);
    r->aiRouteLength = count;
    // An empty route leaves the target point where it was.
    if (count == 0) return;
    int32_t lane = r->aiLaneUsed;
    int32_t cx = 0, cz = 0, nx = 0, nz = 0, s = 0;
    // Nodes that coincide at the lane have no length: the walk stops after a bounded number of them.
    for (int32_t steps = 0; steps <= 2 * AIROUTENODES; ++steps) {
        // Read again in each pass, since advancing or retreating may lead to another route.
        r->aiRouteLength = RouteCount(r->aiRoute);
        int32_t node = r->aiNode, route = r->aiRoute;
        RouteNodePoint(ReadRouteNode(route, node), lane, cx, cz);
        PeekNextRouteNode(r, node, route);
        RouteNodePoint(ReadRouteNode(route, node), lane, nx, nz);
        s = ISqrt(Distance2(int64_t{nx} - cx, int64_t{nz} - cz));
        // A negative budget steps back a node and gains that segment's length, until the budget is
        // positive or the record ends.
        if (r->aiBudget < 0) {
            int32_t n = r->aiNode, rt = r->aiRoute;
            RetreatRouteNode(r, &n, &rt);
            if (n == r->aiNode && rt == r->aiRoute) { // the oldest recorded node: the walk stops there
                r->aiBudget = 0;
                break;
            }
            r->aiNode = n, r->aiRoute = rt;
            --r->aiNodesWalked;
            int32_t bx, bz;
            RouteNodePoint(ReadRouteNode(rt, n), lane, bx, bz);
            r->aiBudget += 256 * ISqrt(Distance2(int64_t{cx} - bx, int64_t{cz} - bz));
            continue;
        }
        // A budget of 30000 on a segment of 100 units pays 25600, moves one node on and carries
        // 4400 over, 17 units into the next.
        if (int64_t{r->aiBudget} >= int64_t{s} * 256) {
            int32_t n = r->aiNode, rt = r->aiRoute;
            if (AdvanceRouteNode(r, &n, &rt)) r->aiDistance += s * 256;
            r->aiNode = n, r->aiRoute = rt;
            ++r->aiNodesWalked;
            r->aiBudget -= s * 256;
            continue;
        }
        break;
    }
    int32_t along = r->aiBudget >> 8;
    // Guards the division: coinciding nodes put the target on the current node.
    if (s > 0) {
        r->aiTargetX = cx + static_cast<int32_t>(int64_t{nx - cx} * along / s);
        r->aiTargetZ = cz + static_cast<int32_t>(int64_t{nz - cz} * along / s);
    } else {
        r->aiTargetX = cx;
        r->aiTargetZ = cz;
    }
}

// ---- motion ---------------------------------------------------------------------------------------

// Vertical motion: jump requests, air time of the flying and gliding characters, gravity.
void ComputerVertical(Player* r) {
    // A spring flight has already applied gravity and moved y in this frame; going on would do
    // both twice.
    if (UpdateRacerJump(r)) return;
    const int32_t* st = Stats(r);
    // Tested before the ground branch, which would wipe the air time that was set together with
    // the request.
    if (r->aiJump & JUMP_REQUEST) {
        r->motionState = 1;
        r->onGround = 0;
        r->vy = -st[STAT_JUMP] * 4096 / 2;
        r->aiJump &= ~JUMP_REQUEST;
    } else if (r->onGround) {
        r->aiAirTime = 0;
        r->specialAnim = 0;
    } else if (r->aiAirTime > 0) {
        --r->aiAirTime;
        if (r->vy > 0) {
            if (r->type == 1) {
                r->specialAnim = 1;
                // Cancels the gravity added below, so the fall speed stays level while air time
                // lasts.
                r->vy -= 0x3000;
            } else if (r->type == 2 || r->type == 7) {
                r->specialAnim = 4;
                // Leaves 0x200 of gravity, a slow glide.
                r->vy -= 0x2E00;
            } else if (r->type == 0) {
                r->vy -= st[STAT_JUMP] * 4096 / 2;
                r->aiAirTime = 0;
            }
        }
    } else {
        r->specialAnim = 0;
    }
    // Landing drops what is left of the requests, which also ends the long jump's raised top
    // speed.
    if (r->onGround) r->aiJump = 0;
    r->vy = r->vy + GRAVITY > FALL_LIMIT ? FALL_LIMIT : r->vy + GRAVITY;
    r->y = Clamp32(int64_t{r->y} + r->vy);
}

// Circular distance in centre-line points between player 1 and the racer (tag progress is a bare
// point index), and whether player 1 lies in the first half of the lap ahead of the racer.
int32_t TagGap(const Player* r, bool& playerAhead) {
    // Keeps the modulo from dividing by zero when there is no centre line.
    int32_t n = positionnum > 0 ? positionnum : 1;
    int64_t d = (int64_t{Players[0].progress} - int64_t{r->progress}) % n;
    // With 200 points, player 1 at 10 and the racer at 190, -180 becomes 20: player 1 is ahead
    // with a gap of 20.
    if (d < 0) d += n;
    playerAhead = d < n / 2;
    return static_cast<int32_t>(d < n - d ? d : n - d);
}

// The table is in 128ths of a lap: 48 on a lap of 400 points is 150 points, and 112 in the city.
int32_t FleeDistance(const Player* r) {
    int32_t f = TagFlee[Character(&Players[0])][Character(r)];
    if (Course == COURSE_CITY) f = f * 3 / 4;
    return f * positionnum / 128;
}

void TagSpeed(Player* r, int64_t& forward, int64_t& side, int32_t accel) {
    bool playerAhead;
    int32_t gap = TagGap(r, playerAhead);
    int32_t flee = FleeDistance(r);
    // State 1 brakes to a stop and waits. When player 1 comes within the flee distance, the racer
    // runs off the other way round the lap.
    if (r->aiTagState == 1) {
        forward -= accel;
        if (forward < 0) forward = 0;
        if (gap <= flee) {
            r->aiTagState = 0;
            r->aiReverse = playerAhead ? 1 : 0;
            RestartBudget(r, 0);
        }
    } else if (r->aiTagState == 2) {
        r->aiAccel = 0;
        forward -= forward / 8;
        side -= side / 8;
        // Below 8 the integer division gives 0 and would leave a small speed for good.
        if (forward < 8 && forward > -8) forward = 0;
        if (side < 8 && side > -8) side = 0;
    } else {
        // For the first 15 frames after a turn-round, which sets the timer to 255, the racer
        // brakes while its heading swings about.
        if (r->aiTagTimer > 240)
            forward -= 2 * accel;
        else
            forward += accel;
        if (r->aiTagTimer > 0) --r->aiTagTimer;
        if (gap > flee) {
            // Out of reach of player 1, the racer goes back to waiting.
            r->aiTagState = 1;
        } else if (r->aiTagTimer == 0 && (r->aiReverse ? !playerAhead : playerAhead)) {
            r->aiReverse ^= 1;
            r->aiTagTimer = 255;
            RestartBudget(r, 0);
        }
    }
}

} // namespace

// ---- skill ----------------------------------------------------------------------------------------

uint16_t ComputeBaseSkill(int32_t a) {
    // Difficulty 0, 1 and 2 give levels 1, 3 and 5, or base skills 56, 80 and 128.
    int32_t b = 2 * a + 1;
    if ((Players[0].type == 9 && Course == COURSE_EMERALD) || GameMode == MODE_HIDDENINTRO) b = 5;
    int32_t base = b >= 1 && b <= 7 ? SkillByLevel[b] : SkillByLevel[0];
    int32_t handicap = 0;
    if (CourseKnown()) handicap = SkillHandicap[Course - 1][Character(&Players[0])];
    // A handicap of 64 at level 3 takes off 64 * 4 / 32 = 8, so 80 becomes 72.
    int32_t s = base - handicap * (b + 1) / 32;
    if (SubMode == SUB_TAG) s /= 2;
    if (Course == COURSE_RUIN) s -= a == 2 ? s / 4 : s / 3;
    BaseSkill = static_cast<uint16_t>(s < AISKILL_MIN ? AISKILL_MIN : s > AISKILL_MAX ? AISKILL_MAX : s);
    return BaseSkill;
}

void InitRacerSkill(int course) {
    plat::LogCall("InitRacerSkill");
    ComputeBaseSkill(DemoDifficulty());
    // The rubber band works from BaseSkill, so the skill in force starts out equal to it.
    CurrentSkill = BaseSkill;
    StartDelay = 90;
    const int32_t* band = CourseBands[course >= 1 && course <= 5 ? course - 1 : 0];
    BandLow = band[0], BandHigh = band[1], BandScale = band[2], RubberRange = band[3];
    int32_t c = CurrentSkill + 128;
    AIStepNormal = c * 4500 >> 8;
    AIStepBack = c * 750 >> 8;
    AIStepThreshold = c * 550 >> 8;
    AIStepMax = c * 96;
}

void ApplyRacerSkill(Player* r) {
    // After the third lap the numbers stay put; setting them anew would undo the gradual slowing
    // in MoveComputerRacer.
    if (CurrentSkill == r->aiSkill || r->laps >= 3) return;
    r->aiSkill = CurrentSkill;
    SetSteps(r, r->aiSkill);
    SetSpeeds(r, r->aiSkill);
    r->aiGrip = Stats(r)[STAT_GRIP] * 4 * (r->aiSkill + 128) / 256;
}

void UpdateRubberBand() {
    Player* rival = nullptr;
    if (GameMode == MODE_HIDDENINTRO) {
        rival = RacerTable[1];
    } else {
        // The racer just behind player 1 if player 1 leads, otherwise the leader.
        int16_t want = Players[0].position == 1 ? 2 : 1;
        for (int i = 1; i < PLAYERS && rival == nullptr; ++i)
            if (RacerTable[i]->position == want) rival = RacerTable[i];
    }
    if (rival != nullptr) {
        // The tests run in order. With a range of 78 and BandLow -3, a lead over 39 halves the
        // skill, over 19 gives 7/8; more than 78 behind gives 5/4, more than 39 behind gives 3/2.
        // From -5 to 19 the base returns, and from -39 to -6 the last value stays, which avoids
        // flicker at the edge.
        int32_t b = PointsAhead(rival), f = RubberRange;
        int32_t s = BaseSkill;
        if (b > f / 2)
            CurrentSkill = static_cast<uint16_t>(s < 64 ? 32 : s / 2);
        else if (b > f / 4)
            CurrentSkill = static_cast<uint16_t>(s < 37 ? 32 : s * 7 >> 3);
        else if (b < -f)
            CurrentSkill = static_cast<uint16_t>(s * 5 / 4 > 200 ? 200 : s * 5 / 4);
        else if (b < -f / 2)
            CurrentSkill = static_cast<uint16_t>(s * 3 / 2 > 200 ? 200 : s * 3 / 2);
        else if (b > 2 * BandLow)
            CurrentSkill = BaseSkill;
    }

    // One computer racer is served per call; a counter of 0 serves none.
    int32_t k = RaceCounters[CYCLE5];
    if (k <= 0 || k >= PLAYERS) return;
    Player* r = RacerTable[k];
    if (r->aiTagState == 0) r->aiStuck = static_cast<int16_t>(r->aiStuck + (Course == COURSE_RUIN ? 4 : 5));
    // At skill 80 the limit is 800, or 160 turns at 5 each; tag doubles it.
    int32_t limit = SubMode == SUB_TAG ? 1920 - 4 * r->aiSkill : 960 - 2 * r->aiSkill;
    if (r->aiStuck >= limit) {
        r->aiStuck = 0;
        // The increment below makes this 2, so the node is looked up in this same call, after the
        // position and route are restored.
        r->aiResync = 1;
        r->x = r->aiCheckX;
        r->y = r->aiCheckY;
        r->z = r->aiCheckZ;
        r->aiRoute = r->aiCheckRoute;
    }
    ++r->aiResync;
    if (r->aiResync == 2) {
        ApplyRacerSkill(r);
        r->aiNode = NearestRouteNode(r->aiRoute, Units(r->x), Units(r->z));
        RestartBudget(r, 2000);
    } else if (r->aiResync == 1 || r->aiResync == 4) {
        r->aiResync = 0;
    }
}

// ---- set-up ---------------------------------------------------------------------------------------

void InitRacerStats(Player* r) {
    int32_t skill = CurrentSkill;
    const int32_t* st = Stats(r);
    // Clears the span of fields from aiTopSpeed through aiProgress, so it depends on their order
    // in Player and must come before the values set below.
    std::memset(&r->aiTopSpeed, 0,
                reinterpret_cast<const char*>(&r->aiProgress + 1) -
                    reinterpret_cast<const char*>(&r->aiTopSpeed));
    SetSpeeds(r, skill);
    r->aiTurn = static_cast<int16_t>(st[STAT_TURN] * 3 / 2);
    r->aiDrag = st[STAT_DRAG] / 2;
    r->aiGrip = st[STAT_GRIP] * 4;
    int32_t radius = RacerRadius[Character(r)];
    r->aiRadius = static_cast<int16_t>(SubMode == SUB_TAG ? radius * 9 / 8 : radius * 7 / 8);
}

void InitComputerRacers() {
    plat::LogCall("InitComputerRacers");
    OvertakeLane = 48;
    OvertakeCount = 12;
    for (int i = 0; i < PLAYERS; ++i) RacerTable[i] = &Players[i];
    Player& p0 = Players[0];
    StartNode = NearestRouteNode(0, Units(p0.x), Units(p0.z));
    // On these two courses a fixed node replaces the nearest one.
    if (Course == COURSE_CITY) StartNode = 166;
    if (Course == COURSE_EMERALD) StartNode = 168;
    StartNode = WrapRouteNode(0, StartNode);
    InitRacerStats(&p0);
    p0.aiRadius = RacerRadius[Character(&p0)];
    for (int i = 1; i < PLAYERS; ++i) {
        Player& r = Players[i];
        // Comes first, as it wipes part of the racer's fields.
        InitRacerStats(&r);
        r.aiLane = 127;
        r.aiNode = StartNode;
        r.aiRoute = 0;
        r.aiBudget = 0;
        SetSteps(&r, CurrentSkill);
        r.aiSkill = CurrentSkill;
        r.aiStep = r.aiStepTarget = r.aiStepNormal;
        r.aiLaneTarget = 128;
        r.heading = p0.heading;
        r.aiHeading = static_cast<int16_t>(p0.heading);
        EmptyNodeRing(&r);
        r.aiReverse = 0;
        if (SubMode == SUB_TAG) {
            r.aiTagTimer = 180;
            // In tag the odd racers start against the lap direction, turned by half a circle.
            r.aiReverse = static_cast<int16_t>(i & 1);
            if (i & 1) {
                r.heading = WrapAngle(r.heading + 2048);
                if (Course == COURSE_EMERALD) r.aiNode = WrapRouteNode(0, 165);
            }
        }
    }
}

// ---- per frame ------------------------------------------------------------------------------------

void UpdateRacerAI(Player* r) {
    if (r->aiTagState != 0) r->aiRecover = r->aiNoWalls = 0;
    UpdateLane(r);

    int64_t toTarget = Distance2(int64_t{Units(r->x)} - r->aiTargetX, int64_t{Units(r->z)} - r->aiTargetZ);
    // Within about 45 units of the target set in the last frame, the current node's jump bits
    // apply. If several are set, the highest decides the air time.
    if (toTarget < 2048) {
        uint8_t jump = ReadRouteNode(r->aiRoute, r->aiNode).jump;
        if (jump & 7) {
            if (jump & 1) r->aiAirTime = 0;
            if (jump & 2) r->aiAirTime = AirTimeA[Character(r)];
            if (jump & 4) r->aiAirTime = AirTimeB[Character(r)];
            r->aiAirTime = static_cast<int16_t>(r->aiAirTime * (256 - r->aiSkill) / 256);
            r->aiJump = JUMP_REQUEST;
        }
    }

    // Runs after the jump nodes, so a jump command from the ground replaces their request.
    GroundCommands(r);

    r->aiProgress = static_cast<int16_t>(r->aiProgress + (r->aiStep >> 8));
    // The progress check compares with the position of the frame before.
    int32_t groundX = r->aiGroundX, groundZ = r->aiGroundZ;
    // A reversed racer keeps its old comparison point.
    if (!r->aiReverse) {
        r->aiGroundX = Units(r->x);
        r->aiGroundZ = Units(r->z);
    }
    // The order matters: recovery may reset the node and budget, the progress check picks the step
    // target, the budget uses it and the walk spends the budget.
    Recovery(r);
    ProgressCheck(r, groundX, groundZ);
    StepBudget(r);
    WalkRoute(r);
}

int32_t UpdateRacerJump(Player* r) {
    if (Course == COURSE_FACTORY) return 0;
    if (r->springFlight) {
        if (r->onGround) {
            // Landing returns 0, so the normal vertical motion takes over in the same frame.
            r->motionState = 0;
            r->springFlight = 0;
            return 0;
        }
        r->vy += GRAVITY;
        r->y = Clamp32(int64_t{r->y} + r->vy);
        return 1;
    }
    if (r->onFloor != 1 || !r->onGround || r->floorIndex < 0 || r->floorIndex >= TERRAINFLOORCOUNT) return 0;
    int16_t s = ReadFloor(r->floorIndex).spring;
    if (s == 0) return 0;
    // The low 12 bits are the launch speed in units a frame; the top bit adds a push along the
    // floor's normal, and 0x4000 stops horizontal motion. 0x4028 launches straight up at 40.
    int32_t k = s & 0xFFF;
    if (s < 0) {
        r->vx += k * r->normalX;
        r->vz += k * r->normalZ;
    } else if (s & 0x4000) {
        r->vx = r->vz = 0;
    }
    r->motionState = 1;
    r->springFlight = 1;
    r->onGround = 0;
    r->vy = -k * 4096;
    r->y = Clamp32(int64_t{r->y} + r->vy);
    return 1;
}

void MoveComputerRacer(Player* r) {
    if (r->speedUpTimer > 0) --r->speedUpTimer;
    if (EmeraldFlags != 0 && r->rings > 24) r->rings = 25;
    // Saved before either kind of movement, so the last step can be known on strips too.
    r->prevX = r->x;
    r->prevY = r->y;
    r->prevZ = r->z;
    if (r->stripMode) {
        ComputerStripMove(r);
        return;
    }
    // The charge needed is 28, 20 or 12 for difficulty 0, 1 or 2.
    if (r->type == 4 || r->type == 8) LaunchHomingShot(r, r->shotCharge >= (3 - DemoDifficulty()) * 8 + 4);
    ComputerVertical(r);

    const int32_t* st = Stats(r);
    int32_t accel, top, grip, drag;
    int32_t g = PointsAhead(r);
    if (GameMode == MODE_HIDDENINTRO) {
        accel = r->aiAccel, top = r->aiTopSpeed, grip = 3 * r->aiGrip, drag = r->aiDrag;
    } else {
        // Outside the band from 0 to BandHigh points of lead, grip doubles.
        grip = (g > BandHigh || g < 0) ? 2 * r->aiGrip : r->aiGrip;
        if (r->aiHeadingHold) grip *= r->aiHeadingHold;
        drag = r->aiDrag;
        // Slows a finished racer by 1200 a frame until it is down to about 68000.
        if (r->laps >= 3 && r->aiTopSpeed > 68000) r->aiTopSpeed -= 1200;
        accel = r->aiAccel, top = r->aiTopSpeed;
        if (r->aiJump & LONGJUMP_REQUEST) top = 300000;
        int32_t n = positionnum > 0 ? positionnum : 1;
        // The gap as a share of the lap changes speed and acceleration by a quarter at most: 50
        // points behind on a lap of 400 gives w = 32 and adds 1/32.
        int64_t w = int64_t{g < 0 ? -g : g} * 256 / n;
        if (w > 256) w = 256;
        int32_t da = static_cast<int32_t>(accel * w / 1024), dt = static_cast<int32_t>(top * w / 1024);
        if (g < 0)
            accel += da, top += dt;
        else
            accel -= da, top -= dt;
    }
    if (r->type == 3) {
        if ((r->aiJump & CHARGE_REQUEST) && r->specialTimer == 0) {
            r->specialTimer = 120;
            r->aiJump &= ~CHARGE_REQUEST;
        }
        if (r->specialTimer > 0) {
            // The boost fills the first 60 of the 120 frames; the rest is a pause before another
            // charge.
            if (r->specialTimer > 60) top *= 2, accel *= 4;
            --r->specialTimer;
        }
    }
    // Placed last to override the scaling by gap and charge.
    if (StartDelay != 0) accel = st[STAT_ACCEL];

    int32_t turn = r->aiTurn * (r->aiHeadingHold ? 2 : 1);
    if (!r->aiHeadingHold)
        r->aiHeading = static_cast<int16_t>(
            AngleOf(int64_t{r->aiTargetX} * 4096 - r->x, int64_t{r->aiTargetZ} * 4096 - r->z));
    int32_t d = AngleDelta(r->aiHeading, r->heading);
    if (d > turn) d = turn;
    if (d < -turn) d = -turn;
    r->heading = WrapAngle(r->heading + d);
    r->steer = static_cast<int16_t>(-16 * d);

    // Water replaces the top speed outright, so the gap adjustment doesn't apply in it.
    if (r->waterState == 1 && (r->type <= 2 || r->type == 9))
        top = static_cast<int32_t>(int64_t{st[STAT_WATERTOP]} * 36 / 32 * (r->aiSkill + 128) / 256);
    int64_t s = Sin4(r->heading), c = Cos4(r->heading);
    // Splits the velocity into parts along and across the new heading; a turn thus shows up as
    // side speed, which grip then wears down.
    int64_t forward = (r->vx * s + r->vz * c) / 4096;
    int64_t side = (r->vx * c - r->vz * s) / 4096;
    if (SubMode == SUB_TAG)
        TagSpeed(r, forward, side, accel);
    else if (forward < top)
        forward += accel;
    // Cuts at once when the top speed has dropped. Drag comes after this, so it still lowers a
    // racer at full speed.
    if (forward > top) forward = top;

    side = TowardZero(side, grip);
    forward = TowardZero(forward, drag);
    StoreHeadingSpeeds(r, forward, side, s, c);
    r->displayHeading = static_cast<int16_t>(r->heading);
}
