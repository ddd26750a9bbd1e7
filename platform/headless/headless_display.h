// Headless control of the display: the machine's drivers and devices, fault injection for every
// failure path the game handles, lost surfaces, and a log of the 3D device's calls.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/display_host.h"

namespace plat::headless {

// Forgets the machine, the faults, the lost state and the call log: the next enumeration builds
// the default machine again. Tests call it first.
void ResetDisplay();
// Replaces the machine description; display objects opened afterwards see it.
void ConfigureDisplayMachine(const DisplayMachineConfig& machine);
const DisplayMachineConfig& DisplayMachine();

// Display and device calls that can be made to fail.
enum class DisplayCall {
    CreateDisplay,
    SetCooperativeLevel,
    SetDisplayMode,
    CreateSurface,
    CreatePalette,
    GetAttachedSurface,
    AddAttachedSurface,
    Lock,
    Flip,
    Restore,
    SetPalette,
    SetColorKey,
    GetGraphics3D,
    CreateDevice,
    CreateViewport,
    AddViewport,
    SetViewport,
    GetViewport,
    CreateMaterial,
    SetMaterial,
    GetMaterialHandle,
    TextureLoad,
    TextureGetHandle,
    BeginScene,
    EndScene,
    SetRenderState,
    SetLightState,
    DrawIndexedPrimitive,
    Clear,
    Count
};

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

// The 3D device's call log: every device and viewport call, in order.
enum class DeviceCallKind : uint8_t {
    EnumTextureFormats,
    AddViewport,
    SetCurrentViewport,
    BeginScene,
    EndScene,
    SetClipStatus,
    GetClipStatus,
    SetRenderState,       // a state, b value
    SetLightState,        // a state, b value
    DrawIndexedPrimitive, // a vertices, b indices, c texture handle in force, d flags
    SetViewport,          // rect x, y, x + width, y + height
    GetViewport,
    SetBackground,     // a material handle
    Clear,             // a flags, b rectangle count, rect the first rectangle
    SetMaterial,       // a texture handle, b ramp size
    GetMaterialHandle, // a handle
    TextureLoad,
    TextureGetHandle, // a handle
};
struct DeviceCallRecord {
    DeviceCallKind kind;
    int32_t result = 0;
    uint32_t a = 0, b = 0, c = 0, d = 0;
    Rect rect;
};
// Starts recording into room for capacity calls (later calls are counted, not kept).
void StartDeviceCallLog(size_t capacity = 1 << 16);
void StopDeviceCallLog();
const std::vector<DeviceCallRecord>& DeviceCallLog();
uint64_t DeviceCallsDropped();
void ClearDeviceCallLog();

} // namespace plat::headless
