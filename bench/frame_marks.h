// Marks for counting a benchmark's instructions frame by frame under callgrind, whose counts do not
// depend on the machine's load: run the benchmark with `valgrind --tool=callgrind
// --collect-atstart=yes` and every marked frame is written to a file of its own. Outside callgrind
// (or without its header) the marks cost nothing to speak of.
#pragma once

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ZARVOR_FRAME_START() CALLGRIND_ZERO_STATS
#define ZARVOR_FRAME_END(what) CALLGRIND_DUMP_STATS_AT(what)
#else
#define ZARVOR_FRAME_START() ((void)0)
#define ZARVOR_FRAME_END(what) ((void)(what))
#endif
