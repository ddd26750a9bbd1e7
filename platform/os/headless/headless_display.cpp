/*
 * Lets tests set up and inspect the display through the one shared record that System() returns.
 * The functions hold no state of their own: they write machine settings, faults and lost flags
 * there, and read back call counts and the call log.
 */
#include "platform/os/headless/headless_display.h"

#include "platform/devices/display_internal.h"

namespace plat::headless {

using detail::System;

void ResetDisplay() {
    detail::DisplaySystem& s = System();
    s.configured = false;
    for (auto& f : s.faults) f = detail::Fault{};
    for (auto& c : s.callCounts) c = 0;
    s.modeSet = false;
    // Surfaces stay registered; only their lost mark is removed.
    for (detail::SurfaceImpl* surface : s.surfaces) surface->lost = false;
    s.logging = false;
    s.log.clear();
    s.logDropped = 0;
}

void ConfigureDisplayMachine(const DisplayMachineConfig& machine) {
    detail::DisplaySystem& s = System();
    s.machine = machine;
    s.configured = true;
    // One zeroed usage counter per driver, matching the new machine's list.
    s.videoMemoryUsed.assign(machine.drivers.size(), 0);
}

void InjectDisplayFault(DisplayCall call, int32_t result, int count, uint32_t capsFilter) {
    System().faults[static_cast<int>(call)] = detail::Fault{result, count, capsFilter};
}

void ClearDisplayFaults() {
    for (auto& f : System().faults) f = detail::Fault{};
}

uint64_t DisplayCallCount(DisplayCall call) {
    return System().callCounts[static_cast<int>(call)];
}

void LoseSurfaces() {
    // Any one of these caps is enough.
    for (detail::SurfaceImpl* s : System().surfaces)
        if (s->caps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP)) s->lost = true;
}

void StartDeviceCallLog(size_t capacity) {
    detail::DisplaySystem& s = System();
    s.log.clear();
    // Reserving up front keeps the log from reallocating while it stays within capacity.
    s.log.reserve(capacity);
    s.logCapacity = capacity;
    s.logDropped = 0;
    s.logging = true;
}

void StopDeviceCallLog() {
    // The records stay readable until the log is cleared, restarted or reset.
    System().logging = false;
}
const std::vector<DeviceCallRecord>& DeviceCallLog() {
    return System().log;
}
uint64_t DeviceCallsDropped() {
    return System().logDropped;
}

void ClearDeviceCallLog() {
    // Recording carries on if it was running, with the same capacity.
    System().log.clear();
    System().logDropped = 0;
}

} // namespace plat::headless
