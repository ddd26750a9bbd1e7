// What the display needs of a backend, and the description of the machine's display hardware
// that the driver, mode and device enumerations report.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/devices/display.h"

namespace plat {

struct DisplayModeConfig {
    int32_t width = 0, height = 0, bpp = 0; // bpp 8 or 16
};

struct Device3DConfig {
    Guid guid;
    std::string name, description;
    DeviceDesc hardware; // colourModel 0 for a device without hardware
    DeviceDesc emulation;
    std::vector<PixelFormat> textureFormats; // EnumTextureFormats order
};

struct DisplayDriverConfig {
    bool primary = false; // the primary display driver: enumerated with a null guid
    Guid guid;
    std::string name, description;
    DriverCaps caps; // videoMemoryTotal is the pool every video-memory surface comes from
    std::vector<DisplayModeConfig> modes; // EnumDisplayModes order
    std::vector<Device3DConfig> devices;
};

struct DisplayMachineConfig {
    std::vector<DisplayDriverConfig> drivers; // enumeration order; the primary one first
    bool modes555 = false;                    // 16-bit modes are 5-5-5 (else 5-6-5)
    int32_t pitchPadding = 0;                 // extra bytes at the end of every surface row
};

// The usual machine: one primary display driver with 16 MB of video memory, 8- and 16-bit modes
// from 320x200 to 1024x768, and, when with3D, one hardware 3D device (16-bit z-buffer,
// perspective-correct textures, the default texture formats).
DisplayMachineConfig DefaultDisplayMachine(bool with3D);
Device3DConfig DefaultDevice3D();
std::vector<PixelFormat> DefaultTextureFormats();

// Implemented by a backend that wants more than the default: a machine description of its own and
// showing the screen again when it changed without a flip (a palette change). The installed
// backend hands it out through Backend::Display(). Without it the machine offers a 3D device only
// when the run settings ask for one (ZARVOR_3D=1), and palette changes reach the backend at the
// next flip.
class DisplayHost {
  public:
    virtual ~DisplayHost() = default;
    virtual DisplayMachineConfig DescribeDisplayMachine() = 0;
    virtual void RefreshScreen(const uint32_t* xrgb, int width, int height) = 0;
};

// What the screen shows now: the front buffer as last flipped, converted with its palette as it is
// now. False while no flip chain has been shown.
bool ScreenImage(const uint32_t** xrgb, int* width, int* height);

} // namespace plat
