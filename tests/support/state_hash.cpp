#include "tests/support/state_hash.h"

#include "platform/fnv.h"
#include "race/race_state.h"
#include "shell/shell_state.h"
#include "tests/support/race_harness.h"

namespace testing_support {

uint64_t RaceStateHash() {
    uint64_t h = plat::FNV_OFFSET_BASIS;
    for (const Player& p : Players) {
        Player q = p;
        q.flash = 0;
        h = HashCombine(h, HashRacer(q));
        h = HashCombine(h, static_cast<uint64_t>(p.animFrame) << 32 | static_cast<uint16_t>(p.animSequence));
        h = HashCombine(h, static_cast<uint64_t>(p.progress) << 32 | static_cast<uint32_t>(p.footprintIndex));
        h = HashCombine(h, static_cast<uint64_t>(p.aiBudget));
    }
    for (int32_t c : RaceCounters) h = HashCombine(h, static_cast<uint32_t>(c));
    h = HashCombine(h, static_cast<uint32_t>(Countdown));
    h = HashCombine(h, static_cast<uint64_t>(RandomWordCursor - RandomTable) << 32 |
                           static_cast<uint32_t>(RandomByteCursor));
    for (const RacerParticle& q : RacerParticles)
        if (q.life > 0)
            h = HashCombine(HashCombine(h, static_cast<uint32_t>(q.x) ^ uint64_t(q.y) << 32),
                            q.z ^ uint64_t(q.life) << 32);
    for (const Footprint& f : Footprints)
        if (f.life > 0)
            h = HashCombine(h, static_cast<uint32_t>(f.x) ^ uint64_t(static_cast<uint32_t>(f.z)) << 32);
    return h;
}

uint64_t RacersHash() {
    uint64_t h = plat::FNV_OFFSET_BASIS;
    for (Player p : Players) {
        p.flash = 0;
        h = HashCombine(h, HashRacer(p));
    }
    for (const Player& p : Players) h = HashCombine(h, static_cast<uint64_t>(p.aiBudget));
    return h;
}

::testing::AssertionResult SameFrameHashes(const FrameHashes& expected, const FrameHashes& actual,
                                           bool sameFrames) {
    // Both maps run in frame order: the first difference is the smaller of the first in each.
    const char* why = nullptr;
    int32_t first = 0;
    auto note = [&](int32_t frame, const char* reason) {
        if (!why || frame < first) why = reason, first = frame;
    };
    for (auto [frame, hash] : actual) {
        auto it = expected.find(frame);
        if (it == expected.end()) {
            note(frame, "only in the second run");
        } else if (it->second != hash) {
            note(frame, "the state differs");
        } else {
            continue;
        }
        break;
    }
    if (sameFrames)
        for (auto [frame, hash] : expected)
            if (!actual.count(frame)) {
                note(frame, "only in the first run");
                break;
            }
    if (!why) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "first different frame " << first << ": " << why;
}

} // namespace testing_support
