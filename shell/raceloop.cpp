/*
 * Runs one race frame by frame and returns an exit code that tells the game flow how it ended. A
 * frame first exchanges network data and reads the pads, then steps the fade and the music. A
 * paused frame only rebuilds the scene; otherwise the racers, objects, cameras and counters
 * advance. Last the picture is presented and the rest of the frame time waited out. On a machine
 * with HostSimulates set, the human racers are not simulated locally, while effects, cameras and
 * drawing still run.
 */
#include "shell/raceloop.h"

#include "core/app_state.h"
#include "core/cdaudio.h"
#include "core/d3dapp.h"
#include "core/frontend_words.h"
#include "core/pad_state.h"
#include "core/pause_state.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "core/sound_state.h"
#include "data/data_state.h"
#include "frontend/fkeys.h"
#include "frontend/frames.h"
#include "frontend/frontend_state.h"
#include "frontend/racepads.h"
#include "net/lobby.h"
#include "net/net.h"
#include "platform/os/timer.h"
#include "platform/os/window.h"
#include "race/animation.h"
#include "race/blinks.h"
#include "race/cameras.h"
#include "race/computer.h"
#include "race/laps.h"
#include "race/movement.h"
#include "race/objects.h"
#include "race/particles.h"
#include "race/physics.h"
#include "race/pickups.h"
#include "race/race_end.h"
#include "race/race_music.h"
#include "race/race_state.h"
#include "race/scenery.h"
#include "race/sound.h"
#include "race/surface.h"
#include "raster/ground.h"
#include "raster/raster_state.h"
#include "raster/screen_passes.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "shell/state_log.h"

namespace {

bool NetworkRace() {
    return NetworkGame != 0 || NetworkLobbyGame != 0;
}

// True for each time-attack sub-mode below SUB_TAG, the ones that can race a ghost, not for the
// forward one alone.
bool TimeAttackForward() {
    return GameMode == MODE_TIMEATTACK && SubMode < SUB_TAG;
}

// Starts the fade out that leaves a demo or replay.
void LeavePlayback() {
    // A selection of -1 marks this fade as leaving playback; the race loop returns once the level
    // reaches -256. The nonzero FadeState also keeps the loop from calling this again meanwhile.
    FadeStep = 12;
    PauseSelection = -1;
    FadeState = 2;
}

// The network host of the lockstep scheme sends the frame's pad package once more on the packet
// connections (IPX, TCP/IP), which may drop it.
void RepeatPadPackage() {
    if (NetworkRace() && NetHost && NetSyncScheme == 1 &&
        (FrontEndState[FE_CONNECTION] == CONNECTION_IPX || FrontEndState[FE_CONNECTION] == CONNECTION_TCPIP))
        ResendPadPackage();
}

// The racing steps: surfaces, gates and positions, the moves of the human racers, the computer
// racers, the physics and the camera presets.
void RacingSteps() {
    // With HostSimulates set this machine must not move the racers itself, or its results would
    // compete with the state synchronised with the host.
    if (!HostSimulates) {
        for (int i = 0; i < RACERCOUNT && i < PLAYERS; ++i) {
            CheckRacerSurface(RacerTable[i]);
            UpdateRacerWater(RacerTable[i]);
            if (SubMode < SUB_TAG) CheckGates(RacerTable[i]);
            if (GameMode != MODE_TIMEATTACK) ApplyItemCapsule(RacerTable[i]);
        }
        if (GameMode != MODE_TIMEATTACK && SubMode != SUB_TAG) UpdatePositions(RACERCOUNT);
        MovePlayerRacer(RacerTable[0], RacePads[0]);
    }
    if (GameMode == MODE_MULTIPLAYER && !HostSimulates) {
        MovePlayerRacer(RacerTable[1], RacePads[1]);
        // Each racer is moved and then tested against those moved before it, so each pair meets
        // once: four racers make 1 + 2 + 3 = 6 tests.
        CollideRacers(RacerTable[0], RacerTable[1]);
        if (RACERCOUNT > 2) {
            MovePlayerRacer(RacerTable[2], RacePads[2]);
            CollideRacers(RacerTable[2], RacerTable[0]);
            CollideRacers(RacerTable[2], RacerTable[1]);
        }
        if (RACERCOUNT > 3) {
            MovePlayerRacer(RacerTable[3], RacePads[3]);
            for (int other = 0; other < 3; ++other) CollideRacers(RacerTable[3], RacerTable[other]);
        }
    } else if (TimeAttackForward() && GhostLoaded) {
        // The ghost is driven by its own pad words and gets no collision test here, so it cannot
        // push the player.
        MovePlayerRacer(RacerTable[1], RacePads[1]); // the ghost
    }
    if (RaceCounters[RACETYPE] == RACETYPE_TWORACERS)
        StepRivalRacer();
    else if (RACERCOUNT == 5)
        StepComputerRacers();
    if (!HostSimulates) {
        for (int i = 0; i < PLAYERCOUNT && i < 4; ++i) StepRacerPhysics(RacerTable[i]);
        // PLAYERCOUNT is 1 in a time attack, so the loop above leaves out the ghost and it gets
        // its physics step here.
        if (TimeAttackForward() && RACERCOUNT == 2) StepRacerPhysics(RacerTable[1]);
    }
    if (PlaybackKind == PLAYBACK_LIVE && Countdown == 0) {
        ToggleCameraView(0, RacePads[0]);
        if (GameMode == MODE_MULTIPLAYER) {
            ToggleCameraView(1, RacePads[1]);
            if (RACERCOUNT > 2) ToggleCameraView(2, RacePads[2]);
            if (RACERCOUNT > 3) ToggleCameraView(3, RacePads[3]);
        }
    }
}

void CameraSteps() {
    if (GameMode == MODE_HIDDENINTRO) {
        // The introduction follows racer 2 in the first view instead of the player.
        UpdateChaseCamera(RacerTable[2], 0, 0);
    } else if (NetworkRace()) {
        // A slot outside 0 to 3 falls back to 0, since it indexes the racer table.
        const int s = NetPlayerSlot >= 0 && NetPlayerSlot < 4 ? NetPlayerSlot : 0;
        UpdateChaseCamera(RacerTable[s], s, s);
    } else {
        for (int v = 0; v < VIEWCOUNT && v < 4; ++v) {
            if (PlaybackKind == PLAYBACK_LIVE)
                UpdateChaseCamera(RacerTable[v], v, v);
            else
                UpdateTVCamera(RacerTable[v], v, v);
        }
    }
}

// Presents the frame; false when the software flip failed.
bool PresentRaceFrame() {
    if (RenderMode == RENDER_SOFT) {
        S3D_RenderFrame();
        if (!d3dappi.lpFrontBuffer) return true; // no display device: nothing to flip
        // DDFLIP_WAIT makes the call wait while the surface is busy, so a nonzero result is a real
        // failure and ends the race.
        const int32_t r = d3dappi.lpFrontBuffer->Flip(nullptr, plat::DDFLIP_WAIT);
        if (r != 0) {
            LastResult = r;
            return false;
        }
        return true;
    }
    D3DAppShowBackBuffer(); // its result is not tested
    return true;
}

// The other machines of a network race live in real time: its clock keeps to real time, so that
// the waits for them and the time limits that judge them (game time) are theirs also where the
// clock is virtual (the headless machine's).
struct RealTimeInNetworkRace {
    // Being tied to the scope, the hold is released on every return of the race loop. Copying is
    // ruled out so that a second object cannot release it early.
    RealTimeInNetworkRace() { plat::HoldClockToRealTime(NetworkRace()); }
    RealTimeInNetworkRace(const RealTimeInNetworkRace&) = delete;
    RealTimeInNetworkRace& operator=(const RealTimeInNetworkRace&) = delete;
    ~RealTimeInNetworkRace() { plat::HoldClockToRealTime(false); }
};

} // namespace

int RunRaceFrameLoop() {
    const RealTimeInNetworkRace realTime;
    // End codes 1 to 4 let the loop run until the fade is over; a code of 5 or more leaves at
    // once.
    while ((RaceEndCode == 0 || FadeState != 0) && RaceEndCode < 5) {
        plat::PeekMessageRemove(&AppMsg);
        AdvanceNetFrameNumber();
        if (NetworkRace()) {
            if (NetSyncScheme == 1) NetExchangePads();
            if (NetSyncScheme == 3) NetSendPad();
            TakeRaceNotice();
            // The host's own player gone: the window is destroyed and the program ends.
            if (TakeNetWindowRequest()) return RACELOOP_LOST;
        }
        FrameStartTime = plat::TimeGetTime();
        // A FrameSkip of 2 draws frames 0, 3, 6 and so on. The skipped frames still advance the
        // race; only building and presenting the scene is left out.
        SkipDraw = (FrameSkip != 0 && FrameCounter % (FrameSkip + 1) > 0) ? 1 : 0;
        if (FadeState != 0) StepFade();
        UpdateRaceMusic();
        FrontEndState[FE_INTERLACE] = GameSettings.Interlace;
        // In a network race the pads come through the exchange above, and reading them here would
        // overwrite them.
        if (!NetworkRace()) ReadRacePads();
        if (FadeState == 0) RaceFunctionKeys();

        if (PlaybackKind != PLAYBACK_LIVE && FadeState == 0 && !Paused && !PauseLatch && (AnyPad & PAD_START))
            LeavePlayback();
        if (PlaybackKind == PLAYBACK_DEMO && FadeState == 0 && PadPlayPos == PadStreamLength) LeavePlayback();
        // Acts only when the screen is fully black. The volume goes back under the same CD music
        // condition that RaceStart used to lower it.
        if (PauseSelection == -1 && FadeLevel == -256) {
            StopCD();
            StopLoopingSfx();
            if (GameSettings.CDMusic == 1) {
                GameSettings.SfxVolume = SavedSfxVolume;
                SetSfxVolume();
            }
            return PlaybackKind == PLAYBACK_DEMO ? RACELOOP_LEAVE_DEMO : RACELOOP_LEAVE_REPLAY;
        }
        DrawListCount = 0;

        bool paused = false;
        if (Paused) {
            // The choice of the pause menu takes effect only after the fade has reached black, so
            // the picture does not jump.
            if (FadeLevel == -256) {
                StopCD();
                if (PauseSelection == 1) return RACELOOP_RESTART;
                if (PauseSelection == 2) return RACELOOP_QUIT;
            }
            // The scene is rebuilt although nothing moves, and it is presented below whatever
            // SkipDraw says, so the paused screen stays live.
            BuildScene();
            paused = true;
        } else {
            if (PlaybackKind == PLAYBACK_REPLAY && StartTimer == 30) PlaySfx(SFX_REPLAY_VOICE_SLOT, 0, 0, 0);
            for (Player& p : Players) p.visible = 1;
            CheckRaceEnd();
            if (Course != COURSE_EMERALD) UpdateWeather();
            UpdateParticles();
            if (TimeAttackForward() && GameSettings.TrackParticles == 1 && Course != COURSE_EMERALD)
                EmitTrackParticles();
            StepPhaseCounters();
            RepeatPadPackage();

            const bool racing = PodiumCounter == 0;
            if (racing) RacingSteps();
            // While racing, a machine with HostSimulates set leaves the animations alone; on the
            // podium it selects them itself.
            if (!HostSimulates || !racing)
                for (int i = 0; i < RACERCOUNT && i < PLAYERS; ++i) SelectRacerAnimation(RacerTable[i]);
            EmitRacerParticles(RacerTable[0], 1);
            for (int i = 1; i < RACERCOUNT && i < PLAYERS; ++i) EmitRacerParticles(RacerTable[i], 0);
            if (racing) EmitFootprints();
            UpdateRacerParticles();
            UpdateHomingShots();
            UpdateCourseObjects();
            AnimateCourseObjects();
            InitPlayfieldQuads();
            if (GameMode != MODE_TIMEATTACK && racing) {
                CheckPickups();
                UpdatePickupEffects();
            }
            RepeatPadPackage();
            CameraSteps();
            if (Course != COURSE_EMERALD) {
                AgeWeatherDecals();
                if (NetworkRace())
                    SpawnWeatherDecal(NetPlayerSlot);
                else
                    for (int v = 0; v < VIEWCOUNT; ++v) SpawnWeatherDecal(v);
            }
            for (Player& p : Players)
                if (p.rings > 999) p.rings = 999;
            if (!SkipDraw) {
                // The blink timers stand inside the draw test, so they count drawn frames and not
                // race frames.
                UpdateBlinkTimers();
                BuildScene();
            }
            TickRaceCounters(TICK_RACING);
            if (PlaybackKind == PLAYBACK_LIVE) LogRaceFrameState();
        }

        if (paused || !SkipDraw) {
            if (!PresentRaceFrame()) {
                // The screen is gone: the program ends without saving anything.
                plat::DestroyGameWindow(GameWindow);
                GameWindow = nullptr;
                return RACELOOP_LOST;
            }
        }
        TotalFrames += 1;
        if (NetworkRace()) {
            // Under scheme 1 the host waits for the other machines after presenting, so the wait
            // does not delay the picture.
            if (NetSyncScheme == 1 && NetHost) HostWaitAcks();
            if (NetSyncScheme == 3) NetSyncState();
        }
        // Measured from the start of this frame, so time already spent on simulation, drawing and
        // network waits counts towards it.
        WaitFrameEnd(FrameStartTime);
    }
    return RACELOOP_END;
}
