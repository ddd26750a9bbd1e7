// The examination of the machine: the display drivers, their display modes and 3D devices go into
// the machine record (core/machine_state.h), with the choice the run starts from.
#pragma once
#include <cstdint>

#include "core/machine_state.h"
#include "platform/devices/device3d.h"
#include "platform/devices/display.h"
#include "platform/os/window.h"

// Secondary drivers with less texture memory free are left out; below the second figure they
// count as low on video memory.
constexpr uint32_t MIN_TEXTURE_MEMORY = 2097152;
constexpr uint32_t LOW_TEXTURE_MEMORY = 4194304;

// Examines the display drivers into PC and chooses the driver, device, mode and RenderMode;
// 1, or 0 when the examination window's class can't be registered (nothing is chosen then).
int ExamineMachine();

// The enumeration callbacks: each fills the next record of its table and stops the enumeration
// once the table is full.
int ExamineDDEnumCallback(const plat::Guid* guid, const char* description, const char* name, void* context);
int ExamineDDModesEnumCallback(const plat::SurfaceDesc* mode, void* driver);
int ExamineD3DEnumCallback(const plat::Guid* guid, const char* description, const char* name,
                           const plat::DeviceDesc* hardware, const plat::DeviceDesc* emulation, void* driver);
// Called from device creation for the chosen device's texture formats.
int CreateD3DEnumTextureFormatsCallback(const plat::SurfaceDesc* format, void* device);

// -1, 0 or 1 by bpp, then width, then height.
int CompareDisplayModes(const DisplayModeRecord& a, const DisplayModeRecord& b);
// The length of the lowest run of set bits of a colour mask; 0 for an empty mask.
int MaskBitCount(uint32_t mask);

intptr_t ExamineProc(plat::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
