// The moving scenery of the five courses: each course's set-up, logic and phase routines, the
// city's reels and knocked objects, the factory's crates, door, emerald launches, steam and ring
// dispenser, and the ruin's barriers.
#pragma once
#include <cstdint>

void SetupIsland();
void SetupCity();
void SetupFactory();
void SetupRuin();
void SetupEmerald();
// Logic routines; `triggers` 1 runs the trigger step (always while racing and on the podium).
void IslandLogic(int32_t triggers);
void CityLogic(int32_t triggers);
void FactoryLogic(int32_t triggers);
void RuinLogic(int32_t triggers);
void EmeraldLogic(int32_t triggers);
void IslandPhases();
void CityPhases();
void FactoryPhases();
void RuinPhases();
void EmeraldPhases();

// The per-course texture ticks, also run by the results screens behind the course.
void AnimateIslandTextures();
void AnimateCityTextures();
void AnimateFactoryTextures();
void AnimateRuinTextures();
void AnimateEmeraldTextures();

// The race frame's course logic and object phases: the current course's routines (the shared item
// phases first).
void UpdateCourseObjects();
void AnimateCourseObjects();

// The city's three reels: they spin up one after another, stop on a symbol, wait and start again.
void SpinReels();
// The factory crates that a racer knocked loose: flight, bounces, tilt and bobbing on water.
void UpdateCrates();

constexpr int32_t FACTORYCRATE_FIRST = 880;
