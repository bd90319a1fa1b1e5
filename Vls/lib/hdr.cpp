// The weighted merge of HDR assembly.
#include "Vls/lib/hdr.h"

#include <algorithm>
#include <cmath>

#include "Vls/lib/depth.h"
#include "Vls/lib/image.h"

double Qv__HDRWeight(double v, float threshold) {
  double d = QV_HDR_WEIGHT_CENTRE - v;
  double w = QV_HDR_WEIGHT_PEAK * std::exp(-QV_HDR_WEIGHT_WIDTH * d * d);
  // A threshold of 0 (or below) turns the fall-off off; a negative value,
  // which only a float exposure can hold, weighs nothing rather than pulling
  // the result away from itself.
  if (threshold > 0.0f && v < threshold) w = w * std::max(v, 0.0) / threshold;
  return w;
}

void Qv__MergeHDRLine32f(float *acc, const float *values, ULONG count, double ratio,
                         float threshold) {
  for (ULONG x = 0; x < count; ++x) {
    double v = values[x];
    double w = Qv__HDRWeight(v, threshold);
    acc[x] = static_cast<float>((1.0 - w) * acc[x] + w * (v * ratio));
  }
}

namespace {

// The per-value part of the 8-bit merge, done once for each byte value: the
// same arithmetic as the float line.
struct ByteWeights {
  double keep[256], add[256];
  ByteWeights(double ratio, float threshold, const float *lut) {
    for (int b = 0; b < 256; ++b) {
      double v = lut[b];
      double w = Qv__HDRWeight(v, threshold);
      keep[b] = 1.0 - w;
      add[b] = w * (v * ratio);
    }
  }
  void Merge(float *acc, const UBYTE *values, ULONG count) const {
    for (ULONG x = 0; x < count; ++x) {
      UBYTE b = values[x];
      acc[x] = static_cast<float>(keep[b] * acc[x] + add[b]);
    }
  }
};

}  // namespace

void Qv__MergeHDRLine8(float *acc, const UBYTE *values, ULONG count, double ratio,
                       float threshold, const float *lut) {
  ByteWeights(ratio, threshold, lut).Merge(acc, values, count);
}

BOOL Qv__MergeHDRExposure(Qv_Image *reference, Qv_Image *exposure, double ratio,
                          float threshold) {
  if (!reference || !exposure || reference->depth != 96) return 0;
  if (exposure->depth != 24 && exposure->depth != 96) return 0;
  float *const *acc[3] = {reference->fdata_r, reference->fdata_g, reference->fdata_b};
  if (!acc[0] || !acc[1] || !acc[2]) return 0;
  const ULONG width = std::min(reference->width, exposure->width);
  const ULONG height = std::min(reference->height, exposure->height);

  if (exposure->depth == 96) {
    float *const *in[3] = {exposure->fdata_r, exposure->fdata_g, exposure->fdata_b};
    if (!in[0] || !in[1] || !in[2]) return 0;
    for (ULONG y = 0; y < height; ++y)
      for (int c = 0; c < 3; ++c) Qv__MergeHDRLine32f(acc[c][y], in[c][y], width, ratio, threshold);
    return 1;
  }

  UBYTE *const *in[3] = {exposure->data_r, exposure->data_g, exposure->data_b};
  if (!in[0] || !in[1] || !in[2]) return 0;
  Qv_InitDepthConversionLUTs(exposure);
  float own[QV_DEPTH_LUT8_ENTRIES];
  const float *lut = Qv_DepthLUT8(exposure);
  if (!lut) {  // the table could not be kept with the record
    Qv__FillDepthLUT8(own, exposure->inv_gamma);
    lut = own;
  }
  const ByteWeights weights(ratio, threshold, lut);
  for (ULONG y = 0; y < height; ++y)
    for (int c = 0; c < 3; ++c) weights.Merge(acc[c][y], in[c][y], width);
  return 1;
}
