// The ghost of the race: racer 0's ghost file for the current direction, course and character.
#pragma once

// Reads the ghost of the current direction, course and racer 0's character into GhostSamples;
// 0 when missing (GhostLoaded 0), else the close result (0).
int LoadGhost();
// Writes racer 0's ghost for the current direction, course and character: 0 when it can't be
// created, else the close result (0 written, -1 failed). *written, when given, says whether the
// file now holds the new ghost; a failure is reported and keeps the old file.
int SaveGhost(bool* written = nullptr);
