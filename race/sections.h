// Track sections: surfaces laid out as rows, on which a racer is bound to an across and an along
// coordinate instead of meeting floors and walls.
#pragma once
#include <cstdint>

#include "race/racer_state.h"

// Binds the racer to the section holding floor w when it stands at or below height h; 1 when bound.
int32_t EnterTrackSection(Player* r, int32_t floor, int32_t height);
// Strip coordinates and strip velocity from the world position and velocity.
void EnterStripCoords(Player* r);
// Places the racer at across fraction E and along fraction F (4096ths) of its current row.
void SetStripPosition(Player* r, int32_t section, int32_t across, int32_t along);
// World position from the strip coordinates.
void StripToWorld(Player* r, int32_t section);
// The strip branch of the physics step: move, roll back, sides, ends.
void StepTrackSection(Player* r);
// Tilts the body toward the current row's normal and bank.
void StripAlign(Player* r);
// A computer racer's movement while bound to a section.
void ComputerStripMove(Player* r);

// The strip velocity turned into the racer's frame (side, forward) for an angle a between the
// racer's heading and the section's, and back; 64-bit products with sine-table values.
void StripToRacerFrame(const Player* r, int32_t a, int64_t& side, int64_t& forward);
void RacerFrameToStrip(Player* r, int32_t a, int64_t side, int64_t forward);
