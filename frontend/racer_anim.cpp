/*
 * Steps a racer record through the frame list of a character's animation. SetRacerAnim must come
 * first; a null frameList makes StepRacerAnim do nothing.
 */
#include "frontend/racer_anim.h"
#include "race/anim_state.h"

namespace {
constexpr int32_t FRAME_MASK = 0xFFF; // the bits above mark footsteps
}

void SetRacerAnim(Player* racer, int character, int sequence) {
    racer->type = int16_t(character);
    racer->model = int16_t(character);
    racer->animSequence = int16_t(sequence);
    racer->frameList = nullptr;
    racer->animFrame = 0;
    racer->animRecordFrame = 0;
    if (character < 0 || character >= CHARACTERS || sequence < 0 || sequence >= ANIMSEQUENCES) return;
    const AnimList& list = AnimSequences[character][sequence];
    if (list.entries == nullptr) return;
    racer->frameList = list.entries;
    // The pointer stays on the first entry, so the first step takes that entry again.
    racer->animFrame = list.entries[0];
    racer->animRecordFrame = list.entries[0] - 1;
}

void StepRacerAnim(Player* racer) {
    if (racer->frameList == nullptr) return;
    int32_t word = *racer->frameList++;
    // A sequence end has no meaning here: it loops like the plain jump.
    if (word == ANIM_LOOP || word == ANIM_END) {
        // The word after the marker is the distance back, counted from that word itself: a marker
        // at index 5 followed by 6 returns to index 0.
        const int16_t* back = racer->frameList - *racer->frameList;
        word = *back;
        racer->frameList = back + 1;
    }
    racer->animFrame = word & FRAME_MASK;
    racer->animRecordFrame = racer->animFrame - 1;
}
