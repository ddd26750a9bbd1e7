// Process entry: picks the platform backend from the environment and hands over to the game.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/calllog.h"
#include "platform/devices/device_recording.h"
#include "platform/os/files.h"
#include "platform/os/headless/headless.h"
#include "platform/os/sdl/sdl_backend.h"
#include "platform/run_config.h"
#include "shell/winmain.h"

// Starts the call log and device recording before a backend is installed, then runs the game and
// closes both with its result kept. An unusable platform choice returns 2 without reaching
// WinMain.
int main(int argc, char** argv) {
    plat::SetExecutablePath(argc > 0 ? argv[0] : nullptr);
    plat::StartCallLogFromEnvironment();
    plat::StartDeviceRecordingFromEnvironment();
    const std::string& kind = plat::Config().platform;
    if (kind == "headless") {
        plat::InstallBackend(plat::headless::CreateHeadlessBackend());
    } else if (kind.empty() || kind == "sdl") {
        bool haveDisplay = plat::Config().haveDisplay;
        std::string error = "no DISPLAY or WAYLAND_DISPLAY is set";
        // Without a display SDL is not tried at all and the message keeps its initial text;
        // otherwise CreateSdlBackend receives the string to report its own reason. A null pointer
        // stands for both failures.
        std::unique_ptr<plat::Backend> sdl = haveDisplay ? plat::sdl::CreateSdlBackend(&error) : nullptr;
        if (!sdl) {
            std::fprintf(stderr,
                         "zarvor needs a display to open its window (%s).\n"
                         "To run without one, use the headless platform:\n"
                         "    ZARVOR_PLATFORM=headless ZARVOR_MAX_FRAMES=100 %s\n",
                         error.c_str(), argc > 0 ? argv[0] : "zarvor");
            return 2;
        }
        // Ownership of the backend passes on here; sdl is empty afterwards.
        plat::InstallBackend(std::move(sdl));
    } else {
        std::fprintf(stderr, "zarvor: unknown ZARVOR_PLATFORM '%s' (use sdl or headless)\n", kind.c_str());
        return 2;
    }
    // Joins the arguments with single spaces and leaves out the program name: "-a" and "b c"
    // become "-a b c", so the borders between arguments are lost.
    std::string commandLine;
    // One piece at a time: GCC 12 reports a false -Wrestrict on the chained string sum at -O3.
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    int result = WinMain(nullptr, nullptr, commandLine.c_str(), 1);
    plat::WriteCallLogFile();
    plat::FinishDeviceRecording();
    return result;
}
