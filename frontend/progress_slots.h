// The ten save slots: "save\r01.sav" .. "save\r10.sav", each the progress record's 2216 bytes and
// nothing else. The load and save screen reads them all when it opens, saves the record into one,
// loads one back from what it read, and frees them when it leaves.
#pragma once
#include <string>

#include "frontend/frontend_state.h"

// The game path of slot 0..9; empty for another slot.
std::string SaveSlotFileName(int slot);
// Reads every slot file into SaveSlotBuffers. A missing file, or one shorter than the record, is an
// empty slot; a longer one gives its first 2216 bytes.
void ReadSaveSlots();
// Frees the slot buffers: every slot is empty again.
void FreeSaveSlots();
// Writes ProgressRecord into the slot's file and keeps a copy in its buffer; 1 when written. A
// failed write returns 0, leaves the old file as it was and the buffer with its previous copy.
int SaveSlot(int slot);
// Copies the slot's buffer over ProgressRecord; 0 for an empty slot, which changes nothing.
int LoadSlot(int slot);
