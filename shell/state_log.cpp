/*
 * Folds the racers' fields into two running FNV hashes and appends them, with the frame number and
 * four pads, as one text line per call. Both hashes depend on the order of racers and fields, so
 * logs compare only between builds that mix them alike.
 */
#include "shell/state_log.h"

#include <cstdio>
#include <string>

#include "core/pad_state.h"
#include "net/net_state.h"
#include "platform/fnv.h"
#include "platform/os/files.h"
#include "platform/run_config.h"
#include "race/race_state.h"
#include "shell/shell_state.h"

namespace {

uint64_t Mix(uint64_t h, int64_t v) {
    return plat::FnvWord(h, static_cast<uint64_t>(v));
}

} // namespace

// With no racers the result is the bare offset basis. The PLAYERS bound keeps the loop inside the
// array whatever RACERCOUNT holds.
uint64_t RacerStateHash() {
    uint64_t h = plat::FNV_OFFSET_BASIS;
    for (int i = 0; i < RACERCOUNT && i < PLAYERS; ++i) {
        const Player& p = Players[i];
        for (int64_t v :
             {int64_t(p.x), int64_t(p.y), int64_t(p.z), int64_t(p.vx), int64_t(p.vy), int64_t(p.vz),
              int64_t(p.pitch), int64_t(p.heading), int64_t(p.roll), int64_t(p.rings), int64_t(p.laps),
              int64_t(p.position), int64_t(p.balloons), int64_t(p.forwardSpeed), int64_t(p.sideSpeed),
              int64_t(p.lapTimes[0]), int64_t(p.lapTimes[1]), int64_t(p.lapTimes[2])})
            h = Mix(h, v);
    }
    return h;
}

uint64_t RacerPlaceHash() {
    uint64_t h = plat::FNV_OFFSET_BASIS;
    for (int i = 0; i < RACERCOUNT && i < PLAYERS; ++i) {
        const Player& p = Players[i];
        for (int64_t v : {int64_t(p.x), int64_t(p.y), int64_t(p.z), int64_t(p.pitch), int64_t(p.heading),
                          int64_t(p.roll)})
            h = Mix(h, v);
    }
    return h;
}

void LogRaceFrameState() {
    const std::string& path = plat::Config().stateLog;
    if (path.empty()) return;
    char line[160];
    // The line fits easily: even with eight digits for every pad it stays under 90 characters.
    std::snprintf(line, sizeof line, "%d %04x %04x %04x %04x %016llx %016llx\n", NetFrameNumber, RacePads[0],
                  RacePads[1], RacePads[2], RacePads[3], static_cast<unsigned long long>(RacerStateHash()),
                  static_cast<unsigned long long>(RacerPlaceHash()));
    plat::AppendToHostFile(path, line);
}
