// Character models, animations and shade tables.
#pragma once

void LoadCharacterModels();
void LoadCharacterAnimations();
void LoadCharacterGouraudTables();
// Tints the characters' shade tables by (red, green, blue).
void TintCharacterGouraudTables(int red, int green, int blue);
// Assigns the texture pages of the racing characters.
void SetCharacterTPages();
