// Hot pixel loops are built twice, plain and for AVX2, and the loader picks
// the one the processor runs; both give the same bytes.
//
// ThreadSanitizer starts after the loader has run the clone resolvers, which
// then crash, so its builds keep the plain loops only. Clang before 16 gives
// the chosen function another symbol name than its callers in other files
// use (the link fails), so its builds (the fuzzers) keep them too.
#pragma once

#if defined(__SANITIZE_THREAD__) || (defined(__clang__) && __clang_major__ < 16)
#define QV_VECTOR_CLONES
#else
#define QV_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
