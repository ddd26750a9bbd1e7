// Model shading and tints: course vertices and character shade tables tinted towards the sky
// light, and character vertex colours copied from a shade level.
#pragma once

// Add the sky light's tint (0..255 a channel) to every course vertex or every shade entry; nothing
// on an 8-bit screen.
void TintTrackGourauds(int red, int green, int blue);
void TintCharacterGouraudTables(int red, int green, int blue);
// Copies shade level 0..31 of the character's model into its vertex colours, with the lightning
// flash added when asked; nothing for a character without a model.
void CopyShadeLevel(int character, int level, bool flash);
