// Filling the benchmarks' large pictures row by row on the worker pool.
#pragma once

#include <algorithm>

#include "host/exec/types.h"
#include "host/exec/workers.h"

namespace benchrows {

// Runs fill(y) for every row 0 .. height - 1, in bands of 64 rows on the
// worker pool.
template <class Fill>
void ForEachRow(ULONG height, Fill fill) {
  constexpr ULONG kRowsPerBand = 64;
  auto band = [&](ULONG index, ULONG) {
    const ULONG end = std::min(height, (index + 1) * kRowsPerBand);
    for (ULONG y = index * kRowsPerBand; y < end; ++y) fill(y);
  };
  Qv_RunBandsWith((height + kRowsPerBand - 1) / kRowsPerBand, band);
}

}  // namespace benchrows
