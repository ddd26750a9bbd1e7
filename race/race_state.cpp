#include "race/race_state.h"

#include <algorithm>
#include <iterator>

#include "race/anim_lists.h"
#include "race/anim_state.h"
#include "race/camera_state.h"
#include "race/collision_state.h"
#include "race/computer_state.h"
#include "race/net_game.h"
#include "race/object_state.h"
#include "race/particle_state.h"

Player Players[PLAYERS];
Player* RacerTable[PLAYERS] = {&Players[0], &Players[1], &Players[2], &Players[3], &Players[4]};

// Columns: top speed, acceleration, turn step, grip, drag, jump power, special top speed, spin-dash
// speed, underwater top speed, water-surface top speed.
const int32_t CharacterStats[CHARACTERS][CHARACTERSTATS_COLUMNS] = {
    {208896, 3584, 35, 4608, 1024, 49, 0, 221184, 98304, 147456},
    {184320, 4096, 45, 2048, 512, 56, 147456, 196608, 98304, 110592},
    {208896, 4608, 35, 3584, 2048, 56, 196608, 196608, 98304, 122880},
    {147456, 5120, 35, 3584, 2560, 0, 221184, 0, 0, 135168},
    {172032, 3584, 40, 3072, 512, 0, 0, 0, 0, 172032},
    {221184, 4096, 35, 2560, 1536, 70, 0, 0, 122880, 0},
    {184320, 3072, 25, 4096, 0, 0, 0, 0, 0, 147456},
    {221184, 5120, 30, 4096, 1536, 70, 208896, 0, 110592, 0},
    {184320, 5120, 35, 4608, 1536, 0, 0, 0, 98304, 0},
    {245760, 5120, 40, 4608, 512, 56, 0, 245760, 98304, 172032},
};

const int16_t CharacterClass[CHARACTERS] = {0, 0, 0, 1, 1, 2, 3, 2, 2, 2};

int32_t GameMode;
int32_t RACERCOUNT = 5;
int32_t PLAYERCOUNT = 1;
int32_t MultiplayerRace;
int32_t RacerCharacters[PLAYERS] = {0, 1, 2, 3, 4};
int32_t GhostCharacter;
int32_t Countdown;
int32_t StartTimer;
int32_t RaceEndCode;
int32_t PodiumCounter;
int32_t FinishCount;
int32_t TokenCount;
int32_t EmeraldFlags;
int32_t FinishOrbitAngle;
int32_t RaceCounters[RACECOUNTERS];
int32_t PhaseCounters[3] = {123, 700, 2011};

namespace {
constexpr int32_t PHASE_START[3] = {123, 700, 2011};
constexpr int32_t PHASE_STEPS[3] = {77, 182, 115};
} // namespace

void ResetPhaseCounters() {
    for (int k = 0; k < 3; ++k) PhaseCounters[k] = PHASE_START[k];
}

void StepPhaseCounters() {
    for (int k = 0; k < 3; ++k) PhaseCounters[k] = (PhaseCounters[k] + PHASE_STEPS[k]) & 4095;
}
int32_t BestLapTargets[11];
int32_t PadStreamLength = 32768;
int32_t PadRecordCount;
int32_t PadPlayPos;
int32_t DemoIndex = -1;
int32_t SavedDifficulty = 1;

int32_t GameStage;

const uint8_t StartOrder[GRIDPOINTS] = {7, 6, 8, 5, 9};
const int32_t CourseStartTable[5][2] = {{0, 3072}, {2, 3648}, {0, 3072}, {0, 0}, {2, 2560}};

int32_t RaceOrder[PLAYERS] = {0, 1, 2, 3, 4};
int32_t GoWaitStart;
int32_t RingFrame;
int32_t ShadowFrame;
int32_t EffectFrame;

ChaseCameraRecord ChaseCamera[CAMERAVIEWS];
ViewCameraRecord ViewCamera[CAMERAVIEWS];
const int32_t ChasePresets[3][2] = {{768, 0}, {1152, 48}, {1536, 96}};
int32_t TVShotTimer[CAMERAVIEWS];
int32_t TVScriptIndex[CAMERAVIEWS];
int32_t TVShotMode[CAMERAVIEWS];
int32_t TVShotParam[CAMERAVIEWS];
int32_t TVCameraPoint[CAMERAVIEWS] = {-1, -1, -1, -1};
const int16_t TVScript[TVSCRIPT_ENTRIES] = {2, 0, 0, 0, 1, -1, 0, 0, 2, 0, 0, 0,  3,  1,
                                            0, 0, 2, 0, 0, 0,  1, 1, 0, 0, 3, -1, -1, 0};

int32_t OldPrevX, OldPrevZ;
int32_t SpringSoundDelay;
int32_t ShieldBouncePhase;
int32_t ShieldBounceSpeed;

int32_t TerrainVertices, TerrainTriangles, TerrainFloors, TerrainWalls, WallPoints;
int32_t TrackSections, TrackStrip, CollisionCells, CollisionLists, RingGates;
int32_t TERRAINVERTEXCOUNT, TERRAINQUADCOUNT, TERRAINFLOORCOUNT, TERRAINWALLCOUNT;
int32_t WALLPOINTCOUNT, TRACKSECTIONCOUNT, TRACKSTRIPCOUNT, COLLISIONLISTCOUNT, RINGGATECOUNT;
int32_t CollisionGridUsable;
int32_t GridOriginX, GridOriginZ;
int32_t GridCellWidth = 1, GridCellDepth = 1;

int32_t LastFloor, LastFloorQuad, LastFloorLayer;
int32_t FloorHitIndex, FloorHitQuad;

RacerParticle RacerParticles[RACERPARTICLES];
Footprint Footprints[FOOTPRINTS];
FootprintCorner FootprintCorners[FOOTPRINTS][4];
SparkleRequest SparkleRequests[SPARKLEREQUESTS];

HomingShotRecord HomingShots[HOMINGSHOTS];
int32_t HomingShotNext;
PickupEffectRecord PickupEffects[PICKUPEFFECTS];
TrailPoint TrailPoints[PLAYERS][TRAILPOINTS];
ItemQuad ItemQuads[ITEMQUADS];
BalloonRecord Balloons[BALLOONS];
ItemQuad BalloonQuads[BALLOONS];
int32_t CollectedBalloons[PLAYERS][COLLECTEDBALLOONS];
int32_t OtherTokenCount;
AnimPolyRecord AnimPolys[ANIMPOLY_CAPACITY];
int32_t AnimPolyCount;
int32_t GatePolyCount;
// position, length, countdown, period, page (row 0's is set by the course set-up), u, v, changed.
const AnimRowRecord AnimRowStart[ANIMROWS] = {
    {0, 8, 0, 1, 0, 0, 0, 0},  {0, 8, 0, 1, 0, 0, 0, 0}, {0, 8, 1, 1, 12, 0, 0, 0},
    {0, 10, 0, 1, 8, 0, 0, 0}, {0, 6, 0, 1, 8, 0, 0, 0}, {0, 6, 0, 1, 8, 0, 0, 0},
    {0, 10, 1, 1, 8, 0, 0, 0}, {0, 8, 1, 0, 4, 0, 0, 0}, {0, 16, 1, 0, 14, 0, 0, 0},
    {0, 2, 0, 4, 2, 0, 0, 0},  {0, 8, 0, 1, 2, 0, 0, 0}, {0, 14, 0, 1, 3, 0, 0, 0},
};
AnimRowRecord AnimRows[ANIMROWS] = {
    AnimRowStart[0], AnimRowStart[1], AnimRowStart[2], AnimRowStart[3], AnimRowStart[4],  AnimRowStart[5],
    AnimRowStart[6], AnimRowStart[7], AnimRowStart[8], AnimRowStart[9], AnimRowStart[10], AnimRowStart[11],
};
GateDoorRecord GateDoorRecords[GATEDOORS];
CourseObjectBlock CourseObjects;
int32_t TriggerObject = -1;

namespace {
constexpr anim_lists::Table kAnimTable = anim_lists::Build();

// Every list has its stated length and each jump lands on a frame of its own list.
constexpr bool AnimListsSound() {
    for (int c = 0; c < CHARACTERS; ++c)
        for (int s = 0; s < ANIMSEQUENCES; ++s) {
            const int first = kAnimTable.first[c][s], n = kAnimTable.count[c][s];
            if (n != anim_lists::COUNTS[c][s]) return false;
            for (int i = 0; i < n; ++i) {
                const int16_t v = kAnimTable.entries[first + i];
                if (v != ANIM_LOOP && v != ANIM_END) continue;
                if (i + 1 >= n) return false;
                const int target = i + 1 - kAnimTable.entries[first + i + 1];
                if (target < 0 || target > i - 1 || kAnimTable.entries[first + target] <= 0) return false;
                ++i;
            }
        }
    return true;
}
static_assert(AnimListsSound(), "animation lists");

constexpr AnimList AnimListOf(int c, int s) {
    return {kAnimTable.count[c][s] ? kAnimTable.entries.data() + kAnimTable.first[c][s] : nullptr,
            kAnimTable.count[c][s]};
}
constexpr AnimSequenceTable BuildAnimSequences() {
    AnimSequenceTable t{};
    for (int c = 0; c < CHARACTERS; ++c)
        for (int s = 0; s < ANIMSEQUENCES; ++s) t[c][s] = AnimListOf(c, s);
    return t;
}
} // namespace

constinit const AnimSequenceTable AnimSequences = BuildAnimSequences();

const int16_t* const AnimEntries = kAnimTable.entries.data();
const int32_t ANIMENTRYCOUNT = anim_lists::ENTRIES;
int32_t FlipBookV[FLIPBOOKS] = {FLIPBOOK_LOADED_V, FLIPBOOK_LOADED_V, FLIPBOOK_LOADED_V};

int32_t FlyPitch, FlyLevel = 256;
int32_t Character3Pitch, Character3Level = 256;
int32_t Character3Count, Character3WaterCount;
int32_t EnginePitch, EngineLevel = 256;

const char* const DemoFiles[DEMOFILES] = {
    "bin\\demos\\island.dem",  "bin\\demos\\city.dem",     "bin\\demos\\ruin.dem",
    "bin\\demos\\factory.dem", "bin\\demos\\island2.dem",  "bin\\demos\\city2.dem",
    "bin\\demos\\ruin2.dem",   "bin\\demos\\factory2.dem", "bin\\demos\\emerald2.dem",
};

int32_t OvertakeLane = 48;
int32_t OvertakeCount = 12;
int32_t StartNode;
uint16_t BaseSkill = 80;
uint16_t CurrentSkill = 80;
int32_t StartDelay;
int32_t BandLow = -3, BandHigh = 10, BandScale = 80, RubberRange = 78;
int32_t AIStepNormal, AIStepBack, AIStepThreshold, AIStepMax;

NetGameInfo GameInfo;
int32_t NetworkGame = 0;
int32_t NetworkLobbyGame = 0;
int32_t NetSyncScheme = 1;
int32_t NetPlayerSlot = 0;
NetPlayerTableRecord NetPlayerTable;
int32_t NetGoReceived[4];
int32_t AllGo = 1;

namespace {
template <typename T, size_t N> void Clear(T (&table)[N]) {
    std::fill(std::begin(table), std::end(table), T{});
}
} // namespace

void ResetRaceProgramState() {
    Clear(Players);
    for (int i = 0; i < PLAYERS; ++i) RacerTable[i] = &Players[i], RacerCharacters[i] = i, RaceOrder[i] = i;
    GameMode = 0;
    RACERCOUNT = 5, PLAYERCOUNT = 1;
    MultiplayerRace = GhostCharacter = 0;
    Countdown = StartTimer = RaceEndCode = PodiumCounter = FinishCount = TokenCount = EmeraldFlags = 0;
    FinishOrbitAngle = 0;
    Clear(RaceCounters);
    ResetPhaseCounters();
    Clear(BestLapTargets);
    PadStreamLength = 32768;
    PadRecordCount = PadPlayPos = 0;
    DemoIndex = -1;
    SavedDifficulty = 1;
    GameStage = 0;
    GoWaitStart = RingFrame = ShadowFrame = EffectFrame = 0;
    Clear(ChaseCamera);
    Clear(ViewCamera);
    Clear(TVShotTimer);
    Clear(TVScriptIndex);
    Clear(TVShotMode);
    Clear(TVShotParam);
    std::fill(std::begin(TVCameraPoint), std::end(TVCameraPoint), -1);
    OldPrevX = OldPrevZ = SpringSoundDelay = ShieldBouncePhase = ShieldBounceSpeed = 0;
    TerrainVertices = TerrainTriangles = TerrainFloors = TerrainWalls = WallPoints = 0;
    TrackSections = TrackStrip = CollisionCells = CollisionLists = RingGates = 0;
    TERRAINVERTEXCOUNT = TERRAINQUADCOUNT = TERRAINFLOORCOUNT = TERRAINWALLCOUNT = 0;
    WALLPOINTCOUNT = TRACKSECTIONCOUNT = TRACKSTRIPCOUNT = COLLISIONLISTCOUNT = RINGGATECOUNT = 0;
    CollisionGridUsable = GridOriginX = GridOriginZ = 0;
    GridCellWidth = GridCellDepth = 1;
    LastFloor = LastFloorQuad = LastFloorLayer = FloorHitIndex = FloorHitQuad = 0;
    Clear(RacerParticles);
    Clear(Footprints);
    for (auto& corners : FootprintCorners)
        std::fill(std::begin(corners), std::end(corners), FootprintCorner{});
    Clear(SparkleRequests);
    Clear(HomingShots);
    HomingShotNext = 0;
    Clear(PickupEffects);
    for (auto& trail : TrailPoints) std::fill(std::begin(trail), std::end(trail), TrailPoint{});
    Clear(ItemQuads);
    Clear(Balloons);
    Clear(BalloonQuads);
    for (auto& row : CollectedBalloons) std::fill(std::begin(row), std::end(row), 0);
    OtherTokenCount = 0;
    Clear(AnimPolys);
    AnimPolyCount = GatePolyCount = 0;
    std::copy(std::begin(AnimRowStart), std::end(AnimRowStart), AnimRows);
    Clear(GateDoorRecords);
    CourseObjects = {};
    TriggerObject = -1;
    std::fill(std::begin(FlipBookV), std::end(FlipBookV), FLIPBOOK_LOADED_V);
    FlyPitch = Character3Pitch = EnginePitch = 0;
    FlyLevel = Character3Level = EngineLevel = 256;
    Character3Count = Character3WaterCount = 0;
    OvertakeLane = 48, OvertakeCount = 12;
    StartNode = 0;
    BaseSkill = CurrentSkill = 80;
    StartDelay = 0;
    BandLow = -3, BandHigh = 10, BandScale = 80, RubberRange = 78;
    AIStepNormal = AIStepBack = AIStepThreshold = AIStepMax = 0;
    ResetNetGame();
}

void ResetNetGame() {
    GameInfo = NetGameInfo{};
    NetworkGame = NetworkLobbyGame = 0;
    NetSyncScheme = 1;
    NetPlayerSlot = 0;
    NetPlayerTable = NetPlayerTableRecord{};
    Clear(NetGoReceived);
    AllGo = 1;
}
