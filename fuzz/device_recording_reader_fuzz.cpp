// The 3D device's call recording: any bytes are refused or read, and what is read plays into the
// software device without harm.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/devices/device_recording.h"
#include "platform/os/backend.h"
#include "platform/os/display_host.h"
#include "platform/os/headless/headless.h"
#include "platform/os/headless/headless_display.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        plat::InstallBackend(plat::headless::CreateHeadlessBackend());
        return true;
    }();
    (void)ready;
    plat::DeviceRecording recording;
    if (!plat::ReadDeviceRecording(std::vector<uint8_t>(data, data + size), &recording, nullptr)) return 0;
    plat::headless::ResetDisplay();
    plat::headless::ConfigureDisplayMachine(plat::DefaultDisplayMachine(true));
    plat::Display* dd = nullptr;
    if (plat::CreateDisplay(nullptr, &dd) != plat::DD_OK) return 0;
    plat::PlayDeviceRecording(recording, dd, nullptr);
    dd->Release();
    return 0;
}
