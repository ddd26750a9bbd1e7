// Globals of the race simulation: the five racer records, the per-character movement tables, the
// race set-up and its counters, and the collision data pointers set from the loaded terrain.
#pragma once
#include <array>
#include <cstdint>

#include "data/data_state.h"
#include "raster/raster_state.h"

constexpr int PLAYERS = 5;     // racer records
constexpr int CHARACTERS = 10; // characters 0..9
constexpr int CHARACTERSTATS_COLUMNS = 10;
constexpr int32_t RACER_SPEED_LIMIT = 0x44000;

// Pad bits read by the movement.
constexpr uint16_t PAD_RIGHT = 0x8000;
constexpr uint16_t PAD_LEFT = 0x4000;
constexpr uint16_t PAD_DOWN = 0x2000;
constexpr uint16_t PAD_UP = 0x1000;
constexpr uint16_t PAD_START = 0x0800;
constexpr uint16_t PAD_ACCELERATE = 0x0100;
constexpr uint16_t PAD_JUMP = 0x0620; // any of the three jump bits
constexpr uint16_t PAD_LSHOULDER = 0x0008;
constexpr uint16_t PAD_RSHOULDER = 0x0080;
constexpr uint16_t PAD_CAMERA = 0x0040;
constexpr uint16_t PAD_GO = PAD_UP | PAD_ACCELERATE; // either accelerates

// Per-racer matrices and valid flags of the character renderers; the race code never touches them.
struct RacerRenderCache {
    int32_t rootValid;
    int32_t rootMatrix[12];
    int32_t limbMatrix[18][12];
    int32_t limbValid[18];
};

struct Player {
    int32_t x, y, z;              // 20.12, y grows downward, ground at 0
    int32_t pitch, heading, roll; // 12-bit angles
    int16_t rings;
    int32_t animFrame;
    int32_t prevX, prevY, prevZ; // position at the start of the movement step
    int32_t vx, vy, vz;          // per frame; vy > 0 falls
    int32_t floorY;
    int16_t waterState; // 0 dry, 1 in water, -32768 water texel candidate
    int16_t effectTimer;
    int32_t forwardSpeed, sideSpeed;
    uint32_t progress; // race progress key, compared unsigned
    int32_t lapTimes[3];
    int16_t position;
    int16_t laps;
    int16_t lineArmed;
    int16_t sector;
    int16_t capsulePrize;
    int16_t capsuleTimer;
    int32_t sinkDepth;
    int16_t skid;
    int16_t driftDir;
    int16_t displayHeading;
    int16_t onGround;
    int16_t jumpButton; // 0 up, 1 pressed on the ground, 2 pressed in the air, -1 held
    int16_t jumping;
    int16_t warping, warpTrail, warpLength;
    int16_t specialTimer;
    int16_t specialFlag;
    int16_t shield;
    int16_t dashCharge;
    int16_t speedUpTimer;
    int16_t stripSection;
    int16_t motionState; // 0 ground, 1 falling, 2 jumping, 3 gliding, 2..10 jump frames
    int16_t animSequence;
    int16_t animHold;
    const int16_t* frameList;
    int16_t stripMode;
    int32_t layer; // collision layer 0..15
    int32_t floorIndex, floorQuad;
    int16_t onFloor, prevOnFloor;
    int16_t normalX, normalY, normalZ;
    int16_t wallHit;
    int32_t stripRow;
    int32_t stripU, stripV; // across and along the section, 20.12
    int32_t stripBank;
    int32_t stripVU, stripVV;
    int16_t steer;
    int16_t wallBounce;
    int16_t slopeTurn;
    uint32_t bestProgress;
    int32_t lastDy;
    int16_t playedSequence;
    int16_t sound; // one-shot sound of this frame, -1 none
    int16_t visible;
    int16_t type; // character 0..9
    int16_t springFlight;
    int16_t specialAnim; // 0 none, 1 fly, 2 water run, 3 charge, 4 glide, 10 hover
    int32_t tagHeight;
    int32_t shieldPhase;

    // Computer-racer block: route following, skill and commands.
    int32_t aiTopSpeed;
    int32_t aiAccel;
    int16_t aiHeading;
    int16_t shotCharge;
    int32_t aiDrag;
    int32_t aiGrip;
    int32_t aiRoute;
    int32_t aiBudget;
    int32_t aiStep;
    int32_t aiStepTarget;
    int32_t aiCheckX, aiCheckY, aiCheckZ;
    int32_t aiTargetX, aiTargetHeight, aiTargetZ;
    int32_t aiGroundX, aiGroundSpare, aiGroundZ;
    int32_t aiNodesWalked;
    int32_t aiRouteLength;
    int32_t aiRingWrite, aiRingRead;
    int16_t aiStuck;
    int16_t aiCheckRoute;
    int16_t aiHeadingHold;
    int16_t aiResync;
    int16_t aiRingNodes[16];
    uint8_t aiRingRoutes[16];
    uint8_t aiRingCounts[16];
    int32_t aiNode;
    int32_t aiDistance;
    int32_t aiStepMax;
    int16_t aiStepThreshold;
    int16_t aiDrift;
    uint16_t aiSkill;
    uint16_t aiLastCell;
    uint16_t aiStepNormal;
    uint16_t aiStepBack;
    int16_t aiTagState;
    int16_t aiTagTimer;
    int16_t aiTurn;
    int16_t aiRadius;
    int16_t aiLane;
    int16_t aiWobble;
    int16_t aiLaneTarget;
    int16_t aiReverse;
    int16_t aiBoost;
    int16_t aiLaneUsed;
    int16_t aiWobblePhase;
    int16_t aiRecover;
    int16_t aiAirTime;
    int16_t aiJump;
    int16_t aiNoWalls; // frames during which the physics skips the walls
    int16_t aiProgress;

    int16_t model;
    int16_t warningCounter;
    int16_t trailCount;
    int32_t footprintIndex;
    int32_t animRecordFrame;
    int32_t animStepped;
    int32_t balloons;
    const uint16_t* pad; // the racer's pad word
    int32_t onIce;
    int32_t flash;
    RacerRenderCache renderCache;
    int32_t connected;
    int32_t status;
};

extern Player Players[PLAYERS];
extern Player* RacerTable[PLAYERS];

// Movement constants per character; the columns are named below.
enum CharacterStat {
    STAT_TOPSPEED,
    STAT_ACCEL,
    STAT_TURN,
    STAT_GRIP,
    STAT_DRAG,
    STAT_JUMP,
    STAT_SPECIALTOP,
    STAT_DASH,
    STAT_UNDERWATERTOP,
    STAT_WATERTOP,
};
extern const int32_t CharacterStats[CHARACTERS][CHARACTERSTATS_COLUMNS];
extern const int16_t CharacterClass[CHARACTERS];

// --- race set-up and per-race counters -------------------------------------------------------------
// RaceCounters slots: the race type, the frame cycles (the frame number modulo 1, 2, 3, 4, 5, 6, 8,
// 16 and 32), two words only cleared, the next particle and flying-ring slots, the homing-shot count.
constexpr int RACECOUNTERS = 15;
constexpr int RACETYPE = 0;
constexpr int CYCLE1 = 1;
constexpr int CYCLE2 = 2;
constexpr int CYCLE3 = 3;
constexpr int CYCLE4 = 4;
constexpr int CYCLE5 = 5;
constexpr int CYCLE6 = 6;
constexpr int CYCLE8 = 7;
constexpr int CYCLE16 = 8;
constexpr int CYCLE32 = 9;
constexpr int RACECOUNTER_SPARE10 = 10;
constexpr int RACECOUNTER_SPARE11 = 11;
constexpr int PARTICLESLOT = 12;
constexpr int PICKUPSLOT = 13;
constexpr int HOMINGSHOTCOUNT = 14;

// RaceCounters[RACETYPE] values by game mode; the race frame tells only RACETYPE_TWORACERS apart.
constexpr int32_t RACETYPE_TWORACERS = 1;
constexpr int32_t RACETYPE_GRANDPRIX = 2;
constexpr int32_t RACETYPE_MULTIPLAYER = 3;
constexpr int32_t RACETYPE_TIMEATTACK = 4;
constexpr int32_t RACETYPE_TAG = 5;
constexpr int32_t RACETYPE_EXTRA = 6; // game modes 100..103

// GameMode values.
constexpr int32_t MODE_GRANDPRIX = 0;
constexpr int32_t MODE_MULTIPLAYER = 1; // split screen, and network races
constexpr int32_t MODE_TIMEATTACK = 2;
constexpr int32_t MODE_HIDDENINTRO = 3; // the hidden-character introduction
constexpr int32_t MODE_HIDDENRACE = 4;  // the hidden-character race that follows it

extern int32_t GameMode; // MODE_...
extern int32_t RACERCOUNT;
extern int32_t PLAYERCOUNT;
extern int32_t MultiplayerRace;
extern int32_t RacerCharacters[PLAYERS];
extern int32_t GhostCharacter;
extern int32_t Countdown;
extern int32_t StartTimer;
extern int32_t RaceEndCode;
extern int32_t PodiumCounter;
extern int32_t FinishCount;
extern int32_t TokenCount;
extern int32_t EmeraldFlags;
extern int32_t FinishOrbitAngle;
extern int32_t RaceCounters[RACECOUNTERS];
extern int32_t PhaseCounters[3];
// The three wave phases (4096ths of a turn) start where every race and menu starts them and step
// once a frame.
void ResetPhaseCounters();
void StepPhaseCounters();
extern int32_t BestLapTargets[11];
extern int32_t PadStreamLength;
extern int32_t PadRecordCount;
extern int32_t PadPlayPos;
extern int32_t DemoIndex;       // the attract demo last played, -1 none
extern int32_t SavedDifficulty; // the player's difficulty while a demo overrides it

extern int32_t GameStage; // the last stage number the game flow gave; nothing reads it

// Fixed start-grid tables: the PodiumPoints place of each racer, and per course 1..5 the start
// collision layer and heading.
constexpr int GRIDPOINTS = 5;
extern const uint8_t StartOrder[GRIDPOINTS];
extern const int32_t CourseStartTable[5][2];

// --- laps, positions and per-frame counters -------------------------------------------------------
constexpr int32_t RACE_LAPS = 3;
constexpr int32_t LAPTIME_MASK = 0xFFFFFF; // race time of a lap; bit 24 marks a record lap
constexpr int32_t LAPRECORD_MARK = 1 << 24;
constexpr int RANDOMWORD_LAST = 513; // the frame step restarts the word cursor after this word
extern int32_t RaceOrder[PLAYERS];   // racer indices by race position, first first
extern int32_t GoWaitStart;          // TotalFrames when the countdown reached 4
extern int32_t RingFrame;            // 0..15
extern int32_t ShadowFrame;          // 0..7
extern int32_t EffectFrame;          // 0..7

// --- cameras ---------------------------------------------------------------------------------------
constexpr int CAMERAVIEWS = 4;

// One view's chase camera, in camera axes (-x, height, -z) and 1/16 world units.
struct ChaseCameraRecord {
    int32_t x, height, z;
    int16_t pitch, yaw;
    int16_t pitchTarget, yawTarget;
    int16_t lag;
    int32_t distance;
    int32_t raise;
    int32_t preset; // 0..2
    int32_t latch;  // 1 while the camera button is held
};

extern ChaseCameraRecord ChaseCamera[CAMERAVIEWS];
extern ViewCameraRecord ViewCamera[CAMERAVIEWS];
extern const int32_t ChasePresets[3][2]; // distance, raise
// The replay's TV camera, per view.
extern int32_t TVShotTimer[CAMERAVIEWS];
extern int32_t TVScriptIndex[CAMERAVIEWS]; // in 16-bit entries
extern int32_t TVShotMode[CAMERAVIEWS];
extern int32_t TVShotParam[CAMERAVIEWS];
extern int32_t TVCameraPoint[CAMERAVIEWS]; // -1 none
constexpr int TVSCRIPT_ENTRIES = 28;
extern const int16_t TVScript[TVSCRIPT_ENTRIES]; // (mode, parameter) pairs ended by mode -1

// --- movement shared words --------------------------------------------------------------------------
extern int32_t OldPrevX, OldPrevZ; // prevX, prevZ before this frame's movement (jump impulse)
extern int32_t SpringSoundDelay;   // frames until the next factory spring sound may play
extern int32_t ShieldBouncePhase;  // shared bounce of the shield sprite
extern int32_t ShieldBounceSpeed;

// --- collision data -----------------------------------------------------------------------------------
// Byte offsets into TerrainData of the ten sections, and their record counts. A section whose
// header places it (partly) outside TerrainData has count 0.
constexpr int COLLISIONGRID = 32; // cells per side
constexpr int COLLISIONCELLS = COLLISIONGRID * COLLISIONGRID;
constexpr int TERRAINHEADER_BYTES = 23 * 4;
constexpr int TERRAINVERTEX_BYTES = 6;
constexpr int TERRAINQUAD_BYTES = 14;
constexpr int TERRAINFLOOR_BYTES = 16;
constexpr int TERRAINWALL_BYTES = 16;
constexpr int WALLPOINT_BYTES = 6;
constexpr int TRACKSECTION_BYTES = 22;
constexpr int TRACKSTRIP_BYTES = 34;
constexpr int COLLISIONCELLS_BYTES = COLLISIONCELLS * 2;
constexpr int RINGGATE_BYTES = 12;

extern int32_t TerrainVertices, TerrainTriangles, TerrainFloors, TerrainWalls, WallPoints;
extern int32_t TrackSections, TrackStrip, CollisionCells, CollisionLists, RingGates;
extern int32_t TERRAINVERTEXCOUNT, TERRAINQUADCOUNT, TERRAINFLOORCOUNT, TERRAINWALLCOUNT;
extern int32_t WALLPOINTCOUNT, TRACKSECTIONCOUNT, TRACKSTRIPCOUNT, COLLISIONLISTCOUNT, RINGGATECOUNT;
extern int32_t CollisionGridUsable;          // 0: no cell table or no cell size, every cell is empty
extern int32_t GridOriginX, GridOriginZ;     // world units
extern int32_t GridCellWidth, GridCellDepth; // world units

// Results of the floor queries.
extern int32_t LastFloor, LastFloorQuad, LastFloorLayer;
extern int32_t FloorHitIndex, FloorHitQuad;

// --- racer particles and footprints ---------------------------------------------------------------
// One sprite of the shared particle ring. Positions and velocities are 24.8 on the racer axes
// (y grows downward); the cells of an animation strip lie side by side along u.
struct RacerParticle {
    int32_t x, y, z;
    int32_t vx, vy, vz;
    int32_t gravity;    // added to vy every frame; negative rises
    uint16_t drawFlags; // 0 opaque, 0x10 half translucent, 0x20 additive
    int16_t life;       // frames left; drawn and moved while positive
    int32_t frame;      // texel offset of the current cell along the strip
    int32_t frameEnd;   // strip length; frame returns to 0 on reaching it
    int16_t framePeriod, frameTimer;
    int16_t size; // half width and height, world units
    int16_t frameStep;
    uint8_t u, v; // texel origin of the strip
    uint8_t page;
    int16_t cellSize; // texels per cell side
};
constexpr int RACERPARTICLES = 64;
constexpr int RACERPARTICLE_WRAP = 60; // the racer emitters leave slots 60..63 to the homing shots
extern RacerParticle RacerParticles[RACERPARTICLES];

// A footprint of a racer, in whole world units with the height upward; life 100 placed, 0 free.
struct Footprint {
    int32_t x, y, z;
    int32_t life;
};
struct FootprintCorner {
    int32_t x, y, z; // world units, height upward
};
constexpr int FOOTPRINTS_PER_RACER = 16;
constexpr int FOOTPRINTS = PLAYERS * FOOTPRINTS_PER_RACER; // racer r owns r * 16 .. r * 16 + 15
extern Footprint Footprints[FOOTPRINTS];
extern FootprintCorner FootprintCorners[FOOTPRINTS][4];

// Pending particle bursts of the pick-ups, 24.8; x 0 means none. [0] ring touched, [1] flying ring
// delivered, [2] ring come back, [3] balloon or token taken.
struct SparkleRequest {
    int32_t x, y, z;
};
constexpr int SPARKLEREQUESTS = 4;
extern SparkleRequest SparkleRequests[SPARKLEREQUESTS];

// --- course objects, rings and pickups, homing shots, balloons ------------------------------------
// Homing shots of characters 4 and 8: frames left (0 free), the target and the shot's particle,
// which is RacerParticles[HOMINGSHOT_FIRSTSLOT + slot].
struct HomingShotRecord {
    int32_t frames;
    Player* target;
    RacerParticle* particle;
};
constexpr int HOMINGSHOTS = 4;
constexpr int HOMINGSHOT_FIRSTSLOT = 60;
extern HomingShotRecord HomingShots[HOMINGSHOTS];
extern int32_t HomingShotNext; // the slot the next shot takes

// A ring flying to a racer: 24.8 position and velocity, frames left (0 free) and the racer it flies
// to. A ring with anyShield set is delivered whatever the racer's shield.
struct PickupEffectRecord {
    int32_t x, y, z;
    int32_t vx, vy, vz;
    int32_t life;
    int32_t target;    // racer index
    int32_t anyShield; // 1: delivered without a shield
};
constexpr int PICKUPEFFECTS = 32;
extern PickupEffectRecord PickupEffects[PICKUPEFFECTS];

// The warp trail of a racer, newest first, in whole world units with the height upward.
struct TrailPoint {
    int32_t x, height, z;
};
constexpr int TRAILPOINTS = 16;
extern TrailPoint TrailPoints[PLAYERS][TRAILPOINTS];

// A shadow square on the ground: four corners of (x, height, z), whole units.
struct ItemQuad {
    int32_t corner[4][3];
};
constexpr int ITEMQUADS = 10; // [0..4] tokens, [5] and [6] special pick-ups, [7..9] capsules
extern ItemQuad ItemQuads[ITEMQUADS];

// Balloon hunt: the 17 balloons, their shadows and what each racer collected.
struct BalloonRecord {
    int32_t x, height, z; // whole world units, height upward
    int32_t active;       // 95 standing, -1 taken or not in this race
    int32_t red, green, blue;
    ItemQuad* quad;
};
constexpr int BALLOONS = 17;
constexpr int BALLOON_STANDING = 95;
constexpr int COLLECTEDBALLOONS = 5;
extern BalloonRecord Balloons[BALLOONS];
extern ItemQuad BalloonQuads[BALLOONS];
extern int32_t CollectedBalloons[PLAYERS][COLLECTEDBALLOONS];
extern int32_t OtherTokenCount; // tokens taken by human racers other than racer 0

// Texture animation: polygons that show a strip of frames, with their texture coordinates relative
// to the rectangle they were found in, and the rows of frames that move them.
struct AnimPolyRecord {
    ScenePolygon* polygon;
    int32_t uv[4][2]; // 16.16 texels
    int32_t row;      // AnimRows index, -1 for gate panels and doors
};
struct AnimRowRecord {
    int32_t position;  // entry of the sequence
    int32_t length;    // entries in the sequence
    int32_t countdown; // frames to the next step
    int32_t period;
    int32_t page;               // texture page the row's polygons show
    int32_t currentU, currentV; // 16.16
    int32_t changed;            // 1 in a frame in which the row stepped
};
constexpr int ANIMPOLY_CAPACITY = 1024;
constexpr int ANIMROWS = 12;
extern AnimPolyRecord AnimPolys[ANIMPOLY_CAPACITY];
extern int32_t AnimPolyCount; // row records that the per-frame step visits
extern int32_t GatePolyCount; // gate records collected behind them
extern AnimRowRecord AnimRows[ANIMROWS];
extern const AnimRowRecord AnimRowStart[ANIMROWS]; // the rows at program start

struct GateDoorRecord {
    int32_t firstPanel, panelCount;
    int32_t firstDoor, doorCount;
};
constexpr int GATEDOORS = 3;
extern GateDoorRecord GateDoorRecords[GATEDOORS];

// The working state of the course objects during a race, zeroed by the race set-up.
constexpr int FACTORYCRATES = 46;
struct CourseObjectBlock {
    int32_t CapsulePhase[3];
    int32_t CapsuleSpin[3]; // per-frame increment: 64 at rest, 256 after a hit
    int32_t TokenAngle, SpecialAngle;
    int32_t WarpPhase; // 13-bit
    int32_t WarpBaseHeight;
    int32_t GateState[GATEDOORS];
    int32_t IslandAngle;
    // City: the three fruit-machine reels and the two objects a racer can knock flying.
    int32_t ReelPos[3], ReelSpeed[3], ReelStop[3]; // 16.16 texels
    int32_t ReelCounter, ReelDone;
    ScenePolygon* ReelPolys[3];
    int32_t KnockState[2];
    int32_t KnockPos[2][2];  // x, z in 20.12
    int32_t KnockVel[2][3];  // vx, vy, vz
    int32_t KnockSpin[2][3]; // angle steps
    int32_t KnockBounces[2];
    // Factory: crates, the automatic door and the two emerald launches.
    int32_t CrateFlags[FACTORYCRATES]; // bit 0 ground tested, bit 1 on solid ground
    int32_t CratePhase[FACTORYCRATES];
    int32_t CratePos[FACTORYCRATES][3]; // 24.8
    int32_t CrateVel[FACTORYCRATES][3];
    int32_t CrateSpin[FACTORYCRATES][2];
    int32_t DoorStep;
    int32_t EmeraldLaunch[2];
    int32_t EmeraldLift[2];
    // Ruin: the two barriers that break apart when their gates open.
    int32_t BarrierCount[2];
};
extern CourseObjectBlock CourseObjects;
extern int32_t TriggerObject; // the course object of the last trigger found, -1 none

// --- racer animation, sounds, blinks and demos ----------------------------------------------------
// Animation frame lists: per character 18 sequences, each a run of AnimEntries. An entry is a
// frame number 1..4095, a frame with a foot mark (0x1000 + f second foot, 0x2000 + f first foot),
// or a pair -1, n (jump back n entries from the n itself and take that entry) or -2, n (the same
// jump, and the sequence ends).
constexpr int ANIMSEQUENCES = 18;
constexpr int16_t ANIM_LOOP = -1, ANIM_END = -2;
struct AnimList {
    const int16_t* entries; // null when the character has no such list
    int32_t count;
};
using AnimSequenceTable = std::array<std::array<AnimList, ANIMSEQUENCES>, CHARACTERS>;
extern const AnimSequenceTable AnimSequences;
extern const int16_t* const AnimEntries; // every list, back to back
extern const int32_t ANIMENTRYCOUNT;

// Texture row last applied to the flip-book quads of characters 5, 7 and 8, 16.16 texels.
constexpr int FLIPBOOKS = 3;
constexpr int32_t FLIPBOOK_LOADED_V = 96 * 65536; // the row the model files store
extern int32_t FlipBookV[FLIPBOOKS];

// Looped character sounds of the frame: highest pitch and nearest level of each loop.
extern int32_t FlyPitch, FlyLevel;
extern int32_t Character3Pitch, Character3Level;
extern int32_t Character3Count, Character3WaterCount;
extern int32_t EnginePitch, EngineLevel;

// The nine attract demos in playing order.
constexpr int DEMOFILES = 9;
extern const char* const DemoFiles[DEMOFILES];

// --- computer racers: route following, skill and rubber band ----------------------------------------
constexpr int AIROUTES = 64;       // route entries of the route table
constexpr int AIROUTENODES = 1024; // 16-byte nodes of the node table
constexpr int AIRING = 16;         // runs in a computer racer's node ring
constexpr int AIRUNMAX = 64;       // nodes a run may hold
constexpr int AIBRANCHBLOCK = 16;  // branch records per side route, one per character
constexpr int AIBRANCHRECORD = 5;  // chance ahead, behind, in band, always, condition
constexpr uint8_t AIRING_EMPTY = 255;
constexpr int32_t AISKILL_MIN = 32;
constexpr int32_t AISKILL_MAX = 200;

extern int32_t OvertakeLane;  // signed lane offset of a racer closing on another
extern int32_t OvertakeCount; // uses left before the overtake side changes
extern int32_t StartNode;     // route-0 node of the start grid
extern uint16_t BaseSkill;    // the race's skill, 32..200
extern uint16_t CurrentSkill; // the skill in force after the rubber band
extern int32_t StartDelay;    // frames of raw character acceleration after the start
extern int32_t BandLow, BandHigh, BandScale, RubberRange; // course constants of the rubber band
// Route steps of the current skill, shared by every computer racer.
extern int32_t AIStepNormal, AIStepBack, AIStepThreshold, AIStepMax;

// Every race table back to its value at process start: the racers, modes, cameras, collision and
// effect tables, the scenery records, the computer racers' tuning and the network game as the race
// sees it (race/net_game.h). The race set-up's own reset
// (ResetRaceState) is the part each race starts from.
void ResetRaceProgramState();
