// The game flow: the stages that move between the front-end screens and the races.
#pragma once

enum FlowStage {
    STAGE_EXIT = 0, // WinMain returns
    STAGE_LOGOS,
    STAGE_TITLE,
    STAGE_FRONT_END,
    STAGE_MODE_MENU,
    STAGE_TIME_ATTACK_MENU,
    STAGE_MULTIPLAYER_JOIN,
    STAGE_MULTIPLAYER_MENU,
    STAGE_NETWORK_LOBBY,
    STAGE_OPTIONS,
    STAGE_LOAD_SAVE,
    STAGE_TIME_RANKING,
    STAGE_CHARACTER_SELECT,
    STAGE_COURSE_SELECT,
    STAGE_RACE_ENTRY,
    STAGE_RACE_SETUP,
    STAGE_RACE_START,
    STAGE_AFTER_RACE,
    STAGE_RESULTS,
    STAGE_HIDDEN_RACE_END, // the end of the hidden-character race
};

// Runs the stages from the logos until one ends the program; returns 0.
int RunGameFlow();
// Runs one stage (its set-up, its screens, its transition) and returns the next.
int RunFlowStage(int stage);
// The race start of a stage: mirror, weather, effects volume and network start words.
void RaceStart();

// The work a screen stage does before its screen.
void EnterFlowStage(int stage);
// The transition a stage takes on its screen's result: the globals it sets and the next stage.
int FlowAfterScreen(int stage, int result);
// The transition taken when the race frame loop ends (a RaceLoopExit).
int FlowAfterRaceLoop(int exit);

// The time-attack ghost after a race: GhostResult, and a new ghost when this race beat the stored
// one or none was stored.
void UpdateTimeAttackGhost();
// Copies the emerald results into the progress record; all seven owned unlock the tenth character
// once.
void TakeEmeraldResults();
