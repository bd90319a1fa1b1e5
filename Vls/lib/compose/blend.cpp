// Layer blending lines (8-bit and float), the tone table and the vignette.

// The program never traps on floating-point exceptions, so the compiler may
// work out both sides of a select in the weight formulas and turn them into
// vector code; the values are the same either way.
#pragma GCC optimize("no-trapping-math")
#include "Vls/lib/compose/blend.h"

#include <algorithm>
#include <cstdlib>

#include "Vls/lib/compose/blendformulas.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/compose/vectorclones.h"

using namespace qv::blend;

namespace {

// t pulled towards b by one weight for the whole line.
QV_VECTOR_CLONES
void MixLine8(UBYTE *t, const UBYTE *b, uint32_t w, LONG count) {
  for (LONG i = 0; i < count; ++i) t[i] = Channel<UBYTE>::Mix(t[i], b[i], w);
}

// t pulled towards b by a weight per pixel.
QV_VECTOR_CLONES
void MixLineWeights8(UBYTE *t, const UBYTE *b, const uint32_t *w, LONG count) {
  for (LONG i = 0; i < count; ++i) t[i] = Channel<UBYTE>::Mix(t[i], b[i], w[i]);
}

// t pulled towards b by a weight per pixel (float).
void MixLineWeights(float *t, const float *b, const float *w, LONG count) {
  for (LONG i = 0; i < count; ++i) t[i] = Channel<float>::Mix(t[i], b[i], w[i]);
}
// The byte overload shares its name with the float one, so MixByWeights makes one call for both
// element types and the weight type picks the version.
void MixLineWeights(UBYTE *t, const UBYTE *b, const uint32_t *w, LONG count) {
  MixLineWeights8(t, b, w, count);
}

// The three channels pulled towards below by weight(i) for pixel i. The
// weights are worked out a block at a time, so the mixing runs as vector
// code whatever the weight costs.
template <class T, class WeightOf>
void MixByWeights(T *tR, T *tG, T *tB, const T *bR, const T *bG, const T *bB, LONG count,
                  WeightOf weight) {
  // The weights sit in a fixed array on the stack, so a line of any length needs no allocation.
  constexpr LONG kBlock = 512;
  typename Channel<T>::Weight w[kBlock];
  for (LONG start = 0; start < count; start += kBlock) {
    // The last block takes what is left: a count of 1300 runs as 512, 512 and 276 pixels.
    const LONG n = std::min(kBlock, count - start);
    // The weight function gets the pixel's index in the whole line, while w restarts at 0 for each
    // block. Passing i alone would repeat the first block's weights along the line.
    for (LONG i = 0; i < n; ++i) w[i] = weight(start + i);
    MixLineWeights(tR + start, bR + start, w, n);
    MixLineWeights(tG + start, bG + start, w, n);
    MixLineWeights(tB + start, bB + start, w, n);
  }
}

// Float tone weights of count pixels by the mean of the pixels below.
QV_VECTOR_CLONES
void ToneWeights32f(const float *bR, const float *bG, const float *bB, float *w, LONG count,
                    double kH, double kM, double kS) {
  for (LONG i = 0; i < count; ++i) {
    // The sum is taken in double and not clamped, so float pixels above 1 give a mean above 1.
    // Pixels of 0.2, 0.4 and 0.6 give 0.4.
    const double m = (double(bR[i]) + double(bG[i]) + double(bB[i])) * 0.3333333333333333;
    w[i] = ToneWeight32f(m, kH, kM, kS);
  }
}

// Works out the vignette shape from the layer's settings afresh for each line, then mixes the
// three channels towards the rows below by one weight per pixel. x and y are the position of the
// line's first pixel, in the coordinates the shape is built for from the layer's width and height.
template <class T>
void Vignette(const Qv_BlendLayer *layer, T *tR, T *tG, T *tB, const T *bR, const T *bG,
              const T *bB, LONG x, LONG y, LONG count) {
  using C = Channel<T>;
  // The vignette line functions can be called without going through the blend functions, so the
  // empty line is caught here too.
  if (count <= 0) return;
  const VignetteShape shape =
      MakeVignetteShape(layer->vignette_mode, layer->vignette_size, layer->vignette_softness,
                        layer->vignette_invert, layer->width, layer->height);
  if (shape.mode == 1) {
    const typename C::Weight step = C::StepFor(shape.soft);
    // The row's part of the weight is the same for every pixel of the line, so it is worked out
    // once and handed to RectWeight with the same step.
    const typename C::Weight vy = RectRowWeight<T>(shape, y, step);
    MixByWeights(tR, tG, tB, bR, bG, bB, count,
                 [&](LONG i) { return RectWeight<T>(shape, int64_t(x) + i, vy, step); });
  } else if (shape.mode == 2 || shape.mode == 3) {
    MixByWeights(tR, tG, tB, bR, bG, bB, count, [&](LONG i) {
      // x is widened before i is added, so the sum cannot overflow 32 bits.
      const int64_t d = RadialDistance(shape, int64_t(x) + i, y);
      // The choice is made at compile time because the two branches return different weight types;
      // with a plain if the lambda would have no single return type.
      if constexpr (std::is_same_v<T, UBYTE>)
        return RadialWeight8(shape, d);
      else
        return RadialWeight32f(shape, d);
    });
  }
  // Mode 0 (and unknown modes): nothing.
}

}  // namespace

// Fills the layer's table of tone weights, indexed by the sum of the three bytes below. The buffer
// is allocated on first use and overwritten in place later. When the allocation fails the flag
// stays as it was and the pointer stays null, so the next toned line tries again.
void Qv__BuildToneTableFor(Qv_BlendLayer *layer, ULONG highlight, ULONG midtone, ULONG shadow) {
  if (layer->tone_buffer == nullptr) return;
  if (*layer->tone_buffer == nullptr) {
    // malloc: the record frees its tone buffer with a plain free.
    *layer->tone_buffer = static_cast<UBYTE *>(std::malloc(QV_TONE_TABLE_BYTES));
    if (*layer->tone_buffer == nullptr) return;
  }
  // Opacities run to 256 but the table works with at most 255, so 255 and 256 give the same
  // entries. The limit is applied while the value is still unsigned, so a huge one cannot turn
  // negative.
  const int32_t h = int32_t(std::min<ULONG>(highlight, 255));
  const int32_t m = int32_t(std::min<ULONG>(midtone, 255));
  const int32_t s = int32_t(std::min<ULONG>(shadow, 255));
  UBYTE *table = *layer->tone_buffer;
  // Three bytes sum to at most 3 x 255 = 765, which makes 766 entries.
  for (int32_t i = 0; i < 766; ++i) table[i] = ToneTableEntry(i, h, m, s);
  // The two entries past the largest sum repeat the last real one, so the table is filled up to
  // index 767.
  table[766] = table[767] = table[765];
  // Cleared only after the table is complete; while it is set, Qv__BlendLine rebuilds the table
  // before using it.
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

// Runs the stages in a fixed order, each working on the top rows the one before left; the rows
// below are only read. Returns how many of the first three stages ran, 0 to 3. The vignette is not
// counted.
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
    // 256 is the opaque value, which leaves the channel as it is.
    if (k[c] == 256) continue;
    MixLine8(t[c], b[c], OpacityWeight(k[c]), count);
    channel_pass = true;
  }
  // Adds 0 or 1: red and blue both below 256 still count as one pass.
  passes += channel_pass;

  // 2. HSV recombination: the hue opacity only switches it on.
  if (hue != 256 || saturation != 256 || value != 256) {
    // Multiplying by 257 stretches 0..255 to 0..65535: 128 becomes 32896, and both 255 and 256
    // become 65535. With hue at 100 and the other two at 256 the stage therefore runs with both
    // factors at 65535.
    const int32_t kS = int32_t(std::min<ULONG>(saturation, 255) * 257);
    const int32_t kV = int32_t(std::min<ULONG>(value, 255) * 257);
    for (LONG i = 0; i < count; ++i) HsvRecombine8(tR[i], tG[i], tB[i], bR[i], bG[i], bB[i], kS, kV);
    ++passes;
  }

  // 3. Tone by the brightness below, through the layer's table.
  if (highlight != 256 || midtone != 256 || shadow != 256) {
    // A layer with no place for a table ends the line here, before the vignette.
    if (layer->tone_buffer == nullptr) return passes;
    // An existing table is reused whatever opacities are passed in, so code that changes them must
    // set the flag or call Qv__BuildToneTable.
    if (*layer->tone_buffer == nullptr || (layer->tone_flag && *layer->tone_flag))
      Qv__BuildToneTableFor(layer, highlight, midtone, shadow);
    const UBYTE *table = *layer->tone_buffer;
    if (table == nullptr) return passes;  // no memory: no tone and no vignette
    // The bytes are added as ints, so the sum does not wrap: 200, 200 and 200 look up entry 600.
    // The entry is scaled by 257 to the same 0..65535 range as above.
    MixByWeights(tR, tG, tB, bR, bG, bB, count,
                 [&](LONG i) { return uint32_t(table[bR[i] + bG[i] + bB[i]]) * 257; });
    ++passes;
  }

  // 4. Vignette.
  Qv__VignetteLine(layer, tR, tG, tB, bR, bG, bB, x, y, count);
  return passes;
}

// The float line has only the tone and vignette stages and needs no table, since each pixel's tone
// weight is computed directly. Returns 1 when the tone stage ran, else 0, whatever the vignette
// did.
LONG Qv__BlendLine32f(const Qv_BlendLayer *layer, float *tR, float *tG, float *tB,
                      const float *bR, const float *bG, const float *bB, LONG x, LONG y,
                      LONG count, ULONG highlight, ULONG midtone, ULONG shadow) {
  if (count <= 0) return 0;
  LONG toned = 0;
  if (highlight != 256 || midtone != 256 || shadow != 256) {
    // 0.00390625 is 1/256, so an opacity becomes a strength of pull towards the pixels below: 256
    // gives 0, 64 gives 0.75 and 0 gives 1.
    const double kH = (256.0 - double(highlight)) * 0.00390625;
    const double kM = (256.0 - double(midtone)) * 0.00390625;
    const double kS = (256.0 - double(shadow)) * 0.00390625;
    constexpr LONG kBlock = 512;
    float w[kBlock];
    for (LONG start = 0; start < count; start += kBlock) {
      const LONG n = std::min(kBlock, count - start);
      ToneWeights32f(bR + start, bG + start, bB + start, w, n, kH, kM, kS);
      MixLineWeights(tR + start, bR + start, w, n);
      MixLineWeights(tG + start, bG + start, w, n);
      MixLineWeights(tB + start, bB + start, w, n);
    }
    toned = 1;
  }
  Qv__VignetteLine32f(layer, tR, tG, tB, bR, bG, bB, x, y, count);
  return toned;
}

// ---- on image records ------------------------------------------------------

Qv_BlendLayer Qv__BlendLayerOf(Qv_Image *layer) {
  // The sizes and vignette settings are copied, but the tone buffer and flag are pointers into the
  // record. A table built through the settings thus stays with the layer for later lines, and the
  // settings must not outlive it. The layer must not be null; the callers below check that.
  Qv_BlendLayer settings;
  settings.width = layer->width;
  settings.height = layer->height;
  settings.vignette_mode = layer->vignette_mode;
  settings.vignette_size = layer->vignette_size;
  settings.vignette_softness = layer->vignette_softness;
  settings.vignette_invert = layer->vignette_invert;
  settings.tone_buffer = &layer->tone_buffer;
  settings.tone_flag = &layer->tone_flag;
  return settings;
}

// The opacities come from the arguments, not from the record. The settings are not const because
// the blend may build the layer's tone table through them.
LONG Qv__BlendLayerLine(Qv_Image *layer, UBYTE *tR, UBYTE *tG, UBYTE *tB, const UBYTE *bR,
                        const UBYTE *bG, const UBYTE *bB, LONG x, LONG y, LONG count, ULONG red,
                        ULONG green, ULONG blue, ULONG hue, ULONG saturation, ULONG value,
                        ULONG highlight, ULONG midtone, ULONG shadow) {
  if (!layer) return 0;
  Qv_BlendLayer settings = Qv__BlendLayerOf(layer);
  return Qv__BlendLine(&settings, tR, tG, tB, bR, bG, bB, x, y, count, red, green, blue, hue,
                       saturation, value, highlight, midtone, shadow);
}

// Takes the same argument list as the 8-bit version, but the six unnamed opacities, channel and
// HSV, have no effect on float lines.
LONG Qv__BlendLayerLine32f(Qv_Image *layer, float *tR, float *tG, float *tB, const float *bR,
                           const float *bG, const float *bB, LONG x, LONG y, LONG count, ULONG,
                           ULONG, ULONG, ULONG, ULONG, ULONG, ULONG highlight, ULONG midtone,
                           ULONG shadow) {
  if (!layer) return 0;
  const Qv_BlendLayer settings = Qv__BlendLayerOf(layer);
  return Qv__BlendLine32f(&settings, tR, tG, tB, bR, bG, bB, x, y, count, highlight, midtone,
                          shadow);
}

// Rebuilds from the record's own opacities at once, whether or not the flag is set.
void Qv__BuildToneTable(Qv_Image *layer) {
  if (!layer) return;
  Qv_BlendLayer settings = Qv__BlendLayerOf(layer);
  Qv__BuildToneTableFor(&settings, layer->opacity[QvOpacity_Highlight],
                        layer->opacity[QvOpacity_Midtone], layer->opacity[QvOpacity_Shadow]);
}

// Applies the vignette alone, without the opacity stages; the result is 0 with or without a layer,
// so it says nothing about whether pixels changed.
LONG Qv__VignetteLayerLine(Qv_Image *layer, UBYTE *tR, UBYTE *tG, UBYTE *tB, const UBYTE *bR,
                           const UBYTE *bG, const UBYTE *bB, LONG x, LONG y, LONG count) {
  if (!layer) return 0;
  const Qv_BlendLayer settings = Qv__BlendLayerOf(layer);
  return Qv__VignetteLine(&settings, tR, tG, tB, bR, bG, bB, x, y, count);
}

LONG Qv__VignetteLayerLine32f(Qv_Image *layer, float *tR, float *tG, float *tB, const float *bR,
                              const float *bG, const float *bB, LONG x, LONG y, LONG count) {
  if (!layer) return 0;
  const Qv_BlendLayer settings = Qv__BlendLayerOf(layer);
  return Qv__VignetteLine32f(&settings, tR, tG, tB, bR, bG, bB, x, y, count);
}
