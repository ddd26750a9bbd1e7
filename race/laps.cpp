/*
 * Counts laps at the start box, keeps lap records, ranks the racers and advances the per-frame
 * counters. CheckGates compares the racer's sector in the box with the one stored on its last call
 * and counts a lap on one particular change. UpdatePositions turns laps and the nearest
 * centre-line point into a progress key and sorts by it. The counters ticked here choose whose key
 * is refreshed and when the sort runs, and they also time the countdown that holds back the lap
 * clocks.
 */
#include "race/laps.h"

#include "core/app_state.h"
#include "core/core_state.h"
#include "data/data_state.h"
#include "platform/calllog.h"
#include "race/nearest.h"
#include "race/net_game.h"
#include "race/race_state.h"
#include "race/racer_sounds.h"
#include "race/sound.h"

namespace {

constexpr int SFX_RECORDLAP = 34;

// 1 when (x, z) (20.12) lies on the inner side of the start-box edge a -> b (whole units).
int32_t InnerSide(const Player* r, const TrackPoint& a, const TrackPoint& b) {
    // The cross product of two 20.12 differences can outgrow 64 bits, hence the wide type. A point
    // exactly on the edge counts as inside.
    __int128 ax = int64_t{a.x} * 4096, az = int64_t{a.z} * 4096;
    __int128 bx = int64_t{b.x} * 4096, bz = int64_t{b.z} * 4096;
    __int128 c = (r->x - ax) * (bz - az) - (r->z - az) * (bx - ax);
    return c >= 0 ? 1 : 0;
}

// Whether the racer is at a height where the finish line counts.
bool LineHeightCounts(const Player* r) {
    // Height grows toward negative y: the limits are 1387 units up here and 1792 on the emerald
    // course. Between the ground and that height a crossing does not count.
    if (Course == COURSE_CITY) return r->y == 0 || r->y <= -5681153;
    if (Course == COURSE_EMERALD) return r->y == 0 || r->y < -7340032;
    return true;
}

uint32_t SquaredGroundDistance(const Player* r, const TrackPoint& p) {
    int64_t dx = int64_t{r->x >> 12} - p.x, dz = int64_t{r->z >> 12} - p.z;
    return static_cast<uint32_t>(static_cast<uint64_t>(dx * dx + dz * dz));
}

} // namespace

// Strips the old marks, then walks from the latest lap down to the first, so found ends on the
// lowest matching lap. With a target of 2900 and laps of 3000, 2900 and 2900, laps 3 and 2 are
// marked and 2 is returned.
int32_t LapRecords(Player* r) {
    int32_t had = 0;
    for (int32_t lap = 1; lap <= RACE_LAPS; ++lap) {
        if (r->lapTimes[lap - 1] & LAPRECORD_MARK) had = lap;
        // The mark is a bit inside the time itself and has to go before the times are compared.
        r->lapTimes[lap - 1] &= ~LAPRECORD_MARK;
    }
    int32_t character = (r->type >= 0 && r->type < CHARACTERS) ? r->type : 0;
    int32_t found = 0;
    for (int32_t lap = r->laps < RACE_LAPS ? r->laps : RACE_LAPS; lap >= 1; --lap) {
        int32_t t = r->lapTimes[lap - 1];
        if (t < BestLapTargets[0]) BestLapTargets[0] = t;
        if (t <= BestLapTargets[1 + character]) {
            BestLapTargets[1 + character] = t;
            r->lapTimes[lap - 1] |= LAPRECORD_MARK;
            found = lap;
        }
    }
    // Silent when the lowest record lap is the one already marked, so the sound does not repeat on
    // later laps.
    if (found != 0 && found != had && PlaybackKind != PLAYBACK_DEMO) PlaySfx(SFX_RECORDLAP, 0, 0, 0);
    return found;
}

void CheckGates(Player* r) {
    plat::LogCall("CheckGates");
    if (STARTBOXPOINTCOUNT < 4 || StartBoxPoints == nullptr) return; // a course without a start box
    const TrackPoint* p = StartBoxPoints;
    // One bit per edge of the box. Sectors 6 and 7 are both inside the two side edges and differ
    // only in the last bit, so a change between them crosses the line p[0]-p[1].
    int32_t u = 4 * InnerSide(r, p[3], p[0]) + 2 * InnerSide(r, p[1], p[2]) + InnerSide(r, p[0], p[1]);
    // In reverse the two sides of the line swap names, and the same change of sector counts as a
    // lap.
    if (GameMode == MODE_TIMEATTACK && SubMode == SUB_REVERSE && (u == 6 || u == 7)) u ^= 1;
    if (LineHeightCounts(r)) {
        // Crossing from 6 to 7 is the wrong way and arms the line. The next crossing from 7 to 6
        // merely disarms it, so backing over the line and driving forward again earns no lap.
        if (u == 7 && r->sector == 6) r->lineArmed = 1;
        if (u == 6 && r->sector == 7) {
            if (r->lineArmed == 1) {
                r->lineArmed = 0;
            } else if (r->laps < RACE_LAPS) {
                ++r->laps;
                int32_t index = static_cast<int32_t>(r - Players);
                if (index == 0 || GameMode == MODE_MULTIPLAYER) {
                    int32_t found = LapRecords(r);
                    // The best time belongs to the character, so other players with the same
                    // character lose their marks once this racer has matched or beaten it.
                    if (GameMode == MODE_MULTIPLAYER && found != 0)
                        for (int32_t i = 0; i < PLAYERCOUNT && i < PLAYERS; ++i) {
                            Player& o = Players[i];
                            if (&o == r || o.type != r->type) continue;
                            for (int32_t& t : o.lapTimes) t &= ~LAPRECORD_MARK;
                        }
                }
                if (r->laps == RACE_LAPS) {
                    // The first to finish gets 0xFFFFFFFF, the second one less. UpdatePositions
                    // leaves the progress of finished racers alone, so their order stays fixed.
                    r->progress = 0xFFFFFFFFu - static_cast<uint32_t>(FinishCount);
                    ++FinishCount;
                }
            }
        }
    }
    // Stored even at a height where the line does not count, so the next comparison starts from
    // the racer's latest sector.
    r->sector = static_cast<int16_t>(u);
}

// Spreads the work: RaceCounters[n] picks one racer a call for the nearest-point search, and the
// sort waits until that counter is 0.
void UpdatePositions(int32_t n) {
    plat::LogCall("UpdatePositions");
    if (PodiumCounter != 0) return;
    if (n < 1 || n > PLAYERS) return;
    int32_t k = RaceCounters[n];
    if (k >= 0 && k < n && positionnum > 0 && PositionPoints != nullptr) {
        Player& r = Players[k];
        if (r.laps < RACE_LAPS) {
            int32_t p = FindNearest3D(PositionPoints, r.x >> 12, -r.y >> 12, r.z >> 12, positionnum);
            int32_t q = p + 1 == positionnum ? 0 : p + 1;
            uint32_t d2 = SquaredGroundDistance(&r, PositionPoints[q]);
            uint32_t point = static_cast<uint32_t>(p) +
                             static_cast<uint32_t>(r.laps - r.lineArmed) * static_cast<uint32_t>(positionnum);
            // The point number sits above bit 20 and the squared distance fills the 21 bits below,
            // so the distance only decides between racers at the same point. With 200 points, one
            // lap done and nearest point 30, the number is 230.
            uint32_t key = (point << 21) + ((d2 >> 11) & 0x1FFFFF);
            // Across the start of the centre line the nearest point jumps by a whole lap.
            uint32_t lap = static_cast<uint32_t>(positionnum) << 21;
            // A jump of more than a lap less 10 points cannot be real driving. With 200 points,
            // going from point 199 to 0 before the lap is counted gives a step near -199, beyond
            // -190, so a lap is added back.
            int64_t seam = (int64_t{positionnum} - 10) * (int64_t{1} << 21);
            int32_t step = static_cast<int32_t>(key - r.progress);
            if (step > seam)
                key -= lap;
            else if (step < -seam)
                key += lap;
            // Behind the line before the first lap, laps - lineArmed is -1 and the unsigned key
            // would wrap to a huge value; 0 ranks the racer last.
            if (r.laps == 0 && r.lineArmed) key = 0;
            if (key > r.bestProgress) r.bestProgress = key;
            r.progress = key;
        }
    }
    if (RaceCounters[n] != 0) return;
    int32_t order[PLAYERS];
    for (int32_t i = 0; i < n; ++i) order[i] = i;
    // Highest progress first. Equal keys are swapped as well, so three racers that all have the
    // same key come out as 2, 1, 0.
    for (int32_t pass = 0; pass < n - 1; ++pass)
        for (int32_t j = 0; j < n - 1 - pass; ++j)
            if (Players[order[j]].progress <= Players[order[j + 1]].progress) {
                int32_t t = order[j];
                order[j] = order[j + 1];
                order[j + 1] = t;
            }
    for (int32_t i = 0; i < RACERCOUNT && i < n; ++i) {
        Players[order[i]].position = static_cast<int16_t>(i + 1);
        RaceOrder[i] = order[i];
    }
}

// Adds 2 a call to the lap being driven. A racer with RACE_LAPS laps is skipped, which also keeps
// the index inside lapTimes.
void LapTimers() {
    if (Countdown != 0 || PodiumCounter != 0) return;
    for (Player& r : Players)
        if (r.laps >= 0 && r.laps < RACE_LAPS) r.lapTimes[r.laps] += 2;
}

namespace {

// The counters, cursors, timers, sounds and countdown that move only while a race runs.
void TickRaceOnly() {
    // Each counter runs from 0 to one below its length; UpdatePositions relies on this when it
    // uses one as a racer number.
    RaceCounters[CYCLE1] = 0;
    RaceCounters[CYCLE2] = (RaceCounters[CYCLE2] + 1) & 1;
    RaceCounters[CYCLE3] = (RaceCounters[CYCLE3] + 1) % 3;
    RaceCounters[CYCLE4] = (RaceCounters[CYCLE4] + 1) & 3;
    RaceCounters[CYCLE5] = (RaceCounters[CYCLE5] + 1) % 5;
    RaceCounters[CYCLE6] = (RaceCounters[CYCLE6] + 1) % 6;
    RaceCounters[CYCLE8] = (RaceCounters[CYCLE8] + 1) & 7;
    RaceCounters[CYCLE16] = (RaceCounters[CYCLE16] + 1) & 15;
    RaceCounters[CYCLE32] = (RaceCounters[CYCLE32] + 1) & 31;

    // The reads move the cursors on as well, so the wrap tests "at or past" the last place.
    if (RandomWordCursor < RandomTable || RandomWordCursor >= RandomTable + 2 * RANDOMWORD_LAST)
        RandomWordCursor = RandomTable;
    else
        RandomWordCursor += 2;
    if (RandomByteCursor < 0 || RandomByteCursor >= RANDOMBYTES_SIZE - 1)
        RandomByteCursor = 0;
    else
        ++RandomByteCursor;

    LapTimers();
    if (Course <= COURSE_EMERALD) {
        UpdateRacerSounds();
        StopFlySound();
    }
    if (SpringSoundDelay > 0) --SpringSoundDelay;

    if (NetworkGame && !AllGo) {
        bool all = true;
        // The local slot is left out, since this machine waits only for the others.
        for (int32_t i = 0; i < RACERCOUNT && i < 4; ++i)
            if (i != NetPlayerSlot && !NetGoReceived[i]) all = false;
        if (all) AllGo = 1;
    }

    // Step 3 holds until AllGo is set, or for at most 600 frames, so a silent player cannot block
    // the start. After that the countdown drops by one a tick and sets StartTimer as it leaves 1.
    if (Countdown == 4) {
        GoWaitStart = TotalFrames;
        Countdown = 3;
    } else if (Countdown == 3 && !AllGo) {
        if (TotalFrames - GoWaitStart >= 600) AllGo = 1;
    } else if (Countdown > 0) {
        if (Countdown == 1) StartTimer = 60;
        --Countdown;
    } else if (StartTimer > 0) {
        --StartTimer;
    }
}

} // namespace

void TickRaceCounters(int racing) {
    plat::LogCall("TickRaceCounters");
    if (racing) TickRaceOnly();
    RingFrame = (RingFrame + 1) & 15;
    ShadowFrame = (ShadowFrame + 1) & 7;
    EffectFrame = (EffectFrame + 1) & 7;
    ++FrameCounter;
}
