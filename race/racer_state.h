// The racers: the five racer records, the pad bits the movement reads, the per-character movement
// tables and the words the movement shares between racers.
#pragma once
#include <cstdint>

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

// From process start, put back by a reset.
struct RacerState {
    Player Players[PLAYERS] = {};
    // The racers in racer order, each at its own record.
    Player* RacerTable[PLAYERS] = {&Players[0], &Players[1], &Players[2], &Players[3], &Players[4]};
};
extern RacerState racerState;

// What a race sets up: put back by every new race (ResetRaceState) and by a reset.
struct RacerRunState {
    // Words the movement shares between racers.
    int32_t OldPrevX = 0, OldPrevZ = 0; // prevX, prevZ before this frame's movement (jump impulse)
    int32_t SpringSoundDelay = 0;       // frames until the next factory spring sound may play
    int32_t ShieldBouncePhase = 0;      // shared bounce of the shield sprite
    int32_t ShieldBounceSpeed = 0;
};
extern RacerRunState racerRunState;

inline constexpr auto& Players = racerState.Players;
inline constexpr auto& RacerTable = racerState.RacerTable;
inline constexpr auto& OldPrevX = racerRunState.OldPrevX;
inline constexpr auto& OldPrevZ = racerRunState.OldPrevZ;
inline constexpr auto& SpringSoundDelay = racerRunState.SpringSoundDelay;
inline constexpr auto& ShieldBouncePhase = racerRunState.ShieldBouncePhase;
inline constexpr auto& ShieldBounceSpeed = racerRunState.ShieldBounceSpeed;
