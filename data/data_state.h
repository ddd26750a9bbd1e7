// Globals of the course and character data: the race set-up the loaders read, the track tables of
// the loaded course or menu scene, the raw terrain and route tables, the sky panorama and sky
// light, the ground tiles and tile map, the progress record, the ghost tables, the character
// models and the lightning flash.
#pragma once
#include <cstddef>
#include <cstdint>

// --- Race set-up ---------------------------------------------------------------------------------
// What the race set-up chose, read by the course loaders and the drawers.

// SubMode values: time attack forward, reverse, tag and balloon hunt; a multiplayer race is
// SUB_RACE or SUB_BALLOONS.
constexpr int32_t SUB_FORWARD = 0;
constexpr int32_t SUB_RACE = 0;
constexpr int32_t SUB_REVERSE = 1;
constexpr int32_t SUB_TAG = 2;
constexpr int32_t SUB_BALLOONS = 3;

// PlaybackKind values.
constexpr int32_t PLAYBACK_LIVE = 0;
constexpr int32_t PLAYBACK_DEMO = 1;   // an attract demo
constexpr int32_t PLAYBACK_REPLAY = 2; // the action replay after a race

// Course values; 0 is the menu scene.
constexpr int32_t COURSE_MENU = 0;
constexpr int32_t COURSE_ISLAND = 1;
constexpr int32_t COURSE_CITY = 2;
constexpr int32_t COURSE_FACTORY = 3;
constexpr int32_t COURSE_RUIN = 4;
constexpr int32_t COURSE_EMERALD = 5;
constexpr int32_t COURSES = 5;

// --- Track tables --------------------------------------------------------------------------------

// What a course record is: a road or scenery strip, an object fixed in place, or an object that the
// course's animations move and turn about its pivot.
enum VisObjType : int16_t { VISOBJ_STRIP = 0, VISOBJ_STATIC = 1, VISOBJ_MOVABLE = 2 };

// One strip or object of a course.
struct VisObjRecord {
    int32_t x, y, z;                // centre of the bounding sphere
    int16_t angleX, angleY, angleZ; // rotation of a movable object, 4096 a turn
    int32_t pivotX, pivotY, pivotZ; // origin of the object's own vertex frame
    int16_t radius;                 // -1 hides the record
    int16_t type;                   // a VisObjType
    uint16_t firstPolygon, polygonCount;
    uint16_t firstRing, ringCount;
    uint16_t firstVertex, vertexCount;
};

// One vertex of the course and of the models.
struct SceneVertex {
    int32_t sx, sy;  // screen position, written by the renderers
    int32_t r, g, b; // 8.13 fixed point
    int32_t x, y, z; // world units, or relative to the pivot for movable objects and limbs
    int32_t vx, vy, vz;
    int32_t nx, ny, nz; // normal (models only)
};

// One polygon of the course and of the models.
struct ScenePolygon {
    int32_t texCoords[4][2]; // 16.16 texels, u before v
    uint16_t corners[4];     // absolute vertex indices; a triangle repeats corner 2
    uint8_t tpage;
    int16_t animRow; // texture-animation row, -1 none
    uint16_t flags;  // bit 0 quad, bits 1 and up the file's flag bits shifted up by one
};

struct TrackRing {
    int32_t x, y, z;
    int32_t state; // 0 present, else the respawn timer
};

struct TrackPoint {
    int32_t x, y, z;
};

constexpr int VISOBJ_CAPACITY = 1024;
constexpr int TRACKVERTEX_CAPACITY = 50000;
constexpr int TRACKPOLYGON_CAPACITY = 25000;
constexpr int TRACKRING_CAPACITY = 1024;
constexpr int TRACKPOINT_CAPACITY = 4096;
constexpr int TRACKPOINTLIST_COUNT = 7;
constexpr int VISMASK_BYTES = 128;
// The point counts the race code reads without testing: the countdown camera path, the podium
// and grid places, the start box corners. A course file with fewer is not usable.
constexpr int STARTSPLINE_MINPOINTS = 360;
constexpr int PODIUM_MINPOINTS = 11;
constexpr int STARTBOX_MINPOINTS = 4;
// Race positions divide by the centre-line count and keep index + laps * count in 11 bits.
constexpr int POSITION_MINPOINTS = 11;
constexpr int POSITION_MAXPOINTS = 680;

// Points the course arrays at their own blocks, each allocated (zeroed) at its capacity on the first
// call and kept for later ones: a pointer found set to anything else is taken back, never freed.
// False when memory ran out.
bool AllocateCourseTables();
// Frees the blocks AllocateCourseTables made and clears the five pointers.
void FreeCourseTables();
// Every course, model, ghost and progress table back to the values the program starts with: the
// course arrays on their own blocks, emptied; the sky picture blocks stay allocated.
void ResetDataState();

// --- Terrain and route tables --------------------------------------------------------------------

constexpr int TERRAINDATA_SIZE = 87040;
constexpr int AIDATA_SIZE = 24576;

// Byte offsets of the five route tables inside AIData (values in the machine's byte order).
constexpr int AIROUTENODES_OFFSET = 0;      // 8192 x i16
constexpr int AIROUTETABLE_OFFSET = 16384;  // 128 x i32
constexpr int AISTRIPMAP_OFFSET = 16896;    // 3584 bytes
constexpr int AIGRIDMAP_OFFSET = 20480;     // 1024 bytes
constexpr int AIBRANCHTABLE_OFFSET = 21504; // 5-byte records
constexpr int AIROUTENODE_WORDS = 8192;
constexpr int AIROUTETABLE_WORDS = 128;

// --- Sky panorama and sky light ------------------------------------------------------------------

constexpr int PARALLAXFILE_WIDTH = 1664;
constexpr int PARALLAXFILE_HEIGHT = 128;
constexpr int PARALLAX_MAXWIDTH = 3328;
constexpr int PARALLAX_MAXHEIGHT = 256;
// --- Ground tiles and tile map -------------------------------------------------------------------

constexpr int PLAYFIELDTILE_COUNT = 120;
constexpr int PLAYFIELDTILE_TEXELS = 32 * 32;
constexpr int PLAYFIELDMAP_SIZE = 65536;
// --- Progress record -----------------------------------------------------------------------------

// The player's progress: 554 words, stored whole in each save slot, word n at byte 4n. Times are
// ticks of 1/60 s; tables by course are indexed course - 1.
constexpr int PROGRESS_COURSES = 5;
constexpr int PROGRESS_CHARACTERS = 10;
constexpr int PROGRESS_EMERALDS = 7;
constexpr int PROGRESS_HUMANS = 4;
constexpr int PROGRESS_TABLES = 8;
constexpr int CHARACTERRECORD_WORDS = 41;

// The eight best-time tables of CourseRecords, in their stored order.
enum CourseRecordTable {
    COURSE_RACEBEST,    // three-lap total: grand prix, split screen, hidden-character race
    COURSE_LAPBEST,     // one lap of the same races
    COURSE_TARACEBEST,  // total, time attack forward
    COURSE_TA1RACEBEST, // total, time attack reverse
    COURSE_TALAPBEST,   // lap, time attack forward
    COURSE_TA1LAPBEST,  // lap, time attack reverse
    COURSE_BALLOONBEST, // total, balloon hunt
    COURSE_TAGBEST,     // total, tag
};
// The tables of a character block: the time-attack tables stand race, lap, race, lap here.
enum CharacterRecordTable {
    CHAR_RACEBEST,
    CHAR_LAPBEST,
    CHAR_TARACEBEST,
    CHAR_TALAPBEST,
    CHAR_TA1RACEBEST,
    CHAR_TA1LAPBEST,
    CHAR_BALLOONBEST,
    CHAR_TAGBEST,
};
// Word of a character block after its eight tables: split-screen wins with the character, 0..99.
constexpr int CHARRECORD_WINCOUNT = 5 * PROGRESS_TABLES;
constexpr int32_t PROGRESS_WINS_MAX = 99;

// CourseStatus values (1 open; 0 locked), CharacterStatus values (0 hidden, 1 shown but locked)
// and the owned value of EmeraldStatus.
constexpr int32_t COURSESTATUS_OPEN = 1;
constexpr int32_t COURSESTATUS_WON = 2;
constexpr int32_t CHARSTATUS_SELECTABLE = 2;
constexpr int32_t EMERALD_OWNED = 2;

struct ProgressRecordBlock {
    int32_t MirrorUnlocked;                                   // word 0
    int32_t CourseStatus[PROGRESS_COURSES];                   // words 1..5
    int32_t CharacterStatus[PROGRESS_CHARACTERS];             // words 6..15
    int32_t EmeraldStatus[PROGRESS_EMERALDS];                 // words 16..22
    int32_t CourseRecords[PROGRESS_TABLES][PROGRESS_COURSES]; // words 23..62
    int32_t Reserved[16];                                     // words 63..78: nothing reads them
    int32_t MultiWins[PROGRESS_HUMANS]; // words 79..82: split-screen wins by player slot
    int32_t FirstWinner[PROGRESS_CHARACTERS][PROGRESS_COURSES];           // words 83..132
    int32_t FirstWinCount[PROGRESS_CHARACTERS];                           // words 133..142
    int32_t CharacterRecords[PROGRESS_CHARACTERS][CHARACTERRECORD_WORDS]; // words 143..552
    int32_t RaceCount;                                                    // word 553
};
constexpr int PROGRESSRECORD_WORDS = 554;
constexpr int PROGRESSRECORD_BYTES = 4 * PROGRESSRECORD_WORDS;
static_assert(sizeof(ProgressRecordBlock) == PROGRESSRECORD_BYTES, "progress record is 554 words");
static_assert(offsetof(ProgressRecordBlock, CourseRecords) == 4 * 23);
static_assert(offsetof(ProgressRecordBlock, MultiWins) == 4 * 79);
static_assert(offsetof(ProgressRecordBlock, CharacterRecords) == 4 * 143);
static_assert(offsetof(ProgressRecordBlock, RaceCount) == 4 * 553);

// The two special pick-ups of courses 1..5 (bit 0 and bit 1 of EmeraldFlags) as emerald numbers;
// -1 where a course has none.
extern const int8_t CourseEmeralds[PROGRESS_COURSES][2];

// --- Ghosts --------------------------------------------------------------------------------------

// Time-attack ghosts: the tables by direction (0 forward, 1 reverse), course - 1 and character,
// and the pad words of the ghost of the race.
constexpr int GHOSTSAMPLES_SIZE = 5632;

// --- Character models, animations and shade tables -----------------------------------------------

// Room of the model tables; every character's entries are contiguous, in character order.
constexpr int MODEL_CAPACITY = 10;
constexpr int MODELLIMB_CAPACITY = 115;
constexpr int MODELVERTEX_CAPACITY = 3349;
constexpr int MODELPOLYGON_CAPACITY = 1917;
constexpr int MODELPAGEFLAG_CAPACITY = 1920;
constexpr int ANIMRECORD_CAPACITY = 15974;
constexpr int GOURAUD_LEVELS = 32;
constexpr int GOURAUDTABLE_CAPACITY = MODELVERTEX_CAPACITY * GOURAUD_LEVELS;
// The renderers keep one matrix per limb in each racer; a model may have no more limbs.
constexpr int MODEL_MAXLIMBS = 18;

// One character's ranges in the model tables and its constants.
struct CharacterModel {
    int32_t firstVertex, vertexCount; // ModelVertices; firstVertex * 32 starts its GouraudTables block
    int32_t firstPolygon, polygonCount;
    int32_t firstLimb, limbCount;
    int32_t firstAnimRecord, animRecordCount;
    int32_t radius;       // bounding radius for culling, world units
    int32_t shadowSize;   // half-size of the ground shadow, world units
    int32_t heightOffset; // height of the model root above the racer position, world units
};

struct ModelLimb {
    int32_t firstVertex, vertexCount;   // absolute, in ModelVertices
    int32_t firstPolygon, polygonCount; // absolute, in ModelPolygons; triangles first, then quads
    int32_t triangleCount;
    int32_t drawn; // set by the character renderers when the limb was drawn this frame
};

// One limb's pose in one frame: offset from the model root (1/16 unit; y up, z negated when used)
// and three angles, 4096 a turn.
struct AnimRecord {
    int32_t x, y, z;
    int32_t roll, yaw, pitch;
};

// One shade entry: r, g, b in 8.13.
struct GouraudShade {
    int32_t r, g, b;
};

// --- Lightning flash -----------------------------------------------------------------------------

constexpr int32_t LIGHT13_MAX = 0x1FFFFF; // the brightest 8.13 light level

// --- State objects -------------------------------------------------------------------------------

// From process start, put back by a reset.
struct DataState {
    // What the race set-up chose, read by the course loaders and the drawers.
    int32_t SubMode = 0;            // SUB_...
    int32_t Course = COURSE_ISLAND; // COURSE_...
    int32_t PlaybackKind = 0;       // PLAYBACK_...
    int32_t VIEWCOUNT = 1;
    int32_t Weather = 0; // 0 none, 1 rain, 2 snow
    int32_t LightVariant = 0;
    int32_t FrameCounter = 0; // race frames since the start

    // Running counts of the track tables, zeroed at the start of every course load.
    int32_t TRACKOBJECTCOUNT = 0;
    int32_t TRACKVERTEXCOUNT = 0;
    int32_t TRACKPOLYGONCOUNT = 0;
    int32_t TRACKRINGCOUNT = 0;

    // A whole terrain file as stored (little-endian), read in place by the collision code.
    uint8_t TerrainData[TERRAINDATA_SIZE]{};
    // The route file after conversion to the machine's byte order.
    alignas(4) uint8_t AIData[AIDATA_SIZE]{};

    // The panorama's size in texels and its row pitch and size in bytes.
    int32_t ParallaxWidth = PARALLAXFILE_WIDTH;
    int32_t ParallaxHeight = PARALLAXFILE_HEIGHT;
    int32_t ParallaxPitch = 2 * PARALLAXFILE_WIDTH;
    int32_t ParallaxBytes = 0;
    int32_t SunAngle = 0;        // the sun's column in a 3328-column turn
    int32_t LightColour[3] = {}; // the course light colour, stretched, 0..255

    // The 120 ground tiles in tile order, 32 rows of 32 texels in the screen depth (one byte a
    // texel at 8 bits, two at 15 and 16).
    uint8_t PlayfieldTiles[PLAYFIELDTILE_COUNT * PLAYFIELDTILE_TEXELS * 2]{};
    // 256 x 256 tile numbers, row after row.
    uint8_t PlayfieldMap[PLAYFIELDMAP_SIZE]{};
    // The ground rectangle of the course: its scale and its extents (left x, top z, right x,
    // bottom z in units of the scale).
    float PlayfieldScale = 20.0f;
    float PlayfieldExtents[4] = {};

    ProgressRecordBlock ProgressRecord{};

    // The time-attack ghosts.
    uint8_t GhostPresent[2][5][10]{};
    uint32_t GhostRaceTime[2][5][10]{};
    uint32_t GhostBestLap[2][5][10]{};
    uint16_t GhostSamples[GHOSTSAMPLES_SIZE]{};
    int32_t GhostSampleCount = 0;
    int32_t GhostLoaded = 0;

    CharacterModel CharacterModels[MODEL_CAPACITY]{};
    ModelLimb ModelLimbs[MODELLIMB_CAPACITY]{};
    SceneVertex ModelVertices[MODELVERTEX_CAPACITY]{};
    ScenePolygon ModelPolygons[MODELPOLYGON_CAPACITY]{};
    uint8_t ModelPolygonPageFlag[MODELPAGEFLAG_CAPACITY]{}; // 0 page A, else page B
    AnimRecord AnimRecords[ANIMRECORD_CAPACITY]{};
    // Per model 32 levels, each one entry per model vertex: entry (level L, vertex v) of a model
    // is GouraudTables[firstVertex * 32 + L * vertexCount + v].
    GouraudShade GouraudTables[GOURAUDTABLE_CAPACITY]{};
    // Running counts of the model tables. MODELCOUNT is the next character slot.
    int32_t MODELCOUNT = 0;
    int32_t MODELLIMBCOUNT = 0;
    int32_t MODELVERTEXCOUNT = 0;
    int32_t MODELTRIANGLECOUNT = 0;
    int32_t MODELPOLYGONCOUNT = 0;
    int32_t MODELFRAMECOUNT = 0; // animation records loaded

    // While FlashFrames is non-zero the lit drawers and the racer shading add the flash colour:
    // FlashRGB (0..255 a channel) on the 3D device, FlashRGB13 (channel x 8192 + 4096) in
    // software. FlashFade is what FlashRGB loses per fading frame.
    int32_t FlashFrames = 0;
    int32_t FlashRGB13[3]{};
    int32_t FlashRGB[3]{};
    int32_t FlashFade[3]{};
};
extern DataState dataState;

// What a race sets up: put back by every new race (ResetRaceState) and by a reset.
struct DataRunState {
    // The seven point lists, each a run of TrackPoints.
    TrackPoint* VisPoints = nullptr;
    TrackPoint* StartSplinePoints = nullptr;
    TrackPoint* StartBoxPoints = nullptr;
    TrackPoint* PositionPoints = nullptr;
    TrackPoint* PodiumPoints = nullptr;
    TrackPoint* CamPosPoints = nullptr;
    TrackPoint* WarpSplinePoints = nullptr;
    int32_t trackvisnum = 0;
    int32_t STARTSPLINEPOINTCOUNT = 0;
    int32_t STARTBOXPOINTCOUNT = 0;
    int32_t positionnum = 0;
    int32_t PODIUMPOINTCOUNT = 0;
    int32_t camposnum = 0;
    int32_t WARPSPLINEPOINTCOUNT = 0;
};
extern DataRunState dataRunState;

// Blocks kept by a reset on purpose: the course arrays, allocated once at start-up and freed at
// shutdown (a reset empties them in place), and the software panorama, ParallaxWidth x
// ParallaxHeight texels of the screen depth, rows top first, allocated once at its largest size
// (two bytes a texel) and reused by every load, with the file texels of a panorama load in the
// screen depth allocated beside it.
struct DataKeptState {
    VisObjRecord* VisObj = nullptr;
    SceneVertex* TrackVertices = nullptr;
    ScenePolygon* TrackPolygons = nullptr;
    TrackRing* TrackRings = nullptr;
    TrackPoint* TrackPoints = nullptr;
    uint8_t* Parallax = nullptr;
    uint16_t* ParallaxWork = nullptr;

    // The blocks behind the course arrays, which only FreeCourseTables frees (a pointer above found
    // set to anything else is taken back, never freed).
    struct CourseBlocks {
        VisObjRecord* visObj = nullptr;
        SceneVertex* vertices = nullptr;
        ScenePolygon* polygons = nullptr;
        TrackRing* rings = nullptr;
        TrackPoint* points = nullptr;
    } Blocks;
};
extern DataKeptState dataKeptState;

inline constexpr auto& SubMode = dataState.SubMode;
inline constexpr auto& Course = dataState.Course;
inline constexpr auto& PlaybackKind = dataState.PlaybackKind;
inline constexpr auto& VIEWCOUNT = dataState.VIEWCOUNT;
inline constexpr auto& Weather = dataState.Weather;
inline constexpr auto& LightVariant = dataState.LightVariant;
inline constexpr auto& FrameCounter = dataState.FrameCounter;
inline constexpr auto& TRACKOBJECTCOUNT = dataState.TRACKOBJECTCOUNT;
inline constexpr auto& TRACKVERTEXCOUNT = dataState.TRACKVERTEXCOUNT;
inline constexpr auto& TRACKPOLYGONCOUNT = dataState.TRACKPOLYGONCOUNT;
inline constexpr auto& TRACKRINGCOUNT = dataState.TRACKRINGCOUNT;
inline constexpr auto& VisPoints = dataRunState.VisPoints;
inline constexpr auto& StartSplinePoints = dataRunState.StartSplinePoints;
inline constexpr auto& StartBoxPoints = dataRunState.StartBoxPoints;
inline constexpr auto& PositionPoints = dataRunState.PositionPoints;
inline constexpr auto& PodiumPoints = dataRunState.PodiumPoints;
inline constexpr auto& CamPosPoints = dataRunState.CamPosPoints;
inline constexpr auto& WarpSplinePoints = dataRunState.WarpSplinePoints;
inline constexpr auto& trackvisnum = dataRunState.trackvisnum;
inline constexpr auto& STARTSPLINEPOINTCOUNT = dataRunState.STARTSPLINEPOINTCOUNT;
inline constexpr auto& STARTBOXPOINTCOUNT = dataRunState.STARTBOXPOINTCOUNT;
inline constexpr auto& positionnum = dataRunState.positionnum;
inline constexpr auto& PODIUMPOINTCOUNT = dataRunState.PODIUMPOINTCOUNT;
inline constexpr auto& camposnum = dataRunState.camposnum;
inline constexpr auto& WARPSPLINEPOINTCOUNT = dataRunState.WARPSPLINEPOINTCOUNT;
inline constexpr auto& TerrainData = dataState.TerrainData;
inline constexpr auto& AIData = dataState.AIData;
inline constexpr auto& ParallaxWidth = dataState.ParallaxWidth;
inline constexpr auto& ParallaxHeight = dataState.ParallaxHeight;
inline constexpr auto& ParallaxPitch = dataState.ParallaxPitch;
inline constexpr auto& ParallaxBytes = dataState.ParallaxBytes;
inline constexpr auto& SunAngle = dataState.SunAngle;
inline constexpr auto& LightColour = dataState.LightColour;
inline constexpr auto& PlayfieldTiles = dataState.PlayfieldTiles;
inline constexpr auto& PlayfieldMap = dataState.PlayfieldMap;
inline constexpr auto& PlayfieldScale = dataState.PlayfieldScale;
inline constexpr auto& PlayfieldExtents = dataState.PlayfieldExtents;
inline constexpr auto& ProgressRecord = dataState.ProgressRecord;
inline constexpr auto& GhostPresent = dataState.GhostPresent;
inline constexpr auto& GhostRaceTime = dataState.GhostRaceTime;
inline constexpr auto& GhostBestLap = dataState.GhostBestLap;
inline constexpr auto& GhostSamples = dataState.GhostSamples;
inline constexpr auto& GhostSampleCount = dataState.GhostSampleCount;
inline constexpr auto& GhostLoaded = dataState.GhostLoaded;
inline constexpr auto& CharacterModels = dataState.CharacterModels;
inline constexpr auto& ModelLimbs = dataState.ModelLimbs;
inline constexpr auto& ModelVertices = dataState.ModelVertices;
inline constexpr auto& ModelPolygons = dataState.ModelPolygons;
inline constexpr auto& ModelPolygonPageFlag = dataState.ModelPolygonPageFlag;
inline constexpr auto& AnimRecords = dataState.AnimRecords;
inline constexpr auto& GouraudTables = dataState.GouraudTables;
inline constexpr auto& MODELCOUNT = dataState.MODELCOUNT;
inline constexpr auto& MODELLIMBCOUNT = dataState.MODELLIMBCOUNT;
inline constexpr auto& MODELVERTEXCOUNT = dataState.MODELVERTEXCOUNT;
inline constexpr auto& MODELTRIANGLECOUNT = dataState.MODELTRIANGLECOUNT;
inline constexpr auto& MODELPOLYGONCOUNT = dataState.MODELPOLYGONCOUNT;
inline constexpr auto& MODELFRAMECOUNT = dataState.MODELFRAMECOUNT;
inline constexpr auto& FlashFrames = dataState.FlashFrames;
inline constexpr auto& FlashRGB13 = dataState.FlashRGB13;
inline constexpr auto& FlashRGB = dataState.FlashRGB;
inline constexpr auto& FlashFade = dataState.FlashFade;
inline constexpr auto& VisObj = dataKeptState.VisObj;
inline constexpr auto& TrackVertices = dataKeptState.TrackVertices;
inline constexpr auto& TrackPolygons = dataKeptState.TrackPolygons;
inline constexpr auto& TrackRings = dataKeptState.TrackRings;
inline constexpr auto& TrackPoints = dataKeptState.TrackPoints;
inline constexpr auto& Parallax = dataKeptState.Parallax;
inline constexpr auto& ParallaxWork = dataKeptState.ParallaxWork;

// A course of the five (course tables are indexed by it, less one).
inline bool CourseKnown(int32_t course = Course) {
    return course >= COURSE_ISLAND && course <= COURSE_EMERALD;
}

// --- Built-in emerald model ----------------------------------------------------------------------

// The emerald pick-up: a cut gem in world units (y up), table on top, point below. Its polygons'
// page byte is set by SetEmeraldModelTPage; the drawers write the vertices' screen and view fields.
constexpr int EMERALDMODEL_VERTICES = 13;
constexpr int EMERALDMODEL_POLYGONS = 14;
extern SceneVertex EmeraldModelVertices[EMERALDMODEL_VERTICES];
extern ScenePolygon EmeraldModelPolygons[EMERALDMODEL_POLYGONS];

// --- Built-in balloon model ----------------------------------------------------------------------

// The balloon of the balloon hunt and the results screen, world units (y up): 36 envelope vertices
// and a knot of 16 below. Every polygon maps one 8 x 8 cell of the character page A, whose page
// byte SetBalloonModelTPage sets; the drawers write the vertices' screen, colour and depth fields.
// BalloonModelShades holds one 8.13 shade per vertex: a channel is (0..255) x shade / 256.
constexpr int BALLOONMODEL_VERTICES = 52;
constexpr int BALLOONMODEL_POLYGONS = 34;
extern SceneVertex BalloonModelVertices[BALLOONMODEL_VERTICES];
extern ScenePolygon BalloonModelPolygons[BALLOONMODEL_POLYGONS];
extern const int32_t BalloonModelShades[BALLOONMODEL_VERTICES];
