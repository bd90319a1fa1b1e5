// RubEmbossMode: the source shaded by the relief below (RubEmbossMode.h).
#include "modes/RubEmbossMode.h"

#include <cmath>
#include <cstdlib>

#include "Qv/Catalog.h"
#include "Vls/lib/record/image.h"
#include "modes/RubThruMode.h"
#include "modes/classes.h"
#include "modes/modekit.h"
#include "modes/pointmode.h"

namespace qv::modes {

// The light direction is the angle turned on by 90 degrees, kept as steps in 1/1024 pixel, and the
// depth percentage becomes a factor in 1/256, so depth 50 gives amount 128. At angle 0 the cosine
// is a hair above zero and the sine is 1, giving dx 1 and dy 1025, a light along the rows' y axis.
// Emboss reads the relief with these steps; Prepare uses the reach.
EmbossLight EmbossLightOf(LONG depth, LONG radius, LONG angle) {
  EmbossLight l;
  l.amount = depth * 256 / 100;
  // The radius is held to its declared range here because it sets both the length of Emboss's
  // inner loop and the reach computed below.
  l.radius = RangeOf(Qv_RubEmbossModeSettings, Qv_SetRubEmbossRadius).Hold(radius);
  const double theta = double(angle + 90) * M_PI / 180.0;
  auto component = [](double v) {
    LONG c = LONG(WORD(LONG(std::ceil(v * 1025.0))));
    // Positive steps from 513 to 1023 go up to a whole pixel, as a shift by 10 would otherwise
    // make the first step 0: 725 becomes 1024. Negative steps need no such lift, since the shift
    // rounds them down: -724 >> 10 is -1.
    return c > 512 && c < 1024 ? 1024 : c;
  };
  l.dx = component(std::cos(theta)), l.dy = component(std::sin(theta));
  // The extra 1 covers that rounding down. With radius 3 and dx -724 the offset is -2172 >> 10 =
  // -3, while the absolute value shifted gives only 2.
  l.ex = (std::abs(l.radius * l.dx) >> 10) + 1;
  l.ey = (std::abs(l.radius * l.dy) >> 10) + 1;
  return l;
}

}  // namespace qv::modes

namespace {
using namespace qv::modes;

// The header stays first, since Self reads the object pointer as this struct.
struct RubEmbossObject {
  Qv_Object header;
  WORD depth, radius, angle, use_colour;
};

RubEmbossObject *Self(Qv_Object *obj) { return SelfOf<RubEmbossObject>(obj); }

// The relief rows: the composite below the layer, rows and columns held
// to the image.
template <class T>
struct Relief {
  T **rows[3];
  LONG w, h;
  // Reads past an edge repeat the edge pixel, so a light step may leave the image. Width and
  // height must be at least 1.
  T At(int c, LONG y, LONG x) const {
    return rows[c][std::clamp<LONG>(y, 0, h - 1)][std::clamp<LONG>(x, 0, w - 1)];
  }
};

template <class T>
bool Emboss(const Qv_ModeBandMsg &msg, const RubSource &s, const RubPlacement &at,
            const Qv_ImageLock &below, const EmbossLight &l, bool use_colour) {
  const Qv_BandView<T> v = Qv_ViewOfBand<T>(msg);
  if (!v.HasColour()) return false;
  Relief<T> relief;
  if constexpr (sizeof(T) == 1)
    relief = {{below.rows_r, below.rows_g, below.rows_b}, LONG(v.image->width), LONG(v.image->height)};
  else
    relief = {{below.frows_r, below.frows_g, below.frows_b}, LONG(v.image->width), LONG(v.image->height)};
  // Returning false before a pixel is written lets Band pass the pixels below through instead.
  if (!relief.rows[0] || !relief.rows[1] || !relief.rows[2]) return false;
  T offset[3] = {};
  if (use_colour) PaintColour(v.layer, offset);
  SourceRows(v, s, at, [&](LONG y, LONG xs, LONG n, const T *const src[3]) {
    for (int c = 0; c < 3; ++c) {
      // xs is an image column, while the output row begins at the band's own x1.
      T *out = v.OutRow(c, y) + (xs - v.x1);
      for (LONG i = 0; i < n; ++i) {
        const LONG x = xs + i;
        using Sum = std::conditional_t<sizeof(T) == 1, LONG, float>;
        Sum sum = 0;
        for (LONG k = l.radius; k >= 1; --k) {
          const LONG ox = (l.dx * k) >> 10, oy = (l.dy * k) >> 10;
          // Each step adds the difference of two points opposite each other about the pixel, so a
          // flat area sums to 0 and leaves the source unshaded. In 8-bit, a sum of 100 with amount
          // 128 adds 50, and a source value of 120 becomes 170.
          sum += Sum(relief.At(c, y - oy, x - ox)) - Sum(relief.At(c, y + oy, x + ox));
        }
        if constexpr (sizeof(T) == 1)
          out[i] = T(std::clamp<LONG>(LONG(src[c][i]) + offset[c] + ((LONG(WORD(sum)) * l.amount) >> 8), 0, 255));
        else
          out[i] = src[c][i] + offset[c] + sum * float(l.amount) / 256.0f;
      }
    }
  });
  return true;
}

EmbossLight LightOf(const RubEmbossObject *self) {
  return EmbossLightOf(self->depth, self->radius, self->angle);
}

// The settings travel in the pass words, so the bands work from the values taken here and not from
// the object, whose settings may change meanwhile. The order of the words must match the reading
// in Band.
bool Prepare(Qv_Object *obj, Qv_ModePass &pass) {
  const RubEmbossObject *self = Self(obj);
  const EmbossLight l = LightOf(self);
  pass.words[0] = qv::ToWord(self->depth), pass.words[1] = qv::ToWord(self->radius);
  pass.words[2] = qv::ToWord(self->angle), pass.words[3] = self->use_colour;
  return RubPrepareSource(pass, false, false, std::max(l.ex, l.ey));
}

IPTR Band(Qv_Object *, Qv_ModeBandMsg *msg) {
  const Qv_ModePass *pass = msg->pass;
  const Qv_ImageLock *below = RubPassRows(pass);
  RubSource s;
  RubPlacement at;
  bool done = false;
  if (below && RubSourceOf(*msg, false, false, nullptr, below, &s, &at)) {
    const EmbossLight l = EmbossLightOf(Qv_WordToLONG(pass->words[0]), Qv_WordToLONG(pass->words[1]),
                                        Qv_WordToLONG(pass->words[2]));
    const bool colour = pass->words[3] != 0;
    const Depth depth = DepthOf(msg->band->image);
    // A source of the other depth is accepted only when it has a converter to the image's depth;
    // other image depths fall to the pass-through.
    if (depth == Depth::Colour8 && (!s.IsFloat() || s.to_byte))
      done = Emboss<UBYTE>(*msg, s, at, *below, l, colour);
    else if (depth == Depth::ColourFloat && (s.IsFloat() || s.to_float))
      done = Emboss<float>(*msg, s, at, *below, l, colour);
  }
  if (!done) PassThrough(*msg);
  return 1;
}

constexpr BandFunctions kBands{&Band, &Prepare};

template <ULONG Id>
IPTR Set(Qv_Object *obj, WORD &field, IPTR word) {
  return SetSetting<Qv_RubEmbossModeMethods, Id>(obj, field, word);
}

IPTR DoRubEmboss(Qv_Object *obj, ULONG id, IPTR *args) {
  RubEmbossObject *self = Self(obj);
  IPTR result = 0;
  // The helpers report through their return value whether they took the call, as 0 is also a valid
  // result. What neither they nor the switch answers goes up to RootMode.
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_RubEmbossModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetRubEmbossDepth: return Set<Qv_SetRubEmbossDepth>(obj, self->depth, args[0]);
    case Qv_GetRubEmbossDepth: return qv::ToWord(LONG(self->depth));
    case Qv_SetRubEmbossRadius: return Set<Qv_SetRubEmbossRadius>(obj, self->radius, args[0]);
    case Qv_GetRubEmbossRadius: return qv::ToWord(LONG(self->radius));
    case Qv_SetRubEmbossAngle: return Set<Qv_SetRubEmbossAngle>(obj, self->angle, args[0]);
    case Qv_GetRubEmbossAngle: return qv::ToWord(LONG(self->angle));
    case Qv_SetRubEmbossUseColour:
      return Set<Qv_SetRubEmbossUseColour>(obj, self->use_colour, args[0]);
    case Qv_GetRubEmbossUseColour: return qv::ToWord(LONG(self->use_colour));
    case Qv_CreateModePanel: return SettingsPanel(obj, Qv_RubEmbossModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_RubEmbossModeSettings);
  // RootMode keeps the flags and replaces the whole word, so both bits go in one call. The
  // coalescing bit makes a band-by-band refix of the secondary image redraw this layer once, at
  // its last row.
  Qv_DoMethod(obj->SuperHandle, Qv_SetModeFlags,
              QvModeFlag_ReadsSecondary | QvModeFlag_CoalesceSecondary);
  return true;
}

constexpr qv::ClassInfo kInfo{.Name = "RubEmbossMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(RubEmbossObject),
                              .Do = DoRubEmboss,
                              .Methods = Qv_RubEmbossModeMethods,
                              .Setup = Setup};
using RubEmbossModeClass = qv::ClassOf<kInfo>;
}  // namespace

ULONG Qv_InitRubEmbossModeClass(Qv_GlobalData *gd) { return RubEmbossModeClass::Init(gd); }
void Qv_CleanupRubEmbossModeClass() { RubEmbossModeClass::Cleanup(); }
