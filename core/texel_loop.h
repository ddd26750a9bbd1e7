// Marks a loop over the texels of a picture whose size its reader has already checked against the
// file and the destination. Under the sanitizers such a loop runs without the address and
// undefined-behaviour checks (the fuzzers still trace its branches): a course load passes
// millions of texels through these loops, and the checks there cost more than the reading they
// sit in. The reading itself (opening, size checks, reads, seeks) stays checked.
#pragma once

#if defined(__clang__)
#define TEXEL_LOOP __attribute__((no_sanitize("address", "undefined")))
#else
#define TEXEL_LOOP
#endif
