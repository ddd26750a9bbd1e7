/*
 * Builds the frame's RacePads and runs the pause. ReadRacePads clears the words, polls the
 * devices, lets PauseStep open or work the menu, and then takes the words from the live pads or
 * from PadBuffer. Live frames are recorded there as one block of PadStreamLength words per player,
 * and playback reads the same layout. The pause latches last from frame to frame, so a held button
 * counts once.
 */
#include "frontend/racepads.h"

#include "core/app_state.h"
#include "core/pause_state.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "frontend/input.h"
#include "frontend/screen_frame.h"
#include "race/race_state.h"
#include "race/sound.h"
#include "raster/raster_state.h"

// Returns 0 while nothing is chosen, else the chosen line plus 1. Once PauseChosen is set, further
// input is ignored.
int PauseMenuInput() {
    if (PauseChosen) return 0;
    if (AnyPad & PAD_START) {
        if (!PauseLatch) {
            PlaySfx(SFX_MENU_ACCEPT, 0, 0, 0);
            return PauseSelection + 1;
        }
    } else {
        PauseLatch = 0;
    }
    const bool up = (AnyPad & PAD_UP) != 0, down = (AnyPad & PAD_DOWN) != 0;
    const bool hidden = GameMode == MODE_HIDDENINTRO ||
                        GameMode == MODE_HIDDENRACE; // no restart in the hidden-character races
    if (up && !down) {
        if (!PauseNavLatch && PauseSelection > 0) {
            PauseSelection -= 1;
            PlaySfx(SFX_MENU_MOVE, 0, 0, 0);
            // Steps over the middle line: from 2 the cursor has just moved to 1 and goes on to 0.
            // The way down does the same towards 2.
            if (hidden && PauseSelection == 1) PauseSelection = 0;
        }
        PauseNavLatch = 1;
    } else if (down && !up) {
        if (!PauseNavLatch && PauseSelection < 2) {
            PauseSelection += 1;
            PlaySfx(SFX_MENU_MOVE, 0, 0, 0);
            if (hidden && PauseSelection == 1) PauseSelection = 2;
        }
        PauseNavLatch = 1;
    } else {
        PauseNavLatch = 0;
    }
    PauseFrames += 1;
    return 0;
}

namespace {

uint16_t PadOf(int player) {
    const uint16_t* pad = Players[player].pad;
    return pad ? *pad : 0;
}

// The pause opening, its latch and, while paused, the menu's input and result.
void PauseStep() {
    if ((AnyPad & PAD_START) && !Paused && !PauseLatch && !FadeState && !Countdown && !PlaybackKind &&
        !PodiumCounter) {
        PlaySfx(SFX_MENU_BACK, 0, 0, 0);
        StopLoopingSfx();
        Paused = 1;
        // PauseMenuInput runs later in this same call; without the latch the START press that
        // opened the menu would also choose its first line.
        PauseLatch = 1;
    }
    if (!(AnyPad & PAD_START) && !Paused) PauseLatch = 0;
    if (!Paused) return;
    switch (PauseMenuInput()) {
    case 1: // continue
        Paused = 0;
        // Keeps the START press that chose to continue from opening the menu again on the next
        // frame.
        PauseLatch = 1;
        break;
    case 2: // restart
    case 3: // quit
        FadeStep = 16;
        PauseChosen = 1;
        FadeState = 2;
        break;
    default:
        break;
    }
}

void LiveRacePads(uint16_t live) {
    const int32_t length = PadStreamLength;
    if (Countdown <= 60) {
        // A single player may use any device, as live holds all the pad words ORed together;
        // otherwise player 0 has just its own pad.
        RacePads[0] = PLAYERCOUNT == 1 ? live : PadOf(0);
        if (MirrorMode) RacePads[0] = MirrorPadWord(RacePads[0]);
        if (GameMode == MODE_MULTIPLAYER) {
            for (int i = 1; i < 4 && i < PLAYERCOUNT; ++i)
                RacePads[i] = MirrorMode ? MirrorPadWord(PadOf(i)) : PadOf(i);
        } else if (!Paused && GameMode == MODE_TIMEATTACK && SubMode < SUB_TAG && GameSettings.GhostOn == 1 &&
                   GhostLoaded && PadPlayPos >= 0 && PadPlayPos < GhostSampleCount &&
                   PadPlayPos < GHOSTSAMPLES_SIZE) {
            // The ghost's words as they were recorded: no mirror swap, no countdown mask.
            RacePads[1] = GhostSamples[PadPlayPos];
            PadPlayPos += 1;
        }
    }
    if (Countdown > 0)
        for (uint16_t& w : RacePads) w &= PAD_COUNTDOWN_MASK;

    // Recording comes after the mirror swap and the countdown mask, so playback needs to apply
    // neither. Paused frames are left out.
    if (!Paused && Countdown <= 60 && PadRecordCount >= 0 && PadRecordCount < length && PodiumCounter == 0) {
        const int streams = GameMode == MODE_MULTIPLAYER ? (PLAYERCOUNT < 4 ? PLAYERCOUNT : 4) : 1;
        for (int k = 0; k < streams; ++k) {
            // Stream k starts at k * length: with a length of 1000, stream 2 at count 5 goes to
            // word 2005. The product is taken in 64 bits so that it cannot overflow before the
            // size test.
            const int64_t at = static_cast<int64_t>(k) * length + PadRecordCount;
            if (at < PADBUFFER_SIZE) PadBuffer[at] = static_cast<uint16_t>(RacePads[k] & ~PAD_START);
        }
        PadRecordCount += 1;
    }
    AnyPad = RacePads[0];
    // In time attack RacePads[1] carries the ghost's stored words, which must not count as a
    // press.
    if (GameMode != MODE_TIMEATTACK) AnyPad |= RacePads[1] | RacePads[2] | RacePads[3];
}

void PlaybackRacePads(uint16_t live) {
    const int32_t length = PadStreamLength;
    // The countdown and podium conditions match those of the recording, so word n comes back at
    // the point where it was taken.
    if (Countdown <= 60 && PadPlayPos >= 0 && PadPlayPos < length && PodiumCounter == 0) {
        RacePads[0] = static_cast<uint16_t>((PadOf(0) & PAD_START) | PadBuffer[PadPlayPos]);
        AnyPad = RacePads[0];
        if (GameMode == MODE_MULTIPLAYER) {
            for (int i = 1; i < 4 && i < PLAYERCOUNT; ++i) {
                const int64_t at = static_cast<int64_t>(i) * length + PadPlayPos;
                RacePads[i] = at < PADBUFFER_SIZE ? PadBuffer[at] : 0;
                AnyPad |= RacePads[i];
            }
        }
        PadPlayPos += 1;
    }
    // START on any device ends the playback.
    AnyPad |= live & PAD_START;
}

} // namespace

void ReadRacePads() {
    // The steps below fill only some of the words; the rest must read as no input.
    for (uint16_t& w : RacePads) w = 0;
    GetPads();
    uint16_t live = 0;
    for (uint16_t w : PadWords) live |= w;

    // Goes first, so a pause opened on this frame already stops the ghost and the recording.
    PauseStep();
    if (PlaybackKind == PLAYBACK_LIVE)
        LiveRacePads(live);
    else
        PlaybackRacePads(live);
}
