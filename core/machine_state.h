// The machine record: the display drivers, their display modes and 3D devices, and the choice the
// run starts from; and the release of display and device objects.
#pragma once
#include <cstdint>

#include "platform/devices/display.h"

// Releases a display or device object when present and forgets it.
template <typename T> void ReleaseObject(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

constexpr int DDDRIVER_COUNT = 4;
constexpr int DISPLAYMODE_COUNT = 128;
constexpr int D3DDEVICE_COUNT = 6;
constexpr int TEXTUREFORMAT_COUNT = 14;
constexpr int DEVICENAME_SIZE = 64; // names and descriptions: 63 characters and the NUL

struct DisplayModeRecord {
    int32_t width, height, bpp;
};

struct TextureFormatRecord {
    int32_t bPalettized;
    int32_t bAlphaPixels;
    int16_t IndexBPP; // 8, 4 or 0
    int16_t RGBBPP;   // 0 for palettized formats
    int16_t RedBPP, BlueBPP, GreenBPP, AlphaBPP;
    plat::SurfaceDesc ddsd; // as the device reported it
};

struct D3DDeviceRecord {
    int32_t Valid;
    int32_t TextureFlag; // perspective-correct textures; formats are listed only for such devices
    int32_t IsHardware;
    int32_t ZBufferFlag;
    plat::Guid Guid;
    char Name[DEVICENAME_SIZE];
    char Description[DEVICENAME_SIZE];
    int32_t FormatCount;
    TextureFormatRecord Formats[TEXTUREFORMAT_COUNT]; // filled at device creation
    plat::DeviceDesc Desc; // the hardware description, or the emulation one without hardware
};

struct DDDriverRecord {
    int32_t Valid;
    int32_t IsHardware; // a secondary driver with hardware; 0 for the primary display driver
    int32_t Has3D;
    int32_t SysVidDMA;
    uint32_t SVBCaps, SVBCKeyCaps, SVBFXCaps; // system-to-video blits, only with SysVidDMA
    uint32_t TexVidMemTotal, TexVidMemFree;
    int32_t LowVideoMemory; // a secondary driver with under 4 MB of texture memory free
    int32_t IsDefault;
    plat::Guid Guid; // all zero for the primary display driver
    plat::DriverCaps Caps;
    char Name[DEVICENAME_SIZE];
    char Description[DEVICENAME_SIZE];
    int32_t ModeCount;
    DisplayModeRecord Modes[DISPLAYMODE_COUNT]; // sorted by bpp, width, height
    plat::Display* DDDevice;                    // held only during the examination
    plat::Graphics3D* D3DDevice;                // held only during the examination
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

// From process start, put back by a reset.
struct MachineState {
    MachineRecord PC = {};
};
extern MachineState machineState;

inline constexpr auto& PC = machineState.PC;
