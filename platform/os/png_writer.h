// PNG output of 0x00RRGGBB frames, for frame capture and test images.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {
bool WritePng(const std::string& hostPath, const uint32_t* xrgb, int width, int height);
// Reads an 8-bit RGB or RGBA PNG into 0x00RRGGBB pixels; false when it is missing or unreadable.
bool ReadPng(const std::string& hostPath, std::vector<uint32_t>& xrgb, int& width, int& height);
} // namespace plat
