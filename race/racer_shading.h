// A racer's model colours: its character's shade level picked by the racer's heading.
#pragma once

struct Player;

// Copy the racer's shade level by its heading against the sun into its model's vertex colours,
// with the lightning flash added (not on course 5).
void ShadeModelByHeading(const Player* racer);
// The menus' fixed light: level 31 - heading / 128, no flash.
void ShadeModelFixedLight(const Player* racer);
