// The display tables' curve (displaywide.h): fitted to the tables' key
// whenever the tables change, and checked against them by the wide lines
// themselves, over every index.
#include <cstdlib>
#include <cstring>

#include "Vls/lib/display/displaywide.h"

using namespace qv::display;

DisplayCurve qv::display::g_curve;

namespace {

// The cubic through m^g at the four Chebyshev points of [1, 2], its
// coefficients solved in double.
bool FitCubic(double g, float cubic[4]) {
  double a[4][5];
  for (int i = 0; i < 4; ++i) {
    const double m = 1.5 + 0.5 * std::cos((2 * i + 1) * 3.14159265358979323846 / 8);
    for (int j = 0; j < 4; ++j) a[i][j] = std::pow(m, j);
    a[i][4] = std::pow(m, g);
  }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    for (int j = 0; j < 5; ++j) std::swap(a[c][j], a[pivot][j]);
    if (a[c][c] == 0.0) return false;
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double f = a[r][c] / a[c][c];
      for (int j = c; j < 5; ++j) a[r][j] -= f * a[c][j];
    }
  }
  for (int c = 0; c < 4; ++c) {
    cubic[c] = float(a[c][4] / a[c][c]);
    if (!std::isfinite(cubic[c])) return false;
  }
  return true;
}

#if defined(__x86_64__)

// Whether the curve gives every entry of the three tables within one
// level, worked out over every index by the wide lines themselves (both
// forms where the processor has AVX-512).
bool WordsMatch(const DisplayCurve &curve, const ULONG *words) {
  for (ULONG i = 0; i < QV_DISPLAY_LUT_ENTRIES; ++i) {
    const UBYTE want[3] = {curve.tables[2][i], curve.tables[1][i], curve.tables[0][i]};
    for (int c = 0; c < 3; ++c)
      if (std::abs(int((words[i] >> (8 * c)) & 0xFF) - int(want[c])) > 1) return false;
  }
  return true;
}
__attribute__((target("avx2,fma"))) bool CurveMatches(const DisplayCurve &curve) {
  constexpr ULONG kRamp = (QV_DISPLAY_LUT_ENTRIES + 15) / 16 * 16;
  alignas(64) float ramp[kRamp];
  alignas(64) ULONG words[kRamp];
  for (ULONG i = 0; i < kRamp; ++i) ramp[i] = float(std::min<ULONG>(i, 4096)) / 4096.0f;
  const FloatBlocksAvx2 blocks(4096.0f, &curve);
  for (ULONG i = 0; i < kRamp; i += 8) {
    const __m256 v = _mm256_load_ps(ramp + i);
    _mm256_store_si256(reinterpret_cast<__m256i *>(words + i), blocks.Pixels(v, v, v));
  }
  if (!WordsMatch(curve, words)) return false;
  if (!Qv_CpuHasAvx512()) return true;
  FloatWordsAvx512(ramp, ramp, ramp, words, kRamp, 4096.0f, curve);
  return WordsMatch(curve, words);
}
#endif

// The curve fitted to the tables' key and checked against them.
void FitCurve(DisplayCurve &curve, float key) {
  curve.usable = false;
#if defined(__x86_64__)
  const double g = key;
  if (!Qv_CpuHasAvx2() || !HasFma() || !std::isfinite(g) || !FitCubic(g, curve.cubic)) return;
  for (int k = 0; k < 16; ++k) {
    curve.octave[k] = k < 13 ? float(256.0 * std::exp2(-k * g)) : 0.0f;
    if (!std::isfinite(curve.octave[k])) return;
  }
  curve.usable = true;  // for the check, which runs the curve
  curve.usable = CurveMatches(curve);
#else
  (void)key;
#endif
}

}  // namespace

BOOL Qv__CheckDisplayCurve() {
  DisplayCurve &curve = g_curve;
  const Qv_DisplayLUT &t = Qv_DisplayTables;
  const UBYTE *tables[3] = {t.red, t.green, t.blue};
  bool same = curve.fitted;
  for (int c = 0; c < 3 && same; ++c) same = std::memcmp(curve.tables[c], tables[c], QV_DISPLAY_LUT_ENTRIES) == 0;
  if (same) return curve.usable;
  for (int c = 0; c < 3; ++c) std::memcpy(curve.tables[c], tables[c], QV_DISPLAY_LUT_ENTRIES);
  curve.fitted = true;
  FitCurve(curve, t.inv_gamma);
  return curve.usable;
}
