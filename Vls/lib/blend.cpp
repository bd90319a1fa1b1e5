// Layer blending lines (8-bit and float), the tone table and the vignette.
#include "Vls/lib/blend.h"

#include <algorithm>
#include <cstdlib>

#include "Vls/lib/blendformulas.h"

using namespace qv::blend;

namespace {

// t pulled towards b by one weight for the whole line.
template <class T>
void MixLine(T *t, const T *b, typename Channel<T>::Weight w, LONG count) {
  for (LONG i = 0; i < count; ++i) t[i] = Channel<T>::Mix(t[i], b[i], w);
}

// Pulls the line towards the pixels below by a weight that depends on position. The shape is made
// once per line from the layer's settings.
template <class T>
void Vignette(const Qv_BlendLayer *layer, T *tR, T *tG, T *tB, const T *bR, const T *bG,
              const T *bB, LONG x, LONG y, LONG count) {
  using C = Channel<T>;
  if (count <= 0) return;
  const VignetteShape shape =
      MakeVignetteShape(layer->vignette_mode, layer->vignette_size, layer->vignette_softness,
                        layer->vignette_invert, layer->width, layer->height);
  auto apply = [&](LONG i, typename C::Weight v) {
    tR[i] = C::Mix(tR[i], bR[i], v);
    tG[i] = C::Mix(tG[i], bG[i], v);
    tB[i] = C::Mix(tB[i], bB[i], v);
  };
  if (shape.mode == 1) {
    const typename C::Weight step = C::StepFor(shape.soft);
    // The row's share of the weight is the same along the whole line, so it is computed once; only
    // the column part varies in the loop.
    const typename C::Weight vy = RectRowWeight<T>(shape, y, step);
    for (LONG i = 0; i < count; ++i) apply(i, RectWeight<T>(shape, int64_t(x) + i, vy, step));
  } else if (shape.mode == 2 || shape.mode == 3) {
    for (LONG i = 0; i < count; ++i) {
      // The position is widened to 64 bits before adding, so a line far to the right cannot wrap.
      const int64_t d = RadialDistance(shape, int64_t(x) + i, y);
      if constexpr (std::is_same_v<T, UBYTE>)
        apply(i, RadialWeight8(shape, d));
      else
        apply(i, RadialWeight32f(shape, d));
    }
  }
  // Mode 0 (and unknown modes): nothing.
}

}  // namespace

// Fills the 8-bit tone table, indexed by the sum of the three channels below: 0 to 3 x 255 = 765,
// hence 766 entries. The table stays in the layer's buffer and serves later lines until the flag
// asks for a new one.
void Qv__BuildToneTableFor(Qv_BlendLayer *layer, ULONG highlight, ULONG midtone, ULONG shadow) {
  if (layer->tone_buffer == nullptr) return;
  if (*layer->tone_buffer == nullptr) {
    // malloc: the record frees its tone buffer with a plain free.
    *layer->tone_buffer = static_cast<UBYTE *>(std::malloc(QV_TONE_TABLE_BYTES));
    if (*layer->tone_buffer == nullptr) return;
  }
  // Opaque is 256 elsewhere but the table works with bytes, so 255 and 256 build the same table.
  const int32_t h = int32_t(std::min<ULONG>(highlight, 255));
  const int32_t m = int32_t(std::min<ULONG>(midtone, 255));
  const int32_t s = int32_t(std::min<ULONG>(shadow, 255));
  UBYTE *table = *layer->tone_buffer;
  for (int32_t i = 0; i < 766; ++i) table[i] = ToneTableEntry(i, h, m, s);
  // The two bytes past the last possible sum repeat its entry.
  table[766] = table[767] = table[765];
  // Cleared only once the table is complete; after a failed allocation the flag stays as it was.
  if (layer->tone_flag) *layer->tone_flag = 0;
}

LONG Qv__VignetteLine(const Qv_BlendLayer *layer, UBYTE *tR, UBYTE *tG, UBYTE *tB,
                      const UBYTE *bR, const UBYTE *bG, const UBYTE *bB, LONG x, LONG y,
                      LONG count) {
  Vignette<UBYTE>(layer, tR, tG, tB, bR, bG, bB, x, y, count);
  return 0;
}

LONG Qv__VignetteLine32f(const Qv_BlendLayer *layer, float *tR, float *tG, float *tB,
                         const float *bR, const float *bG, const float *bB, LONG x, LONG y,
                         LONG count) {
  Vignette<float>(layer, tR, tG, tB, bR, bG, bB, x, y, count);
  return 0;
}

// Each stage works on the result of the one before, so their order matters. An opacity of 256
// means untouched. The result counts the stages that ran, with the channel opacities as one and
// the vignette left out: red 128 and highlight 100, all others 256, gives 2.
LONG Qv__BlendLine(Qv_BlendLayer *layer, UBYTE *tR, UBYTE *tG, UBYTE *tB, const UBYTE *bR,
                   const UBYTE *bG, const UBYTE *bB, LONG x, LONG y, LONG count, ULONG red,
                   ULONG green, ULONG blue, ULONG hue, ULONG saturation, ULONG value,
                   ULONG highlight, ULONG midtone, ULONG shadow) {
  if (count <= 0) return 0;
  LONG passes = 0;

  // 1. Channel opacities, one pass per channel that is not opaque.
  UBYTE *t[3] = {tR, tG, tB};
  const UBYTE *b[3] = {bR, bG, bB};
  const ULONG k[3] = {red, green, blue};
  bool channel_pass = false;
  for (int c = 0; c < 3; ++c) {
    if (k[c] == 256) continue;
    MixLine<UBYTE>(t[c], b[c], OpacityWeight(k[c]), count);
    channel_pass = true;
  }
  passes += channel_pass;

  // 2. HSV recombination: the hue opacity only switches it on.
  if (hue != 256 || saturation != 256 || value != 256) {
    // Times 257 spreads a byte over 16 bits: 255 becomes 65535 and 128 becomes 32896. The clamp
    // gives 256 the full weight too, which matters when only one of the three opacities is
    // lowered.
    const int32_t kS = int32_t(std::min<ULONG>(saturation, 255) * 257);
    const int32_t kV = int32_t(std::min<ULONG>(value, 255) * 257);
    for (LONG i = 0; i < count; ++i) HsvRecombine8(tR[i], tG[i], tB[i], bR[i], bG[i], bB[i], kS, kV);
    ++passes;
  }

  // 3. Tone by the brightness below, through the layer's table.
  if (highlight != 256 || midtone != 256 || shadow != 256) {
    if (layer->tone_buffer == nullptr) return passes;
    // The table does not record the opacities it was built from. Code that changes them must set
    // the flag, or the old table goes on being used.
    if (*layer->tone_buffer == nullptr || (layer->tone_flag && *layer->tone_flag))
      Qv__BuildToneTableFor(layer, highlight, midtone, shadow);
    const UBYTE *table = *layer->tone_buffer;
    if (table == nullptr) return passes;  // no memory: no tone and no vignette
    for (LONG i = 0; i < count; ++i) {
      // The pixel below picks the weight: (200, 100, 50) reads entry 350. An entry of 255 becomes
      // the weight 65535.
      const uint32_t w = uint32_t(table[bR[i] + bG[i] + bB[i]]) * 257;
      tR[i] = Channel<UBYTE>::Mix(tR[i], bR[i], w);
      tG[i] = Channel<UBYTE>::Mix(tG[i], bG[i], w);
      tB[i] = Channel<UBYTE>::Mix(tB[i], bB[i], w);
    }
    ++passes;
  }

  // 4. Vignette.
  Qv__VignetteLine(layer, tR, tG, tB, bR, bG, bB, x, y, count);
  return passes;
}

// Float lines get only tone and vignette here. The result is 1 when the tone stage ran, whatever
// the vignette did.
LONG Qv__BlendLine32f(const Qv_BlendLayer *layer, float *tR, float *tG, float *tB,
                      const float *bR, const float *bG, const float *bB, LONG x, LONG y,
                      LONG count, ULONG highlight, ULONG midtone, ULONG shadow) {
  if (count <= 0) return 0;
  LONG toned = 0;
  if (highlight != 256 || midtone != 256 || shadow != 256) {
    // 0.00390625 is 1/256, so opacity is turned into the strength of the pull towards the pixel
    // below: 256 gives 0, 64 gives 0.75 and 0 gives 1.
    const double kH = (256.0 - double(highlight)) * 0.00390625;
    const double kM = (256.0 - double(midtone)) * 0.00390625;
    const double kS = (256.0 - double(shadow)) * 0.00390625;
    for (LONG i = 0; i < count; ++i) {
      // The mean of the channels below, where the 8-bit path uses their sum: (0.2, 0.4, 0.6) gives
      // about 0.4. The weight is computed per pixel, without a table.
      const double m = (double(bR[i]) + double(bG[i]) + double(bB[i])) * 0.3333333333333333;
      const float w = ToneWeight32f(m, kH, kM, kS);
      tR[i] = Channel<float>::Mix(tR[i], bR[i], w);
      tG[i] = Channel<float>::Mix(tG[i], bG[i], w);
      tB[i] = Channel<float>::Mix(tB[i], bB[i], w);
    }
    toned = 1;
  }
  Qv__VignetteLine32f(layer, tR, tG, tB, bR, bG, bB, x, y, count);
  return toned;
}
