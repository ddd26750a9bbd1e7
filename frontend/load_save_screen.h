// The load and save screen's set-up and its slot rows (the screen is declared in screens.h).
#pragma once

// The screen's set-up: pictures, the action and slot it starts on, and the ten slot files read.
void InitLoadSaveScreen();
// One row of the slot list at virtual y: its frame, emeralds and hidden characters, or the empty
// mark; only what lies in the visible band is drawn.
void S3D_DrawSaveSlot(int slot, int y);
void D3D_DrawSaveSlot(int slot, int y);
