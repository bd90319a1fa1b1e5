// LevelsMode: input and output levels with a gamma (LevelsMode.h).
#include "modes/LevelsMode.h"

#include <array>
#include <atomic>
#include <cmath>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CompactSlider.h"
#include "Qv/CreateObjects.h"
#include "Qv/Cycle.h"
#include "Qv/Group.h"
#include "Qv/Root.h"
#include "Qv/Slider.h"
#include "Vls/Tools/ColourPickerTool.h"
#include "Vls/lib/record/currenttool.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageplanestyped.h"
#include "modes/classes.h"
#include "modes/levelsgadgets.h"
#include "modes/modekit.h"
#include "modes/tonekit.h"

namespace qv::modes {

// ---- the mapping ------------------------------------------------------------------

// The 8-bit steps truncate as the tables always have; the small allowance
// keeps a power that lands on a whole level from truncating one below it.
template <>
UBYTE MapLevel<UBYTE>(UBYTE v, const LevelsChannel &k) {
  // An input range below 1 counts as 1, so equal low and high never divide by zero.
  const double range = std::max(double(k.hi) - double(k.lo), 1.0);
  const double t = std::trunc(double(v) - double(k.lo));
  // With lo 50, hi 200 and v 100: t is 50 and u is 50 x 255 / 150 = 85. Below lo, u is zero or
  // negative; above hi, it passes 255 until w is clamped.
  const double u = std::trunc(t * 255.0 / range);
  double w = 0.0;
  // Only a positive u reaches the power, since a negative base would give NaN. A gamma of 1 skips
  // the power and keeps u exact; with gamma 2, a u of 85 becomes 147.
  if (u > 0.0) w = k.gamma == 1.0f ? u : std::trunc(std::pow(u / 255.0, 1.0 / double(k.gamma)) * 255.0 + 1e-9);
  w = std::clamp(w, 0.0, 255.0);
  // The scaled part is truncated before the output low is added: w 85 with outputs 20 and 220
  // gives 66 + 20 = 86.
  const double out = std::trunc(std::trunc((double(k.ohi) - double(k.olo)) * w / 255.0) + double(k.olo));
  return UBYTE(std::clamp(out, 0.0, 255.0));
}

// Nothing is rounded here, and only the bottom is held. A value above the input high goes on past
// the output high: lo 0.2, hi 0.6 and v 0.8 give a = 1.5.
template <>
float MapLevel<float>(float v, const LevelsChannel &k) {
  float range = k.hi - k.lo;
  if (range == 0.0f) range = 1.0f;
  // Held to 0 before the power, which has no real result for a negative base and a fractional
  // exponent.
  float a = std::max((v - k.lo) / range, 0.0f);
  if (k.gamma != 1.0f) a = std::pow(a, 1.0f / k.gamma);
  return k.olo + (k.ohi - k.olo) * a;
}

void AutoLevelsOf(const ULONG histogram[256], uint64_t count, LONG *low, LONG *high) {
  // Summed in 64 bits, as 256 counts of ULONG size can exceed 32 bits together.
  uint64_t total = 0;
  for (int i = 0; i < 256; ++i) total += histogram[i];
  *low = 0, *high = 255;
  // An empty histogram leaves the 0 and 255 just stored as the answer.
  if (total == 0) return;
  ToneStats stats;
  std::copy(histogram, histogram + 256, stats.histogram.begin());
  *low = LowLevel(stats, count);
  *high = HighLevel(stats, count);
  // A negative result from HighLevel is replaced by the top level, so callers get a usable high.
  if (*high < 0) *high = 255;
}

namespace {

// The order is fixed by the ids: each channel's block starts 100 after the previous one, and the
// colour tables use channel c + 1 for colour c.
constexpr int kChannels = 4;  // master, red, green, blue
// This order also gives the setter ids (20 apart) and the cases of Field; change all of them
// together.
constexpr int kFields = 5;    // input low, gamma, input high, output low, output high

// The settings in channels are the source; unit and the tables are derived from them by Prepare,
// and the panel's controls mirror them. The panel handles may still be 0 whenever a method runs,
// so each use tests them first.
struct LevelsObject {
  Qv_Object header;
  LevelsChannel channels[kChannels];
  // Every level in channels is on this scale, so the two change together in Rescale. Gamma has no
  // scale.
  float scale;           // 255, or 1 once bound to a float image
  int current;           // the channel the current-channel setters act on
  int picker;            // 0 black, 1 grey, 2 white point
  // A count rather than a flag, so groups of changes may nest and just the outermost one sends the
  // notice.
  int busy;              // > 0: settings change together, one change notice after
  // These stay on the 0..255 scale even for a float image; AutoLevels converts them when it
  // applies them.
  LONG auto_low, auto_high;
  ULONG counts[kChannels][256];
  // What the bands of a pass use, made by its preparation.
  std::atomic<bool> tables_dirty;
  // The three tables hold red, green and blue with the master's mapping already included. Of
  // grey_tables only the first is filled.
  ChannelTables tables, grey_tables;
  LevelsChannel unit[kChannels];  // the settings on the 0..1 scale
  // The panel's controls (0 until it is made).
  ULONG pages, buttons, histograms[kChannels], ranges[kChannels], sliders[kChannels][kFields];
  // Kept apart from the pages so that ViewOnly can hide the sliders without hiding the page around
  // them.
  ULONG slider_groups[kChannels];
  ULONG picker_buttons[3];  // black, grey, white point
  ULONG picker_tool;        // the colour picker the buttons select, 0 until the panel is made
};

LevelsObject *Self(Qv_Object *obj) { return SelfOf<LevelsObject>(obj); }

// Returns a reference, so one function serves both reading and storing. Any index other than 0 to
// 3 gives the output high.
float &Field(LevelsChannel &k, int f) {
  switch (f) {
    case 0: return k.lo;
    case 1: return k.gamma;
    case 2: return k.hi;
    case 3: return k.olo;
    default: return k.ohi;
  }
}

// The channel and field of a per-channel setter or getter id, or false.
bool ChannelFieldOf(ULONG id, int *c, int *f, bool *getter) {
  if (id < 2301 || id >= 2301 + 100 * kChannels) return false;
  // For id 2471 the channel is 170 / 100 = 1 (red) and r is 70, so the field is 70 / 20 = 3
  // (output low); the remainder 10 marks the getter.
  const ULONG r = (id - 2301) % 100;
  if (r >= 20 * kFields || (r % 10) != 0) return false;
  *c = int((id - 2301) / 100), *f = int(r / 20), *getter = (r % 20) == 10;
  return true;
}

// The tables are marked stale even while busy is raised; only the notice is held back, and
// Together sends it at the end.
void Changed(Qv_Object *obj) {
  LevelsObject *self = Self(obj);
  self->tables_dirty.store(true);
  if (self->busy == 0) ModeChanged(obj);
}

// One channel's setting: held to the scale, input low at most input high,
// output low at most output high (and the other way round).
IPTR SetChannelField(Qv_Object *obj, int c, int f, IPTR word) {
  LevelsObject *self = Self(obj);
  LevelsChannel &k = self->channels[c];
  float v = Qv_ULONGToFloat(ULONG(word));
  // A NaN would pass through the clamps below, so it is refused and the present value returned.
  if (std::isnan(v)) return Qv_FloatToULONG(Field(k, f));
  const Qv_Method &row = qv::Attributes<Qv_LevelsModeMethods>::Row(Qv_LevelsChannelSetter(c, f));
  if (f == 1) {
    v = std::clamp(v, float(row.Min), float(row.Max));
  } else {
    // The table's maximum is on the 8-bit scale, so the current scale limits it further: on a
    // float image no level goes above 1.
    v = std::clamp(v, float(row.Min), std::min(float(row.Max), self->scale));
    // The setting being changed gives way, never its partner: with input high at 200, an input low
    // of 230 becomes 200. To move a whole range upwards, set the high end first.
    if (f == 0) v = std::min(v, k.hi);
    if (f == 2) v = std::max(v, k.lo);
    if (f == 3) v = std::min(v, k.ohi);
    if (f == 4) v = std::max(v, k.olo);
  }
  qv::StoreAttribute(obj, row, Field(k, f), v, 0, [obj] { Changed(obj); });
  // Read back from the field, so the caller learns the value after clamping.
  return Qv_FloatToULONG(Field(k, f));
}

// Goes through the object's handle instead of writing the field, so that internal changes take the
// same path, with its clamping and storing, as a setter call from outside.
void SetField(Qv_Object *obj, int c, int f, float v) {
  Qv_DoMethod(obj->Handle, Qv_LevelsChannelSetter(c, f), Qv_FloatToULONG(v));
}

// Settings changed together give one change notice.
template <class F>
void Together(Qv_Object *obj, F change) {
  LevelsObject *self = Self(obj);
  // Each setter inside still runs Changed, but a raised count keeps it from calling ModeChanged.
  ++self->busy;
  change();
  // Lowered before the call to Changed, which would otherwise hold back this final notice too. The
  // notice is sent even when no value moved.
  --self->busy;
  Changed(obj);
}

// Every channel back to its values at creation, the levels moved onto the
// current scale (they are declared on the 8-bit one).
void ResetChannels(Qv_Object *obj) {
  const float m = Self(obj)->scale;
  // Low fields come before their high ones. That works because the lows start at 0, which no
  // present high can hold back; the highs then rise freely.
  for (int c = 0; c < kChannels; ++c)
    for (int f = 0; f < kFields; ++f) {
      // An input high declared as 255 becomes 1 on the float scale, while gamma is taken as
      // declared.
      const float initial = float(FindSetting(Qv_LevelsModeSettings, Qv_LevelsChannelSetter(c, f))->initial);
      SetField(obj, c, f, f == 1 ? initial : initial * m / 255.0f);
    }
}

// The reset comes first, so the old master range cannot hold back the new ends and no channel
// adjustment remains on top. On the float scale an automatic high of 204 is set as 0.8.
void AutoLevels(Qv_Object *obj) {
  LevelsObject *self = Self(obj);
  Together(obj, [&] {
    ResetChannels(obj);
    SetField(obj, 0, 2, float(self->auto_high) * self->scale / 255.0f);
    SetField(obj, 0, 0, float(self->auto_low) * self->scale / 255.0f);
  });
}

// A colour picked for the black, grey or white point.
void ColourPicked(Qv_Object *obj, const IPTR *args) {
  LevelsObject *self = Self(obj);
  const Qv_Image *bound = BoundImage(obj);
  // The bound image's depth decides how the words are read: packed bytes or the bits of floats.
  // With other depths the pick is ignored.
  const Depth depth = DepthOf(bound);
  float rgb[3];
  if (depth == Depth::Grey8 || depth == Depth::Colour8) {
    for (int i = 0; i < 3; ++i) rgb[i] = float((ULONG(args[0]) >> (8 * i)) & 0xFF) * self->scale / 255.0f;
  } else if (depth == Depth::GreyFloat || depth == Depth::ColourFloat) {
    for (int i = 0; i < 3; ++i) rgb[i] = Qv_ULONGToFloat(ULONG(args[2 * i])) * self->scale;
  } else {
    return;
  }
  const float m = self->scale;
  // The luminance is on the current scale, like rgb, so both can be divided by m below.
  const double lum = (212671.0 * rgb[0] + 715160.0 * rgb[1] + 72169.0 * rgb[2]) * 0.000001;
  Together(obj, [&] {
    if (self->picker == 1) {
      for (int c = 1; c < kChannels; ++c) {
        const float k = rgb[c - 1];
        // The logarithms need values strictly between 0 and m: at 0 they are infinite, and at m
        // the ratio gives a zero divisor or a gamma of zero. Such a channel gets gamma 1.
        const bool defined = lum > 0.0 && lum != m && k > 0.0f && k != m;
        // The gamma takes the channel to the pick's luminance: on scale 255, a red of 64 in a
        // colour of luminance 128 gives about 2.006, and (64 / 255)^(1 / 2.006) x 255 is about
        // 128.
        SetField(obj, c, 1, defined ? float(std::log(k / m) / std::log(lum / m)) : 1.0f);
      }
      return;
    }
    // The master's input range and gamma are made neutral because its mapping runs before the
    // channels' and would shift the picked colour. Output levels are left alone.
    SetField(obj, 0, 0, 0.0f), SetField(obj, 0, 2, m), SetField(obj, 0, 1, 1.0f);
    for (int c = 1; c < kChannels; ++c) {
      SetField(obj, c, 1, 1.0f);
      // The full input range is restored before the pick is set. Otherwise an input high of 90
      // would hold a black point of 120 down to 90.
      SetField(obj, c, 0, 0.0f), SetField(obj, c, 2, m);
      if (self->picker == 0) SetField(obj, c, 0, rgb[c - 1]);
      else SetField(obj, c, 2, rgb[c - 1]);
    }
  });
}

// ---- binding: the histograms and the automatic levels -----------------------------------

template <class T>
void Count(const Qv_Image *image, ULONG counts[kChannels][256]) {
  // The undo planes are preferred, so pending changes do not feed back into the histogram; the
  // data planes serve when there are none.
  Qv_PlaneSet<T> p = Qv_UndoPlanes<T>(*image);
  if (!p.r && !p.single) p = Qv_DataPlanes<T>(*image);
  const bool colour = p.Colour();
  if (!colour && !p.single) return;
  // Lets the loop below read three planes for a grey image as well.
  p = Qv_GreyAsColour(p, colour);
  auto level = [](T v) -> LONG {
    if constexpr (sizeof(T) == 1)
      return v;
    else
      return v > 0.0f ? LONG(std::min(v * 255.0f, 255.0f)) : 0;
  };
  for (ULONG y = 0; y < image->height; ++y)
    for (ULONG x = 0; x < image->width; ++x) {
      const LONG r = level(p.r[y][x]), g = level(p.g[y][x]), b = level(p.b[y][x]);
      ++counts[1][r], ++counts[2][g], ++counts[3][b];
      // The master counts the mean of the three bins in whole numbers: 10, 20 and 31 give 61 / 3 =
      // 20.
      ++counts[0][(r + g + b) / 3];
    }
}

// Does nothing before the panel is made; Page then shows the counts itself, so binding and panel
// creation can come in either order.
void ShowCounts(LevelsObject *self) {
  const Qv_LevelsGadgetHooks hooks = Qv_GetLevelsGadgetHooks();
  if (!hooks.ShowCounts) return;
  for (int c = 0; c < kChannels; ++c)
    if (self->histograms[c]) hooks.ShowCounts(self->histograms[c], self->counts[c]);
}

// The panel's controls on a new scale.
void ShowScale(LevelsObject *self) {
  const Qv_LevelsGadgetHooks hooks = Qv_GetLevelsGadgetHooks();
  for (int c = 0; c < kChannels; ++c) {
    const LevelsChannel &k = self->channels[c];
    if (hooks.SetRange && self->ranges[c]) hooks.SetRange(self->ranges[c], self->scale, k.lo, k.gamma, k.hi);
    // Field 1, the gamma, is left out because its range does not depend on the scale.
    for (int f : {0, 2, 3, 4}) {
      if (!self->sliders[c][f]) continue;
      // These sets only mirror settings already stored, so they are made quietly instead of being
      // reported as the user's changes.
      Qv_QuietSets quiet;
      Qv_DoMethod(self->sliders[c][f], Qv_SetSliderMax, Qv_FloatToULONG(self->scale));
      Qv_DoMethod(self->sliders[c][f], Qv_SetSliderValue, Qv_FloatToULONG(Field(self->channels[c], f)));
    }
  }
}

// A new scale: the settings keep their place on it.
void Rescale(LevelsObject *self, float scale) {
  // Only the two known scales are taken, which also keeps the ratio below finite and above zero.
  if (!(scale == 1.0f || scale == 255.0f) || scale == self->scale) return;
  const float ratio = scale / self->scale;
  self->scale = scale;
  // Going from 255 to 1, an input high of 204 becomes 0.8. Multiplying both ends by the same ratio
  // keeps low at most high. No change notice is sent here; a caller that needs one calls Changed.
  for (LevelsChannel &k : self->channels) k.lo *= ratio, k.hi *= ratio, k.olo *= ratio, k.ohi *= ratio;
  self->tables_dirty.store(true);
  ShowScale(self);
}

// The counts are cleared before the null test, so unbinding empties them, while the scale and the
// automatic levels stay as they were.
void Bind(Qv_Object *obj, const Qv_Image *bound) {
  LevelsObject *self = Self(obj);
  const Qv_Image *owner = bound && bound->owner ? bound->owner : bound;
  for (auto &table : self->counts) std::fill(std::begin(table), std::end(table), 0u);
  if (!owner) return;
  const Depth depth = DepthOf(owner);
  // Depths that are neither 8-bit nor float take the 8-bit scale; nothing is counted for them, so
  // their automatic levels become 0 and 255.
  const float scale = depth == Depth::GreyFloat || depth == Depth::ColourFloat ? 1.0f : 255.0f;
  if (depth == Depth::Grey8 || depth == Depth::Colour8) Count<UBYTE>(owner, self->counts);
  if (depth == Depth::GreyFloat || depth == Depth::ColourFloat) Count<float>(owner, self->counts);
  // The product is made in 64 bits. An image of 1000 x 800 pixels gives a count of 800000 x 5 /
  // 1000 = 4000.
  AutoLevelsOf(self->counts[0], uint64_t(owner->width) * owner->height * 5 / 1000, &self->auto_low,
               &self->auto_high);
  Rescale(self, scale);
  ShowCounts(self);
}

// ---- the bands --------------------------------------------------------------------------

LevelsChannel Scaled(const LevelsChannel &k, float factor) {
  // Gamma is copied unscaled, as it is an exponent and not a level.
  return {k.lo * factor, k.gamma, k.hi * factor, k.olo * factor, k.ohi * factor};
}

// Runs before the bands of a pass, which only read what it makes. The unit settings are renewed
// each time; the 512 x 2 byte entries only after a change.
bool Prepare(Qv_Object *obj, Qv_ModePass &) {
  LevelsObject *self = Self(obj);
  for (int c = 0; c < kChannels; ++c) self->unit[c] = Scaled(self->channels[c], 1.0f / self->scale);
  // The flag is cleared before the tables are built, so a change made during the building marks
  // them stale again for the next pass.
  if (self->tables_dirty.exchange(false)) {
    LevelsChannel bytes[kChannels];
    // The tables are indexed by byte, so the levels go back to the 8-bit scale whatever the
    // current one: 0.8 on scale 1 becomes 204.
    for (int c = 0; c < kChannels; ++c) bytes[c] = Scaled(self->channels[c], 255.0f / self->scale);
    for (int i = 0; i < 256; ++i) {
      for (int c = 0; c < 3; ++c)
        self->tables[size_t(c)][size_t(i)] = MapLevels<UBYTE>(UBYTE(i), bytes[0], bytes[c + 1]);
      self->grey_tables[0][size_t(i)] = MapLevel<UBYTE>(UBYTE(i), bytes[0]);
    }
  }
  return true;
}

// Returns false when the band lacks the planes needed, and Band then passes the pixels through.
bool FloatBand(const Qv_ModeBandMsg &msg, const LevelsChannel unit[kChannels], bool colour) {
  const Qv_BandView<float> v = Qv_ViewOfBand<float>(msg);
  const LONG n = v.Count();
  if (!colour) {
    if (!v.HasSingle()) return false;
    for (LONG y = v.y1; y <= v.y2; ++y) {
      // Input rows start at the image's left edge and are moved on by x1; output rows are indexed
      // from the band's own left edge.
      const float *in = v.InSingle(y) + v.x1;
      float *out = v.OutSingle(y);
      for (LONG i = 0; i < n; ++i) out[i] = MapLevel<float>(in[i], unit[0]);
    }
    return true;
  }
  if (!v.HasColour()) return false;
  for (LONG y = v.y1; y <= v.y2; ++y)
    for (int c = 0; c < 3; ++c) {
      const float *in = v.InRow(c, y) + v.x1;
      float *out = v.OutRow(c, y);
      for (LONG i = 0; i < n; ++i) out[i] = MapLevels<float>(in[i], unit[0], unit[c + 1]);
    }
  return true;
}

// Picks the mapping by the depth of the band's image. An unhandled depth or a failed mapping ends
// in PassThrough, so the output is still written and the result is 1 in either case.
IPTR Band(Qv_Object *obj, Qv_ModeBandMsg *msg) {
  const LevelsObject *self = Self(obj);
  bool done = false;
  switch (DepthOf(msg->band ? msg->band->image : nullptr)) {
    case Depth::Colour8: done = TableBand(*msg, self->tables); break;
    case Depth::Grey8: done = TableBand(*msg, self->grey_tables); break;
    case Depth::ColourFloat: done = FloatBand(*msg, self->unit, true); break;
    case Depth::GreyFloat: done = FloatBand(*msg, self->unit, false); break;
    default: break;
  }
  if (!done) PassThrough(*msg);
  return 1;
}

constexpr BandFunctions kBands{&Band, &Prepare};

// ---- the panel --------------------------------------------------------------------------

// A lone label: an object list hands back no simple member made at its top
// level, so the Text is made directly.
ULONG Text(const char *text) { return Qv_CreateObject("Text", Qv_SetLabel, text); }

// A press sends the method with its argument to the mode. If no button handle was stored, the
// result of the creation is returned without a notification.
ULONG Button(const char *label, ULONG mode, ULONG method, IPTR argument) {
  ULONG button = 0;
  const ULONG made = Qv_CreateObjects(0, Qv_TokenChild, "Button", Qv_TokenStoreHandle, &button, Qv_TokenLabel,
                                      label, Qv_TokenEnd, 0);
  if (!button) return made;
  Qv_AddNotify(button, Qv_ButtonPressed, Qv_EveryValue, mode, 2, method, argument);
  return made;
}

// Takes over its members: one that cannot be added, or all of them when the group itself fails, is
// disposed of here. Zeros are skipped, so callers can pass failed creations straight in.
ULONG Row(std::initializer_list<ULONG> members) {
  const ULONG row = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupSpacing, 3, QvTAG_Done);
  for (ULONG m : members)
    if (m && !(row && Qv_DoMethod(row, Qv_AddTail, m))) Qv_DisposeObject(m);
  return row;
}

// One channel's page: its histogram, its range slider and its five sliders.
ULONG Page(Qv_Object *obj, int c) {
  LevelsObject *self = Self(obj);
  const ULONG m = obj->Handle;
  const LevelsChannel &k = self->channels[c];
  const Qv_LevelsGadgetHooks hooks = Qv_GetLevelsGadgetHooks();
  // The histogram and range slider come from optional hooks; without them their handles stay 0 and
  // the page has just its sliders.
  if (hooks.NewHistogram) {
    self->histograms[c] = hooks.NewHistogram();
    if (hooks.ShowCounts && self->histograms[c]) hooks.ShowCounts(self->histograms[c], self->counts[c]);
  }
  if (hooks.NewRangeSlider) {
    self->ranges[c] = hooks.NewRangeSlider(self->scale, k.lo, k.gamma, k.hi);
    // The range slider covers input low, gamma and input high, and is given this channel's own
    // setters, so it works whichever channel is current.
    const ULONG setters[3] = {Qv_LevelsChannelSetter(c, 0), Qv_LevelsChannelSetter(c, 1), Qv_LevelsChannelSetter(c, 2)};
    if (hooks.WireRange) hooks.WireRange(self->ranges[c], m, setters);
  }
  auto slider = [&](int f) {
    // Stores the slider's handle as well, which ShowScale needs to move it later.
    return SettingRow(obj, Qv_LevelsModeSettings, Qv_LevelsChannelSetter(c, f), &self->sliders[c][f]);
  };
  self->slider_groups[c] =
      PanelGroup(nullptr, {slider(0), slider(1), slider(2), Text("Output Levels"), slider(3), slider(4)});
  return PanelGroup(nullptr, {Row({self->histograms[c]}), self->ranges[c], Text("Input Levels"),
                              self->slider_groups[c]});
}

ULONG ChannelRow(Qv_Object *obj) {
  static const char *labels[5] = {"RGB", nullptr, nullptr, nullptr, nullptr};
  labels[1] = Qv_GetCatalogString(kTextRed);
  labels[2] = Qv_GetCatalogString(kTextGreen);
  labels[3] = Qv_GetCatalogString(kTextBlue);
  const ULONG cycle = Qv_CreateObject("Cycle", QvTAG_Done);
  if (cycle) {
    Qv_DoMethod(cycle, Qv_SetCycleLabels, labels);
    // The starting entry is set quietly and before the notifications are added, so building the
    // row does not count as a choice.
    Qv_QuietSets quiet;
    Qv_DoMethod(cycle, Qv_SetCycleActive, ULONG(Self(obj)->current));
  }
  if (cycle) {
    Qv_AddNotify(cycle, Qv_SetCycleActive, Qv_EveryValue, obj->Handle, 2, Qv_SetLevelsChannel, Qv_TriggerValue);
    // The pages must already exist here, or choosing a channel would change the current one
    // without turning to its page. LevelsPanel makes them first.
    if (Self(obj)->pages)
      Qv_AddNotify(cycle, Qv_SetCycleActive, Qv_EveryValue, Self(obj)->pages, 2, Qv_SetActivePage, Qv_TriggerValue);
  }
  return Row({Text("Channel"), cycle});
}

// ---- the pickers: a button down makes the colour picker current ---------------------------

// The colour picker that samples the committed pixels and reports its
// pick to the mode.
ULONG PickerTool(Qv_Object *obj) {
  LevelsObject *self = Self(obj);
  if (self->picker_tool) return self->picker_tool;
  const ULONG tool = Qv_CreateObject("ColourPickerTool", QvTAG_Done);
  if (!tool) return 0;
  Qv_DoMethod(tool, Qv_SetColourPickerMode, QvPicker_BasePlanes | QvPicker_Report);
  // Seven items follow the target: the method id and six words, the layout ColourPicked reads.
  Qv_AddNotify(tool, Qv_ColourPicked, Qv_EveryValue, obj->Handle, 7, Qv_LevelsColourPicked, Qv_TriggerValue,
               Qv_TriggerValue, Qv_TriggerValue, Qv_TriggerValue, Qv_TriggerValue, Qv_TriggerValue);
  return self->picker_tool = tool;
}

void PickerPressed(Qv_Object *obj, LONG which) {
  LevelsObject *self = Self(obj);
  const int n = std::clamp<LONG>(which, 0, 2);
  const ULONG button = self->picker_buttons[n];
  // The buttons are toggles, so their state tells a press down from a release. Without a button
  // the call counts as a press down.
  const bool down = !button || Qv_DoMethod(button, Qv_GetButtonSelected);
  if (down) {
    {
      Qv_QuietSets quiet;
      for (int i = 0; i < 3; ++i)
        if (i != n && self->picker_buttons[i]) Qv_DoMethod(self->picker_buttons[i], Qv_SetButtonSelected, 0);
    }
    // Set before the tool is selected, so a pick is already applied to the right point.
    self->picker = n;
    if (const ULONG tool = PickerTool(obj)) Qv_DoMethod(tool, Qv_SelectObject, 0);
  } else if (Qv_ImageBase && Qv_ImageBase->DrawTool && Qv_CurrentTool() == self->picker_tool) {
    // Reached only while this mode's picker is current, so a tool chosen in the meantime is not
    // replaced.
    Qv_DoMethod(Qv_ImageBase->DrawTool, Qv_SelectObject, 0);
  }
}

// The number n is both the index of the button and the argument its press sends, and must match
// the values of picker.
ULONG PickerButton(Qv_Object *obj, const char *label, int n) {
  ULONG button = 0;
  const ULONG made = Qv_CreateObjects(0, Qv_TokenChild, "Button", Qv_TokenStoreHandle, &button, Qv_TokenLabel,
                                      label, Qv_TokenEnd, 0);
  if (!button) return made;
  Qv_DoMethod(button, Qv_SetButtonToggle, 1);
  Qv_AddNotify(button, Qv_ButtonPressed, Qv_EveryValue, obj->Handle, 2, Qv_LevelsPickerPressed, IPTR(n));
  Self(obj)->picker_buttons[n] = button;
  return made;
}

ULONG LevelsPanel(Qv_Object *obj) {
  LevelsObject *self = Self(obj);
  const ULONG m = obj->Handle;
  self->pages = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupStacked | Qv_GroupVertical, QvTAG_Done);
  for (int c = 0; c < kChannels; ++c) {
    const ULONG page = Page(obj, c);
    // A page that no group takes over is disposed of here, as nothing else would own it.
    if (page && !(self->pages && Qv_DoMethod(self->pages, Qv_AddTail, page))) Qv_DisposeObject(page);
  }
  if (self->pages) Qv_DoMethod(self->pages, Qv_SetActivePage, ULONG(self->current));
  const ULONG pickers = Row({PickerButton(obj, "Black", 0), PickerButton(obj, "Grey", 1), PickerButton(obj, "White", 2)});
  PickerTool(obj);
  const ULONG actions = Row({Button("Auto", m, Qv_AutoLevels, 0),
                             Button(Qv_GetCatalogString(kTextReset), m, Qv_ResetLevels, 0)});
  self->buttons = PanelGroup(nullptr, {pickers, actions});
  const ULONG panel = PanelGroup(ModeTitle(obj), {ChannelRow(obj), self->pages, self->buttons});
  // The level sliders are made on the 8-bit scale; a panel made after a
  // float image was bound takes its scale.
  ShowScale(self);
  return panel;
}

// Has no effect before the panel is made. The range sliders lie outside slider_groups, so this
// does not hide them.
void ViewOnly(LevelsObject *self) {
  if (self->buttons) Qv_DoMethod(self->buttons, Qv_HideObjectNested);
  for (ULONG group : self->slider_groups)
    if (group) Qv_DoMethod(group, Qv_HideObjectNested);
}

// ---- the dispatcher ----------------------------------------------------------------------

// The current channel's setter or getter as the per-channel one.
bool CurrentChannelId(ULONG id, int *f, bool *getter) {
  // In field order, not id order: gamma comes second although its id is the highest, because the
  // index becomes the field number.
  static constexpr ULONG kSetters[kFields] = {Qv_SetLevelsInputLow, Qv_SetLevelsGamma, Qv_SetLevelsInputHigh,
                                              Qv_SetLevelsOutputLow, Qv_SetLevelsOutputHigh};
  for (int i = 0; i < kFields; ++i) {
    if (id == kSetters[i] || id == kSetters[i] + 10) {
      *f = i, *getter = id != kSetters[i];
      return true;
    }
  }
  return false;
}

// The shared answers are tried first, then the per-channel ids, the current channel's ids and the
// mode's own methods; what is left goes to the superclass.
IPTR DoLevels(Qv_Object *obj, ULONG id, IPTR *args) {
  LevelsObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_LevelsModeSettings, &result)) return result;
  int c = 0, f = 0;
  bool getter = false;
  if (ChannelFieldOf(id, &c, &f, &getter))
    return getter ? Qv_FloatToULONG(Field(self->channels[c], f)) : SetChannelField(obj, c, f, args[0]);
  if (CurrentChannelId(id, &f, &getter)) {
    // With green current, Qv_SetLevelsGamma is sent on as 2301 + 200 + 20 = 2521, so clamping and
    // storing happen in one place.
    const ULONG setter = Qv_LevelsChannelSetter(self->current, f);
    return Qv_DoMethod(obj->Handle, getter ? setter + 10 : setter, getter ? 0 : args[0]);
  }
  switch (id) {
    case Qv_ResetLevels: Together(obj, [obj] { ResetChannels(obj); }); return 0;
    case Qv_AutoLevels: AutoLevels(obj); return 0;
    case Qv_SetLevelsViewOnly: ViewOnly(self); return 0;
    case Qv_SetLevelsPicker: self->picker = std::clamp<LONG>(Qv_WordToLONG(args[0]), 0, 2); return 0;
    case Qv_SetLevelsChannel:
      self->current = std::clamp<LONG>(Qv_WordToLONG(args[0]), 0, kChannels - 1);
      return 0;
    case Qv_SetLevelsScale: {
      const float scale = Qv_ULONGToFloat(ULONG(args[0]));
      // Any number is reduced to one of the two scales: below 16 gives 1, the rest 255.
      Rescale(self, scale < 16.0f ? 1.0f : 255.0f);
      // Rescale sends no notice itself, so it is sent here.
      Changed(obj);
      return Qv_FloatToULONG(self->scale);
    }
    case Qv_GetLevelsScale: return Qv_FloatToULONG(self->scale);
    case Qv_GetLevelsAutoLow: return qv::ToWord(self->auto_low);
    case Qv_GetLevelsAutoHigh: return qv::ToWord(self->auto_high);
    case Qv_LevelsColourPicked: ColourPicked(obj, args); return 0;
    case Qv_LevelsPickerPressed: PickerPressed(obj, Qv_WordToLONG(args[0])); return 0;
    case Qv_CreateModePanel: return LevelsPanel(obj);
    // Leaves the switch instead of returning, so the superclass receives the image as well.
    case Qv_SetModeImage: Bind(obj, reinterpret_cast<const Qv_Image *>(args[0])); break;
    default: break;
  }
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  LevelsObject *self = Self(obj);
  // The scale first: the levels are declared on it.
  self->scale = float(InitialOf(Qv_LevelsModeSettings, Qv_SetLevelsScale));
  SetInitialValues(obj, Qv_LevelsModeSettings);
  self->auto_low = 0, self->auto_high = 255;
  // Makes the first pass build the tables, which hold nothing usable yet.
  self->tables_dirty.store(true);
  return true;
}

// The picker tool goes with the mode (a current tool that goes is no
// longer current).
void Release(Qv_Object *obj) {
  LevelsObject *self = Self(obj);
  // The mode owns the tool made by PickerTool, so it is disposed of here and the handle cleared.
  if (self->picker_tool) Qv_DisposeObject(self->picker_tool);
  self->picker_tool = 0;
}

}  // namespace
}  // namespace qv::modes

namespace {
constexpr qv::ClassInfo kLevelsInfo{.Name = "LevelsMode",
                                    .Super = "RootMode",
                                    .ClassID = 0x803,
                                    .InstanceSize = sizeof(qv::modes::LevelsObject),
                                    .Do = qv::modes::DoLevels,
                                    .Methods = Qv_LevelsModeMethods,
                                    .Setup = qv::modes::Setup,
                                    .Release = qv::modes::Release};
using LevelsModeClass = qv::ClassOf<kLevelsInfo>;
}  // namespace
ULONG Qv_InitLevelsModeClass(Qv_GlobalData *gd) { return LevelsModeClass::Init(gd); }
void Qv_CleanupLevelsModeClass() { LevelsModeClass::Cleanup(); }
