// Course and character data that the game flow, start-up and shutdown use: the track tables, the
// progress record and the ghost tables. Temporary header: these declarations move into
// data/data_state.h when the data subsystem's own state header lands.
#pragma once
#include <cstdint>

// One strip or object of a course.
struct VisObjRecord {
    int32_t x, y, z;
    int16_t angleX, angleY, angleZ;
    int32_t pivotX, pivotY, pivotZ;
    int16_t radius; // -1 hides the record
    int16_t type;   // 0 strip, 1 static object, 2 movable object
    uint16_t firstPolygon, polygonCount;
    uint16_t firstRing, ringCount;
    uint16_t firstVertex, vertexCount;
};

// One vertex of the course and of the models.
struct SceneVertex {
    int32_t sx, sy;
    int32_t r, g, b; // 8.13 fixed point
    int32_t x, y, z;
    int32_t vx, vy, vz;
    int32_t nx, ny, nz;
};

// One polygon of the course and of the models.
struct ScenePolygon {
    int32_t texCoords[4][2]; // 16.16 texels, u before v
    uint16_t corners[4];
    uint8_t tpage;
    int16_t animRow;
    uint16_t flags; // bit 0 quad
};

struct TrackRing {
    int32_t x, y, z;
    int32_t state;
};

struct TrackPoint {
    int32_t x, y, z;
};

constexpr int VISOBJ_CAPACITY = 1024;
constexpr int TRACKVERTEX_CAPACITY = 50000;
constexpr int TRACKPOLYGON_CAPACITY = 25000;
constexpr int TRACKRING_CAPACITY = 1024;
constexpr int TRACKPOINT_CAPACITY = 4096;

// The course arrays, allocated once at start-up and freed at shutdown.
extern VisObjRecord* VisObj;
extern SceneVertex* TrackVertices;
extern ScenePolygon* TrackPolygons;
extern TrackRing* TrackRings;
extern TrackPoint* TrackPoints;

// The sky panorama of the current course (bytes, allocated with new[]), null when none.
extern uint8_t* Parallax;

// The player's progress: 554 words, stored whole in each save slot.
struct ProgressRecordBlock {
    int32_t MirrorUnlocked;
    int32_t CourseStatus[5];
    int32_t CharacterStatus[10]; // 0 hidden, 1 shown but locked, 2 selectable
    int32_t EmeraldStatus[7];    // 0 not owned, 2 owned
    int32_t CourseRecords[8][5];
    int32_t Reserved[16];
    int32_t MultiWins[4];
    int32_t FirstWinner[10][5];
    int32_t FirstWinCount[10];
    int32_t CharacterRecords[10][41];
    int32_t RaceCount;
};
constexpr int PROGRESSRECORD_WORDS = 554;
static_assert(sizeof(ProgressRecordBlock) == PROGRESSRECORD_WORDS * 4, "progress record is 554 words");

extern ProgressRecordBlock ProgressRecord;

// Time-attack ghosts: the tables by direction (0 forward, 1 reverse), course - 1 and character,
// and the pad words of the ghost of the race.
constexpr int GHOSTSAMPLES_SIZE = 5632;
extern uint8_t GhostPresent[2][5][10];
extern uint32_t GhostRaceTime[2][5][10];
extern uint32_t GhostBestLap[2][5][10];
extern uint16_t GhostSamples[GHOSTSAMPLES_SIZE];
extern int32_t GhostSampleCount;
extern int32_t GhostLoaded;
