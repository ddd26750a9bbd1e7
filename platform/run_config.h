// The run settings: every ZARVOR_* variable of the environment is read here and nowhere else, once,
// on first use. A new setting is one field of RunConfig and one line in ReadRunConfig; the code that
// needs it reads Config().
#pragma once
#include <cstdint>
#include <string>

namespace plat {

struct RunConfig {
    std::string platform;      // ZARVOR_PLATFORM: "" or "sdl" (a window), "headless" (memory only)
    int device3D = -1;         // ZARVOR_3D: 1 offer the 3D device, 0 do not, -1 unset (backend default)
    bool modes555 = false;     // ZARVOR_555=1: the 16-bit display modes are 5-5-5
    std::string framesDir;     // ZARVOR_FRAMES: every presented frame is written there as PNG
    uint64_t maxFrames = 0;    // ZARVOR_MAX_FRAMES: the process ends after that many frames; 0 never
    std::string inputScript;   // ZARVOR_INPUT: the headless backend's input script
    std::string audioFile;     // ZARVOR_AUDIO: the headless backend writes what it mixed there
    std::string callLogFile;   // ZARVOR_CALL_LOG: the whole run's call log is written there at exit
    std::string deviceLogFile; // ZARVOR_DEVICE_LOG: the 3D device's calls with their data are recorded there
    uint64_t deviceLogFirstScene = 0, deviceLogLastScene = 0; // ZARVOR_DEVICE_LOG_SCENES=A-B; 0: open
    bool useGl = true;        // ZARVOR_GL=0: the SDL backend never draws the 3D device through OpenGL
    bool forceGl = false;     // ZARVOR_GL=1: it draws through OpenGL even where OpenGL renders in software
    std::string netAddress;   // ZARVOR_NET_ADDR: the address network sessions bind and find hosts on
    std::string netPort;      // ZARVOR_NET_PORT: their UDP port ("" for the default)
    bool lobby = false;       // ZARVOR_LOBBY=1: the game flow opens the network lobby before the mode menu
    std::string stateLog;     // ZARVOR_STATE_LOG: one line per race frame (frame, pads, racer hash)
    bool autoDrive = false;   // ZARVOR_AUTODRIVE=1: a network race's local racer drives along the course
    bool haveDisplay = false; // DISPLAY or WAYLAND_DISPLAY is set
    // The player's data home, where an installed game keeps what it writes: XDG_DATA_HOME when it
    // is an absolute path, else HOME's (or the user database's home folder's) .local/share; ""
    // when there is none.
    std::string dataHome;
};

// The settings from the environment as it is now.
RunConfig ReadRunConfig();

// The settings of this run: read from the environment on the first call, the same ever after.
const RunConfig& Config();

// For tests: the settings the rest of the process sees from now on, in place of the environment's.
void SetConfig(const RunConfig& config);

} // namespace plat
