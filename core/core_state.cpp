#include "core/core_state.h"

#include "core/start_values.h"

CoreState coreState;

void ResetCoreState() {
    ResetToStart(coreState);
}
