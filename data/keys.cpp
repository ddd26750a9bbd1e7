#include "data/keys.h"

#include "core/errors.h"
#include "core/pad_state.h"
#include "platform/calllog.h"
#include "platform/files.h"

namespace {
constexpr const char* kKeysFile = "keys.bin";
}

int ReadKeyMaps(plat::ByteReader& r) {
    int words = 0;
    for (int k = 0; k < 2; ++k)
        for (int e = 0; e < KEYMAP_KEYS; ++e) {
            if (r.Remaining() < 4) return words;
            const int32_t code = r.I32();
            words += 1;
            // A key code is a keyboard scan code: anything else would index past the key state.
            if (code >= 0 && code < 256) KeyMaps[k][e] = code;
        }
    return words;
}

int LoadKeys() {
    plat::LogCall("LoadKeys");
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(kKeysFile, bytes, KEYSFILE_BYTES)) return 0;
    plat::ByteReader r(bytes);
    ReadKeyMaps(r);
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
    if (!opened || closed != 0)
        ReportWriteFailure("the key map", kKeysFile, f.Error(),
                           "the keys go back to the last saved ones at the next start");
    return closed;
}
