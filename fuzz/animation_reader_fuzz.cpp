// Animation files: records stop at the table, and every frame and limb a caller may ask for reads
// a record of the character's own (or the resting pose).
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "data/characters.h"
#include "data/data_state.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    // The first bytes choose the character's limb count and where the records start.
    for (CharacterModel& m : CharacterModels) m = {};
    CharacterModel& m = CharacterModels[data[0] % MODEL_CAPACITY];
    m.limbCount = data[1] % (MODEL_MAXLIMBS + 1);
    MODELFRAMECOUNT = (data[2] | data[3] << 8) % (ANIMRECORD_CAPACITY + 1);
    m.firstAnimRecord = MODELFRAMECOUNT;
    for (int i = 0; i < 200; ++i) LoadModelAnimationFromBytes(data + 4, size - 4, data[0] % MODEL_CAPACITY);
    if (MODELFRAMECOUNT > ANIMRECORD_CAPACITY) std::abort();
    if (m.firstAnimRecord + m.animRecordCount != MODELFRAMECOUNT) std::abort();
    const int frames = CharacterFrameCount(data[0] % MODEL_CAPACITY);
    for (int frame : {-1, 0, frames - 1, frames, 1 << 20})
        for (int limb = -1; limb <= m.limbCount; ++limb) {
            const AnimRecord* r = CharacterAnimRecord(data[0] % MODEL_CAPACITY, frame, limb);
            const bool inTable = r >= AnimRecords && r < AnimRecords + ANIMRECORD_CAPACITY;
            if (inTable && (r < AnimRecords + m.firstAnimRecord || r >= AnimRecords + MODELFRAMECOUNT))
                std::abort();
        }
    return 0;
}
