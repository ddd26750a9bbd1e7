// What the tests of the files the game saves and reads back share: the problems the game reported,
// and a finished time attack that writes its ghost.
#pragma once
#include <string>
#include <vector>

namespace testing_support {

// The ReportProblem calls of the call log, in order, those whose text starts with `start` (after
// the call's name and its bracket): every problem when it is empty.
std::vector<std::string> ReportedProblems(const std::string& start = "");

// A time-attack race of racer 0 on the island, run forward and ten frames long, whose lap times
// beat any stored ghost: the game writes its ghost.
void FinishTimeAttack();

} // namespace testing_support
