// The component library's start and end calls: counted, so a test sees that they pair up.
#pragma once

namespace plat {
// 0 (S_OK) for the first call, 1 (S_FALSE) when already initialised.
long CoInitialize(void* reserved);
void CoUninitialize();
} // namespace plat
