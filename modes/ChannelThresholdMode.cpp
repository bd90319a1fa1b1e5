// ChannelThresholdMode: each channel thresholded on its own
// (ChannelThresholdMode.h).
#include "modes/ChannelThresholdMode.h"

#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

struct ChannelThresholdModeObject {
  Qv_Object header;
  // A threshold can be 256, which a byte cannot hold, so the fields are words; low and high stay
  // within 0..255.
  WORD threshold[3], low[3], high[3];
};

// The per-pixel work that RunBand applies to a band, holding its own copy of the settings. Pixel
// receives the three channels together because each has its own threshold and values; its unnamed
// second argument has no influence on the result.
struct Op {
  static constexpr Depths kDepths = kColour8;
  static constexpr bool kPerChannel = false;
  LONG threshold[3];
  UBYTE low[3], high[3];
  void Pixel(const UBYTE b[3], const UBYTE *, UBYTE o[3]) const {
    // The test includes the threshold itself: at 127, an input of 126 gives low and 127 gives
    // high. Threshold 0 makes every value high, and 256 is above the largest byte, so high is
    // never chosen. Low may be greater than high, which inverts the channel.
    for (int c = 0; c < 3; ++c) o[c] = b[c] >= threshold[c] ? high[c] : low[c];
  }
};

ChannelThresholdModeObject *Self(Qv_Object *obj) { return SelfOf<ChannelThresholdModeObject>(obj); }

// Fills a fresh Op from the object for each band, so the settings are read when the band runs and
// do not travel in the pass's words.
IPTR Band(Qv_Object *obj, Qv_ModeBandMsg *msg) {
  const ChannelThresholdModeObject *self = Self(obj);
  Op op{};
  // Narrowing low and high to bytes loses nothing while they are inside their declared 0..255; the
  // threshold stays wide so that 256 survives.
  for (int c = 0; c < 3; ++c)
    op.threshold[c] = self->threshold[c], op.low[c] = UBYTE(self->low[c]),
    op.high[c] = UBYTE(self->high[c]);
  return RunBand(op, *msg);
}

// An output pixel depends only on the pixel at the same place below, so this mode needs no source
// rectangle of its own.
constexpr BandFunctions kBands{&Band, &PrepareOwnBand<Op>};

// Ties a setter's id, needed when compiling, to the word field that stores it; a mismatched pair
// would check the value against another setting's declaration.
template <ULONG Id>
IPTR Set(Qv_Object *obj, WORD &field, IPTR word) {
  return SetSetting<Qv_ChannelThresholdModeMethods, Id>(obj, field, word);
}

ULONG Panel(Qv_Object *obj) {
  // The three arrays run in parallel by channel, so entry c of each must name the same colour.
  static constexpr ULONG kT[3] = {Qv_SetChannelThresholdRed, Qv_SetChannelThresholdGreen,
                                  Qv_SetChannelThresholdBlue};
  static constexpr ULONG kL[3] = {Qv_SetChannelLowRed, Qv_SetChannelLowGreen, Qv_SetChannelLowBlue};
  static constexpr ULONG kH[3] = {Qv_SetChannelHighRed, Qv_SetChannelHighGreen,
                                  Qv_SetChannelHighBlue};
  const Setting *s = Qv_ChannelThresholdModeSettings;
  return ChannelPanel(ModeTitle(obj), [&](int c) -> std::vector<ULONG> {
    return {SettingRow(obj, s, kT[c]), SettingRow(obj, s, kL[c]), SettingRow(obj, s, kH[c])};
  });
}

// Requests are offered to the band functions, then to the settings table, then to the switch, and
// finally to the superclass. The setters pass on SetSetting's answer, while the getters read the
// stored field.
IPTR DoChannelThreshold(Qv_Object *obj, ULONG id, IPTR *args) {
  ChannelThresholdModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_ChannelThresholdModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetChannelThresholdRed: return Set<Qv_SetChannelThresholdRed>(obj, self->threshold[0], args[0]);
    case Qv_SetChannelThresholdGreen: return Set<Qv_SetChannelThresholdGreen>(obj, self->threshold[1], args[0]);
    case Qv_SetChannelThresholdBlue: return Set<Qv_SetChannelThresholdBlue>(obj, self->threshold[2], args[0]);
    case Qv_SetChannelLowRed: return Set<Qv_SetChannelLowRed>(obj, self->low[0], args[0]);
    case Qv_SetChannelLowGreen: return Set<Qv_SetChannelLowGreen>(obj, self->low[1], args[0]);
    case Qv_SetChannelLowBlue: return Set<Qv_SetChannelLowBlue>(obj, self->low[2], args[0]);
    case Qv_SetChannelHighRed: return Set<Qv_SetChannelHighRed>(obj, self->high[0], args[0]);
    case Qv_SetChannelHighGreen: return Set<Qv_SetChannelHighGreen>(obj, self->high[1], args[0]);
    case Qv_SetChannelHighBlue: return Set<Qv_SetChannelHighBlue>(obj, self->high[2], args[0]);
    case Qv_GetChannelThresholdRed: return ULONG(self->threshold[0]);
    case Qv_GetChannelThresholdGreen: return ULONG(self->threshold[1]);
    case Qv_GetChannelThresholdBlue: return ULONG(self->threshold[2]);
    case Qv_GetChannelLowRed: return ULONG(self->low[0]);
    case Qv_GetChannelLowGreen: return ULONG(self->low[1]);
    case Qv_GetChannelLowBlue: return ULONG(self->low[2]);
    case Qv_GetChannelHighRed: return ULONG(self->high[0]);
    case Qv_GetChannelHighGreen: return ULONG(self->high[1]);
    case Qv_GetChannelHighBlue: return ULONG(self->high[2]);
    case Qv_CreateModePanel: return Panel(obj);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

// The declared start is threshold 127, low 0 and high 255, so each channel becomes either empty or
// full: a pixel of 200, 126, 127 turns into 255, 0, 255.
bool Setup(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_ChannelThresholdModeSettings);
  return true;
}

}  // namespace

QV_SETTINGS_MODE_CLASS(ChannelThreshold, 0x801, ChannelThresholdModeObject, DoChannelThreshold, Setup)
