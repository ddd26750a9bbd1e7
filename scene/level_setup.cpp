/*
 * Prepares a race from the chosen course, game mode and settings, working through shared state
 * rather than arguments or a result. The general race state is reset first, then the course's own
 * set-up runs, and only then are the racers placed and reset. Cameras follow, since each reset is
 * handed a player's record. Objects, particles, targets, texture pages and weather decals come
 * last.
 */
#include "scene/scene.h"

#include "core/screen_state.h"
#include "core/settings_state.h"
#include "data/characters.h"
#include "data/course_setup.h"
#include "data/data_state.h"
#include "data/sky.h"
#include "platform/calllog.h"
#include "race/cameras.h"
#include "race/course_objects.h"
#include "race/net_game.h"
#include "race/physics.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "race/racer.h"
#include "raster/raster_state.h"
#include "raster/sea_image.h"

void InitLevel() {
    plat::LogCall("InitLevel");
    MultiplayerRace = GameMode == MODE_MULTIPLAYER ? 1 : 0;
    ResetRaceState();
    SetParallaxSize();
    switch (Course) {
    case COURSE_ISLAND:
        InitIsland();
        break;
    case COURSE_CITY:
        InitCity();
        break;
    case COURSE_FACTORY:
        InitFactory();
        break;
    case COURSE_RUIN:
        InitRuin();
        break;
    case COURSE_EMERALD:
        InitEmerald();
        break;
    default:
        break;
    }
    if (TrackRings != nullptr)
        for (int32_t k = 0; k < TRACKRINGCOUNT && k < TRACKRING_CAPACITY; ++k) TrackRings[k].state = 0;
    InitCollisionPointers();
    // The four ground rectangles' corner texture coordinates.
    constexpr float GROUND_UV[4][2] = {
        {0.0001f, 0.0001f}, {0.4999f, 0.0001f}, {0.4999f, 0.4999f}, {0.0001f, 0.4999f}};
    for (PlayfieldQuad& q : PlayfieldQuads)
        for (int c = 0; c < 4; ++c) q.corner[c].u = GROUND_UV[c][0], q.corner[c].v = GROUND_UV[c][1];
    PlaceStartGrid();
    for (Player& r : Players) ResetRacer(&r, r.type);
    // Runs after the reset loop, so slot 1 has been reset under its earlier type before it takes
    // on the ghost's character.
    if (GameSettings.GhostOn == 1 && GameMode == MODE_TIMEATTACK &&
        (SubMode == SUB_FORWARD || SubMode == SUB_REVERSE) && GhostLoaded == 1) {
        Players[1].type = static_cast<int16_t>(GhostCharacter);
        Players[1].model = static_cast<int16_t>(GhostCharacter);
    }
    InitRaceAI();
    Countdown = PlaybackKind != PLAYBACK_LIVE ? 80 : 210;
    // A network game resets only the camera of the local slot, and none if that slot is out of
    // range.
    if (NetworkGame) {
        if (NetPlayerSlot >= 0 && NetPlayerSlot < CAMERAVIEWS)
            ResetChaseCamera(&Players[NetPlayerSlot], &ChaseCamera[NetPlayerSlot]);
    } else {
        for (int v = 0; v < VIEWCOUNT && v < CAMERAVIEWS; ++v) ResetChaseCamera(&Players[v], &ChaseCamera[v]);
    }
    SetupCourseObjects();
    InitParticles();
    InitRaceStart();
    SetBestLapTargets();
    ApplyDrawDistanceSetting();
    SetCharacterTPages();
    for (int i = 0; i < GROUNDDECAL_COUNT; ++i) DecalLife[i] = 0;
    // The spawner advances before it uses a slot, so the first decal goes into slot 1.
    DecalNext = 0;
    if (RenderMode == RENDER_SOFT) S3D_MakeSeaImage();
}
