// Characters that play an animation in place on the front-end screens: a racer record is given a
// character and a sequence, and its frame list is stepped once a frame for the menu drawer.
#pragma once

struct Player;

// Sets the racer's character and model, its sequence and the start of that sequence's frame list;
// the frame shown is the list's first entry. A character or sequence without a list leaves the
// racer with no list and frame 0.
void SetRacerAnim(Player* racer, int character, int sequence);
// Takes the next entry of the racer's frame list; a jump pair loops back.
void StepRacerAnim(Player* racer);
