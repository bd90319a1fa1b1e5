// SharpenMode: a 3 x 3 sharpen with an amount, and wider sharpen kernels
// run by its ConvolveMode part (ConvolveMode.h).
#include <cstring>

#include "Qv/Catalog.h"
#include "modes/ConvolveMode.h"
#include "modes/classes.h"
#include "modes/filterlines.h"

namespace qv::modes {

namespace {

// Sharpens by pushing each pixel away from its eight neighbours, along one of two routes chosen by
// the radius. At radius 1 the bands are filtered here, each plane on its own, with the amount
// turned into a blend factor. At other radii the ConvolveMode superclass does the work with a
// kernel built here and sent to it as text. That kernel has to be sent again after a change of
// amount or radius, before the mode is reported as changed.
template <class T>
void SharpenPlane(const Qv_BandView<T> &v, const PlaneRows<T> &in, T **out, LONG k) {
  using S = SumOf<T>;
  // The working rows hold one extra column on each side, so output pixel i sits at index i + 1 in
  // them.
  const LONG n = v.Count(), a = v.x1 - 1, b = v.x2 + 1, cols = n + 2;
  T *rows = ScratchLine<T>(size_t(cols) * 3);
  S *column = ScratchLine<S>(size_t(cols));
  T *up = rows, *mid = rows + cols, *down = rows + 2 * cols;
  const float kf = float(k) * (1.0f / 255.0f);
  for (LONG y = v.y1; y <= v.y2; ++y) {
    ReadClampedRow(in, y - 1, a, b, up);
    ReadClampedRow(in, y, a, b, mid);
    ReadClampedRow(in, y + 1, a, b, down);
    // Summing the three rows per column once lets neighbouring pixels share the sums.
    for (LONG i = 0; i < cols; ++i) column[i] = S(up[i]) + S(mid[i]) + S(down[i]);
    T *o = out[y - v.y1];
    for (LONG i = 0; i < n; ++i) {
      const S p = S(mid[i + 1]);
      // Three column sums cover the 3 x 3 block, and taking off the centre leaves the eight
      // neighbours. In a flat area of 10 that is 30 + 30 + 30 - 10 = 80.
      const S neighbours = column[i] + column[i + 1] + column[i + 2] - p;
      if constexpr (sizeof(T) == 1) {
        o[i] = Sharpen8(p, neighbours, k);
      } else {
        // The full sharpen is nine times the centre less the neighbours: 90 - 80 = 10 in that flat
        // area, so it stays as it was. Negative results are cut to 0, but there is no upper limit
        // for float.
        const double s = std::max(0.0, 9.0 * p - neighbours);
        // A factor of 0 gives the full sharpen, and a factor of 1 gives back the original pixel.
        o[i] = T(s + (p - s) * double(kf));
      }
    }
  }
}

}  // namespace

BandResult SharpenBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, LONG amount) {
  // k is the share of the original that is kept, on a scale of 255, so it falls as the amount
  // rises: an amount of 25 gives 75 * 255 / 100 = 191, and 100 gives 0.
  const LONG k = ((100 - RangeOf(Qv_SharpenModeSettings, Qv_SetSharpenAmount).Hold(amount)) * 255) / 100;
  return SplitRows(msg, [&](const Qv_ModeBandMsg &part) {
    return ForEachPlane(part, rows, kAllDepths,
                        [&](const auto &v, const auto &in, auto **out, int) {
                          SharpenPlane(v, in, out, k);
                          return true;
                        });
  });
}

// Every element -amount, the centre 150 + amount (n^2 - 1): the weights
// sum to the divisor 150, so a uniform area keeps its value.
ConvolveMatrix SharpenKernel(LONG radius, LONG amount) {
  ConvolveMatrix m;
  m.size = 2 * RangeOf(Qv_SharpenModeSettings, Qv_SetSharpenRadius).Hold(radius) + 1;
  amount = RangeOf(Qv_SharpenModeSettings, Qv_SetSharpenAmount).Hold(amount);
  for (LONG r = 0; r < m.size; ++r)
    for (LONG c = 0; c < m.size; ++c) m.e[r][c] = WORD(-amount);
  // Written after the loop, which also filled the centre. For size 5 and amount 50 it is 150 + 50
  // * 24 = 1350, and the 24 others take away 1200, leaving 150.
  m.e[m.size / 2][m.size / 2] = WORD(150 + amount * (m.size * m.size - 1));
  m.divisor = 150;
  return m;
}

}  // namespace qv::modes

namespace {

using namespace qv::modes;

struct SharpenModeObject {
  Qv_Object header;
  LONG amount, radius;
  // Row storage lent to the filter functions through KeptRows. It belongs to this object and is
  // cleaned up in Release.
  Qv_ImageLock kept;
};

SharpenModeObject *Self(Qv_Object *obj) { return SelfOf<SharpenModeObject>(obj); }

struct SharpenFilter {
  struct Settings {
    LONG amount;
  };
  // Copies the amount into the settings, and Band works from that copy, not from the object.
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    s->amount = Self(obj)->amount;
    return true;
  }
  // One pixel each way matches what SharpenPlane reads around a pixel; a smaller reach would leave
  // it without real neighbours at the edges.
  static Reach ReachOf(const Settings &, const Qv_Image *) { return {1, 1}; }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return SharpenBand(msg, rows, s.amount);
  }
  static Qv_ImageLock *KeptRows(Qv_Object *obj) { return &Self(obj)->kept; }
};

constexpr BandFunctions kBands = FilterFunctions<SharpenFilter>();

// Radii other than 1 are run by the ConvolveMode part: it gets the kernel
// whenever the amount or the radius changes.
void ProgramKernel(Qv_Object *obj) {
  const SharpenModeObject *self = Self(obj);
  // Radius 1 never uses the part's kernel, so an amount changed meanwhile is not sent. Going to
  // another radius builds the kernel from the current amount.
  if (self->radius == 1) return;
  // The string is held in a local so that its characters stay valid during the call below.
  const std::string text = FormatMtrx(SharpenKernel(self->radius, self->amount));
  Qv_DoMethod(obj->SuperHandle, Qv_SetConvolveMatrixText, reinterpret_cast<IPTR>(text.c_str()));
}

// ProgramKernel reads the object's fields, so the new value must be stored before it runs, and it
// runs before ModeChanged so that a recomposite meets the new kernel. The result is the field as
// stored.
template <ULONG Id>
IPTR SetAndProgram(Qv_Object *obj, LONG &field, IPTR word) {
  qv::Attributes<Qv_SharpenModeMethods>::Set<Id>(obj, field, word, 0, [obj] {
    ProgramKernel(obj);
    ModeChanged(obj);
  });
  return qv::ToWord(field);
}

IPTR DoSharpenMode(Qv_Object *obj, ULONG id, IPTR *args) {
  SharpenModeObject *self = Self(obj);
  IPTR result = 0;
  // Band calls are answered here only at radius 1. At other radii they fall to the default case
  // and reach the ConvolveMode part.
  if (self->radius == 1 && Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_SharpenModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetSharpenAmount: return SetAndProgram<Qv_SetSharpenAmount>(obj, self->amount, args[0]);
    case Qv_GetSharpenAmount: return qv::ToWord(self->amount);
    case Qv_SetSharpenRadius: return SetAndProgram<Qv_SetSharpenRadius>(obj, self->radius, args[0]);
    case Qv_GetSharpenRadius: return qv::ToWord(self->radius);
    case Qv_CreateModePanel: return SettingsPanel(obj, Qv_SharpenModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  // The fields alone: the kernel is programmed when a setting changes.
  Self(obj)->amount = LONG(InitialOf(Qv_SharpenModeSettings, Qv_SetSharpenAmount));
  Self(obj)->radius = LONG(InitialOf(Qv_SharpenModeSettings, Qv_SetSharpenRadius));
  return true;
}

void Release(Qv_Object *obj) { Qv_CleanupImageLock(&Self(obj)->kept); }

constexpr qv::ClassInfo kInfo{.Name = "SharpenMode",
                              .Super = "ConvolveMode",
                              .ClassID = 0x803,
                              .InstanceSize = sizeof(SharpenModeObject),
                              .Do = DoSharpenMode,
                              .Methods = Qv_SharpenModeMethods,
                              .Setup = Setup,
                              .Release = Release};
using SharpenModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitSharpenModeClass(Qv_GlobalData *gd) { return SharpenModeClass::Init(gd); }
void Qv_CleanupSharpenModeClass() { SharpenModeClass::Cleanup(); }
