/*
 * Merges the continuous sounds of the human racers into a few shared loops. Each frame
 * UpdateRacerSounds clears the pitches, levels and counts, Hear adds what each camera picks up,
 * and every loop is then played or stopped. Pitch 0 means nothing was heard, which works because
 * LoopPitch never returns less than 32.
 */
#include "race/racer_sounds.h"

#include "race/anim_state.h"
#include "race/camera_state.h"
#include "race/fixed.h"
#include "race/nearest.h"
#include "race/net_game.h"
#include "race/race_state.h"
#include "race/sound.h"

namespace {

constexpr SfxSlot SFX_FLY = 11, SFX_RUN3 = 5, SFX_WATERRUN3 = 17, SFX_ENGINE = 6;

bool Flying(const Player& r) {
    return r.type == 1 && (r.animSequence == 12 || r.animSequence == 13);
}

// The random word at the cursor, read without moving it.
int32_t PeekRandomWord() {
    const uint8_t* p = RandomWordCursor;
    // Two bytes are read, so a cursor on the table's last byte also falls back to the start.
    if (p < RandomTable || p > RandomTable + RANDOMTABLE_SIZE - 2) p = RandomTable;
    return p[0] | p[1] << 8;
}

int32_t LoopPitch(const Player& r) {
    // Speed 204800 gives 200, and drifting makes it 264, which the last line caps at 255.
    int32_t p = (r.forwardSpeed >> 10) + (r.driftDir != 0 ? 64 : 0);
    // Replaces the speed pitch; with the random part it stays within 224 to 255.
    if (r.specialAnim == 3) p = 224;
    p += PeekRandomWord() & 31;
    return p < 32 ? 32 : p > 255 ? 255 : p;
}

void Hear(const Player& r, const ChaseCameraRecord& camera) {
    // The camera holds its position with the opposite sign and 4 fraction bits, so adding gives
    // the offset in whole units.
    const int64_t c = (r.x >> 12) + (camera.x >> 4), e = (r.z >> 12) + (camera.z >> 4);
    // Level is distance / 16, ignoring height: 1600 units give 100, and from 4096 on nothing is
    // heard.
    const int64_t L = (ISqrt64(c * c + e * e) * 256) >> 12;
    if (L >= 256) return;
    const int32_t level = static_cast<int32_t>(L);
    // Pitch and level are kept separately and may come from different racers: pitch 200 at level
    // 100 with pitch 120 at level 40 gives 200 at 40.
    auto take = [level](int32_t& pitch, int32_t& nearest, int32_t p) {
        if (p > pitch) pitch = p;
        if (level < nearest) nearest = level;
    };
    switch (r.type) {
    case 1:
        if (Flying(r)) take(FlyPitch, FlyLevel, 56);
        break;
    case 3:
        if (r.specialAnim == 2)
            ++Character3WaterCount;
        else
            ++Character3Count;
        take(Character3Pitch, Character3Level, LoopPitch(r));
        break;
    case 4:
    case 5:
    case 7:
    case 8:
        if (r.sinkDepth == 0) take(EnginePitch, EngineLevel, LoopPitch(r));
        break;
    default:
        break;
    }
}

} // namespace

void UpdateRacerSounds() {
    PlayPendingSounds();
    FlyPitch = Character3Pitch = EnginePitch = 0;
    FlyLevel = Character3Level = EngineLevel = 256;
    Character3Count = Character3WaterCount = 0;

    // Computer racers are never heard: each human racer is heard from its own view's camera.
    if (GameMode != MODE_MULTIPLAYER) {
        Hear(Players[0], ChaseCamera[0]);
    } else if (NetworkGame || NetworkLobbyGame) {
        if (NetPlayerSlot >= 0 && NetPlayerSlot < CAMERAVIEWS)
            Hear(Players[NetPlayerSlot], ChaseCamera[NetPlayerSlot]);
    } else {
        for (int32_t i = 0; i < PLAYERCOUNT && i < CAMERAVIEWS; ++i) Hear(Players[i], ChaseCamera[i]);
    }

    if (FlyPitch != 0)
        PlaySfx(SFX_LOOP + SFX_FLY, 0, FlyLevel, FlyPitch);
    else
        StopSfx(SFX_FLY);

    // Both loops share one pitch and level and can play together; each is stopped when only the
    // other has racers.
    if (Character3Count != 0) {
        PlaySfx(SFX_LOOP + SFX_RUN3, 0, Character3Level, Character3Pitch);
        if (Character3WaterCount == 0) StopSfx(SFX_WATERRUN3);
    }
    if (Character3WaterCount != 0) {
        PlaySfx(SFX_LOOP + SFX_WATERRUN3, 0, Character3Level, Character3Pitch);
        if (Character3Count == 0) StopSfx(SFX_RUN3);
    }
    if (Character3Count == 0 && Character3WaterCount == 0) {
        StopSfx(SFX_RUN3);
        StopSfx(SFX_WATERRUN3);
    }

    if (EnginePitch != 0)
        PlaySfx(SFX_LOOP + SFX_ENGINE, 0, EngineLevel, EnginePitch);
    else
        StopSfx(SFX_ENGINE);
}

void StopFlySound() {
    if (!IsSfxPlaying(SFX_FLY)) return;
    // The loop is shared, so it must go on while any human racer still flies.
    for (int32_t i = 0; i < PLAYERCOUNT && i < PLAYERS; ++i)
        if (Flying(Players[i])) return;
    StopSfx(SFX_FLY);
}
