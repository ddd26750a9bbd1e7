// The machine record: the display drivers, their display modes and 3D devices, and the choice
// the run starts from.
#pragma once
#include <cstdint>

constexpr int DDDRIVER_COUNT = 4;
constexpr int DISPLAYMODE_COUNT = 128;
constexpr int D3DDEVICE_COUNT = 6;

struct DisplayModeRecord {
    int32_t width, height, bpp;
};

struct D3DDeviceRecord {
    int32_t Valid;
    int32_t TextureFlag;
    int32_t IsHardware;
    int32_t ZBufferFlag;
    char Name[64];
    char Description[64];
    int32_t FormatCount;
};

struct DDDriverRecord {
    int32_t Valid;
    int32_t IsHardware; // a secondary driver with hardware; 0 for the primary display driver
    int32_t Has3D;
    int32_t SysVidDMA;
    uint32_t TexVidMemTotal, TexVidMemFree;
    int32_t LowVideoMemory; // a secondary driver with under 4 MB of texture memory free
    int32_t IsDefault;
    char Name[64];
    char Description[64];
    int32_t ModeCount;
    DisplayModeRecord Modes[DISPLAYMODE_COUNT]; // sorted by bpp, width, height
    int32_t DeviceCount;
    D3DDeviceRecord Devices[D3DDEVICE_COUNT];
};

struct MachineRecord {
    int32_t Fullscreen;
    int32_t NativeSoftware; // 1: the software renderer draws
    int32_t DDCount;
    DDDriverRecord ddinfo[DDDRIVER_COUNT];
    DDDriverRecord* DD;      // the chosen driver
    D3DDeviceRecord* D3D;    // the chosen 3D device, null for none
    DisplayModeRecord* Mode; // the chosen display mode of DD
};

// Examines the display drivers into PC and chooses the driver, device, mode and RenderMode;
// 1, or 0 when nothing could be examined.
int ExamineMachine();
