/*
 * Picks a racer's animation sequence, moves through its frame list, and shifts the texture
 * coordinates of the flip-book quads of three characters. SelectRacerAnimation fills a Chooser
 * from the racer, lets ground motion, character rules and race-wide overrides change the choice in
 * that order, and then takes a frame entry. The racer carries the list position and played
 * sequence from call to call, so a reversed list can pick up where its forward one stopped.
 * Flip-books remember their last row in FlipBookV, because v moves by differences.
 */
#include "race/animation.h"

#include "platform/calllog.h"
#include "race/anim_state.h"
#include "race/race_state.h"

namespace {

int32_t Abs(int32_t v) {
    return v < 0 ? -v : v;
}

// Character 3 lets its water-run exit and charge exit finish before anything of lower rank.
int32_t RunningPriority(int32_t s) {
    return (s == 12 || s == 13) ? 5 : 0;
}
int32_t ChoicePriority(int32_t s) {
    return (s == 5 || s == 10 || s == 11) ? 5 : 0;
}

const AnimList* ListOf(int32_t c, int32_t s) {
    if (s < 0 || s >= ANIMSEQUENCES || AnimSequences[c][s].entries == nullptr) return nullptr;
    return &AnimSequences[c][s];
}

// Position of p inside list l, or -1 when it points elsewhere.
int32_t EntryIndex(const AnimList& l, const int16_t* p) {
    if (p == nullptr || p < l.entries || p > l.entries + l.count) return -1;
    return static_cast<int32_t>(p - l.entries);
}

struct Chooser {
    Player* r;
    int32_t c;
    int32_t s;
    int32_t P;

    // Continues list B at the point mirroring the one reached in list A: n entries into A become
    // entry k - n of B, so that an unwinding list starts from where the other one stopped.
    void Switch(int32_t a, int32_t b, int32_t k, int32_t cap = -1) {
        const AnimList *A = ListOf(c, a), *B = ListOf(c, b);
        if (A == nullptr || B == nullptr) return;
        int32_t n = EntryIndex(*A, r->frameList);
        if (n < 0) n = 0;
        if (cap >= 0 && n > cap) n = cap;
        if (n > k) n = k; // the mirror point never lies before the start of B
        // For character 0, two entries into list 3 (19, 20) give 5 - 2 = 3, where list 8 holds 20
        // again. With n = 0 the position stops at the closing pair, which yields the last frame.
        int32_t at = k - n;
        if (at > B->count - 2) at = B->count - 2;
        r->frameList = B->entries + at;
        r->animSequence = static_cast<int16_t>(b);
        // Makes the choice equal to the played sequence, so SelectRacerAnimation does not rewind
        // the list to its start.
        P = b;
    }

    // Later tests override earlier ones, so their order is the ranking.
    void OnGround() {
        const int32_t top = CharacterStats[c][STAT_TOPSPEED];
        const int32_t fs = r->forwardSpeed, ss = r->sideSpeed;
        const bool forwards = Abs(ss)<Abs(fs), sideways = Abs(ss)> Abs(fs);

        // A hold of 0x201 is already past the step threshold, so a racer not moving backwards
        // steps sequence 0 in this same call.
        if (s == 1 || s == 15 || (s == 13 && (c == 1 || c == 2))) r->animHold = 0x201, s = 0;
        if (forwards && fs < -0x4000) s = 5;
        if (s != 0 && forwards && fs > 0) r->animHold = 0x201, s = 0;
        if (c != 3 && c != 4) {
            if (s != 12 && ((forwards && top * 15 / 16 < fs) || (r->driftDir != 0 && r->skid == -1)))
                s = 12, r->animHold = 0x201;
            // Sequence 12 starts above 15/16 of top speed but is kept down to 3/4: with a top of
            // 1600 it starts above 1500 and holds while speed stays above 1200, which stops
            // flicker around one limit.
            if (P == 12 && top * 3 / 4 < fs) s = 12;
        }
        if (r->skid > 4) s = 14;
        if (fs == 0 && ss == 0) s = 2;
        if (P == 8 || (P == 3 && s != 3)) {
            if (P == 3) Switch(3, 8, 5);
            s = 8;
        }
        if (P == 9 || (P == 4 && s != 4)) {
            if (P == 4) Switch(4, 9, 5);
            s = 9;
        }
        if (sideways && ss > 0x4000 && r->skid != -1) s = 3;
        if (sideways && ss < -0x4000 && r->skid != -1) s = 4;
        if (c <= 2) {
            const int32_t k = c == 2 ? 6 : 5;
            if (P == 11) s = 11;
            // When the dash charge is 2 and s was moved off 10, this switch and the one back to 10
            // cancel out: position n becomes k - n and then n again.
            if (P == 10 && s != 10) Switch(10, 11, k), s = 11;
            if (r->dashCharge >= 1) s = 1;
            if (r->dashCharge == 2) {
                if (P == 11) Switch(11, 10, k);
                s = 10;
            }
        }
    }

    void ByCharacter() {
        switch (c) {
        case 1:
            if (r->specialAnim == 1) s = 13;
            break;
        case 2:
            if (r->specialAnim == 4) s = 13;
            break;
        case 4:
            if (s == 3 || s == 4 || s == 5) s = P;
            break;
        case 6:
            if (r->specialAnim == 10) r->animHold = 0x201, s = 0;
            if (s == 3 || s == 4) s = P;
            break;
        case 3:
            if (r->specialAnim == 2) {
                s = 11;
                if (P == 12) Switch(12, 11, 16);
            }
            if (r->specialAnim == 3) s = 10;
            // Runs even when 10 is not wanted; unless 11 was chosen, the switch from 10 to 13
            // below then restores the position, since 12 - (12 - n) is n.
            if (P == 13) Switch(13, 10, 12);
            if (P == 11 && s != 11) s = 12, Switch(11, 12, 16, 16);
            if (P == 10 && s != 10 && s != 11) s = 13, Switch(10, 13, 12, 12);
            if (RunningPriority(r->animSequence) > ChoicePriority(s)) s = r->animSequence;
            break;
        default:
            break;
        }
    }

    void Overrides() {
        const bool multiplayer = GameMode == MODE_MULTIPLAYER;
        if (PodiumCounter != 0) {
            if (!multiplayer)
                s = GameMode == MODE_HIDDENINTRO ? 17 : (r->position < 4 ? 6 : 7);
            else
                s = r->position == 1 ? 6 : 7;
        }
        if (r == &Players[0] || multiplayer) {
            if (Countdown > 60) s = 17;
        } else if (Countdown > 0 && SubMode != SUB_TAG) {
            s = 17;
        }
        if (r->aiTagState == 2) s = 7;
    }

    // Takes the next entry; a jump pair takes the entry it points back to.
    void Step() {
        int32_t v = *r->frameList++;
        r->animFrame = v;
        if (v >= 0x1000) {
            // 0x200A becomes frame 10 with sound 4, or 19 when waterState is not 0; a sound
            // already requested is left alone.
            r->animFrame = v & 0xFFF;
            if (r->sinkDepth == 0 && r->sound == -1)
                r->sound = static_cast<int16_t>((v >= 0x2000 ? 4 : 3) + (r->waterState != 0 ? 15 : 0));
        }
        if (r->animFrame == ANIM_LOOP || r->animFrame == ANIM_END) {
            const bool ends = r->animFrame == ANIM_END;
            // frameList now points at n. In character 0's list 0 that is index 13 holding 13, so
            // the jump lands on index 0. The entry is used unmasked, so a jump target must carry
            // no foot mark.
            const int16_t* back = r->frameList - *r->frameList;
            r->animFrame = *back;
            r->frameList = back + 1;
            // Copied to playedSequence afterwards, -1 makes the next choice start its list from
            // the beginning, even one with the same number.
            if (ends) r->animSequence = -1;
        }
        r->animRecordFrame = r->animFrame - 1;
    }
};

} // namespace

void SelectRacerAnimation(Player* r) {
    plat::LogCall("SelectRacerAnimation");
    if (r->type < 0 || r->type >= CHARACTERS) return;
    Chooser ch{r, r->type, r->animSequence, r->playedSequence};
    // A sequence number set from outside the lists counts as a sequence that has ended.
    if (ch.s < -1 || ch.s >= ANIMSEQUENCES) ch.s = -1;

    if (r->warping != 0) {
        if (ch.s != 0)
            ch.s = 0;
        else
            r->animHold = 0x201;
    } else {
        if (r->onGround == 1)
            ch.OnGround();
        else if ((ch.s == 0 || ch.s == 12) && ch.c != 3 && ch.c != 4 && ch.c != 5 && r->vy > 0x18000)
            ch.s = 15;
        if (ch.s == -1) ch.s = 0;
        ch.ByCharacter();
    }
    ch.Overrides();
    if (ch.s < 0 || ch.s >= ANIMSEQUENCES) ch.s = 0;

    r->animSequence = static_cast<int16_t>(ch.s);
    if (ch.s != ch.P || r->frameList == nullptr) {
        const AnimList* l = ListOf(ch.c, ch.s);
        // A missing list falls back to the next number and then to list 0, which each character
        // must have because the result is not checked.
        if (l == nullptr) l = ListOf(ch.c, ch.s + 1);
        if (l == nullptr) l = ListOf(ch.c, 0);
        r->frameList = l->entries;
    }

    r->animStepped = 1;
    bool step = true;
    // Sequence 0 steps at a pace set by speed: a forward speed of 0x8000 adds 128 per call, so
    // from 0 the fifth call reaches 640, steps and keeps 128. Other sequences step on each call.
    if (ch.s == 0) {
        int32_t hold = static_cast<int16_t>(r->animHold + (r->forwardSpeed >> 8));
        if (hold < 0) hold = 0;
        if (hold > 0x200) {
            hold &= 0x1FF;
        } else {
            r->animStepped = 0;
            step = false;
        }
        r->animHold = static_cast<int16_t>(hold);
    }
    if (step) ch.Step();
    r->playedSequence = r->animSequence;
}

void ScrollQuadUVs(ScenePolygon* polygons, int32_t count, int32_t uBase, int32_t oldV, int32_t newV) {
    for (int32_t i = 0; i < count; ++i)
        for (auto& uv : polygons[i].texCoords) {
            uv[0] = uBase + (uv[0] & 0x7FFFF);
            uv[1] += newV - oldV;
        }
}

namespace {

// Slot in FlipBookV, first polygon and count of the flip-book quads, by character; -1 none.
struct FlipBook {
    int slot, first, count;
};
FlipBook FlipBookOf(int type) {
    switch (type) {
    case 5:
        return {0, 48, 4};
    case 7:
        return {1, 28, 4};
    case 8:
        return {2, 56, 8};
    default:
        return {-1, 0, 0};
    }
}

void ApplyFlipBook(int type, int32_t newV) {
    const FlipBook f = FlipBookOf(type);
    if (f.slot < 0 || type >= MODEL_CAPACITY) return;
    const CharacterModel& m = CharacterModels[type];
    const int32_t first = m.firstPolygon + f.first;
    // A model without these quads keeps its texture.
    if (f.first + f.count > m.polygonCount || first < 0 || first + f.count > MODELPOLYGON_CAPACITY) return;
    const int32_t uBase = (128 + 8 * (FrameCounter & 3)) * 65536;
    ScrollQuadUVs(&ModelPolygons[first], f.count, uBase, FlipBookV[f.slot], newV);
    // Updated only when the quads really moved, since the next shift is computed from it.
    FlipBookV[f.slot] = newV;
}

void AnimateRacerFlipBook(const Player* r, int type) {
    // Speed 0x8000 gives 16, so row 80, or row 88 in calls where the counter is 0.
    int32_t b = r->forwardSpeed >> 11;
    b = b < 0 ? 0 : b > 32 ? 32 : b;
    if (RaceCounters[CYCLE3] == 0) b /= 2;
    ApplyFlipBook(type, r->forwardSpeed > 0 ? (96 - b) * 65536 : 96 * 65536);
}

} // namespace

void AnimateRacerUVs5(const Player* r) {
    AnimateRacerFlipBook(r, 5);
}
void AnimateRacerUVs7(const Player* r) {
    AnimateRacerFlipBook(r, 7);
}
void AnimateRacerUVs8(const Player* r) {
    AnimateRacerFlipBook(r, 8);
}

void SetFlipBookColumn(int type, int32_t column) {
    const FlipBook f = FlipBookOf(type);
    if (f.slot < 0 || type >= MODEL_CAPACITY) return;
    const CharacterModel& m = CharacterModels[type];
    const int32_t first = m.firstPolygon + f.first;
    if (f.first + f.count > m.polygonCount || first < 0 || first + f.count > MODELPOLYGON_CAPACITY) return;
    ScrollQuadUVs(&ModelPolygons[first], f.count, column * 65536, 0, 0);
}

void AnimateCharUVsMenu(int type) {
    ApplyFlipBook(type, (FrameCounter % 3 != 0 ? 64 : 80) * 65536);
}

// Changes only the record, not the quads, so it has to go with freshly loaded models, or the next
// shift starts from a wrong row.
void ResetFlipBooks() {
    for (int32_t& v : FlipBookV) v = FLIPBOOK_LOADED_V;
}
