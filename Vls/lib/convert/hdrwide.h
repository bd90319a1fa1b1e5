// The weighted merge of HDR assembly on vectors of doubles, written once
// over the width: VD is a set of double operations, two wide (SSE2,
// hdr.cpp) or four (AVX2, hdr_avx2.cpp, which includes this file after
// switching its code to AVX2). The operations and their order are those of
// the plain form in hdr.cpp, so every width gives its bits.
//
// Internal linkage throughout: the widths are built from the same text with
// different instruction sets and must not be merged by the linker.
#pragma once

#include <cstdint>

#include "host/exec/types.h"
#include "Vls/lib/convert/hdr.h"

namespace {
namespace hdrwide {

// 2^(j / 32) for j = 0 ... 31, each the double nearest the exact value.
alignas(32) inline constexpr double kExp2Fractions[32] = {
    1.0, 1.0218971486541166, 1.0442737824274138, 1.0671404006768237,
    1.0905077326652577, 1.1143867425958924, 1.1387886347566916, 1.1637248587775775,
    1.189207115002721, 1.215247359980469, 1.241857812073484, 1.2690509571917332,
    1.2968395546510096, 1.3252366431597413, 1.3542555469368927, 1.383909881963832,
    1.4142135623730951, 1.4451808069770467, 1.4768261459394993, 1.5091644275934228,
    1.5422108254079407, 1.5759808451078865, 1.6104903319492543, 1.645755478153965,
    1.681792830507429, 1.718619298122478, 1.7562521603732995, 1.7947090750031072,
    1.8340080864093424, 1.8741676341103, 1.9152065613971474, 1.9571441241754002};

// The constants of e^x for x <= 0 (ExpNonPositive in hdr.cpp, and below):
// x = (n / 32) ln 2 + r with |r| <= ln 2 / 64, n = 32 k + j, and
// e^x = 2^k 2^(j / 32) e^r, e^r by its series to the 6th power (its
// error below 1e-17; what is left is rounding, a few units of the last bit).
constexpr double kExpLog2eTimes32 = 1.4426950408889634 * 32.0;
constexpr double kExpLn2HiBy32 = 0.6931471803691238 / 32.0;      // ln 2 / 32 in two parts, so
constexpr double kExpLn2LoBy32 = 1.9082149292705877e-10 / 32.0;  // that n ln 2 / 32 is exact enough
constexpr double kExpRound = 6755399441055744.0;                  // 1.5 x 2^52: rounds to a whole number
// Added to the bits of t = n + 1.5 x 2^52: n + 1023 x 32 >= 0 for every
// x >= -708, its low 5 bits are j, the rest k + 1023 (the biased exponent).
constexpr uint64_t kExpBias = 1023u * 32u;

// e^x for x <= 0, the steps of ExpNonPositive in hdr.cpp in its order.
template <class VD>
inline typename VD::D ExpNonPositive(typename VD::D x) {
  using D = typename VD::D;
  const D underflow = VD::lt(x, VD::set(-708.0));
  x = VD::select(underflow, VD::set(-708.0), x);
  const D round = VD::set(kExpRound);
  const D t = VD::add(VD::mul(x, VD::set(kExpLog2eTimes32)), round);
  const D n = VD::sub(t, round);
  const D r = VD::sub(VD::sub(x, VD::mul(n, VD::set(kExpLn2HiBy32))), VD::mul(n, VD::set(kExpLn2LoBy32)));
  D p = VD::set(1.0 / 720.0);
  for (double c : {1.0 / 120.0, 1.0 / 24.0, 1.0 / 6.0, 0.5, 1.0, 1.0}) p = VD::add(VD::mul(p, r), VD::set(c));
  const D e = VD::mul(VD::mul(p, VD::fraction_of(t)), VD::whole_of(t));
  return VD::andnot(underflow, e);
}

template <class VD>
inline typename VD::D Weight(typename VD::D v, typename VD::D threshold,
                             typename VD::D inverseThreshold) {
  using D = typename VD::D;
  const D d = VD::sub(VD::set(QV_HDR_WEIGHT_CENTRE), v);
  const D x = VD::mul(VD::mul(VD::set(-QV_HDR_WEIGHT_WIDTH), d), d);
  const D w = VD::mul(VD::set(QV_HDR_WEIGHT_PEAK), ExpNonPositive<VD>(x));
  // max hands back its second operand for NaN, as the plain form's test does.
  const D positive = VD::max(v, VD::set(0.0));
  const D fallen = VD::mul(w, VD::mul(positive, inverseThreshold));
  return VD::select(VD::lt(v, threshold), fallen, w);
}

// acc = (1 - w) acc + w (v ratio) over whole vectors; returns the values done.
template <class VD>
ULONG MergeBlocks(float *acc, const float *values, ULONG count, double ratio, double threshold,
                  double inverse) {
  using D = typename VD::D;
  const D vt = VD::set(threshold), vinv = VD::set(inverse), vratio = VD::set(ratio);
  const D one = VD::set(1.0);
  ULONG x = 0;
  for (; x + VD::kCount <= count; x += VD::kCount) {
    const D v = VD::load_floats(values + x);
    const D a = VD::load_floats(acc + x);
    const D w = Weight<VD>(v, vt, vinv);
    VD::store_floats(acc + x, VD::add(VD::mul(VD::sub(one, w), a), VD::mul(w, VD::mul(v, vratio))));
  }
  return x;
}

}  // namespace hdrwide
}  // namespace
