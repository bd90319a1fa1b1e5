// Processor feature detection: which vector instruction sets the pixel
// loops may use.
#pragma once

#include "host/exec/types.h"

// Bits of the feature mask.
enum : ULONG {
  QvCPU_MMX = 1,
  QvCPU_SSE = 2,
  QvCPU_SSE2 = 4,
  QvCPU_3DNow = 8,
};

// The feature mask of the processor this runs on; 0 when it has no CPUID
// instruction (or is no x86 processor). No description record is filled:
// record is accepted for callers that pass one and is left untouched.
ULONG detect_cpu_features(void *record);

// The feature mask from the raw CPUID answers: edx1 is EDX of leaf 1,
// maxExtended EAX of leaf 0x80000000 and edxExtended EDX of leaf
// 0x80000001 (read only when maxExtended reaches that leaf).
ULONG Qv_CpuFeaturesFromCpuid(ULONG edx1, ULONG maxExtended, ULONG edxExtended);

// Whether the wide pixel loops may use AVX2: the processor reports it and
// the system saves its registers. Asked once, then remembered. (Not a bit
// of the mask above, which keeps the features of the classic record.)
BOOL Qv_CpuHasAvx2();
// Whether they may use AVX-512 (its foundation instructions on 512-bit
// registers): the same test for those registers. Asked once.
BOOL Qv_CpuHasAvx512();
