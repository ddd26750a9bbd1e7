// Headless control of the display: the machine's drivers and devices, fault injection for every
// failure path the game handles, lost surfaces, and a log of the 3D device's calls.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/devices/faults.h"
#include "platform/os/display_host.h"

namespace plat::headless {

using plat::DeviceCallKind;
using plat::DeviceCallRecord;
using plat::DisplayCall;

// Forgets the machine, the faults, the lost state and the call log: the next enumeration builds
// the default machine again. Tests call it first.
void ResetDisplay();
// Replaces the machine description; display objects opened afterwards see it.
void ConfigureDisplayMachine(const DisplayMachineConfig& machine);

// The next count calls of that kind return result instead of doing their work. With capsFilter
// set, only surface calls on (or creating) surfaces having all those caps count. Later
// injections for the same call replace earlier ones.
void InjectDisplayFault(DisplayCall call, int32_t result, int count = 1, uint32_t capsFilter = 0);
void ClearDisplayFaults();
// Calls of that kind made so far (failed or not) since ResetDisplay.
uint64_t DisplayCallCount(DisplayCall call);

// The display is taken away: every flip chain and every surface in video memory is lost until
// restored.
void LoseSurfaces();

// The 3D device's call log: every device and viewport call, in order (DeviceCallRecord).
// Starts recording into room for capacity calls (later calls are counted, not kept).
void StartDeviceCallLog(size_t capacity = 1 << 16);
void StopDeviceCallLog();
const std::vector<DeviceCallRecord>& DeviceCallLog();
uint64_t DeviceCallsDropped();
void ClearDeviceCallLog();

} // namespace plat::headless
