// The computer racers' route data in AIData: routes of nodes across the track, links and branches
// between them, the command bytes of the ground, and each racer's ring of the node runs it passed.
#pragma once
#include <cstdint>

#include "race/racer_state.h"

// One node: a line across the track from the left to the right point (world units, z as stored,
// that is negated), its height, branch and link (0 none, else +-(route + 1)) and jump flags.
struct RouteNode {
    int16_t leftX, leftZ, rightX, rightZ;
    int16_t height, branch, link;
    uint8_t linkNode, jump;
};

// Node count of route r; 0 for a route outside the table or whose nodes lie outside the node table.
int32_t RouteCount(int32_t route);
// Node k of route r; a zeroed node when either is out of range.
RouteNode ReadRouteNode(int32_t route, int32_t node);
// The node of route r whose left point is nearest to (x, z) in world units; 0 on an empty route.
int32_t NearestRouteNode(int32_t route, int32_t x, int32_t z);
// Node index wrapped into 0..count-1 of the route (0 for an empty route).
int32_t WrapRouteNode(int32_t route, int32_t node);
// The point of a node at lane 0..256 from left to right, in world units (z the world's z).
void RouteNodePoint(const RouteNode& n, int32_t lane, int32_t& x, int32_t& z);
// The branch record byte `field` (0 ahead, 1 behind, 2 band, 3 always, 4 condition) for a branch
// to route r and character c; 0 when the course's branch table holds no such record.
int32_t BranchField(int32_t route, int32_t character, int32_t field);
// The command byte of a floor quad (AIStripMap) or of a collision-grid cell (AIGridMap); 0 outside.
uint8_t StripCommand(int32_t quad);
uint8_t GridCommand(int32_t cell);

// Empties the racer's node ring.
void EmptyNodeRing(Player* r);
// The node after (node, route) in the racer's direction of travel, as AdvanceRouteNode would reach
// it without taking a branch, and without touching the ring or the random cursors.
void PeekNextRouteNode(const Player* r, int32_t& node, int32_t& route);
// Moves (node, route) one node on: re-walks the recorded runs, follows links, wraps, may take a
// branch, and records the node in the ring. 1 when a node was reached (0 on an empty route).
int32_t AdvanceRouteNode(Player* r, int32_t* node, int32_t* route);
// Moves (node, route) one node back along the direction of travel, through the recorded runs; at
// the start of the oldest run it stays.
void RetreatRouteNode(Player* r, int32_t* node, int32_t* route);

// The factory's two scenery switches that branch conditions 64 and 65 ask for. The factory's
// scenery keeps no such switch, so neither is ever set and those branches are never taken.
int32_t FactorySwitchSet(int32_t which);
