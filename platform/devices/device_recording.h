// A recording of what the 3D device is asked to draw, call by call and with the data each call draws
// from, so the same frames can be played again into any Device3D (the software device, the
// graphics card) and the pictures compared.
//
// What is recorded, per draw or clear: the device and its target (size, 5-6-5 or 5-5-5, z-buffer
// depth), the render states that changed since the device's last recorded call, the viewport
// rectangle and which viewport is current, the target's pixels when something other than the
// device changed them since (a lock, a flip), the contents of the texture drawn from when it changed
// (raw pixels, format, palette, colour key; by its handle), the clear's rectangles, flags and
// background colour, and the draw's vertices, indices and flags. Scene ends mark the frames and carry
// a hash of the target's pixels as drawn.
//
// Off unless asked for, so a normal run pays one test of a flag per call.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/devices/device3d.h"
#include "platform/devices/display.h"

namespace plat {

// Records into memory from now on (until StopDeviceRecording).
void StartDeviceRecording();
// Stops recording and returns what was recorded (the file format below).
std::vector<uint8_t> StopDeviceRecording();
bool DeviceRecordingOn();

// ZARVOR_DEVICE_LOG=FILE records the run into FILE; ZARVOR_DEVICE_LOG_SCENES=A-B only scenes A to B
// (counted from 1 at each EndScene). Each scene goes to the file as it ends; FinishDeviceRecording
// writes what came after the last one and stops.
void StartDeviceRecordingFromEnvironment();
void FinishDeviceRecording();

enum class DeviceEventKind : uint8_t {
    Device = 1, // a device seen for the first time: target, z-buffer, every render state
    States,     // render states changed since
    Viewport,   // a viewport's rectangle (or none set)
    CurrentViewport,
    TargetPixels, // the target's pixels, changed by something other than the device
    Texture,      // a texture's contents under its handle
    Clear,
    Draw,
    BeginScene,
    EndScene, // with the hash of the target's pixels
    DeviceGone,
    TextureGone,
};

struct DeviceEvent {
    DeviceEventKind kind = DeviceEventKind::Device;
    uint32_t device = 0;
    uint32_t id = 0; // viewport id, texture handle
    // Device
    int32_t width = 0, height = 0;
    bool is565 = true;
    uint32_t zBits = 0;
    bool inScene = false;
    // Device, States: (state, value) pairs
    std::vector<std::pair<uint32_t, uint32_t>> states;
    // Viewport
    bool viewportSet = false;
    ViewportDesc viewport;
    // TargetPixels (rows of width 16-bit pixels), Texture (rows of its bytes)
    std::vector<uint8_t> pixels;
    // Texture
    PixelFormat format;
    bool hasKey = false;
    ColourKey key;
    std::vector<PALETTEENTRY> palette; // empty: none
    // Clear
    uint32_t flags = 0; // also Draw's
    ColourValue background;
    std::vector<Rect> rects;
    // Draw
    std::vector<TLVertex> vertices;
    std::vector<uint16_t> indices;
    // EndScene
    uint64_t hash = 0;
};

struct DeviceRecording {
    std::vector<DeviceEvent> events;
};

// Reads a recording; false with a reason for anything short, unknown or out of range.
bool ReadDeviceRecording(const std::vector<uint8_t>& bytes, DeviceRecording* out, std::string* error);

// The hash a recording's scene end carries: 64-bit FNV-1a over the target's rows of pixels.
uint64_t TargetHash(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height);

struct ReplayedScene {
    uint32_t device = 0;
    uint64_t scene = 0; // counted from 1 over the whole recording
    int32_t width = 0, height = 0;
    std::vector<uint32_t> image; // 0x00RRGGBB
    bool sameAsRecorded = false; // the pixels hash as the recording's did
};

// Plays a recording into devices made on display (which must offer a 3D device), calling onScene
// at each scene end. Returns DD_OK, or the first failure of making a device, surface or texture.
// Calls the device refuses are counted in *refused (when given) and the play goes on.
int32_t PlayDeviceRecording(const DeviceRecording& recording, Display* display,
                            const std::function<void(const ReplayedScene&)>& onScene,
                            uint32_t* refused = nullptr);

} // namespace plat
