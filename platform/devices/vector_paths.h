// The vector span paths: compiled on x86-64 with a compiler that takes the target attribute, unless
// the build switches them off (ZARVOR_VECTOR=OFF). They run only where the processor has AVX2; on
// other machines, and in a build without them, every span takes its scalar path, which gives the
// same pixels.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(ZARVOR_NO_VECTOR)
#define ZARVOR_VECTOR_PATHS 1
#include <immintrin.h>
#else
#define ZARVOR_VECTOR_PATHS 0
#endif

namespace plat {

// True when the vector paths are compiled and the processor runs them; checked once by its caller.
inline bool ProcessorHasAvx2() {
#if ZARVOR_VECTOR_PATHS
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

} // namespace plat
