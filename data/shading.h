// Model shading and tints: course vertices and character shade tables tinted towards the sky
// light, and character vertex colours copied from a shade level by heading.
#pragma once

struct Player;

// Add the sky light's tint (0..255 a channel) to every course vertex or every shade entry; nothing
// on an 8-bit screen.
void TintTrackGourauds(int red, int green, int blue);
void TintCharacterGouraudTables(int red, int green, int blue);
// Copy the racer's shade level by its heading against the sun into its model's vertex colours,
// with the lightning flash added (not on course 5).
void ShadeModelByHeading(const Player* racer);
// The menus' fixed light: level 31 - heading / 128, no flash.
void ShadeModelFixedLight(const Player* racer);
