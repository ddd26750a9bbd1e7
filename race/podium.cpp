#include "race/podium.h"

#include "platform/calllog.h"

void InitPodium() {
    // Not yet built: the podium scene.
    plat::LogCall("InitPodium");
}

void InitHiddenCharacterRace() {
    // Not yet built: the hidden-character introduction.
    plat::LogCall("InitHiddenCharacterRace");
}

void StartHiddenCharacterRace() {
    // Not yet built: the hidden-character race.
    plat::LogCall("StartHiddenCharacterRace");
}
