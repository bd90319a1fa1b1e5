// AdjustMode: tone and colour adjustment (AdjustMode.h).
#include "modes/AdjustMode.h"

#include <algorithm>
#include <cmath>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/DrawInfo.h"
#include "Qv/NumericEdit.h"
#include "Qv/Window.h"
#include "Qv/WindowThreadCall.h"
#include "Vls/lib/compose/vectorclones.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "modes/classes.h"
#include "modes/modekit.h"
#include "modes/pointmode.h"
#include "modes/tonekit.h"

namespace qv::modes {

namespace {

UBYTE TableEntry(LONG i, LONG offset, LONG k, LONG x, LONG g) {
  const LONG v = k == 127 ? i : k * (i - 127) / 127 + 127;
  LONG w = LONG(WORD(v + offset)) * x / 100;
  if (g != 100 && w > 0 && w < 255) w = LONG(std::pow(double(w) / 255.0, 100.0 / g) * 255.0);
  return UBYTE(std::clamp<LONG>(w, 0, 255));
}

// The float steps of channel c: contrast about 0.5, offset and exposure,
// gamma (odd about 0, so a negative value keeps its sign).
struct FloatSteps {
  float k2 = 1.0f, offset[3] = {}, gain = 1.0f, power = 1.0f;
  bool contrast = false, gamma = false;
  explicit FloatSteps(const AdjustSettings &s) {
    contrast = s.contrast != 0, gamma = s.gamma != 0;
    k2 = float(s.contrast + 100) * 0.005f * 2.0f;
    const LONG balance[3] = {s.red, s.green, s.blue};
    for (int c = 0; c < 3; ++c) offset[c] = float(balance[c] + s.brightness) * 0.01f;
    gain = 1.0f + float(s.exposure) * 0.01f;
    power = 1.0f / (float(s.gamma + 100) * 0.01f);
  }
  float operator()(int c, float x) const {
    if (contrast) x = (x - 0.5f) * k2 + 0.5f;
    x = (x + offset[c]) * gain;
    if (gamma) x = x < 0.0f ? -std::pow(-x, power) : std::pow(x, power);
    return x;
  }
};

bool HueOrSaturation(const AdjustSettings &s) { return s.hue != 0 || s.saturation != 0; }

// Pixels through HSV: hue turned, saturation changed, then the channel
// tables; each of the three planes in and out as 32-bit words. Built for
// AVX2 and for every other processor alike (the same bytes): the
// conversions choose by selections and look up words only, so that the
// AVX2 form runs eight pixels at a time.
QV_VECTOR_CLONES void HsvWords(int32_t *__restrict r, int32_t *__restrict g, int32_t *__restrict b,
                               const AdjustTables &t, LONG n) {
  for (LONG i = 0; i < n; ++i) {
    const qv::blend::Hsv8 p = qv::blend::ToHsv8(r[i], g[i], b[i]);
    const int32_t turned = t.turned[size_t(p.hue)];
    const qv::blend::HueSector sector{uint8_t(turned & 0xFF), uint8_t(turned >> 8)};
    int32_t rgb[3];
    qv::blend::FromSectorHsv8(sector, t.saturated[size_t(p.sat)], p.max, rgb);
    r[i] = t.wide_tables[0][size_t(rgb[0])];
    g[i] = t.wide_tables[1][size_t(rgb[1])];
    b[i] = t.wide_tables[2][size_t(rgb[2])];
  }
}

// A row through HSV, in blocks widened to words and narrowed back.
void HsvRow(const UBYTE *const in[3], UBYTE *const out[3], const AdjustTables &t, LONG n) {
  constexpr LONG kBlock = 256;
  int32_t words[3][kBlock];
  for (LONG x = 0; x < n; x += kBlock) {
    const LONG m = std::min(kBlock, n - x);
    for (int c = 0; c < 3; ++c) std::copy(in[c] + x, in[c] + x + m, words[c]);
    HsvWords(words[0], words[1], words[2], t, m);
    for (int c = 0; c < 3; ++c)
      for (LONG i = 0; i < m; ++i) out[c][x + i] = UBYTE(words[c][i]);
  }
}

void Colour8(const Qv_BandView<UBYTE> &v, const AdjustTables &t) {
  const LONG n = v.Count();
  const bool hsv = HueOrSaturation(t.s);
  for (LONG y = v.y1; y <= v.y2; ++y) {
    const UBYTE *in[3] = {v.InRow(0, y) + v.x1, v.InRow(1, y) + v.x1, v.InRow(2, y) + v.x1};
    UBYTE *out[3] = {v.OutRow(0, y), v.OutRow(1, y), v.OutRow(2, y)};
    if (!hsv) {
      for (int c = 0; c < 3; ++c) {
        const auto &table = t.tables[size_t(c)];
        for (LONG i = 0; i < n; ++i) out[c][i] = table[in[c][i]];
      }
      continue;
    }
    HsvRow(in, out, t, n);
  }
}

void ColourFloat(const Qv_BandView<float> &v, const AdjustTables &t) {
  const LONG n = v.Count();
  const FloatSteps steps(t.s);
  const bool matrix = HueOrSaturation(t.s);
  for (LONG y = v.y1; y <= v.y2; ++y) {
    const float *in[3] = {v.InRow(0, y) + v.x1, v.InRow(1, y) + v.x1, v.InRow(2, y) + v.x1};
    float *out[3] = {v.OutRow(0, y), v.OutRow(1, y), v.OutRow(2, y)};
    for (LONG i = 0; i < n; ++i) {
      float rgb[3] = {in[0][i], in[1][i], in[2][i]};
      if (matrix) Qv_ColourMatrixApply(t.matrix, rgb);
      for (int c = 0; c < 3; ++c) out[c][i] = steps(c, rgb[c]);
    }
  }
}

}  // namespace

void BuildAdjust(const AdjustSettings &s, AdjustTables *t) {
  t->s = s;
  const LONG balance[3] = {s.red, s.green, s.blue};
  const LONG k = (s.contrast + 100) * 127 / 100, x = LONG(WORD(s.exposure + 100)), g = s.gamma + 100;
  for (int c = 0; c < 3; ++c) {
    const LONG offset = (balance[c] + s.brightness) * 255 / 100;
    for (LONG i = 0; i < 256; ++i) t->tables[size_t(c)][size_t(i)] = TableEntry(i, offset, k, x, g);
    std::copy(t->tables[size_t(c)].begin(), t->tables[size_t(c)].end(), t->wide_tables[size_t(c)].begin());
  }
  for (LONG hue = 0; hue < 360; ++hue) {
    const qv::blend::HueSector turned = qv::blend::SectorOfHue(hue + s.hue);
    t->turned[size_t(hue)] = int32_t(turned.sector) | int32_t(turned.part) << 8;
  }
  for (LONG sat = 0; sat < 256; ++sat)
    t->saturated[size_t(sat)] = std::clamp<LONG>(sat + sat * s.saturation / 100, 0, 255);
  Qv_ColourMatrixIdentity(t->matrix);
  Qv_ColourMatrixSaturate(t->matrix, float(s.saturation) * 0.01f + 1.0f);
  Qv_ColourMatrixRotateHue(t->matrix, float(s.hue));
}

bool AdjustBand(const Qv_ModeBandMsg &msg, const AdjustTables &t) {
  switch (DepthOf(msg.band ? msg.band->image : nullptr)) {
    case Depth::Colour8: {
      const Qv_BandView<UBYTE> v = Qv_ViewOfBand<UBYTE>(msg);
      if (!v.HasColour()) return false;
      Colour8(v, t);
      return true;
    }
    case Depth::Grey8: {
      const ChannelTables grey{t.tables[0], t.tables[0], t.tables[0]};
      return TableBand(msg, grey);
    }
    case Depth::ColourFloat: {
      const Qv_BandView<float> v = Qv_ViewOfBand<float>(msg);
      if (!v.HasColour()) return false;
      ColourFloat(v, t);
      return true;
    }
    case Depth::GreyFloat: {
      const Qv_BandView<float> v = Qv_ViewOfBand<float>(msg);
      if (!v.HasSingle()) return false;
      const FloatSteps steps(t.s);
      for (LONG y = v.y1; y <= v.y2; ++y) {
        const float *in = v.InSingle(y) + v.x1;
        float *out = v.OutSingle(y);
        for (LONG i = 0; i < v.Count(); ++i) out[i] = steps(0, in[i]);
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace qv::modes

namespace {
using namespace qv::modes;

struct AdjustModeObject {
  Qv_Object header;
  WORD red, green, blue, contrast, brightness, gamma, hue, saturation;
  LONG exposure;  // percent
  ULONG rebuild;
  ULONG exposure_edit;
  AdjustTables built;
};

AdjustModeObject *Self(Qv_Object *obj) { return SelfOf<AdjustModeObject>(obj); }

AdjustSettings SettingsOf(const AdjustModeObject *self) {
  AdjustSettings s;
  s.red = self->red, s.green = self->green, s.blue = self->blue;
  s.contrast = self->contrast, s.brightness = self->brightness, s.gamma = self->gamma;
  s.hue = self->hue, s.saturation = self->saturation, s.exposure = self->exposure;
  return s;
}

// The tables follow the settings lazily: the first pass after a change
// rebuilds them, on the compositing thread before the bands run.
bool Prepare(Qv_Object *obj, Qv_ModePass &) {
  AdjustModeObject *self = Self(obj);
  if (self->rebuild) {
    self->rebuild = 0;
    BuildAdjust(SettingsOf(self), &self->built);
  }
  return true;
}

IPTR Band(Qv_Object *obj, Qv_ModeBandMsg *msg) {
  if (!AdjustBand(*msg, Self(obj)->built)) PassThrough(*msg);
  return 1;
}

constexpr BandFunctions kBands{&Band, &Prepare};

template <ULONG Id, class F>
IPTR Set(Qv_Object *obj, F &field, IPTR word) {
  Self(obj)->rebuild = 1;
  return SetSetting<Qv_AdjustModeMethods, Id>(obj, field, word);
}

// The largest exposure the bound image takes: 500 on 8-bit images (their
// field's limit), else the declared 1000.
constexpr float kMostExposure8 = 500.0f;
float MostExposure(Qv_Object *obj) {
  const auto *bound = reinterpret_cast<const Qv_Image *>(Qv_DoMethod(obj->Handle, Qv_GetModeImage));
  constexpr const Qv_Method &row = qv::Attributes<Qv_AdjustModeMethods>::Row(Qv_SetAdjustExposure);
  return bound && bound->depth < 32 ? kMostExposure8 : float(row.Max);
}

// The exposure as its setter takes it and its getter answers it: float
// bits (of the whole percent kept).
IPTR ExposureWord(const AdjustModeObject *self) { return Qv_FloatToULONG(float(self->exposure)); }

// Float bits in (the field's value), the integer percent kept, answered
// as float bits.
IPTR SetExposure(Qv_Object *obj, IPTR word) {
  AdjustModeObject *self = Self(obj);
  const float asked = Qv_ULONGToFloat(ULONG(word));
  if (std::isnan(asked)) return ExposureWord(self);
  constexpr const Qv_Method &row = qv::Attributes<Qv_AdjustModeMethods>::Row(Qv_SetAdjustExposure);
  const LONG kept = LONG(std::trunc(std::clamp(asked, float(row.Min), MostExposure(obj))));
  float shown = float(self->exposure);
  qv::StoreAttribute(obj, row, shown, float(kept), 0, [obj, self, kept] {
    self->exposure = kept;
    self->rebuild = 1;
    ModeChanged(obj);
  });
  return ExposureWord(self);
}

// The window whose thread lays the exposure field out: the one that shows
// it, else the one the options panel goes to (a binding posts its panel
// there before it limits the field).
ULONG FieldWindow(ULONG field) {
  const auto *di = Qv_WordToPtr<const Qv_DrawInfo>(Qv_DoMethod(field, Qv_GetDrawInfo));
  if (di && di->windowObject) return ULONG(di->windowObject);
  const ULONG options = Qv_ImageBase ? Qv_ImageBase->ModeOptionsGroup : 0;
  return options ? Qv_SearchHierachyForClassId(options, Qv_WindowClassID) : 0;
}

// Bound to an 8-bit image, the field stops at 500 (and so does the
// setting, which the field's new limit brings down). A panel just made is
// in no window yet and takes its limit at once; after a binding the field
// takes it on its window's thread, which may be laying it out now.
void LimitExposure(Qv_Object *obj, bool panel_posted) {
  AdjustModeObject *self = Self(obj);
  const float most = MostExposure(obj);
  if (most >= kMostExposure8 + 1.0f) return;
  if (const ULONG field = self->exposure_edit) {
    const ULONG window = panel_posted ? FieldWindow(field) : 0;
    Qv_DoOnWindowThread(window, field, Qv_SetNumericMax, Qv_FloatToULONG(most));
  }
  if (self->exposure > LONG(most)) SetExposure(obj, Qv_FloatToULONG(most));
}

// The settings' rows, the balances framed together, and the reset button.
ULONG AdjustPanel(Qv_Object *obj) {
  AdjustModeObject *self = Self(obj);
  const Setting *s = Qv_AdjustModeSettings;
  const ULONG panel = PanelGroup(
      ModeTitle(obj), {SettingRow(obj, s, Qv_SetAdjustHue), SettingRow(obj, s, Qv_SetAdjustSaturation),
                 SettingRow(obj, s, Qv_SetAdjustBrightness), SettingRow(obj, s, Qv_SetAdjustContrast),
                 SettingRow(obj, s, Qv_SetAdjustGamma),
                 SettingRow(obj, s, Qv_SetAdjustExposure, &self->exposure_edit),
                 FramedGroup(nullptr, {SettingRow(obj, s, Qv_SetAdjustRed), SettingRow(obj, s, Qv_SetAdjustGreen),
                                       SettingRow(obj, s, Qv_SetAdjustBlue)}),
                 MethodButtonRow(obj->Handle, Qv_GetCatalogString(kTextReset), Qv_ResetAdjust)});
  // A panel made after the binding takes the bound image's limit at once.
  LimitExposure(obj, false);
  return panel;
}

IPTR DoAdjust(Qv_Object *obj, ULONG id, IPTR *args) {
  AdjustModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_AdjustModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetAdjustRed: return Set<Qv_SetAdjustRed>(obj, self->red, args[0]);
    case Qv_GetAdjustRed: return qv::ToWord(LONG(self->red));
    case Qv_SetAdjustGreen: return Set<Qv_SetAdjustGreen>(obj, self->green, args[0]);
    case Qv_GetAdjustGreen: return qv::ToWord(LONG(self->green));
    case Qv_SetAdjustBlue: return Set<Qv_SetAdjustBlue>(obj, self->blue, args[0]);
    case Qv_GetAdjustBlue: return qv::ToWord(LONG(self->blue));
    case Qv_SetAdjustContrast: return Set<Qv_SetAdjustContrast>(obj, self->contrast, args[0]);
    case Qv_GetAdjustContrast: return qv::ToWord(LONG(self->contrast));
    case Qv_SetAdjustBrightness: return Set<Qv_SetAdjustBrightness>(obj, self->brightness, args[0]);
    case Qv_GetAdjustBrightness: return qv::ToWord(LONG(self->brightness));
    case Qv_SetAdjustGamma: return Set<Qv_SetAdjustGamma>(obj, self->gamma, args[0]);
    case Qv_GetAdjustGamma: return qv::ToWord(LONG(self->gamma));
    case Qv_SetAdjustHue: return Set<Qv_SetAdjustHue>(obj, self->hue, args[0]);
    case Qv_GetAdjustHue: return qv::ToWord(LONG(self->hue));
    case Qv_SetAdjustSaturation: return Set<Qv_SetAdjustSaturation>(obj, self->saturation, args[0]);
    case Qv_GetAdjustSaturation: return qv::ToWord(LONG(self->saturation));
    case Qv_SetAdjustExposure: return SetExposure(obj, args[0]);
    case Qv_GetAdjustExposure: return ExposureWord(self);
    case Qv_SetModeImage: {
      const IPTR result = Qv_DoMethodA(obj->SuperHandle, id, args);
      LimitExposure(obj, true);
      return result;
    }
    case Qv_ResetAdjust: SetInitialValues(obj, Qv_AdjustModeSettings); return 0;
    case Qv_CreateModePanel: return AdjustPanel(obj);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  AdjustModeObject *self = Self(obj);
  SetInitialValues(obj, Qv_AdjustModeSettings);
  BuildAdjust(SettingsOf(self), &self->built);
  return true;
}

constexpr qv::ClassInfo kInfo{.Name = "AdjustMode",
                              .Super = "RootMode",
                              .ClassID = 0x803,
                              .InstanceSize = sizeof(AdjustModeObject),
                              .Do = DoAdjust,
                              .Methods = Qv_AdjustModeMethods,
                              .Setup = Setup};
using AdjustModeClass = qv::ClassOf<kInfo>;
}  // namespace

ULONG Qv_InitAdjustModeClass(Qv_GlobalData *gd) { return AdjustModeClass::Init(gd); }
void Qv_CleanupAdjustModeClass() { AdjustModeClass::Cleanup(); }
