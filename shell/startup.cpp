/*
 * Estimates the processor clock, fits display mode and detail to it, and fills the game's starting
 * state. CalculateClockSpeed leaves its estimate in CPUSPEED, which ChooseDisplayMode reads, so
 * the measurement has to come first. InitZarvoR_B runs once the display exists, because it copies
 * the screen size and depth really in use back into GameSettings. Its result tells the caller
 * whether the draw list and course tables could be allocated.
 */
#include <climits>
#include <cstdlib>
#include <new>

#include "core/app_state.h"
#include "core/cd_state.h"
#include "core/cdaudio.h"
#include "core/d3dapp.h"
#include "core/machine_state.h"
#include "core/random.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "core/tables.h"
#include "data/characters.h"
#include "data/data_state.h"
#include "data/ghosts.h"
#include "data/progress.h"
#include "frontend/frontend_state.h"
#include "net/net.h"
#include "net/net_state.h"
#include "platform/calllog.h"
#include "platform/os/timer.h"
#include "race/animation.h"
#include "race/race_state.h"
#include "raster/fillers.h"
#include "raster/polygon_tables.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "shell/winmain.h"

// Scales from a reference of 166 MHz at 170 ms per sample, so half the time means twice the clock.
// An average of 100 ms gives 282200000; anything below 14 ms would pass INT32_MAX and is clamped.
int32_t ClockSpeedFromSamples(const uint32_t samples[10]) {
    int64_t sum = 0;
    for (int i = 0; i < 10; ++i) sum += samples[i];
    int64_t avgtime = sum / 10;
    // A modern machine draws a million numbers in under a millisecond: treat that as 1 ms and keep
    // the estimate in range, so a fast machine counts as fast.
    if (avgtime < 1) avgtime = 1;
    int64_t speed = int64_t{166000000} * 170 / avgtime;
    return speed > INT32_MAX ? INT32_MAX : static_cast<int32_t>(speed);
}

void CalculateClockSpeed() {
    plat::LogCall("CalculateClockSpeed");
    uint32_t samples[10];
    for (uint32_t& sample : samples) {
        uint32_t t0 = plat::TimeGetTime();
        for (int i = 0; i < 1000000; ++i) Rand();
        uint32_t t1 = plat::TimeGetTime();
        // The unsigned subtraction gives the right interval even when the millisecond timer wraps
        // to zero between the two reads.
        sample = static_cast<uint32_t>(std::abs(static_cast<int32_t>(t1 - t0)));
    }
    CPUSPEED = ClockSpeedFromSamples(samples);
}

// Searches only the first unbroken run of modes with the wanted depth, so the list must keep equal
// depths together. Without a driver record the answer is 0.
int IsDisplayModeListed(int width, int height, int bpp) {
    const DDDriverRecord* dd = PC.DD;
    if (!dd) return 0;
    int count = dd->ModeCount < DISPLAYMODE_COUNT ? dd->ModeCount : DISPLAYMODE_COUNT;
    int i = 0;
    while (i < count && dd->Modes[i].bpp != bpp) ++i;
    for (; i < count && dd->Modes[i].bpp == bpp; ++i)
        if (dd->Modes[i].width == width && dd->Modes[i].height == height) return 1;
    return 0;
}

void ChooseDisplayMode(int settingsLoaded) {
    plat::LogCall("ChooseDisplayMode");
    GameSettingsBlock& s = GameSettings;
    const bool soft = RenderMode == RENDER_SOFT;
    // Detail follows the clock only when no settings were loaded, so saved choices stay. At
    // 282200000 neither inner test passes and the draw distance keeps its default; at 313555555 it
    // becomes 3.
    if (!settingsLoaded) {
        if (soft && !IsDisplayModeListed(s.SoftMode >> 16, s.SoftMode & 0xFFFF, 16)) s.SoftBpp = 8;
        if (CPUSPEED >= 250000000) {
            if (CPUSPEED > 390000000)
                s.DrawDistance = 4;
            else if (CPUSPEED > 290000000)
                s.DrawDistance = 3;
        } else {
            if (soft) s.DrawDistance = 1;
            // Not limited to the software renderer: on a clock this slow the 3D renderer's draw
            // distance drops to 1 as well.
            if (CPUSPEED < 190000000) {
                s.SoftBpp = 8;
                s.SoftMode = 0x014000C8; // 320 x 200
                s.DrawDistance = 1;
            }
            if (soft) {
                s.SoftLighting = 0;
                if (CPUSPEED < 190000000) s.Subdivide = 0;
            }
        }
    }
    if (soft)
        RVOverrideDisplayMode(s.SoftMode >> 16, s.SoftMode & 0xFFFF, s.SoftBpp);
    else
        RVOverrideDisplayMode(s.D3DMode >> 16, s.D3DMode & 0xFFFF, 16);
}

void EmptyInputHook() {
    plat::LogCall("EmptyInputHook");
}

namespace {

constexpr int16_t kEmblemRadii[EMBLEMMODEL_COUNT] = {190, 42, 44, 43, 43, 46, 146};

} // namespace

int InitZarvoR_B() {
    plat::LogCall("InitZarvoR_B");
    for (int i = 0; i < EMBLEMMODEL_COUNT; ++i) EmblemModel[i].instance.radius = kEmblemRadii[i];
    SetEmblemColours(255, 0, 0, 0, 0, 255);

    SetFrontEndDefaults();
    PlaybackKind = PLAYBACK_LIVE;
    for (int i = 0; i < PLAYERS; ++i) RacerCharacters[i] = i;
    Course = COURSE_ISLAND;
    DemoIndex = -1;
    GhostLoaded = 0;
    GameMode = MODE_GRANDPRIX;
    SubMode = SUB_RACE;

    MciDeviceId = OpenCDDevice();
    CDAudioAvailable = MciDeviceId != 0 ? 1 : 0;

    LoadCharacterModels();
    ResetFlipBooks(); // the quads just loaded are at the stored row
    LoadCharacterAnimations();
    LoadCharacterGouraudTables();
    TintCharacterGouraudTables(0, 0, 0);

    Weather = 0;
    LightVariant = 0;
    MakePlayfieldUVTable();
    InitSineTables();
    InitRandomTables();
    InitColourRamps();

    NetworkGame = 0;
    TickRate = 30;
    ResetProgressRecord();

    MirrorMode = 0;
    DrawListCapacity = DRAWLIST_SIZE;
    MaxDrawDistance = 1023;
    MinDrawDistance = 255;

    bool allocated = true;
    if (RenderMode == RENDER_SOFT)
        allocated = AllocateDrawList();
    else
        D3D_InitUVTable();

    ScanGhostTimes();
    InitPolygonPointers();
    ResetPolygonFunctionPointers();

    if (RenderMode == RENDER_SOFT && SHEIGHT <= 240) GameSettings.Interlace = 0;
    if (RenderMode == RENDER_D3D) GameSettings.Translucency = 1;

    RegisterPlayerPackages();

    TotalFrames = 0;
    // Width sits in the high half and height in the low, the packing ChooseDisplayMode takes
    // apart: 640 x 480 becomes 0x028001E0.
    const int32_t mode = SWIDTH << 16 | SHEIGHT;
    GameSettings.CurrentMode = mode;
    if (RenderMode == RENDER_SOFT) {
        GameSettings.SoftMode = mode;
        GameSettings.SoftBpp = SBPP == 8 ? 8 : 16;
    } else {
        GameSettings.D3DMode = mode;
    }

    ScreenClearFrames = 0;
    const bool lowMemory = PC.DD && PC.DD->LowVideoMemory;
    TextureMemoryClass = lowMemory ? 4 : 8;
    TPageRoles[TPAGEROLE_PARALLAXPAGES] = lowMemory ? 1 : 4;

    // The call stands left of && so that the course tables are allocated even after the draw list
    // failed; either failure makes the result 0.
    allocated = AllocateCourseTables() && allocated;
    return allocated ? 1 : 0;
}
