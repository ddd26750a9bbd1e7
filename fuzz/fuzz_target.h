// The entry every fuzz harness defines: libFuzzer calls it with each input, the corpus replay with
// each file of a corpus.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
