// Processor feature detection through CPUID.
//
// A feature counts when the processor reports it and the system lets its
// instructions run. On x86-64 CPUID always exists, and MMX, SSE and SSE2
// belong to the architecture's base: the kernel enables their register
// state for every process, so the reported bits are the answer and no
// instruction needs to be tried under a trap handler. 3DNow! needs no
// system support beyond MMX's and counts when reported.
#include "host/exec/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

constexpr ULONG kMmxBit = 1u << 23;       // leaf 1, EDX
constexpr ULONG kSseBit = 1u << 25;       // leaf 1, EDX
constexpr ULONG kSse2Bit = 1u << 26;      // leaf 1, EDX
constexpr ULONG k3DNowBit = 1u << 31;     // leaf 0x80000001, EDX
constexpr ULONG kExtendedFeatures = 0x80000001u;

#if defined(__x86_64__) || defined(__i386__)
// The low word of XCR0: which register state the system saves (only to be
// read once OSXSAVE is known to be set).
unsigned int Xcr0() {
  unsigned int xcr0_lo, xcr0_hi;
  __asm__("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
  return xcr0_lo;
}

// AVX2 counts when leaf 7 reports it and the system saves the wide
// registers: OSXSAVE set, and XCR0 enabling the SSE and AVX state.
bool HasAvx2() {
  constexpr unsigned kOsxsave = 1u << 27, kAvx = 1u << 28, kAvx2 = 1u << 5;
  unsigned int eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  if ((ecx & kOsxsave) == 0 || (ecx & kAvx) == 0) return false;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) || (ebx & kAvx2) == 0) return false;
  return (Xcr0() & 0x6) == 0x6;
}

// AVX-512 (its foundation, F) counts when leaf 7 reports it beside AVX2 and
// XCR0 enables the opmask and upper register state as well (bits 5 to 7).
bool HasAvx512() {
  constexpr unsigned kAvx512f = 1u << 16;
  unsigned int eax, ebx, ecx, edx;
  if (!HasAvx2() || !__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) || (ebx & kAvx512f) == 0) return false;
  return (Xcr0() & 0xE6) == 0xE6;
}
#endif

}  // namespace

ULONG Qv_CpuFeaturesFromCpuid(ULONG edx1, ULONG maxExtended, ULONG edxExtended) {
  ULONG mask = 0;
  if (edx1 & kMmxBit) mask |= QvCPU_MMX;
  if (edx1 & kSseBit) mask |= QvCPU_SSE;
  if (edx1 & kSse2Bit) mask |= QvCPU_SSE2;
  // Leaf 0x80000000 answers the highest extended leaf; below 0x80000000 the
  // processor has none and the word is meaningless.
  if (maxExtended >= kExtendedFeatures && (edxExtended & k3DNowBit)) mask |= QvCPU_3DNow;
  return mask;
}

ULONG detect_cpu_features(void * /*record*/) {
#if defined(__x86_64__) || defined(__i386__)
  unsigned int eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
  ULONG edx1 = edx;
  ULONG maxExtended = __get_cpuid_max(0x80000000u, nullptr);
  ULONG edxExtended = 0;
  if (maxExtended >= kExtendedFeatures && __get_cpuid(kExtendedFeatures, &eax, &ebx, &ecx, &edx))
    edxExtended = edx;
  return Qv_CpuFeaturesFromCpuid(edx1, maxExtended, edxExtended);
#else
  return 0;
#endif
}

BOOL Qv_CpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = HasAvx2();
  return has ? TRUE : FALSE;
#else
  return FALSE;
#endif
}

BOOL Qv_CpuHasAvx512() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = HasAvx512();
  return has ? TRUE : FALSE;
#else
  return FALSE;
#endif
}
