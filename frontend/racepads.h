// The race's pad words: one per human player each frame, live (recorded, with the ghost fed from
// its stored stream) or played back from a demo or replay; also opens the pause menu.
#pragma once

void ReadRacePads();
