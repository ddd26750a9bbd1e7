// A racer's character model on the front-end screens: posed from the animation frame its record
// holds, placed and turned directly in view space (x right, y up, z the depth, whole world units).
#pragma once

struct Player;

// Software: fills the draw list into the current order table; bias is added to every bucket so
// that several characters sort against each other as wholes.
void S3D_DrawMenuCharacter(int x, int y, int z, int pitch, int yaw, int roll, Player* racer, int bias);
// The 3D device twin, into the page batches.
void D3D_DrawMenuCharacter(int x, int y, int z, int pitch, int yaw, int roll, Player* racer);
