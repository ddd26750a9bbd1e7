/*
 * Walks the computer racers along the course's route data. AdvanceRouteNode re-walks the racer's
 * ring of recorded runs while the read index trails the write index; otherwise it follows the
 * route or its link, may switch to a branch, and records the node it reached. RetreatRouteNode
 * moves the read index back through the same ring, and PeekNextRouteNode looks ahead without
 * changing it. The table lookups check their indexes and answer 0 or a zeroed node outside the
 * tables, so a walk leans on RouteCount for its limits.
 */
#include "race/route.h"

#include <cstring>

#include "core/random.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "data/terrain.h"
#include "race/computer_state.h"
#include "race/nearest.h"
#include "race/race_state.h"
#include "race/terrain.h"

namespace {

// Word 0 of a route is its node count, word 1 its first node in the node table. The route is not
// checked here; callers go through RouteCount first.
int32_t RouteWord(int32_t route, int32_t k) {
    int32_t v;
    std::memcpy(&v, AIData + AIROUTETABLE_OFFSET + (route * 2 + k) * 4, 4);
    return v;
}

int32_t RouteFirst(int32_t route) {
    return RouteWord(route, 1);
}

int32_t Direction(const Player* r) {
    return r->aiReverse ? -1 : 1;
}

// First and last node of ring run k in the direction of travel.
int32_t RunStart(const Player* r, int32_t k) {
    // Runs are stored by their lowest node in either direction, so a run of nodes 20..23 starts at
    // 23 in reverse.
    return r->aiReverse ? r->aiRingNodes[k] + r->aiRingCounts[k] - 1 : r->aiRingNodes[k];
}
int32_t RunEnd(const Player* r, int32_t k) {
    return r->aiReverse ? r->aiRingNodes[k] : r->aiRingNodes[k] + r->aiRingCounts[k] - 1;
}

bool RingFilled(const Player* r, int32_t k) {
    return r->aiRingRoutes[k] != AIRING_EMPTY && r->aiRingCounts[k] > 0;
}

// Route points the racer leads player 1 by (with laps).
int32_t PointsAhead(const Player* r) {
    // The keys become signed before the subtraction, so that a trailing racer gives a negative
    // lead.
    return static_cast<int32_t>(r->progress >> 21) - static_cast<int32_t>(Players[0].progress >> 21);
}

bool BranchConditionHolds(const Player* r, int32_t condition) {
    // 0 and 66 upward set no condition, 64 and 65 ask a switch, and 1..63 name ring gate condition
    // - 1.
    if (condition == 0 || condition >= 66) return true;
    if (condition >= 64) return FactorySwitchSet(condition - 64) != 0;
    int32_t g = condition - 1;
    if (g >= RINGGATECOUNT) return false;
    bool open = GateWord(g, GATE_STATE) == 0;
    // On these two courses the gate must already be open; elsewhere enough rings to pay for it
    // will do.
    if (Course == COURSE_FACTORY || Course == COURSE_RUIN) return open;
    return open || r->rings >= GateWord(g, GATE_COST);
}

// Whether the racer takes the branch to `route` here; one random byte is read.
bool TakeBranch(const Player* r, int32_t route) {
    // Scales the byte to 0..99: 128 gives 50 and 255 gives 99. It is drawn before the condition
    // test, so the cursor moves even when the branch is refused.
    int32_t chance = NextRandomByte() * 100 >> 8;
    int32_t c = r->type;
    int32_t ahead = BranchField(route, c, 0), behind = BranchField(route, c, 1);
    int32_t band = BranchField(route, c, 2), always = BranchField(route, c, 3);
    bool aheadOfPlayer = Players[0].position > r->position;
    if (behind > 50 && aheadOfPlayer) {
        if (EmeraldFlags != 0) behind /= 3;
        if (GameSettings.Difficulty == 0) behind = 0;
        if (GameSettings.Difficulty == 1 || PlaybackKind == PLAYBACK_DEMO) behind = 10;
    } else if (ahead > 50 && EmeraldFlags != 0 && aheadOfPlayer) {
        ahead += 40;
    }
    if (!BranchConditionHolds(r, BranchField(route, c, 4))) return false;
    int32_t g = PointsAhead(r);
    // Inside the band the gap to player 1 does not count. Outside it, the gap raises a chance
    // above 50: ahead 60 with a lead of 10 points and scale 20 becomes 60 + 160 / 20 = 68.
    if (g > BandLow && g < BandHigh) return chance < band || chance < always;
    int32_t scale = BandScale != 0 ? BandScale : 1;
    if (g > 0 && ahead > 50) ahead += g * 16 / scale;
    if (g < 0 && behind > 50) behind += -g * 64 / scale;
    return (g > 0 && chance < ahead) || (g < 0 && chance < behind) || chance < always;
}

// Records (route, node) in the ring: extends the run at the write index or starts the next run.
void RecordNode(Player* r, int32_t node, int32_t route) {
    // The mask wraps the index, which needs AIRING to be a power of two.
    int32_t w = r->aiRingWrite & (AIRING - 1);
    if (RingFilled(r, w) && r->aiRingRoutes[w] == route) {
        int32_t first = r->aiRingNodes[w], count = r->aiRingCounts[w];
        // A node of the run itself (the walk re-walked into it after a retreat) is recorded already.
        if (node >= first && node < first + count) return;
        bool room = count < AIRUNMAX;
        if (room && !r->aiReverse && node == first + count) {
            ++r->aiRingCounts[w];
            return;
        }
        // In reverse the run grows downward: first 20, count 3 becomes first 19, count 4 when node
        // 19 is reached.
        if (room && r->aiReverse && node == first - 1) {
            r->aiRingNodes[w] = static_cast<int16_t>(node);
            ++r->aiRingCounts[w];
            return;
        }
    }
    // A jump, a wrap, another route or a full run starts a new slot, overwriting the oldest run
    // once the ring is full. The read index joins the write index, which ends any re-walk.
    w = (w + 1) & (AIRING - 1);
    r->aiRingNodes[w] = static_cast<int16_t>(node);
    r->aiRingRoutes[w] = static_cast<uint8_t>(route);
    r->aiRingCounts[w] = 1;
    r->aiRingWrite = r->aiRingRead = w;
}

// The next node along the route itself: the current node's link, else the neighbour, wrapped.
void NextAlongRoute(const Player* r, int32_t& node, int32_t& route) {
    // The sign of a link is ignored. A link of 0 gives route -1, which the test below rejects.
    RouteNode n = ReadRouteNode(route, node);
    int32_t to = (n.link < 0 ? -n.link : n.link) - 1;
    if (n.link != 0 && RouteCount(to) > 0) { // a link to a route with no nodes is not followed
        route = to;
        node = n.linkNode;
    } else {
        node += Direction(r);
    }
    node = WrapRouteNode(route, node);
}

} // namespace

int32_t RouteCount(int32_t route) {
    if (route < 0 || route >= AIROUTES) return 0;
    int32_t count = RouteWord(route, 0), first = RouteFirst(route);
    // Comparing first with AIROUTENODES - count avoids the overflow that first + count could have
    // on bad data.
    if (count <= 0 || first < 0 || first > AIROUTENODES - count) return 0;
    return count;
}

RouteNode ReadRouteNode(int32_t route, int32_t node) {
    RouteNode n{};
    if (node < 0 || node >= RouteCount(route)) return n;
    const uint8_t* p = AIData + AIROUTENODES_OFFSET + (RouteFirst(route) + node) * 16;
    // A node is 16 bytes: seven 16-bit words, then the link node and jump bytes at 14 and 15.
    int16_t w[7];
    std::memcpy(w, p, sizeof w);
    n = {w[0], w[1], w[2], w[3], w[4], w[5], w[6], p[14], p[15]};
    return n;
}

int32_t NearestRouteNode(int32_t route, int32_t x, int32_t z) {
    int32_t count = RouteCount(route);
    if (count == 0) return 0;
    const int16_t* nodes =
        reinterpret_cast<const int16_t*>(AIData + AIROUTENODES_OFFSET) + RouteFirst(route) * 8;
    int32_t k = FindNearest2D(nodes, x, z, count);
    return k < 0 ? 0 : k;
}

int32_t WrapRouteNode(int32_t route, int32_t node) {
    int32_t count = RouteCount(route);
    if (count == 0) return 0;
    node %= count;
    // The remainder keeps the sign of node, so -1 on a route of 10 nodes must be raised to 9.
    return node < 0 ? node + count : node;
}

void RouteNodePoint(const RouteNode& n, int32_t lane, int32_t& x, int32_t& z) {
    // Lane 64 between left 100 and right 300 gives 100 + 200 * 64 / 256 = 150.
    x = n.leftX + (n.rightX - n.leftX) * lane / 256;
    z = -(n.leftZ + (n.rightZ - n.leftZ) * lane / 256);
}

int32_t BranchField(int32_t route, int32_t character, int32_t field) {
    if (route < 1 || character < 0 || character >= AIBRANCHBLOCK || field < 0 || field >= AIBRANCHRECORD)
        return 0;
    // Records start at route 1, as route 0 has none. The 64-bit index cannot overflow before it is
    // compared with the file's length.
    int64_t at = (int64_t{route - 1} * AIBRANCHBLOCK + character) * AIBRANCHRECORD + field;
    int64_t length = static_cast<int64_t>(RouteFileLength(Course)) - AIBRANCHTABLE_OFFSET;
    if (at >= length) return 0;
    return AIData[AIBRANCHTABLE_OFFSET + at];
}

uint8_t StripCommand(int32_t quad) {
    if (quad < 0 || quad >= AIGRIDMAP_OFFSET - AISTRIPMAP_OFFSET) return 0;
    return AIData[AISTRIPMAP_OFFSET + quad];
}

uint8_t GridCommand(int32_t cell) {
    if (cell < 0 || cell >= COLLISIONCELLS) return 0;
    return AIData[AIGRIDMAP_OFFSET + cell];
}

void EmptyNodeRing(Player* r) {
    // Clearing slot 0 is enough: equal indexes rule out a re-walk, and the first recorded node
    // goes to slot 1, leaving slot 0 as the stop for a retreat until the ring wraps.
    r->aiRingRoutes[0] = AIRING_EMPTY;
    r->aiRingCounts[0] = 0;
    r->aiRingWrite = r->aiRingRead = 0;
}

void PeekNextRouteNode(const Player* r, int32_t& node, int32_t& route) {
    int32_t k = r->aiRingRead & (AIRING - 1);
    if (k != (r->aiRingWrite & (AIRING - 1)) && RingFilled(r, k)) {
        if (node != RunEnd(r, k)) {
            node += Direction(r);
        } else {
            k = (k + 1) & (AIRING - 1);
            route = r->aiRingRoutes[k];
            node = RunStart(r, k);
        }
        node = WrapRouteNode(route, node);
        return;
    }
    NextAlongRoute(r, node, route);
}

int32_t AdvanceRouteNode(Player* r, int32_t* node, int32_t* route) {
    if (RouteCount(*route) == 0) return 0;
    int32_t k = r->aiRingRead & (AIRING - 1);
    if (k != (r->aiRingWrite & (AIRING - 1)) && RingFilled(r, k)) {
        // Re-walking the runs recorded before a retreat: no branch is chosen.
        if (*node != RunEnd(r, k)) {
            *node += Direction(r);
        } else {
            k = (k + 1) & (AIRING - 1);
            r->aiRingRead = k;
            *route = r->aiRingRoutes[k];
            *node = RunStart(r, k);
        }
        *node = WrapRouteNode(*route, *node);
        return 1;
    }
    // The node being left holds the branch, so it is read before NextAlongRoute changes the
    // indexes.
    RouteNode here = ReadRouteNode(*route, *node);
    NextAlongRoute(r, *node, *route);
    if (here.branch != 0 && SubMode != SUB_TAG && GameMode != MODE_HIDDENINTRO && r->warping == 0) {
        int32_t to = (here.branch < 0 ? -here.branch : here.branch) - 1;
        // A branch to an empty route is dropped before TakeBranch and so draws no random byte. A
        // branch taken replaces the step just made and enters at node 0.
        if (RouteCount(to) > 0 && TakeBranch(r, to)) {
            *route = to;
            *node = 0;
        }
    }
    RecordNode(r, *node, *route);
    return 1;
}

void RetreatRouteNode(Player* r, int32_t* node, int32_t* route) {
    int32_t k = r->aiRingRead & (AIRING - 1);
    if (RingFilled(r, k) && *route == r->aiRingRoutes[k] && *node == RunStart(r, k)) {
        int32_t back = (k - 1) & (AIRING - 1);
        // In a full ring the slot before the oldest run is the newest, so reaching the write index
        // means there is no older run.
        if (back != (r->aiRingWrite & (AIRING - 1)) && RingFilled(r, back)) {
            r->aiRingRead = back;
            *route = r->aiRingRoutes[back];
            *node = WrapRouteNode(*route, RunEnd(r, back));
        }
        return; // the start of the oldest run: nothing older to go back to
    }
    *node = WrapRouteNode(*route, *node - Direction(r));
}

int32_t FactorySwitchSet(int32_t) {
    return 0;
}
