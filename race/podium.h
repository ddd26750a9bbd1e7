// The podium scene and the races against hidden characters.
#pragma once

void InitPodium();
void InitHiddenCharacterRace();
void StartHiddenCharacterRace();
