// The weighted merge of HDR assembly on vectors of doubles, written once
// over the width: VD is a set of double operations, two wide (SSE2,
// hdr.cpp) or four (AVX2, hdr_avx2.cpp, which includes this file after
// switching its code to AVX2). The operations and their order are those of
// the plain form in hdr.cpp, so every width gives its bits.
//
// Internal linkage throughout: the widths are built from the same text with
// different instruction sets and must not be merged by the linker.
#pragma once

#include "host/exec/types.h"
#include "Vls/lib/convert/hdr.h"

namespace {
namespace hdrwide {

// e^x for x <= 0: see ExpNonPositive in hdr.cpp.
template <class VD>
inline typename VD::D ExpNonPositive(typename VD::D x) {
  using D = typename VD::D;
  const D underflow = VD::lt(x, VD::set(-708.0));
  x = VD::select(underflow, VD::set(-708.0), x);
  const D round = VD::set(6755399441055744.0);
  const D t = VD::add(VD::mul(x, VD::set(1.4426950408889634)), round);
  const D n = VD::sub(t, round);
  const D r = VD::sub(VD::sub(x, VD::mul(n, VD::set(0.6931471803691238))),
                      VD::mul(n, VD::set(1.9082149292705877e-10)));
  static const double kSeries[] = {1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0,
                                   1.0 / 40320.0,    1.0 / 5040.0,    1.0 / 720.0,
                                   1.0 / 120.0,      1.0 / 24.0,      1.0 / 6.0,
                                   0.5,              1.0,             1.0};
  D p = VD::set(1.0 / 479001600.0);
  for (double c : kSeries) p = VD::add(VD::mul(p, r), VD::set(c));
  const D e = VD::mul(p, VD::exponent_of(t));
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
