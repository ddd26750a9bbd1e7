// The display and 3D device calls a backend can make fail, and the record of one 3D device call in
// the call log. The display keeps the faults and the log; a backend (the headless one) arms and reads
// them.
#pragma once
#include <cstdint>

#include "platform/devices/display.h"

namespace plat {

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
} // namespace plat
