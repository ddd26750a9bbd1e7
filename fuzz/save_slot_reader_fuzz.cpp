// Save slots: any bytes give either an empty slot (fewer than the record's 2216) or a record that
// holds exactly the file's first 2216 bytes; nothing is read past them.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/data_state.h"
#include "data/progress.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ProgressRecordBlock record{};
    record.RaceCount = 0x5A5A5A5A;
    plat::ByteReader r(data, size);
    const bool read = ReadProgressRecord(r, record);
    if (read != (size >= size_t(PROGRESSRECORD_BYTES))) std::abort();
    if (!read) {
        if (record.RaceCount != 0x5A5A5A5A) std::abort();
        return 0;
    }
    if (r.Tell() != size_t(PROGRESSRECORD_BYTES) || r.Short()) std::abort();
    plat::ByteWriter w;
    WriteProgressRecord(record, w);
    if (w.Size() != size_t(PROGRESSRECORD_BYTES) || std::memcmp(w.Bytes().data(), data, w.Size()) != 0)
        std::abort();
    return 0;
}
