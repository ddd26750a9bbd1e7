// The two logo screens and the title: a full-screen picture each, and on the title five waving
// objects, the spinning emblem the pad pushes about, the wobbling logo card and its sparkles.
#include <array>
#include <cstdlib>

#include "core/app_state.h"
#include "core/cd_state.h"
#include "core/cdaudio.h"
#include "core/d3dapp.h"
#include "core/pause_state.h"
#include "core/random.h"
#include "core/screen_state.h"
#include "core/tpages.h"
#include "data/characters.h"
#include "data/data_state.h"
#include "data/shading.h"
#include "data/texture_readers.h"
#include "data/track.h"
#include "data/wallpaper.h"
#include "frontend/fkeys.h"
#include "frontend/input.h"
#include "frontend/screen_frame.h"
#include "frontend/screens.h"
#include "platform/calllog.h"
#include "platform/os/events.h"
#include "platform/os/timer.h"
#include "race/fixed.h"
#include "race/racer_state.h"
#include "race/sound.h"
#include "raster/palette.h"
#include "raster/raster_state.h"
#include "scene/ambient_particles.h"
#include "scene/emblems.h"
#include "scene/scene.h"
#include "scene/section_models.h"

namespace {

constexpr int32_t LOGO_SHOWN_SECONDS = 3; // a logo fades out once more whole seconds have passed
// Counted from entry to the title, fade-in included. Pressing buttons does not restart it.
constexpr int32_t TITLE_IDLE_SECONDS = 45;
constexpr int32_t RESULT_MENUS = 1, RESULT_ATTRACT = 2;
constexpr int LOGO_FADE_STEP = 12, TITLE_FADE_STEP = 8;

// The title scene's pages.
constexpr int TITLE_CARD_PAGE = 0, TITLE_ICON_PAGE = 1, TITLE_CHARACTER_PAGE_A = 2,
              TITLE_CHARACTER_PAGE_B = 3, TITLE_WALLPAPER_PAGE = 4;
constexpr int LOGO_CHARACTER_PAGE = 0, LOGO_WALLPAPER_PAGE = 1;
constexpr int EMBLEM_PICTURE_SIZE = 128;

// The title objects, their places along the row and the depth they wave about.
constexpr int TITLE_OBJECT_COUNT = 5;
// The draw and placing loops pair entry k with TitleObjectX[k]; the wave runs through the same
// list from its end.
constexpr int32_t TitleObjects[TITLE_OBJECT_COUNT] = {2, 3, 4, 5, 0};
constexpr int32_t TitleObjectX[TITLE_OBJECT_COUNT] = {-500, -350, -200, -100, 0};
constexpr int32_t TITLE_OBJECT_Y = 300;
constexpr int32_t TITLE_SCENE_DEPTH = 768;
// Adding 64 a frame to a turn of 4096 gives a wave of 64 frames. Neighbours are 768 apart, which
// is 12 frames of the wave.
constexpr int32_t WAVE_STEP = 64, WAVE_SPACING = 768, WAVE_DEPTH = 1024;

// The emblem: where it hangs, its resting swing speeds and the limits of a push.
constexpr int32_t EMBLEM_X = -225, EMBLEM_Y = 100, EMBLEM_Z = 960;
constexpr int32_t SWING_A = 28, SWING_B = 39;
// The limit is tested before the step is added, so a speed of 48 can still become 50 but goes no
// further.
constexpr int32_t PUSH_STEP = 2, PUSH_LIMIT = 48;
// Both are values of emblemPush, which counts frames. At 0 the emblem swings freely, from 1 to 128
// a push dies down, and from 129 to 384 the emblem eases home before the free swing starts again.
constexpr int32_t PUSH_DECAY_END = 128, REST_END = 384;
enum EmblemAxis { AXIS_A, AXIS_B, AXIS_C };

struct ColourPair {
    int32_t face[3], side[3];
};
constexpr ColourPair EmblemColourPresets[EMBLEM_PRESETS] = {
    {{255, 0, 0}, {0, 0, 255}},   {{255, 127, 0}, {127, 0, 255}}, {{255, 255, 0}, {255, 0, 255}},
    {{0, 255, 0}, {255, 0, 0}},   {{0, 255, 255}, {255, 127, 0}}, {{127, 0, 255}, {255, 255, 0}},
    {{255, 0, 255}, {0, 255, 0}},
};

constexpr int32_t CORNER_STEP = 5;
// A half turn of 2048 takes 32 frames. The step must divide 2048 exactly, because TurnLogo stops
// only when the angle equals its target.
constexpr int32_t LOGO_TURN_STEP = 64;
constexpr int32_t WOBBLE_STEP = 75;

// Gives the pixel store of a page for the renderer in use, or null for a number outside that
// renderer's page array.
uint8_t* PageStore(int page) {
    if (Soft()) return page >= 0 && page < SOFTTPAGE_COUNT ? SoftTPages[page] : nullptr;
    return page >= 0 && page < TPAGE_COUNT ? TPage[page] : nullptr;
}

// A random swing speed of the given size, turning either way.
int32_t RandomSwing(int32_t speed) {
    return Rand() > 0x4000 ? -speed : speed;
}

void StartEmblemSwing() {
    TitleWorkState& t = TitleWork;
    t.emblemSpeed[AXIS_A] = RandomSwing(SWING_A);
    t.emblemSpeed[AXIS_B] = RandomSwing(SWING_B);
    t.emblemSpeed[AXIS_C] = 0;
    t.emblemPush = 0;
}

// The frame of a full-screen picture on the 3D device, bracketed for the network thread.
void BeginDeviceFrame() {
    plat::ResetEvent(Handshake4);
    BeginScreenDrawing();
}

int EndDeviceFrame() {
    // The result is kept so that the event is set again whether or not the drawing succeeded.
    const int r = FinishScreenDrawing();
    plat::SetEvent(Handshake4);
    return r;
}

// Loads one picture and runs its fade-in, showing and fade-out in a loop of its own. A finished
// fade returns 1.
int LogoScreen(const ScreenTableEntry& screen) {
    plat::LogCall(screen.name);
    TPageRoles[TPAGEROLE_PICTURE] = LOGO_WALLPAPER_PAGE;
    if (Soft()) {
        LoadTPageRAW(LOGO_CHARACTER_PAGE, "general\\player00.raw");
        S3D_LoadWallpaper(screen.sheets[0]);
    } else {
        DestroyAllTPages();
        D3D_LoadTPageRGB(LOGO_CHARACTER_PAGE, "general\\player00.raw");
        D3D_LoadWallpaper(screen.sheets[0]);
        UpdateTPages();
        D3DGenerateMaterials();
    }
    FadeLevel = -256;
    FadeState = 1;
    FadeStep = LOGO_FADE_STEP;
    FrameCounter = 0;
    FunctionKeyLatch = 1;
    // Taken after the loading, so slow reads do not shorten the time the logo is shown.
    const uint32_t start = plat::TimeGetTime();
    for (;;) {
        plat::PeekMessageRemove(&AppMsg);
        FrameStartTime = plat::TimeGetTime();
        const int32_t elapsed = WholeSecondsBetween(start, plat::TimeGetTime());
        if (StepScreenFade()) return 1;
        ReadAnyPad();
        if (FadeState == 0) {
            MenuFunctionKeys();
            if (elapsed > LOGO_SHOWN_SECONDS) FadeState = 2;
            // Both buttons must be down together to skip the logo; one alone does nothing.
            if ((AnyPad & PAD_JUMP) && (AnyPad & PAD_ACCELERATE)) FadeState = 2;
        }
        ScreenClearFrames = 1;
        if (Soft()) {
            BeginScreenDrawing();
            S3D_DrawWallpaper();
            if (FinishScreenDrawing()) return SCREEN_LOST;
        } else {
            BeginDeviceFrame();
            D3D_DrawWallpaper();
            EndDeviceFrame();
        }
        EndScreenFrame();
    }
}

// The title's choice of the frame, while no fade runs.
void TitleChoice(int32_t elapsed) {
    const bool accept = AnyPad & PAD_JUMP, back = AnyPad & PAD_ACCELERATE;
    if (AnyPad & PAD_START) {
        PendingResult = RESULT_MENUS;
        FadeState = 2;
        PlaySfx(SFX_MENU_ACCEPT, 0, 0, 0);
    } else if (accept && back) {
        PendingResult = RESULT_ATTRACT;
        FadeState = 2;
    } else if (elapsed >= TITLE_IDLE_SECONDS) {
        FadeState = 2;
        StopCD();
        PendingResult = RESULT_ATTRACT;
    } else if (CDPlaying == 1 && CurrentCDTrack() != CD_TITLE) {
        StopCD(); // the title music plays once
    }
}

// Holding a direction adds 2 to the speed, and MoveEmblem takes 1 off in the same frame, so it
// grows by 1 a frame. Opposite directions cancel out but still count as a push.
void PushEmblem() {
    int32_t* v = TitleWork.emblemSpeed;
    bool pushed = false;
    if (AnyPad & PAD_UP) {
        if (v[AXIS_A] >= -PUSH_LIMIT) v[AXIS_A] -= PUSH_STEP;
        pushed = true;
    }
    if (AnyPad & PAD_DOWN) {
        if (v[AXIS_A] <= PUSH_LIMIT) v[AXIS_A] += PUSH_STEP;
        pushed = true;
    }
    if (AnyPad & PAD_LEFT) {
        if (v[AXIS_B] >= -PUSH_LIMIT) v[AXIS_B] -= PUSH_STEP;
        pushed = true;
    }
    if (AnyPad & PAD_RIGHT) {
        if (v[AXIS_B] <= PUSH_LIMIT) v[AXIS_B] += PUSH_STEP;
        pushed = true;
    }
    // Writing 1 on every pushed frame restarts the count, so the dying down begins anew with the
    // last push, even when the emblem was already easing home.
    if (pushed) TitleWork.emblemPush = 1;
}

// The buttons that act on the frame they go down: the camera button's colours, accept's mirror.
void TitleButtons() {
    TitleWorkState& t = TitleWork;
    const int32_t camera = (AnyPad & PAD_CAMERA) != 0, accept = (AnyPad & PAD_JUMP) != 0;
    if (camera && !t.cameraLatch) {
        EmblemColourPreset = (EmblemColourPreset + 1) % EMBLEM_PRESETS;
        const ColourPair& c = EmblemColourPresets[EmblemColourPreset];
        SetEmblemColours(c.face[0], c.face[1], c.face[2], c.side[0], c.side[1], c.side[2]);
    }
    if (accept && !t.acceptLatch && ProgressRecord.MirrorUnlocked == 1) {
        // Half a turn is added to the target and TurnLogo brings the card round over the next
        // frames, while MirrorMode changes at once.
        TitleLogoTarget = (TitleLogoTarget + 2048) & 4095;
        MirrorMode = (MirrorMode + 1) & 1;
    }
    // Latches follow the buttons only while no fade runs. TitleScreen starts them at 1, so a
    // button held through the fade-in does not act until it is pressed again.
    t.cameraLatch = camera;
    t.acceptLatch = accept;
}

// Runs every frame, fades included, and picks its motion by emblemPush. The angle moves by minus
// the speed, so a negative speed raises it.
void MoveEmblem() {
    TitleWorkState& t = TitleWork;
    int32_t& k = t.emblemPush;
    if (k > PUSH_DECAY_END) {
        k += 1;
        // Back to rest: each angle eases home and its speed follows.
        for (int a = 0; a < 3; ++a) {
            int32_t& x = t.emblemAngle[a];
            // The shorter way home is taken, up to 4096 or down to 0. From 3000 the angle goes to
            // 3034 and the speed becomes -33; from 1000 it goes to 969 with speed 30. Whole-number
            // division stops the movement once less than 32 is left. The speed is kept in step so
            // that a new push carries on from the visible motion.
            if (x > 2048) {
                x = x + (4096 - x) / 32;
                t.emblemSpeed[a] = (x - 4096) / 32;
            } else {
                x = x - x / 32;
                t.emblemSpeed[a] = x / 32;
            }
        }
        if (k > REST_END) StartEmblemSwing();
        return;
    }
    for (int a = 0; a < 3; ++a) {
        int32_t& v = t.emblemSpeed[a];
        // The speed loses 1 a frame down to 0, so even a speed of 50 is gone well before the count
        // passes 128.
        if (k > 0)
            v += v > 0 ? -1 : v < 0 ? 1 : 0; // a push dies down
        else
            v += t.emblemAngle[a] > 2048 ? -1 : 1; // the free swing pulls back toward 0
        t.emblemAngle[a] = (t.emblemAngle[a] - v) & 4095;
    }
    // Only a push is counted. At 0 the count stands still, and the free swing goes on until a
    // direction is pressed.
    if (k > 0) k += 1;
}

void MoveCornerColours() {
    for (LogoCornerColour& corner : LogoCornerColours)
        for (int c = 0; c < 3; ++c) {
            int32_t& v = corner.rgb[c];
            const int32_t target = corner.target[c];
            // Each channel moves by up to 5 and is held at its target: with a target of 103, 100
            // becomes 103 rather than 105.
            if (v < target)
                v = v + CORNER_STEP < target ? v + CORNER_STEP : target;
            else if (v > target)
                v = v - CORNER_STEP > target ? v - CORNER_STEP : target;
            // A channel that arrives draws a new target at once, so the colours keep drifting.
            // Channels do this separately and soon run out of step.
            if (v == target) corner.target[c] = Rand() / 128;
        }
}

// The card's facing turns toward its target the shorter way round.
void TurnLogo() {
    if (ProgressRecord.MirrorUnlocked != 1 || TitleLogoAngle == TitleLogoTarget) return;
    int32_t step;
    // From 0 to 2048 and from 2048 to 0 the card turns forward, the second time by way of 4096. If
    // the target flips back during a turn, say at angle 640 with target 0, it returns the way it
    // came.
    if (TitleLogoAngle < TitleLogoTarget)
        step = TitleLogoTarget - TitleLogoAngle <= 2048 ? LOGO_TURN_STEP : -LOGO_TURN_STEP;
    else
        step = TitleLogoAngle - TitleLogoTarget >= 2048 ? LOGO_TURN_STEP : -LOGO_TURN_STEP;
    TitleLogoAngle = (TitleLogoAngle + step) & 4095;
}

void WaveTitleObjects() {
    TitleWorkState& t = TitleWork;
    t.wavePhase = (t.wavePhase + WAVE_STEP) & 4095;
    for (int j = 0; j < TITLE_OBJECT_COUNT; ++j) {
        // Walks the list backwards, so j = 0 is the object at x 0 and the phase grows toward the
        // left.
        VisObjRecord& o = VisObj[TitleObjects[TITLE_OBJECT_COUNT - 1 - j]];
        const int32_t a = (t.wavePhase + WAVE_SPACING * j) & 4095;
        // For all but the first object the depth runs an eighth of a turn ahead of the swing. With
        // wavePhase 0 and j = 2, a is 1536 and b is 2048.
        const int32_t b = j == 0 ? a : (a + 512) & 4095;
        // The minus applies before the mask, so a small negative angle wraps to the top of the
        // turn: -100 becomes 3996.
        o.angleY = static_cast<int16_t>(-(Sin(a) >> 5) & 4095);
        o.z = o.pivotZ = (Sin(b) >> 8) + WAVE_DEPTH;
    }
}

void PlaceTitleObjects() {
    for (int k = 0; k < TITLE_OBJECT_COUNT; ++k) {
        VisObjRecord& o = VisObj[TitleObjects[k]];
        o.x = o.pivotX = TitleObjectX[k];
        o.y = o.pivotY = TITLE_OBJECT_Y;
    }
}

void DrawTitleObjects() {
    for (int k = 0; k < TITLE_OBJECT_COUNT; ++k) {
        const int32_t n = TitleObjects[k];
        if (n >= TRACKOBJECTCOUNT) continue; // a scene file without it
        const VisObjRecord* o = &VisObj[n];
        if (!Soft())
            D3D_DrawSectionModel(TitleObjectX[k], TITLE_OBJECT_Y, o->z, 0, o->angleY, 0, o, 0, 0, 0);
        else if (SBPP == 8)
            S3D_DrawSectionModelUnlit(TitleObjectX[k], TITLE_OBJECT_Y, o->z, 0, o->angleY, 0, o, 0, 0, 0);
        else
            S3D_DrawSectionModel(TitleObjectX[k], TITLE_OBJECT_Y, o->z, 0, o->angleY, 0, o, 0, 0, 0);
    }
}

int DrawTitleFrame() {
    const int32_t* angle = TitleWork.emblemAngle;
    if (Soft()) {
        BeginScreenDrawing();
        // The title picture is the scene's backdrop: queued in the farthest bucket, not in the
        // screen sprites' bucket that is drawn over every 3D primitive.
        const int32_t spriteBucket = ScreenBucket;
        ScreenBucket = FarBucket;
        S3D_DrawWallpaper();
        ScreenBucket = spriteBucket;
        S3D_DrawEmblemModel(EMBLEM_X, EMBLEM_Y, EMBLEM_Z, angle[AXIS_A], angle[AXIS_B], angle[AXIS_C],
                            EMBLEM_GAME, -16);
        DrawTitleObjects();
        S3D_DrawTitleLogo();
        S3D_DrawParticles();
        return FinishScreenDrawing();
    }
    BeginDeviceFrame();
    D3D_DrawTitleLogo();
    D3D_DrawParticles();
    D3D_DrawEmblemModel(EMBLEM_X, EMBLEM_Y, EMBLEM_Z, angle[AXIS_A], angle[AXIS_B], angle[AXIS_C],
                        EMBLEM_GAME, 0);
    DrawTitleObjects();
    D3D_DrawWallpaper();
    return EndDeviceFrame();
}

// The card's outline in screen space for this frame (the wobble moves on first).
struct CardShape {
    int32_t cx, cy;
    int32_t zc, zl, zr;
    int32_t dl, dr;
    int32_t hl, hr, hc;
};

// Moves the wobble on at each call, so it must be called once a frame; each renderer's logo
// function does so.
CardShape ShapeTitleLogo() {
    TitleLogoWobble = (TitleLogoWobble + WOBBLE_STEP) & 4095;
    CardShape s{};
    const int64_t S = ViewScaleX, T = ViewScaleY;
    // The centre is a fraction of the view: with a scale of 640 and a left edge of 0, cx is 506.
    s.cx = static_cast<int32_t>(ViewClipLeft + 405 * S / 512);
    s.cy = static_cast<int32_t>(ViewClipTop + 390 * T / 512);
    s.zc = Sin((FrameCounter & 63) * 64) / 192 + 640;
    const int32_t a = (Sin(TitleLogoWobble) / 45 + TitleLogoAngle) & 4095;
    const int32_t sn = Sin(a), cs = Cos(a);
    // One edge comes nearer by as much as the other moves away, which makes the near edge taller
    // and the far one shorter.
    s.zl = s.zc + (-sn) / 128;
    s.zr = s.zc + sn / 128;
    const int64_t fx = 3 * S / 2, fy = 3 * T / 2;
    s.dl = static_cast<int32_t>((cs / 128) * fx / s.zl);
    s.dr = static_cast<int32_t>(((-cs) / 128) * fx / s.zr);
    s.hl = static_cast<int32_t>(28 * fy / s.zl);
    s.hr = static_cast<int32_t>(28 * fy / s.zr);
    // Perspective divides by depth. With ViewScaleY 480, fy is 720, and at depth 640 the half
    // height is 28 * 720 / 640 = 31.
    s.hc = static_cast<int32_t>(28 * fy / s.zc);
    return s;
}

void SetCorner(DrawListVertex& v, int32_t x, int32_t y, const int32_t light[3], int32_t U, int32_t V) {
    v.x = x, v.y = y;
    v.R = light[0], v.G = light[1], v.B = light[2];
    v.U = U, v.V = V;
}

} // namespace

int KobuLogoScreen() {
    return LogoScreen(ScreenTable[SCREENID_KOBU_LOGO]);
}

int QuenwickLogoScreen() {
    return LogoScreen(ScreenTable[SCREENID_QUENWICK_LOGO]);
}

// Loads the scene, the pages and the wallpaper and starts the fade-in. TitleScreen does none of
// this itself, so this has to run before it.
void InitTitleStuff() {
    plat::LogCall("InitTitleStuff");
    MirrorMode = 0;
    if (Soft() && SBPP == 8)
        InstallPalette(TitlePalette.data(), PALETTE_BUILD_LIGHT | PALETTE_BUILD_ADD | PALETTE_BUILD_INVERSE);
    Course = 0;
    LoadTrack3("bin\\titles\\titles3.bin");
    PlaceScreenObjects(TITLE_SCENE_DEPTH);
    TitleWork.wavePhase = 0;
    TintTrackGourauds(128, 128, 128);
    TPageRoles[TPAGEROLE_CHARACTERA] = TITLE_CHARACTER_PAGE_A;
    TPageRoles[TPAGEROLE_CHARACTERB] = TITLE_CHARACTER_PAGE_B;
    TPageRoles[TPAGEROLE_PICTURE] = TITLE_WALLPAPER_PAGE;
    TPageRoles[TPAGEROLE_MODELS] = TITLE_ICON_PAGE;
    TPageRoles[TPAGEROLE_RACEDISPLAY2] = TITLE_ICON_PAGE;
    const char* pages[4] = {"bin\\titles\\titles00.raw", "general\\icon01.raw", "general\\player00.raw",
                            "general\\player01.raw"};
    if (Soft()) {
        LoadTPageRAW(TITLE_CARD_PAGE, pages[TITLE_CARD_PAGE]);
        LoadTPageRAW(TITLE_ICON_PAGE, pages[TITLE_ICON_PAGE]);
        // Goes over the 128 x 128 corner of the icon page, so it must come after that page is
        // loaded or the page would overwrite it.
        S3D_LoadTextureIntoTPageRAW("bin\\emap\\zarvor.raw", PageStore(TITLE_ICON_PAGE), EMBLEM_PICTURE_SIZE,
                                    EMBLEM_PICTURE_SIZE, 0, 0);
        LoadTPageRAW(TITLE_CHARACTER_PAGE_A, pages[TITLE_CHARACTER_PAGE_A]);
        LoadTPageRAW(TITLE_CHARACTER_PAGE_B, pages[TITLE_CHARACTER_PAGE_B]);
        S3D_LoadWallpaper("bin\\titles\\titles.raw");
    } else {
        DestroyAllTPages();
        for (int k = 0; k < 4; ++k) D3D_LoadTPageRGB(k, pages[k]);
        D3D_LoadTextureIntoTPageRGB("bin\\emap\\zarvor.raw", PageStore(TITLE_ICON_PAGE), EMBLEM_PICTURE_SIZE,
                                    EMBLEM_PICTURE_SIZE, 0, 0);
        D3D_HackTPageBrightness(PageStore(TITLE_ICON_PAGE), 0, 0, EMBLEM_PICTURE_SIZE, EMBLEM_PICTURE_SIZE);
        D3D_LoadWallpaper("bin\\titles\\titles.raw");
        UpdateTPages();
        D3DGenerateMaterials();
    }
    SetBalloonModelTPage();
    SetEmeraldModelTPage();
    FlashFrames = 0;
    FadeLevel = -256;
    FadeStep = TITLE_FADE_STEP;
    FadeState = 1;
}

int TitleScreen() {
    plat::LogCall("TitleScreen");
    // Starts with no turn pending; on the way out the angle is set to the target, so a turn cut
    // short by the fade is not left half done.
    TitleLogoTarget = TitleLogoAngle;
    PlayCD(CD_TITLE);
    FunctionKeyLatch = 1;
    // Seeding from the clock makes the wobble start at a different point on each visit.
    TitleLogoWobble = static_cast<int32_t>(plat::TimeGetTime() & 4095);
    TitleWork.cameraLatch = TitleWork.acceptLatch = 1;
    const uint32_t start = plat::TimeGetTime();
    InitTitleParticles();
    for (LogoCornerColour& corner : LogoCornerColours)
        for (int32_t& target : corner.target) target = Rand() / 128;
    PlaceTitleObjects();
    TitleWork.wavePhase = 0;
    FrameCounter = 0;
    for (int32_t& a : TitleWork.emblemAngle) a = 0;
    StartEmblemSwing();
    PendingResult = PENDING_NONE;
    for (;;) {
        plat::PeekMessageRemove(&AppMsg);
        FrameStartTime = plat::TimeGetTime();
        const int32_t elapsed = WholeSecondsBetween(start, plat::TimeGetTime());
        if (StepScreenFade()) {
            StopCD();
            TitleLogoAngle = TitleLogoTarget;
            return PendingResult;
        }
        WaveTitleObjects();
        ReadAnyPad();
        if (FadeState == 0) {
            TitleChoice(elapsed);
            PushEmblem();
            TitleButtons();
        }
        MoveEmblem();
        MoveCornerColours();
        TurnLogo();
        // FadeState is tested again because TitleChoice may have started the fade-out earlier in
        // this frame.
        if (FadeState == 0) MenuFunctionKeys();
        UpdateTitleParticles();
        if ((FrameCounter & 31) == 25) ScreenClearFrames = 2;
        if (DrawTitleFrame()) return SCREEN_LOST;
        EndScreenFrame();
    }
}

void S3D_DrawTitleLogo() {
    const CardShape s = ShapeTitleLogo();
    int32_t corner[LOGO_CORNERS][3], top[3], bottom[3];
    for (int k = 0; k < LOGO_CORNERS; ++k)
        for (int c = 0; c < 3; ++c) corner[k][c] = LogoCornerColours[k].rgb[c] << 13;
    for (int c = 0; c < 3; ++c) {
        // The sum of two colours shifted by 12 equals their average shifted by 13, the scale of
        // the corners. 100 and 200 give the same light as a corner of 150.
        top[c] = (LogoCornerColours[0].rgb[c] + LogoCornerColours[1].rgb[c]) << 12;
        bottom[c] = (LogoCornerColours[2].rgb[c] + LogoCornerColours[3].rgb[c]) << 12;
    }
    constexpr uint16_t CARD_FLAGS = PRIM_QUAD | PRIM_KEY | PRIM_LIT;
    // Texture places carry 16 fraction bits: 0xC80000 is 200, and 0xFFFFFF lies just below 256.
    // The same rule puts the end of the left half just below 112 and the start of the right half
    // at 112.
    constexpr int32_t V0 = 0xC80000, V1 = 0xFFFFFF;
    if (DrawListPrim* p = S3D_NextPrim()) {
        SetCorner(p->v[0], s.cx + s.dl, s.cy - s.hl, corner[0], 0, V0);
        SetCorner(p->v[1], s.cx, s.cy - s.hc, top, 0x6FFFFF, V0);
        SetCorner(p->v[2], s.cx, s.cy + s.hc, bottom, 0x6FFFFF, V1);
        SetCorner(p->v[3], s.cx + s.dl, s.cy + s.hl, corner[3], 0, V1);
        p->flags = CARD_FLAGS;
        p->page = TITLE_CARD_PAGE;
        S3D_LinkPrim(p, 0);
    }
    // The halves share the centre points and their colours, so no seam shows. When no primitive is
    // free, that half is left out for the frame.
    if (DrawListPrim* p = S3D_NextPrim()) {
        SetCorner(p->v[0], s.cx, s.cy - s.hc, top, 0x700000, V0);
        SetCorner(p->v[1], s.cx + s.dr, s.cy - s.hr, corner[1], 0xDFFFFF, V0);
        SetCorner(p->v[2], s.cx + s.dr, s.cy + s.hr, corner[2], 0xDFFFFF, V1);
        SetCorner(p->v[3], s.cx, s.cy + s.hc, bottom, 0x700000, V1);
        p->flags = CARD_FLAGS;
        p->page = TITLE_CARD_PAGE;
        S3D_LinkPrim(p, 0);
    }
}

void D3D_DrawTitleLogo() {
    // Leaving before ShapeTitleLogo means the wobble also stands still until the page is ready.
    if (d3dappi.TPageStatus[TITLE_CARD_PAGE] != D3DTEXTURE_STATUS_READY) return;
    const CardShape s = ShapeTitleLogo();
    plat::TLVertex* out = D3D_AppendQuad(TITLE_CARD_PAGE);
    if (!out) return;
    const float xs[4] = {float(s.cx + s.dl), float(s.cx + s.dr), float(s.cx + s.dr), float(s.cx + s.dl)};
    const float ys[4] = {float(s.cy - s.hl), float(s.cy - s.hr), float(s.cy + s.hr), float(s.cy + s.hl)};
    const float zs[4] = {float(s.zl), float(s.zr), float(s.zr), float(s.zl)};
    // The same part of the page as in the software card: 224 / 256 is 0.875 and 200 / 256 is
    // 0.78125.
    const float us[4] = {0.0f, 0.875f, 0.875f, 0.0f}, vs[4] = {0.78125f, 0.78125f, 1.0f, 1.0f};
    for (int k = 0; k < 4; ++k) {
        uint32_t colour = 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            // The device card is lifted by 64 and capped, so 100 becomes 164 and 200 becomes 255.
            // The shift puts red at bit 16, green at 8 and blue at 0.
            const int32_t v = LogoCornerColours[k].rgb[c] + 64;
            colour |= uint32_t(v > 255 ? 255 : v) << (16 - 8 * c);
        }
        out[k].sx = xs[k];
        out[k].sy = ys[k];
        out[k].sz = zs[k] / FarZFloat;
        // The reciprocal depth lets the device correct the picture for perspective, so one quad
        // holds the whole card.
        out[k].rhw = 1.0f / zs[k];
        out[k].color = colour;
        out[k].tu = us[k];
        out[k].tv = vs[k];
    }
}
