/*
 * Runs the set-up function of the current course, then decides which of its items the race shows.
 * The set-up goes first because the item pass hides course objects by index. What is hidden
 * depends on the mode, on whether the game is networked and on the saved progress. Shadow quads
 * are laid last, each at a numbered square of ItemQuads.
 */
#include "race/course_objects.h"

#include "core/debug.h"
#include "data/data_state.h"
#include "platform/calllog.h"
#include "race/balloons.h"
#include "race/net_game.h"
#include "race/objects.h"
#include "race/race_state.h"
#include "race/scenery.h"

namespace {

// A missing object or a square outside 0..ITEMQUADS - 1 is skipped, so a long trigger list cannot
// write past ItemQuads.
void LayItemShadow(int32_t object, int32_t square, int32_t halfSide) {
    const VisObjRecord* o = CourseObject(object);
    if (o == nullptr || square < 0 || square >= ITEMQUADS) return;
    MakeItemQuad(o->pivotX, o->pivotY + 32, o->pivotZ, &ItemQuads[square], halfSide);
}

} // namespace

void SetupCourseObjects() {
    plat::LogCall("SetupCourseObjects");
    switch (Course) {
    case COURSE_ISLAND:
        SetupIsland();
        break;
    case COURSE_CITY:
        SetupCity();
        break;
    case COURSE_FACTORY:
        SetupFactory();
        break;
    case COURSE_RUIN:
        SetupRuin();
        break;
    case COURSE_EMERALD:
        SetupEmerald();
        break;
    default:
        break;
    }
    PlaceCourseItems();
    if (Course == COURSE_ISLAND) {
        for (int32_t index : {606, 541}) {
            const VisObjRecord* o = CourseObject(index);
            if (o == nullptr) continue;
            if (index == 606)
                DebugPrintf("VisObj[token1_i].type=VisObj[%i].type=%i\n", index, o->type);
            else
                DebugPrintf("VisObj[balloon3_i].type=VisObj[%i].type=%i\n", index, o->type);
        }
    }
}

void PlaceCourseItems() {
    const CourseItemTable* items = CurrentCourseItems();
    if (items == nullptr) return;
    if (GameMode == MODE_TIMEATTACK || GameMode == MODE_MULTIPLAYER) {
        for (int32_t t : items->tokens) HideObject(t);
        for (int32_t s : items->specials) HideObject(s);
        if (GameMode == MODE_TIMEATTACK)
            for (int32_t c : items->capsules) HideObject(c);
    }
    // A network game replaces both the local balloon placement and the colour shuffle with
    // PlaceNetItems.
    if (NetworkGame) {
        PlaceNetItems();
    } else {
        PlaceBalloons();
        ShuffleItemColours();
    }
    for (int32_t b : items->balloonObjects) HideObject(b);
    if (GameMode == MODE_GRANDPRIX && Course <= COURSE_RUIN) {
        if (ProgressRecord.CharacterStatus[4 + Course] == 2)
            for (int32_t t : items->tokens) HideObject(t);
        for (int k = 0; k < 2; ++k) {
            // emeralds[k] belongs to specials[k]; the range test keeps any other number from
            // indexing EmeraldStatus.
            const int32_t e = items->emeralds[k];
            if (e >= 0 && e < 7 && ProgressRecord.EmeraldStatus[e] == 2) HideObject(items->specials[k]);
        }
    }
    if (Course > COURSE_RUIN) return;
    // Shadows: tokens in list order, the special pick-ups in list order, the capsules by code.
    int32_t token = 0, special = 5;
    // Object -1 ends the list. Tokens fill squares from 0 and specials from 5, so a sixth token
    // would land on the first special's square.
    for (const TriggerEntry* e = TriggerLists[Course - 1]; e->object != -1; ++e) {
        if (e->code == TRIGGER_TOKEN) LayItemShadow(e->object, token++, 30);
        if (e->code == TRIGGER_SPECIAL1 || e->code == TRIGGER_SPECIAL2)
            LayItemShadow(e->object, special++, 40);
        // A capsule's square follows from its code, not from its place in the list.
        if (e->code >= TRIGGER_CAPSULE1 && e->code <= TRIGGER_CAPSULE3)
            LayItemShadow(e->object, 7 + e->code - 1, 45);
    }
}
