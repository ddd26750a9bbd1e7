// Course objects: the items every course carries (capsules, warp, tokens, special pick-ups), the
// trigger spheres through which racers take or touch them, the warp ride and its trail, the shared
// item phases.
#pragma once
#include <cstdint>

#include "data/data_state.h"
#include "race/particle_state.h"

// One trigger sphere: a course object, its radius in world units, 1 to test in the ground plane
// only, and what touching it does. A list ends with an object index of -1.
struct TriggerEntry {
    int32_t object;
    int32_t radius;
    int32_t flat;
    int32_t code;
};
enum TriggerCode {
    TRIGGER_CAPSULE1 = 1,
    TRIGGER_CAPSULE2 = 2,
    TRIGGER_CAPSULE3 = 3,
    TRIGGER_WARP = 4,
    TRIGGER_TOKEN = 5,
    TRIGGER_SPECIAL1 = 6,
    TRIGGER_BALLOONOBJECT = 7,
    TRIGGER_SPECIAL2 = 8,
};
// Racer kinds of RacerTriggers: 0 racer 0, 1 another human racer, 2 a computer racer.
enum TriggerKind { TRIGGER_PLAYER = 0, TRIGGER_OTHERPLAYER = 1, TRIGGER_COMPUTER = 2 };

// The trigger list of each course 1..5.
extern const TriggerEntry* const TriggerLists[5];

// The item objects of a course (-1 none): capsules by code, the warp, the tokens, the special
// pick-ups of codes 6 and 8 with the emerald each one stands for, and the balloon objects.
struct CourseItemTable {
    int32_t capsules[3];
    int32_t warp;
    int32_t tokens[5];
    int32_t specials[2];
    int32_t emeralds[2];
    int32_t balloonObjects[9];
};
extern const CourseItemTable CourseItems[5];
// The items of the current course, null when Course is not 1..5.
const CourseItemTable* CurrentCourseItems();

// The course object with this index when the loaded course has it, else null.
VisObjRecord* CourseObject(int32_t index);
// Polygon k of course object `index` (counted from its first polygon) when the course has it.
ScenePolygon* ObjectPolygon(int32_t index, int32_t k);
// Calls f(ScenePolygon&) for every polygon of the course object (none when it is absent).
template <typename F> void ForEachObjectPolygon(int32_t index, F&& f) {
    const VisObjRecord* o = CourseObject(index);
    if (o == nullptr || TrackPolygons == nullptr) return;
    for (int32_t k = 0; k < o->polygonCount; ++k) {
        const int32_t p = o->firstPolygon + k;
        if (p >= TRACKPOLYGONCOUNT || p >= TRACKPOLYGON_CAPACITY) return;
        f(TrackPolygons[p]);
    }
}
// Hides a course object (when the course has it).
void HideObject(int32_t index);
// The height of a racer's middle in whole world units, upward: its model's height offset above
// its position.
int32_t RacerMiddleHeight(const Player& r);

// A four-cell effect sprite of the effects page in the next racer particle slot, at (x, y, z)
// (24.8, y downward), still, with the given rise, flags, life, frames per cell, size and strip row.
RacerParticle& EmitEffectParticle(int32_t x, int32_t y, int32_t z, int32_t gravity, uint16_t drawFlags,
                                  int16_t life, int16_t framePeriod, int16_t size, uint8_t v);

void ResetCoursePhases(int32_t warpBaseHeight);
void StepCoursePhases();
// One sparkle a frame for each capsule still spinning fast after a hit.
void EmitCourseParticles(int32_t capsule1, int32_t capsule2, int32_t capsule3);
void CheckTriggers(const TriggerEntry* list);
void RacerTriggers(const TriggerEntry* list, Player* r, int32_t kind);
// The code of the first shown trigger object within reach of (x, height, z), whole world units;
// remembers that object in TriggerObject. 0 when none.
int32_t FindTrigger(const TriggerEntry* list, int32_t x, int32_t height, int32_t z);
// The warp light of the course's warp object, flashing every eight frames.
void UpdateWarpLight(int32_t warp);
// Shows the item phases on the objects: capsule and token spin, the bobbing warp.
void ShowItemPhases(int32_t course);
