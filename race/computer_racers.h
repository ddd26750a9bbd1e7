// Computer racers: skill and rubber band, route following, commands of the ground and their motion.
#pragma once
#include <cstdint>

#include "race/racer_state.h"

// Sets the computer racers' skill for the course: base skill, course constants, shared steps.
void InitRacerSkill(int course);
// The race's skill from the difficulty 0..2, the course and player 1's character, 32..200.
uint16_t ComputeBaseSkill(int32_t difficulty);
// Re-derives a computer racer's speeds and steps when the skill in force changed.
void ApplyRacerSkill(Player* r);
// Sets the skill in force by the lead of the rival over player 1, and brings back, every fifth
// frame, a computer racer that passes no checkpoint.
void UpdateRubberBand();

// Puts the computer racers on their routes.
void InitComputerRacers();
// Clears a racer's computer-racer block and derives its speeds from the skill.
void InitRacerStats(Player* r);
// Lane, jump nodes, ground commands, budget and recovery, and the walk to the target point.
void UpdateRacerAI(Player* r);
// Steering toward the target point and the speed control of one computer racer.
void MoveComputerRacer(Player* r);
// Spring flights and spring floors of a computer racer; 1 when it handled the vertical motion.
int32_t UpdateRacerJump(Player* r);
