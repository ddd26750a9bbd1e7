// Demo files: the attract demos.
#pragma once

// Loads the next of the nine attract demos; 1 when one loaded, else 0.
int LoadNextDemo();
// Writes the demo file of the race just run.
void SaveDemo();
