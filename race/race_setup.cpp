/*
 * Prepares the state of a race: the run-state reset, the grid, the computer racers, the race type,
 * the weather and the lap targets. The steps pass their results through shared globals, mainly
 * Players, RaceCounters and Weather, and choose by GameMode, SubMode and Course. InitRaceStart
 * must come after ResetRaceState, which would clear the race type it stores in RaceCounters.
 */
#include "race/race_setup.h"

#include "core/core_state.h"
#include "core/pad_state.h"
#include "core/pause_state.h"
#include "core/random.h"
#include "core/settings_state.h"
#include "core/start_values.h"
#include "data/data_state.h"
#include "platform/calllog.h"
#include "race/camera_state.h"
#include "race/computer_racers.h"
#include "race/homing_shots.h"
#include "race/object_state.h"
#include "race/particles.h"
#include "race/pickups.h"
#include "race/race_state.h"
#include "raster/raster_state.h"

namespace {

int32_t StartLayer() {
    return CourseKnown() ? CourseStartTable[Course - 1][0] : 0;
}
int32_t StartHeading() {
    return CourseKnown() ? CourseStartTable[Course - 1][1] : 0;
}

// Podium point k, or null when the course has no such point.
const TrackPoint* GridPoint(int k) {
    if (PodiumPoints == nullptr || k < 0 || k >= PODIUMPOINTCOUNT) return nullptr;
    return &PodiumPoints[k];
}

// Racer positions have 12 fraction bits and the opposite y sign to track points: y 10 becomes
// -40960. If the point is missing the racer stays where it was.
void StandOn(Player& r, int k) {
    if (const TrackPoint* p = GridPoint(k)) {
        r.x = p->x * 4096;
        r.y = -p->y * 4096;
        r.z = p->z * 4096;
    }
}

// Halfway between grid points a and b.
void StandBetween(Player& r, int a, int b) {
    // Multiplying the sum by 2048 halves it and scales by 4096 in one step: x 100 and 200 give
    // 614400, which is 150 * 4096. Both points must exist, or the racer isn't moved.
    const TrackPoint *p = GridPoint(a), *q = GridPoint(b);
    if (p == nullptr || q == nullptr) return;
    r.x = (p->x + q->x) * 2048;
    r.y = -(p->y + q->y) * 2048;
    r.z = (p->z + q->z) * 2048;
}

} // namespace

void SetBestLapTargets() {
    // An unknown course, or a mode and SubMode not listed below, leaves the earlier targets in
    // place.
    if (!CourseKnown()) return;
    int course = -1, character = -1;
    if (SubMode == SUB_RACE &&
        (GameMode == MODE_GRANDPRIX || GameMode == MODE_MULTIPLAYER || GameMode == MODE_HIDDENRACE))
        course = COURSE_LAPBEST, character = CHAR_LAPBEST;
    else if (GameMode == MODE_TIMEATTACK && SubMode == SUB_FORWARD)
        course = COURSE_TALAPBEST, character = CHAR_TALAPBEST;
    else if (GameMode == MODE_TIMEATTACK && SubMode == SUB_REVERSE)
        course = COURSE_TA1LAPBEST, character = CHAR_TA1LAPBEST;
    if (course < 0) return;
    BestLapTargets[0] = ProgressRecord.CourseRecords[course][Course - 1];
    // Slot 0 is the course's best and slot 1 + c that of character c. A character's records lie in
    // blocks of PROGRESS_COURSES, one block for each kind of race, so course 3 is entry 2 of its
    // block.
    for (int c = 0; c < CHARACTERS; ++c)
        BestLapTargets[1 + c] = ProgressRecord.CharacterRecords[c][PROGRESS_COURSES * character + Course - 1];
}

void ResetRaceState() {
    // Only the run-state parts are reset; raceState keeps the game mode, the counts and the chosen
    // characters.
    ResetToStart(pauseRunState, padRunState, coreRunState, rasterRunState, dataRunState, raceRunState,
                 racerRunState, cameraRunState, objectRunState);
    // The racers carry over from the set-up; racer 0's engine sound starts again.
    Players[0].sound = -1;
    FreeRacerParticles();
    FreePickupEffects();
    FreeHomingShots();
}

void PlaceStartGrid() {
    // Every racer first gets a default place, so the mode cases below need to move only the racers
    // they change.
    for (int i = 0; i < PLAYERS; ++i) {
        Player& r = Players[i];
        StandOn(r, StartOrder[i]);
        r.pitch = r.roll = 0;
        r.heading = StartHeading();
        r.lapTimes[0] = r.lapTimes[1] = r.lapTimes[2] = 0;
        r.layer = StartLayer();
    }
    if (GameMode == MODE_MULTIPLAYER) {
        // Two racers stand on points 6 and 8, either side of point 7. Other counts than 2 and 4
        // keep the default places.
        if (RACERCOUNT == 2) {
            StandOn(Players[0], 6);
            StandOn(Players[1], 8);
        } else if (RACERCOUNT == 4) {
            StandBetween(Players[0], 6, 7);
            StandBetween(Players[1], 7, 8);
            StandBetween(Players[2], 5, 6);
            StandBetween(Players[3], 8, 9);
        }
    }
    if (GameMode == MODE_TIMEATTACK && SubMode != SUB_TAG) {
        Player& r = Players[0];
        if (SubMode == SUB_REVERSE) {
            StandOn(r, 10);
            // Reverse races start half a turn round: heading 3072 becomes 5120, which wraps to
            // 1024.
            r.heading = (r.heading + 2048) & 4095;
        } else {
            StandOn(r, 7);
        }
        // Racer 1 serves as the ghost and is copied only after racer 0 has its final place and
        // heading, so both start from the same spot.
        Player& ghost = Players[1];
        ghost.x = r.x;
        ghost.y = r.y;
        ghost.z = r.z;
        ghost.pitch = r.pitch;
        ghost.heading = r.heading;
        ghost.roll = r.roll;
        ghost.layer = r.layer;
    }
    for (int i = 0; i < PLAYERS; ++i) Players[i].position = static_cast<int16_t>(i + 1);
}

void InitRaceAI() {
    InitRacerSkill(Course);
    InitComputerRacers();
}

void InitRaceStart() {
    StartTimer = 0;
    // CheckRaceEnd looks for a new end only while this is 0, and takes PodiumCounter 0, set below,
    // to mean racing.
    RaceEndCode = 0;
    FadeLevel = -256;
    FadeState = 1;
    FadeStep = 4;
    ResetToStart(cameraRunState);
    PodiumCounter = 0;
    switch (GameMode) {
    case MODE_GRANDPRIX:
        RaceCounters[RACETYPE] = RACETYPE_GRANDPRIX;
        break;
    case MODE_MULTIPLAYER:
        RaceCounters[RACETYPE] = RACETYPE_MULTIPLAYER;
        break;
    case MODE_TIMEATTACK:
        RaceCounters[RACETYPE] = SubMode == SUB_TAG ? RACETYPE_TAG : RACETYPE_TIMEATTACK;
        break;
    case MODE_HIDDENINTRO:
        RaceCounters[RACETYPE] = RACETYPE_TWORACERS;
        break;
    case MODE_HIDDENRACE:
        break; // keeps the introduction's type
    default:
        if (GameMode >= 100 && GameMode <= 103) RaceCounters[RACETYPE] = RACETYPE_EXTRA;
        break;
    }
}

void ChooseWeather() {
    plat::LogCall("ChooseWeather");
    // Playback keeps Weather and LightVariant as they stand, and isn't counted as a race.
    if (PlaybackKind != PLAYBACK_LIVE) return;
    LightVariant = (LightVariant + 1) & 3;
    ++ProgressRecord.RaceCount;
    // These races get weather 0 without drawing a random number.
    if (Course == COURSE_EMERALD || GameSettings.WeatherMode == 1 ||
        (GameMode == MODE_TIMEATTACK && (SubMode == SUB_FORWARD || SubMode == SUB_REVERSE))) {
        Weather = 0;
        return;
    }
    switch (GameSettings.WeatherMode) {
    case 0:
        // A first draw above 10922 gives weather 0. Otherwise a second draw picks 1 or 2, so the
        // choice uses one or two numbers of the random sequence.
        if (Rand() > 10922)
            Weather = 0;
        else
            Weather = Rand() > 10922 ? 1 : 2;
        break;
    case 2:
        Weather = 1;
        break;
    case 3:
        Weather = 2;
        break;
    default:
        break;
    }
}

void SetGameStage(int stage) {
    if (stage != GameStage) GameStage = stage;
}
