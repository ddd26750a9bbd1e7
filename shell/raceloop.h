// The race frame loop: runs a race, the podium, the hidden-character races, the attract demos and
// the action replay, one paced frame at a time.
#pragma once

// How the loop ended, which decides where the game flow goes next.
enum RaceLoopExit {
    RACELOOP_END = 0,      // the race ended and no fade is left
    RACELOOP_RESTART,      // restart chosen in the pause menu
    RACELOOP_QUIT,         // quit chosen in the pause menu
    RACELOOP_LEAVE_DEMO,   // an attract demo was left
    RACELOOP_LEAVE_REPLAY, // an action replay was left early
    RACELOOP_LOST,         // a software flip failed: the window is gone, the program ends
};

int RunRaceFrameLoop();
