/*
 * Defines both shared globals constant-initialised and resets them together through ResetToStart.
 */
#include "core/core_state.h"

#include "core/start_values.h"

constinit CoreState coreState;
constinit CoreRunState coreRunState;

void ResetCoreState() {
    ResetToStart(coreState, coreRunState);
}
