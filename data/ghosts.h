// Time-attack ghost files.
#pragma once

// Reads the ghost of the current direction, course and racer 0's character into GhostSamples;
// 0 when missing (GhostLoaded 0).
int LoadGhost();
// Writes racer 0's ghost for the current direction, course and character; 0 when it can't.
int SaveGhost();
// Reads the times of every stored ghost and lowers the time-attack best times to them.
void ScanGhostTimes();
