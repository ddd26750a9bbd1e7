// The race's pad words: one per human player each frame, live (recorded, with the ghost fed from
// its stored stream) or played back from a demo or replay; also opens the pause menu.
#pragma once

void ReadRacePads();
// The pause menu's input, once a frame while Paused: 0 while choosing, else the confirmed entry + 1
// (1 continue, 2 restart, 3 quit).
int PauseMenuInput();
