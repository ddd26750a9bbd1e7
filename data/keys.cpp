/*
 * Loads, checks and saves the key bindings of two keyboard sets, with KeyMaps as the shared state.
 * A load takes the file's bytes, has ReadKeyMaps judge each set as a whole before it reaches
 * KeyMaps, and reports what was refused or cut short. KeyMaps must hold usable keys before a load,
 * because words the file lacks are filled from it.
 */
#include "data/keys.h"

#include <algorithm>
#include <string>

#include "core/errors.h"
#include "core/pad_state.h"
#include "platform/calllog.h"
#include "platform/os/files.h"
#include "platform/os/window.h"

namespace {
constexpr const char* kKeysFile = "keys.bin";

// Says why a key set read from the file is refused: which set, which file, which code.
void ReportRefusedKeySet(int set, int32_t code, bool twice) {
    // Leaves before the text is built when no one would receive it.
    if (!plat::ProblemReportsHeard()) return;
    const std::string text = "key set " + std::to_string(set + 1) + " in " + plat::MapGamePath(kKeysFile) +
                             (twice ? " holds key code " + std::to_string(code) + " twice"
                                    : " holds key code " + std::to_string(code) + ", which cannot be bound") +
                             "; the set takes its default keys";
    plat::ReportProblem(text.c_str());
}
} // namespace

int KeyNameRow(int32_t code) {
    for (int n = 0; n < KEY_NAME_ROWS; ++n)
        if (KEY_NAME_CODES[n] == code) return n;
    return -1;
}

// With a count of 0 the answer is false, so the first entry of a set has no rival.
bool KeyTaken(const int32_t* keys, int count, int32_t code) {
    return std::find(keys, keys + count, code) != keys + count;
}

bool KeyFreeFor(const int32_t* set, int entry, int32_t code) {
    return KeyNameRow(code) >= 0 && !KeyTaken(set, entry, code);
}

int ReadKeyMaps(plat::ByteReader& r) {
    int words = 0;
    for (int k = 0; k < 2 && r.Remaining() >= 4; ++k) {
        int32_t set[KEYMAP_KEYS];
        // The set is put together in a copy, so KeyMaps does not hold unchecked keys. A file of 15
        // words fills the first set and half of the second, whose other five keys stay current;
        // that mixture is checked like any other set.
        std::copy(std::begin(KeyMaps[k]), std::end(KeyMaps[k]), set);
        for (int e = 0; e < KEYMAP_KEYS && r.Remaining() >= 4; ++e, ++words) set[e] = r.I32();
        // Ends as the index of the first entry that fails, or KEYMAP_KEYS when the whole set
        // passes.
        int bad = 0;
        while (bad < KEYMAP_KEYS && KeyFreeFor(set, bad, set[bad])) ++bad;
        if (bad == KEYMAP_KEYS) {
            std::copy(std::begin(set), std::end(set), KeyMaps[k]);
        } else {
            // A code that has a name can only have failed as a repeat of an earlier entry, which
            // selects the wording.
            ReportRefusedKeySet(k, set[bad], KeyNameRow(set[bad]) >= 0);
            std::copy(std::begin(DEFAULT_KEYS[k]), std::end(DEFAULT_KEYS[k]), KeyMaps[k]);
        }
    }
    return words;
}

int LoadKeys() {
    plat::LogCall("LoadKeys");
    std::vector<uint8_t> bytes;
    std::string refused;
    if (!plat::ReadWholeFile(kKeysFile, bytes, KEYSFILE_BYTES, &refused)) {
        if (!refused.empty())
            ReportReadRefusal("the key map", kKeysFile, refused, "the keys take their defaults");
        return 0;
    }
    plat::ByteReader r(bytes);
    const int words = ReadKeyMaps(r);
    // The whole words of a short file are still used: 42 bytes give 10 words, and the report says
    // the keys past the first 10 keep their defaults.
    if (bytes.size() < size_t{KEYSFILE_BYTES}) {
        const std::string rest =
            words == 0 ? std::string("every key keeps its default")
                       : "the keys past its first " + std::to_string(words) + " keep their defaults";
        ReportReadRefusal("the key map", kKeysFile, ShortFileReason(bytes.size(), KEYSFILE_BYTES),
                          rest.c_str());
    }
    return 0;
}

int SaveKeys() {
    plat::LogCall("SaveKeys");
    plat::ByteWriter w;
    for (const auto& set : KeyMaps)
        for (int32_t code : set) w.I32(code);
    // A file that cannot be created gives 0; otherwise the close result, EOF when the write failed.
    // Either failure keeps the old file, and is reported.
    plat::File f;
    const bool opened = f.Open(kKeysFile, "wb");
    if (opened) f.Write(w.Bytes().data(), w.Size());
    const int closed = opened ? f.Close() : 0;
    // A failed open leaves closed at 0, so opened has to be tested as well.
    if (!opened || closed != 0)
        ReportWriteFailure("the key map", kKeysFile, f.Error(),
                           "the keys go back to the last saved ones at the next start");
    return closed;
}
