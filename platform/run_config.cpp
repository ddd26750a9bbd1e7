/*
 * Turns environment variables into one RunConfig and shares it across the process. ReadRunConfig
 * builds a fresh value on each call, while Config and SetConfig work on one stored object. The
 * once_flag beside that object ties the two together: whichever runs first uses it up, so a value
 * set by SetConfig is not overwritten by a later first call of Config.
 */
#include "platform/run_config.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace plat {

namespace {

// An unset variable and one set to nothing both come back as "", so callers cannot tell them
// apart.
std::string Text(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The data home by the desktop's base directory rules: a relative XDG_DATA_HOME is ignored.
std::string DataHome() {
    const std::string xdg = Text("XDG_DATA_HOME");
    if (!xdg.empty() && xdg[0] == '/') return xdg;
    std::string home = Text("HOME");
    if (home.empty() || home[0] != '/') {
        home.clear();
        passwd entry{}, *found = nullptr;
        char buffer[4096];
        // getpwuid_r also returns 0 when the user has no entry, hence the test of found. The path
        // it yields lies in buffer, so it is copied into home before this block ends.
        if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
            found->pw_dir[0] == '/')
            home = found->pw_dir;
    }
    if (home.empty()) return {};
    // "/home/u/" becomes "/home/u/.local/share", and a home of "/" gives "/.local/share" without a
    // double slash.
    if (home.size() > 1 && home.back() == '/') home.pop_back();
    return (home == "/" ? "" : home) + "/.local/share";
}

struct ConfigState {
    std::once_flag read;
    RunConfig config;
};

ConfigState& State() {
    static ConfigState state; // platform bookkeeping, not game state
    return state;
}

} // namespace

RunConfig ReadRunConfig() {
    RunConfig c;
    c.platform = Text("ZARVOR_PLATFORM");
    const std::string device3D = Text("ZARVOR_3D");
    if (device3D == "1") c.device3D = 1;
    if (device3D == "0") c.device3D = 0;
    c.modes555 = Text("ZARVOR_555") == "1";
    c.framesDir = Text("ZARVOR_FRAMES");
    // Unset or non-numeric text parses as 0, which means no limit.
    c.maxFrames = std::strtoull(Text("ZARVOR_MAX_FRAMES").c_str(), nullptr, 10);
    c.inputScript = Text("ZARVOR_INPUT");
    c.audioFile = Text("ZARVOR_AUDIO");
    c.callLogFile = Text("ZARVOR_CALL_LOG");
    c.deviceLogFile = Text("ZARVOR_DEVICE_LOG");
    {
        // "A-B", "A-" or "A": scene numbers counted from 1.
        const std::string scenes = Text("ZARVOR_DEVICE_LOG_SCENES");
        char* end = nullptr;
        c.deviceLogFirstScene = std::strtoull(scenes.c_str(), &end, 10);
        // "3-7" gives 3 and 7, "3-" gives 3 and 0 (open end), "3" gives 3 and 3, and unset leaves
        // both at 0.
        if (end && *end == '-')
            c.deviceLogLastScene = std::strtoull(end + 1, nullptr, 10);
        else if (c.deviceLogFirstScene)
            c.deviceLogLastScene = c.deviceLogFirstScene;
    }
    c.useGl = Text("ZARVOR_GL") != "0";
    c.forceGl = Text("ZARVOR_GL") == "1";
    c.netAddress = Text("ZARVOR_NET_ADDR");
    c.netPort = Text("ZARVOR_NET_PORT");
    c.lobby = Text("ZARVOR_LOBBY") == "1";
    c.stateLog = Text("ZARVOR_STATE_LOG");
    c.autoDrive = Text("ZARVOR_AUTODRIVE") == "1";
    c.haveDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    c.dataHome = DataHome();
    return c;
}

const RunConfig& Config() {
    ConfigState& s = State();
    std::call_once(s.read, [&s] { s.config = ReadRunConfig(); });
    return s.config;
}

void SetConfig(const RunConfig& config) {
    ConfigState& s = State();
    // Spends the flag without reading the environment; otherwise the first Config() after this
    // would replace the value stored below.
    std::call_once(s.read, [] {});
    s.config = config;
}

} // namespace plat
