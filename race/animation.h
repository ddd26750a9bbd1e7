// Racer animation: the sequence chosen from the racer's motion, the stepping of its frame list, and
// the texture flip-books of characters 5, 7 and 8.
#pragma once
#include <cstdint>

#include "data/data_state.h"
#include "race/racer_state.h"

void SelectRacerAnimation(Player* r);

// For count consecutive polygons: each corner's u moves to the cell at uBase (keeping its place
// inside the 8-texel cell) and its v moves by newV - oldV (16.16 texels).
void ScrollQuadUVs(ScenePolygon* polygons, int32_t count, int32_t uBase, int32_t oldV, int32_t newV);
// The race flip-books, called before such a racer is drawn.
void AnimateRacerUVs5(const Player* r);
void AnimateRacerUVs7(const Player* r);
void AnimateRacerUVs8(const Player* r);
// The menu flip-book of a character shown in the menus (characters 5, 7 and 8; others unchanged).
void AnimateCharUVsMenu(int type);
// The flip-book quads of a character (5, 7 and 8; others unchanged) moved to the cell column at
// texel `column`, keeping their rows.
void SetFlipBookColumn(int type, int32_t column);
// The flip-books start again from the texture row the model files store, as after a model load.
void ResetFlipBooks();
