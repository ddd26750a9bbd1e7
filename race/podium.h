// The podium scene and the races against hidden characters, run by the race frame loop without a
// new course set-up.
#pragma once

// The podium after a finished race, or after a race against a hidden character (which decides
// whether that character becomes selectable).
void InitPodium();
// The introduction of the race against the course's hidden character.
void InitHiddenCharacterRace();
// Turns the introduction into the two-racer race.
void StartHiddenCharacterRace();
