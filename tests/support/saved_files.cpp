/*
 * Picks problem reports out of the call log, and fakes a finished time attack by setting race
 * globals and calling the ghost update directly, with no race run.
 */
#include "tests/support/saved_files.h"

#include "core/settings_state.h"
#include "data/data_state.h"
#include "platform/calllog.h"
#include "race/race_state.h"
#include "race/racer_state.h"
#include "shell/gameflow.h"

namespace testing_support {

std::vector<std::string> ReportedProblems(const std::string& start) {
    const std::string prefix = "ReportProblem(" + start;
    std::vector<std::string> out;
    for (const std::string& e : plat::CallLog())
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

void FinishTimeAttack() {
    GameSettings.GhostOn = 1;
    GameMode = MODE_TIMEATTACK, SubMode = SUB_RACE, Course = COURSE_ISLAND;
    Players[0].type = 0, Players[1].type = 0;
    // The laps total 5340, the second being the fastest at 1750.
    Players[0].lapTimes[0] = 1800, Players[0].lapTimes[1] = 1750, Players[0].lapTimes[2] = 1790;
    Players[0].laps = 3;
    PadRecordCount = 10;
    UpdateTimeAttackGhost();
}

} // namespace testing_support
