#include "race/animation.h"

#include "platform/calllog.h"

void SelectRacerAnimation(Player*) {
    // Not yet built: the racer animation.
    plat::LogCall("SelectRacerAnimation");
}
