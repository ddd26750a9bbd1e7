// The progress record: its defaults and its stored form, 554 little-endian words in record order.
#pragma once
#include "data/data_state.h"
#include "platform/bytes.h"

// Writes every default of the progress record; the reserved words keep their values.
void ResetProgressRecord();

// Appends the record's 554 words to w.
void WriteProgressRecord(const ProgressRecordBlock& record, plat::ByteWriter& w);
// Reads 554 words from r into record. A reader without the whole block leaves record untouched and
// returns false; bytes after the block are not read.
bool ReadProgressRecord(plat::ByteReader& r, ProgressRecordBlock& record);
