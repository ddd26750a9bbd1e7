// The time ranking's pieces (the screen is declared in screens.h).
#pragma once

// The four direction arrows, lit where a move is possible.
void DrawRankingArrows();
// The five turning models behind the table of times.
void S3D_DrawRankingModels();
void D3D_DrawRankingModels();
