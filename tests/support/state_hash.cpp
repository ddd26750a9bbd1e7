#include "tests/support/state_hash.h"

#include <cstring>
#include <string_view>

#include "platform/fnv.h"
#include "race/race_state.h"
#include "shell/shell_state.h"
#include "tests/support/race_harness.h"

namespace {
struct StateGlobal {
    const char* subsystem;
    const char* name;
    const void* address;
    size_t size;
};
} // namespace
#include "tests/support/state_globals.inc"

namespace testing_support {
namespace {

// Globals whose bytes a reset does not put back on purpose: the course tables' pointers, which
// the data reset keeps on their allocated (and cleared) blocks where a fresh process has none, and
// the player packages, each holding a buffer of its own that start-up registers anew.
constexpr std::string_view kKeptByLifecycle[] = {"VisObj",     "TrackVertices", "TrackPolygons",
                                                 "TrackRings", "TrackPoints",   "Packages"};

// A word at a time: some globals are buffers of hundreds of kilobytes, and every test process
// hashes them all as it starts. The value only ever meets values of the same process.
uint64_t HashGlobal(const StateGlobal& g) {
    for (std::string_view kept : kKeptByLifecycle)
        if (kept == g.name) return 0;
    constexpr uint64_t kPrime = 0x100000001b3ull;
    const auto* bytes = static_cast<const unsigned char*>(g.address);
    uint64_t h = plat::FNV_OFFSET_BASIS ^ g.size;
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= g.size; i += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        h = (h ^ word) * kPrime;
    }
    for (; i < g.size; ++i) h = (h ^ bytes[i]) * kPrime;
    return h;
}

std::vector<uint64_t> GlobalHashes() {
    std::vector<uint64_t> hashes;
    hashes.reserve(std::size(kStateGlobals));
    for (const StateGlobal& g : kStateGlobals) hashes.push_back(HashGlobal(g));
    return hashes;
}

// Each subsystem's hash, made of its globals' hashes (in the order of GlobalHashes).
std::map<std::string, uint64_t> CombinedBySubsystem(const std::vector<uint64_t>& hashes) {
    std::map<std::string, uint64_t> out;
    for (size_t i = 0; i < std::size(kStateGlobals) && i < hashes.size(); ++i) {
        auto [it, fresh] = out.try_emplace(kStateGlobals[i].subsystem, plat::FNV_OFFSET_BASIS);
        it->second = HashCombine(it->second, hashes[i]);
    }
    return out;
}

std::vector<uint64_t>& StartHashes() {
    static std::vector<uint64_t> hashes;
    return hashes;
}

std::map<std::string, uint64_t>& StartSubsystemHashes() {
    static std::map<std::string, uint64_t> hashes;
    return hashes;
}

} // namespace

std::map<std::string, uint64_t> SubsystemStateHashes() {
    return CombinedBySubsystem(GlobalHashes());
}

void RecordStartState() {
    StartHashes() = GlobalHashes();
    StartSubsystemHashes() = CombinedBySubsystem(StartHashes());
}

const std::map<std::string, uint64_t>& SubsystemStateHashesAtStart() {
    return StartSubsystemHashes();
}

std::vector<std::string> GlobalsChangedSinceStart() {
    std::vector<std::string> out;
    for (size_t i = 0; i < std::size(kStateGlobals) && i < StartHashes().size(); ++i)
        if (HashGlobal(kStateGlobals[i]) != StartHashes()[i])
            out.push_back(std::string(kStateGlobals[i].subsystem) + "/" + kStateGlobals[i].name);
    return out;
}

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
