// Demo files: any bytes either load a demo that fits the game's tables or change nothing.
#include <cstdint>
#include <cstdlib>

#include "core/pad_state.h"
#include "fuzz/fuzz_target.h"
#include "race/camera_state.h"
#include "race/demo.h"
#include "race/race_state.h"
#include "shell/shell_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Starts each run from values that pass the checks below, so a refused input that changes
    // nothing passes too. The zero PadStreamLength lets the last check catch a refused load that
    // left a length behind.
    PLAYERCOUNT = 1, RACERCOUNT = 5, VIEWCOUNT = 1, Course = 1, PadStreamLength = 0;
    const int loaded = LoadDemoBytes(data, size);
    if (loaded != 0 && loaded != 1) std::abort();
    if (PLAYERCOUNT < 1 || PLAYERCOUNT > 4 || RACERCOUNT < 1 || RACERCOUNT > PLAYERS || VIEWCOUNT < 1 ||
        VIEWCOUNT > CAMERAVIEWS || Course < 1 || Course > 5)
        std::abort();
    // The length counts for each player, so two players at 100 need 200. Widening first keeps the
    // product from overflowing int.
    if (int64_t{PLAYERCOUNT} * PadStreamLength > PADBUFFER_SIZE) std::abort();
    for (const Player& p : Players)
        if (p.type < 0 || p.type >= CHARACTERS) std::abort();
    if (!loaded && PadStreamLength != 0) std::abort();
    return 0;
}
