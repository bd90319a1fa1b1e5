// HSVBlurMode: the pixel's hue and saturation with the box blur's value
// (BlurMode.h).
#include "Vls/lib/compose/hsv8.h"
#include "Vls/lib/compose/vectorclones.h"
#include "modes/BlurMode.h"
#include "modes/classes.h"
#include "modes/filterlines.h"

namespace qv::modes {

namespace {

// Hue and saturation of each pixel (r, g, b), with the value of the blurred
// pixel (vr, vg, vb), written over the latter: the one integer HSV
// conversion (hsv8.h; a grey pixel comes out as (v, v, v)). On 32-bit
// values, so a vector unit runs it.
QV_VECTOR_CLONES void HsvWithValue32(const int32_t *__restrict r, const int32_t *__restrict g,
                                     const int32_t *__restrict b, int32_t *__restrict vr,
                                     int32_t *__restrict vg, int32_t *__restrict vb, LONG n) {
  for (LONG i = 0; i < n; ++i) {
    const int32_t v = std::max(std::max(vr[i], vg[i]), vb[i]);
    const qv::blend::Hsv8 hsv = qv::blend::ToHsv8(r[i], g[i], b[i]);
    // The hue is 0..359 already: its sector without the modulo.
    const qv::blend::HueSector sector{uint8_t(hsv.hue / 60), uint8_t((hsv.hue % 60) * 256 / 60)};
    int32_t rgb[3];
    qv::blend::FromSectorHsv8(sector, hsv.sat, v, rgb);
    vr[i] = rgb[0], vg[i] = rgb[1], vb[i] = rgb[2];
  }
}

}  // namespace

void HsvWithValueRow(const UBYTE *r, const UBYTE *g, const UBYTE *b, UBYTE *out_r, UBYTE *out_g,
                     UBYTE *out_b, LONG n) {
  constexpr LONG kChunk = 256;
  int32_t pr[kChunk], pg[kChunk], pb[kChunk], vr[kChunk], vg[kChunk], vb[kChunk];
  for (LONG at = 0; at < n; at += kChunk) {
    const LONG m = std::min(kChunk, n - at);
    for (LONG i = 0; i < m; ++i) {
      pr[i] = r[at + i], pg[i] = g[at + i], pb[i] = b[at + i];
      vr[i] = out_r[at + i], vg[i] = out_g[at + i], vb[i] = out_b[at + i];
    }
    HsvWithValue32(pr, pg, pb, vr, vg, vb, m);
    for (LONG i = 0; i < m; ++i)
      out_r[at + i] = UBYTE(vr[i]), out_g[at + i] = UBYTE(vg[i]), out_b[at + i] = UBYTE(vb[i]);
  }
}

}  // namespace qv::modes

namespace {

using namespace qv::modes;

// 8-bit colour only; other depths keep the plain blur. The pixel is read
// from the rows of the pass, the picture the blur was made from.
IPTR HsvBand(Qv_Object *, Qv_ModeBandMsg *msg) {
  if (!RunBaseBand(msg)) return 0;
  if (DepthOf(msg->band->image) != Depth::Colour8) return 1;
  const Qv_ModePass *pass = PassOf(*msg);
  const Qv_BandView<UBYTE> v = Qv_ViewOfBand<UBYTE>(*msg);
  PlaneRows<UBYTE> in[3];
  for (int c = 0; c < 3; ++c) in[c] = PlaneOf<UBYTE>(pass->rows, c);
  if (!v.HasColour() || !in[0].Valid() || !in[1].Valid() || !in[2].Valid()) return 1;
  const LONG n = v.Count();
  UBYTE *lines = ScratchLine<UBYTE>(size_t(n) * 3);
  for (LONG y = v.y1; y <= v.y2; ++y) {
    const UBYTE *pixels[3];
    for (int c = 0; c < 3; ++c) pixels[c] = ClampedRow(in[c], y, v.x1, v.x2, lines + c * n);
    HsvWithValueRow(pixels[0], pixels[1], pixels[2], v.OutRow(0, y), v.OutRow(1, y),
                    v.OutRow(2, y), n);
  }
  return 1;
}

constexpr qv::ClassInfo kInfo{.Name = "HSVBlurMode",
                              .Super = "BlurMode",
                              .ClassID = 0x803,
                              .InstanceSize = sizeof(Qv_Object),
                              .Do = DispatchReworked<HsvBand>};
using HSVBlurModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitHSVBlurModeClass(Qv_GlobalData *gd) { return HSVBlurModeClass::Init(gd); }
void Qv_CleanupHSVBlurModeClass() { HSVBlurModeClass::Cleanup(); }
