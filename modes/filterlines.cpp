// The row loops of the line-sampling filters (filterlines.h).
#include "modes/filterlines.h"

#include "Vls/lib/compose/vectorclones.h"

namespace qv::modes {

// Sums rows of samples and turns the sums into means; MeanOfOffsets adds one row per offset, then
// divides or scales once. Sum and source must not overlap, as __restrict promises.
QV_VECTOR_CLONES void AddRow(LONG *__restrict sum, const UBYTE *__restrict src, LONG n) {
  for (LONG i = 0; i < n; ++i) sum[i] += LONG(src[i]);
}
QV_VECTOR_CLONES void AddRow(double *__restrict sum, const float *__restrict src, LONG n) {
  for (LONG i = 0; i < n; ++i) sum[i] += double(src[i]);
}

QV_VECTOR_CLONES void DivideRow(const LONG *__restrict sum, UBYTE *__restrict out,
                                const FloorDivider &d, LONG n) {
  // For d = 3, m is 2863311531 and shift 33, so a sum of 10 gives 3.
  const uint32_t m = uint32_t(d.m);
  const int shift = d.shift;
  for (LONG i = 0; i < n; ++i) out[i] = UBYTE((uint64_t(uint32_t(sum[i])) * m) >> shift);
}

QV_VECTOR_CLONES void ScaleRow(const double *__restrict sum, float *__restrict out,
                               double reciprocal, LONG n) {
  for (LONG i = 0; i < n; ++i) out[i] = float(sum[i] * reciprocal);
}

}  // namespace qv::modes
