/*
 * Stages the scenes around a race: the podium after it, and the introduction and start of a race
 * against a hidden character. Each scene first clears the fade, sparkles, particles and shots,
 * then puts racers on the course's podium points, and only then aims the cameras, because these
 * are computed from the racers' places. InitHiddenCharacterRace sets up the opponent and the
 * line-up, and StartHiddenCharacterRace follows it to set the countdown and prepare the two
 * racers.
 */
#include "race/podium.h"

#include "core/app_state.h"
#include "core/cd_state.h"
#include "core/cdaudio.h"
#include "core/debug.h"
#include "data/data_state.h"
#include "platform/calllog.h"
#include "race/cameras.h"
#include "race/computer_racers.h"
#include "race/fixed.h"
#include "race/homing_shots.h"
#include "race/net_game.h"
#include "race/particles.h"
#include "race/pickups.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "race/racer.h"
#include "raster/raster_state.h"

namespace {

constexpr int32_t PodiumHeadings[PLAYERS] = {1024, 512, 1536, 1536, 1280};
// The hidden character of courses 1..4.
constexpr int16_t HiddenCharacters[4] = {5, 6, 7, 8};
// Course objects that stand in the way of the hidden-character scenes, by course; -1 ends a row.
constexpr int16_t HiddenRaceObjects[4][2] = {{498, -1}, {896, 897}, {781, 777}, {807, 808}};

void StandOnPodiumPoint(Player& r, int32_t k) {
    // A missing table or an index out of range leaves the racer where it is; a position of 0, for
    // example, arrives here as k = -1.
    if (PodiumPoints == nullptr || k < 0 || k >= PODIUMPOINTCOUNT) return;
    r.x = PodiumPoints[k].x * 4096;
    // Points are whole units with y up, racers 20.12 with y down, hence the sign change.
    r.y = -PodiumPoints[k].y * 4096;
    r.z = PodiumPoints[k].z * 4096;
}

// The scene's common start: fade in, no race end, no effects left of the race.
void ClearScene() {
    FadeLevel = -256;
    FadeState = 1;
    FadeStep = 16;
    RaceEndCode = 0;
    FinishOrbitAngle = 0;
    for (SparkleRequest& q : SparkleRequests) q = {};
    FreeRacerParticles();
    FreePickupEffects();
    FreeHomingShots();
}

// A racer's place in camera axes, whole units.
void CameraAxes(const Player& r, int32_t& x, int32_t& h, int32_t& z) {
    // The minus applies before the shift, so fractions round down after negation: x = 4097 gives
    // -2, not -1.
    x = -r.x >> 12;
    h = -r.y >> 12;
    z = -r.z >> 12;
}

} // namespace

void InitPodium() {
    plat::LogCall("InitPodium");
    FinishCount = 0;
    PlayCD(CD_PODIUM);
    DebugPrintf("PlayCD(CD_PODIUM)\n");
    RaceMusicState = 1;

    // Places are rewritten before the racers are set out below, so the winner stands on point 0
    // and the loser on point 4. Equal positions count as a loss for the player.
    if (GameMode == MODE_HIDDENRACE) {
        RaceCounters[RACETYPE] = RACETYPE_TWORACERS;
        Player &player = Players[0], &hidden = Players[1];
        const bool won = player.position < hidden.position;
        player.position = won ? 1 : 5;
        hidden.position = won ? 5 : 1;
        // The type indexes the progress record, so a value outside the character range records
        // nothing.
        if (hidden.type >= 0 && hidden.type < CHARACTERS)
            ProgressRecord.CharacterStatus[hidden.type] = won ? 2 : 1;
    }

    ClearScene();
    PodiumCounter = 1;
    for (int k = 10; k <= 14; ++k) RaceCounters[k] = 0;

    for (int i = 0; i < PLAYERS; ++i) {
        Player& r = Players[i];
        StandOnPodiumPoint(r, r.position - 1);
        r.pitch = r.roll = 0;
        r.heading = PodiumHeadings[i];
    }
    for (int i = 0; i < RACERCOUNT && i < PLAYERS; ++i) {
        Player& r = Players[i];
        // The lap count is carried across ResetRacer, so the podium keeps the race's value
        // whatever the reset does to it.
        const int16_t laps = r.laps;
        ResetRacer(&r, r.type);
        r.laps = laps;
    }

    // Each local view starts its orbit beside its racer: 100 units along x and 192 above.
    for (int v = 0; v < VIEWCOUNT && v < CAMERAVIEWS; ++v) {
        // In a network game only the local player's view is aimed.
        if ((NetworkGame || NetworkLobbyGame) && v != NetPlayerSlot) continue;
        int32_t t[3];
        CameraAxes(Players[v], t[0], t[1], t[2]);
        t[0] += 100;
        t[1] += 192;
        CameraLookAt(&Players[v], t, &ChaseCamera[v]);
    }
}

void InitHiddenCharacterRace() {
    plat::LogCall("InitHiddenCharacterRace");
    GameMode = MODE_HIDDENINTRO;
    FinishCount = 0;
    // Outside the four courses the opponent keeps the type already in slot 1. The choice must come
    // before the loop below, which passes each racer's type to ResetRacer.
    const int16_t h =
        (Course >= COURSE_ISLAND && Course <= COURSE_RUIN) ? HiddenCharacters[Course - 1] : Players[1].type;
    RacerCharacters[1] = h;
    Players[1].type = h;

    ClearScene();
    RaceCounters[RACECOUNTER_SPARE10] = RaceCounters[PARTICLESLOT] = RaceCounters[PICKUPSLOT] =
        RaceCounters[HOMINGSHOTCOUNT] = 0;
    PodiumCounter = 4 * TickRate - 16;

    const int32_t heading = CourseKnown() ? CourseStartTable[Course - 1][1] : 0;
    // Racer 2 takes point 7, the same point the camera is built around.
    const int32_t grid[3] = {6, 8, 7};
    for (int i = 0; i < 3; ++i) {
        Player& r = Players[i];
        StandOnPodiumPoint(r, grid[i]);
        r.pitch = r.roll = 0;
        r.heading = heading;
        ResetRacer(&r, r.type);
    }

    // View 0 looks at the middle of the grid from along the start heading.
    const Player& mid = Players[2];
    // Without that point the camera is placed around the world origin.
    const TrackPoint p = (PodiumPoints != nullptr && PODIUMPOINTCOUNT > 7) ? PodiumPoints[7] : TrackPoint{};
    // Angles run 4096 to a turn, and the mask keeps b in range when the difference is negative.
    // With heading 0, b is 2048, half a turn, so the 600-unit offset lies wholly along z. X and z
    // are negated for camera axes, while the point's y already points up.
    const int32_t b = (2048 - mid.heading) & 4095, rho = 600;
    int32_t t[3] = {static_cast<int32_t>(-p.x - int64_t{Sin(b)} * rho / 65536), p.y + 144,
                    static_cast<int32_t>(int64_t{Cos(b)} * rho / 65536 - p.z)};
    CameraLookAt(&mid, t, &ChaseCamera[0]);

    RaceCounters[RACETYPE] = RACETYPE_TWORACERS;
    RaceMusicState = 1;

    // The rows are indexed by Course - 1, so the course check comes first. The -1 filler and
    // indices beyond the loaded objects are skipped: the first course changes object 498 alone.
    if (Course >= COURSE_ISLAND && Course <= COURSE_RUIN && VisObj != nullptr)
        for (int16_t k : HiddenRaceObjects[Course - 1])
            if (k >= 0 && k < TRACKOBJECTCOUNT && k < VISOBJ_CAPACITY) VisObj[k].radius = -1;
}

// Sets no positions itself. Only slots 0 and 1 get cleared lap times and a starting layer,
// although the introduction places three racers.
void StartHiddenCharacterRace() {
    plat::LogCall("StartHiddenCharacterRace");
    // Playback gets a countdown of 60 instead of the 210 of a live race.
    Countdown = PlaybackKind != PLAYBACK_LIVE ? 60 : 210;
    // Column 0 of the start table is the layer, column 1 the heading used in the introduction; an
    // unknown course falls back to 0 for both.
    const int32_t layer = CourseKnown() ? CourseStartTable[Course - 1][0] : 0;
    for (int i = 0; i < 2; ++i) {
        Players[i].lapTimes[0] = Players[i].lapTimes[1] = Players[i].lapTimes[2] = 0;
        Players[i].layer = layer;
    }
    InitRacerSkill(Course);
    InitComputerRacers();
    ResetChaseCamera(&Players[0], &ChaseCamera[0]);
    InitRaceStart();
}
