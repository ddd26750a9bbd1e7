/*
 * Armed faults sit in a flat table searched in arming order, and a peripheral call gets its code
 * through whichever backend is installed.
 */
#include "platform/os/peripheral_faults.h"

#include "platform/os/backend.h"

namespace plat {

void FaultPlan::Fail(PeripheralCall call, int32_t code, int times, int unit) {
    for (int i = 0; i < count_; ++i)
        if (entries_[i].call == call && entries_[i].unit == unit) {
            entries_[i].code = code;
            entries_[i].remaining = times;
            return;
        }
    // Past CAPACITY different pairs of call and unit, a new fault is ignored.
    if (count_ < CAPACITY) entries_[count_++] = {call, unit, code, times};
}

void FaultPlan::Clear() {
    count_ = 0;
}

int32_t FaultPlan::TakeFault(PeripheralCall call, int unit) {
    for (int i = 0; i < count_; ++i) {
        Entry& e = entries_[i];
        // The first live match wins, so an ANY_UNIT entry armed earlier is spent before a unit's
        // own. A spent entry keeps its slot.
        if (e.call != call || (e.unit != ANY_UNIT && e.unit != unit) || e.remaining == 0) continue;
        if (e.remaining > 0) --e.remaining;
        return e.code;
    }
    return 0;
}

int32_t InjectedFault(PeripheralCall call, int unit) {
    if (!HasBackend()) return 0;
    FaultSource* faults = CurrentBackend().FaultInjection();
    return faults ? faults->TakeFault(call, unit) : 0;
}

} // namespace plat
