/*
 * Moves the progress record between memory and the numbered slot files. SaveSlotBuffers holds one
 * optional copy per slot, and a null pointer there means an empty slot. ReadSaveSlots fills the
 * buffers from the files; SaveSlot writes the file first and changes the buffer only after the
 * write succeeded. LoadSlot opens no file, so the slot must have been read or saved since the
 * buffers were last freed.
 */
#include "frontend/progress_slots.h"

#include <string>

#include "core/errors.h"
#include "data/progress.h"
#include "platform/bytes.h"
#include "platform/calllog.h"
#include "platform/os/files.h"

namespace {
constexpr const char* SAVE_FOLDER = "save";

bool SlotKnown(int slot) {
    return slot >= 0 && slot < SAVESLOTS;
}
} // namespace

std::string SaveSlotFileName(int slot) {
    if (!SlotKnown(slot)) return {};
    const int n = slot + 1;
    // The two zeros at indexes 6 and 7 are overwritten with the slot's number, counted from 1:
    // slot 0 gives r01, slot 9 gives r10.
    std::string name = "save\\r00.sav";
    name[6] = char('0' + n / 10);
    name[7] = char('0' + n % 10);
    return name;
}

void ReadSaveSlots() {
    plat::LogCall("ReadSaveSlots");
    for (int slot = 0; slot < SAVESLOTS; ++slot) {
        // Emptied before the read, so a failed read cannot leave a copy from an earlier visit.
        SaveSlotBuffers[slot].reset();
        std::vector<uint8_t> bytes;
        std::string why;
        const std::string name = SaveSlotFileName(slot);
        if (plat::ReadWholeFile(name.c_str(), bytes, PROGRESSRECORD_BYTES, &why)) {
            plat::ByteReader r(bytes);
            auto record = std::make_unique<ProgressRecordBlock>();
            if (ReadProgressRecord(r, *record)) {
                SaveSlotBuffers[slot] = std::move(record);
                continue;
            }
            // The file could be read but did not yield a whole record, so the reason is built from
            // its size.
            why = ShortFileReason(bytes.size(), PROGRESSRECORD_BYTES);
        }
        // A slot that is not there is simply empty; one that is there but unreadable is said.
        if (!why.empty())
            ReportReadRefusal(("save slot " + std::to_string(slot + 1)).c_str(), name.c_str(), why,
                              "the slot shows as empty");
    }
}

void FreeSaveSlots() {
    for (auto& buffer : SaveSlotBuffers) buffer.reset();
}

int SaveSlot(int slot) {
    plat::LogCall("SaveSlot");
    if (!SlotKnown(slot)) return 0;
    plat::ByteWriter w;
    WriteProgressRecord(ProgressRecord, w);
    if (!plat::FileExists(SAVE_FOLDER)) plat::MakeFolder(SAVE_FOLDER);
    // The file is replaced only once the new one is complete.
    const std::string name = SaveSlotFileName(slot);
    std::string why;
    if (!plat::WriteWholeFile(name.c_str(), w.Bytes().data(), w.Size(), &why)) {
        ReportWriteFailure(("save slot " + std::to_string(slot + 1)).c_str(), name.c_str(), why,
                           "the slot keeps its last save");
        return 0;
    }
    if (!SaveSlotBuffers[slot]) SaveSlotBuffers[slot] = std::make_unique<ProgressRecordBlock>();
    *SaveSlotBuffers[slot] = ProgressRecord;
    return 1;
}

int LoadSlot(int slot) {
    plat::LogCall("LoadSlot");
    if (!SlotKnown(slot) || !SaveSlotBuffers[slot]) return 0;
    ProgressRecord = *SaveSlotBuffers[slot];
    return 1;
}
