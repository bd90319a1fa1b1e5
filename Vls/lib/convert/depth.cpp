// Depth conversion tables and lines.
#include "Vls/lib/convert/depth.h"

#include <cmath>
#include <cstdlib>

#include "Vls/lib/record/image.h"

namespace {

// The depth counts the bits of all channels together: 8 is one byte channel and 24 is three, as 32
// and 96 are for floats.
inline bool IsEightBitDepth(ULONG depth) { return depth == 8 || depth == 24; }
inline bool IsFloatDepth(ULONG depth) { return depth == 32 || depth == 96; }

}  // namespace

void Qv__FillDepthLUT8(float *table, float invGamma) {
  double gamma = 1.0 / static_cast<double>(invGamma);
  // With invGamma 1/2.2 the exponent is 2.2, so entry 128 is about 0.22. Entry 256 lies just above
  // 1.0, and no byte indexes it.
  for (ULONG i = 0; i < QV_DEPTH_LUT8_ENTRIES; ++i)
    table[i] = static_cast<float>(std::pow(i / 255.0, gamma));
}

void Qv__FillDepthLUT32(UBYTE *table, float invGamma) {
  for (ULONG i = 0; i < QV_DEPTH_LUT32_ENTRIES; ++i) {
    // At invGamma 1, entry 2048 gives 128 and entry 4096 gives 256, which the next line holds to
    // 255.
    double v = 256.0 * std::pow(i / 4096.0, static_cast<double>(invGamma));
    table[i] = (v < 255.0) ? static_cast<UBYTE>(v) : 255;
  }
}

BOOL Qv_InitDepthConversionLUTs(Qv_Image *image) {
  if (!image) return 0;
  if (IsEightBitDepth(image->depth)) {
    // An existing table is kept even if inv_gamma has changed since; Qv_CalcDepthConversionLUTs
    // brings it up to date.
    if (!image->depth_lut) {
      image->depth_lut = std::malloc(QV_DEPTH_LUT8_ENTRIES * sizeof(float));
      if (image->depth_lut) Qv__FillDepthLUT8(static_cast<float *>(image->depth_lut), image->inv_gamma);
    }
    return 1;
  }
  if (IsFloatDepth(image->depth)) {
    if (!image->depth_lut2) {
      image->depth_lut2 = std::malloc(QV_DEPTH_LUT32_ENTRIES);
      if (image->depth_lut2) Qv__FillDepthLUT32(static_cast<UBYTE *>(image->depth_lut2), image->inv_gamma);
    }
    return 1;
  }
  return 0;
}

void Qv_CalcDepthConversionLUTs(Qv_Image *image) {
  if (!image) return;
  if (IsEightBitDepth(image->depth) && image->depth_lut)
    Qv__FillDepthLUT8(static_cast<float *>(image->depth_lut), image->inv_gamma);
  else if (IsFloatDepth(image->depth) && image->depth_lut2)
    Qv__FillDepthLUT32(static_cast<UBYTE *>(image->depth_lut2), image->inv_gamma);
}

const float *Qv_DepthLUT8(const Qv_Image *image) {
  // The record keeps ownership, and a refill overwrites the values behind this pointer.
  return image ? static_cast<const float *>(image->depth_lut) : nullptr;
}

const UBYTE *Qv_DepthLUT32(const Qv_Image *image) {
  return image ? static_cast<const UBYTE *>(image->depth_lut2) : nullptr;
}

void Qv__Line8ToFloat(float *out, const UBYTE *in, ULONG count, float invGamma,
                      const float *table) {
  // invGamma is ignored here, so the table must come from the same gamma.
  if (table) {
    for (ULONG i = 0; i < count; ++i) out[i] = table[in[i]];
    return;
  }
  double gamma = 1.0 / static_cast<double>(invGamma);
  // Same arithmetic as Qv__FillDepthLUT8, so both paths agree.
  for (ULONG i = 0; i < count; ++i) out[i] = static_cast<float>(std::pow(in[i] / 255.0, gamma));
}

void Qv__LineFloatTo8(UBYTE *out, const float *in, ULONG count, float exponent) {
  const bool linear = exponent == 1.0f;
  for (ULONG i = 0; i < count; ++i) {
    double f = in[i];
    if (!(f > 0.0)) {  // negative, zero or not a number: black
      out[i] = 0;
      continue;
    }
    double v = (linear ? f : std::pow(f, static_cast<double>(exponent))) * 255.0;
    // The range is checked before the cast because converting an out-of-range double is undefined.
    // Linear 0.5 gives 127.5, stored as 127; infinity gives 255.
    out[i] = !(v > 0.0) ? 0 : (v >= 255.0 ? 255 : static_cast<UBYTE>(v));
  }
}
