/*
 * Checks once a frame whether the race or the podium is over, and if so sets RaceEndCode and
 * starts the fade-out. PodiumCounter 0 means racing, and codes 1 to 3 arise only then; code 4 ends
 * the podium. Once a code is set later frames can't change it, but within one frame a later test
 * overrides an earlier one.
 */
#include "race/race_end.h"

#include "core/app_state.h"
#include "core/core_state.h"
#include "core/pad_state.h"
#include "platform/calllog.h"
#include "race/demo.h"
#include "race/laps.h"
#include "race/net_game.h"
#include "race/race_state.h"
#include "raster/raster_state.h"

namespace {

constexpr int32_t RACE_TIME_LIMIT = 7080; // seconds × TickRate of racer 0's three laps
constexpr int32_t PODIUM_SECONDS = 8;

void EndRace(int32_t code) {
    RaceEndCode = code;
    FadeState = 2;
    FadeStep = 16;
}

} // namespace

void CheckRaceEnd() {
    plat::LogCall("CheckRaceEnd");
    if (HostSimulates == 1 && PodiumCounter == 0) return;

    // Tokens and balloons become a full lap count, so the lap test below ends these races too.
    if (SubMode == SUB_TAG && TokenCount >= 4) Players[0].laps = RACE_LAPS;
    if (SubMode == SUB_BALLOONS)
        for (int32_t i = 0; i < PLAYERCOUNT && i < PLAYERS; ++i)
            if (Players[i].balloons == 5) Players[i].laps = RACE_LAPS;

    if (RaceEndCode == 0) {
        if (PodiumCounter == 0) {
            for (int32_t i = 0; i < PLAYERCOUNT && i < PLAYERS; ++i)
                if (Players[i].laps == RACE_LAPS) EndRace(1);
            if (GameMode == MODE_HIDDENRACE && Players[1].laps == RACE_LAPS) EndRace(1);
            int64_t total = 0;
            // Without the mask, the record mark in bit 24 would add 16777216 to the sum.
            for (int32_t t : Players[0].lapTimes) total += t & LAPTIME_MASK;
            if (total > int64_t{RACE_TIME_LIMIT} * TickRate) EndRace(2);
            if (FinishCount == 4) EndRace(2);
            if (PlaybackKind != PLAYBACK_LIVE && (AnyPad & PAD_START)) EndRace(3);
            if (RaceEndCode != 0 && PlaybackKind == PLAYBACK_LIVE && !NetworkGame && !NetworkLobbyGame &&
                (GameMode == MODE_GRANDPRIX || GameMode == MODE_MULTIPLAYER) && SubMode == SUB_RACE)
                SaveDemo();
        }
        if (PodiumCounter == PODIUM_SECONDS * TickRate) EndRace(4);
    }

    if (PodiumCounter != 0) {
        // Meant as four turns in 35 seconds: at TickRate 60, 16384 / 2100 gives 7 a frame.
        int32_t step = TickRate > 0 ? 16384 / (35 * TickRate) : 0;
        FinishOrbitAngle = (FinishOrbitAngle + step) & 4095;
        ++PodiumCounter;
    }

    // From here on everything random or cyclic depends only on the pads.
    if (Countdown == COUNTDOWN_RESTART) {
        // Cursors, cycle slots 1 to 9 and FrameCounter restart together.
        RandomByteCursor = 0;
        RandomWordCursor = RandomTable;
        for (int32_t i = 1; i <= 9; ++i) RaceCounters[i] = 0;
        FrameCounter = 150;
    }
}
