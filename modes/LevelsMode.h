// LevelsMode (class id 0x803, superclass RootMode): tones set by input and
// output levels and a gamma, for all colours together (the master channel)
// and for red, green and blue each, with a histogram of the picture on each
// channel's page, automatic levels, a reset and black, grey and white point
// pickers.
//
// Settings are on the scale of the bound picture: 0..255 for 8-bit, 0..1
// once bound to a float image. Each channel keeps input low and high,
// output low and high and a gamma (0.001..10); input low never exceeds
// input high, output low never exceeds output high. The per-channel
// attributes are stored; the current-channel ones (2061..2151) act on the
// channel chosen with Qv_SetLevelsChannel, as the panel's sliders do.
//
// A value v goes through the master's mapping and then its channel's:
//   8-bit (each step truncated): t = v - lo; u = t x 255 / (hi - lo);
//     w = (u / 255)^(1 / gamma) x 255 held to 0..255 (0 for u < 0);
//     out = (ohi - olo) x w / 255 + olo, held to 0..255.
//   float: a = max(0, (v - lo) / (hi - lo))^(1 / gamma); out = olo + (ohi - olo) x a.
// An input range of 0 counts as 1. The default settings are the identity
// on both depths. 8-bit images go through three 256-entry tables (a grey
// image through the master's alone), float images through the mapping per
// value. Other depths pass through.
//
// Binding (Qv_SetModeImage) counts the histograms of the image's committed
// pixels (red, green, blue and their mean) and finds the automatic levels:
// the levels below and above which 0.5 % of the pixels lie (0 and 255 for an
// empty histogram). Binding changes no setting; Qv_AutoLevels applies them.
//
// | id     | name                          | argument     | effect; result                   |
// |--------|-------------------------------|--------------|----------------------------------|
// | 2061   | Qv_SetLevelsInputLow ...      | float bits   | the current channel's setting;   |
// |  ..2151|  (getter = setter + 10)       |              | the value it took                |
// | 2161   | Qv_ResetLevels                | -            | every channel back to default; 0 |
// | 2171   | Qv_AutoLevels                 | -            | reset, then the master's input   |
// |        |                               |              | range from the histogram; 0      |
// | 2181   | Qv_SetLevelsViewOnly          | -            | only the channel choice and the  |
// |        |                               |              | histograms stay shown; 0         |
// | 2191   | Qv_SetLevelsPicker            | 0, 1, 2      | black, grey or white point; 0    |
// | 2201   | Qv_SetLevelsChannel           | 0..3         | master, red, green, blue; 0      |
// | 2211   | Qv_GetLevelsAutoLow / High    | -            | the automatic levels (0..255)    |
// | 2231   | Qv_SetLevelsScale / Get       | 255 or 1     | the scale (stored first, so that |
// |        |                               |              | stored levels come back on it);  |
// |        |                               |              | the settings keep their place    |
// | 2301.. | Qv_SetLevels<Channel><Field>  | float bits   | one channel's setting (stored)   |
// | 2251   | Qv_LevelsPickerPressed        | 0, 1, 2      | a picker button pressed: while   |
// |        |                               |              | it is down the colour picker     |
// |        |                               |              | tool is current and reports here |
// |        |                               |              | (the other two buttons go up);   |
// |        |                               |              | up again, the first draw tool is |
// |        |                               |              | current again; 0                 |
// | 0x177B001E | Qv_LevelsColourPicked     | six words    | a picked colour for the picker   |
//
// The panel's picker buttons share one colour picker tool, made with the
// panel and kept until the mode goes; it samples the image's committed
// (undo) planes, under the pending changes, and reports its pick here.
//
// A picked colour (8-bit: word 0 is 0x00BBGGRR; float: words 0, 2 and 4
// are the float bits of r, g, b): the black point sets the red, green and
// blue input lows to r, g, b; the white point their input highs; the grey
// point each channel's gamma to ln(k / m) / ln(lum / m) (m the scale,
// lum = 0.212671 r + 0.715160 g + 0.072169 b; 1 when undefined).
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/settings.h"

// One channel's stored settings, from `base` (a getter's id is its
// setter's + 10): the levels on the 8-bit scale, where the panel's sliders
// start.
#define QV_LEVELS_CHANNEL_LEVEL(A, Ch, Field, id, initial, label)                                  \
  QV_MODE_SETTING(A, Qv_SetLevels##Ch##Field, id, Qv_GetLevels##Ch##Field, (id) + 10, Qv_FormatFloat, \
                  0, 255, initial, QvSettingSlider, label, "%g")
#define QV_LEVELS_CHANNEL_METHODS(A, Ch, base)                                                         \
  QV_LEVELS_CHANNEL_LEVEL(A, Ch, InputLow, (base), 0, kTextLow)                                         \
  QV_MODE_SETTING(A, Qv_SetLevels##Ch##Gamma, (base) + 20, Qv_GetLevels##Ch##Gamma, (base) + 30,       \
                  Qv_FormatFloat, 0.001, 10, 1, QvSettingSlider, kTextGamma, "%g")                    \
  QV_LEVELS_CHANNEL_LEVEL(A, Ch, InputHigh, (base) + 40, 255, kTextHigh)                                \
  QV_LEVELS_CHANNEL_LEVEL(A, Ch, OutputLow, (base) + 60, 0, kTextLow)                                   \
  QV_LEVELS_CHANNEL_LEVEL(A, Ch, OutputHigh, (base) + 80, 255, kTextHigh)

// The current channel's setters hand the value to that channel's own
// setter, which holds it to its range.
#define QV_LEVELS_CURRENT_METHODS(A, Field, id)                                                     \
  A(Qv_SetLevels##Field, id, Qv_MethodSetter, Qv_GetLevels##Field, Qv_FormatFloat, QV_ANY)           \
  A(Qv_GetLevels##Field, (id) + 10, Qv_MethodGetter, Qv_SetLevels##Field, Qv_FormatFloat, QV_ANY)

// The scale is stored first, so that stored levels come back on it; it is
// set by binding, not shown.
#define QV_LEVELSMODE_METHODS(M, A)                                                                 \
  QV_MODE_SETTING(A, Qv_SetLevelsScale, 2231, Qv_GetLevelsScale, 2241, Qv_FormatFloat, 1, 255, 255,  \
                  QvSettingHidden, Qv_NO_TEXT)                                                      \
  QV_LEVELS_CURRENT_METHODS(A, InputLow, 2061)                                                      \
  QV_LEVELS_CURRENT_METHODS(A, InputHigh, 2081)                                                     \
  QV_LEVELS_CURRENT_METHODS(A, OutputLow, 2101)                                                     \
  QV_LEVELS_CURRENT_METHODS(A, OutputHigh, 2121)                                                    \
  QV_LEVELS_CURRENT_METHODS(A, Gamma, 2141)                                                         \
  M(Qv_ResetLevels, 2161)                                                                           \
  M(Qv_AutoLevels, 2171)                                                                            \
  M(Qv_SetLevelsViewOnly, 2181)                                                                     \
  M(Qv_SetLevelsPicker, 2191)                                                                       \
  M(Qv_SetLevelsChannel, 2201)                                                                      \
  M(Qv_GetLevelsAutoLow, 2211)                                                                      \
  M(Qv_GetLevelsAutoHigh, 2221)                                                                     \
  M(Qv_LevelsPickerPressed, 2251)                                                                   \
  QV_LEVELS_CHANNEL_METHODS(A, Master, 2301)                                                        \
  QV_LEVELS_CHANNEL_METHODS(A, Red, 2401)                                                           \
  QV_LEVELS_CHANNEL_METHODS(A, Green, 2501)                                                         \
  QV_LEVELS_CHANNEL_METHODS(A, Blue, 2601)
QV_DECLARE_METHODS(QV_LEVELSMODE_METHODS);
QV_METHOD_TABLE(Qv_LevelsModeMethods, 0, QV_LEVELSMODE_METHODS);
QV_MODE_SETTINGS(Qv_LevelsModeSettings, QV_LEVELSMODE_METHODS);

// A colour picked by the colour picker tool for the current picker (the
// tool's notification, whose id lies outside the mode's own).
constexpr ULONG Qv_LevelsColourPicked = 0x177B001E;

// The setter of channel c's field f (0 input low, 1 gamma, 2 input high,
// 3 output low, 4 output high); its getter is 10 above.
constexpr ULONG Qv_LevelsChannelSetter(int c, int f) { return ULONG(2301 + 100 * c + 20 * f); }

namespace qv::modes {

// One channel's levels on the scale of the values they apply to.
struct LevelsChannel {
  float lo = 0, gamma = 1, hi = 255, olo = 0, ohi = 255;
};

// A value through one channel's levels, on the 8-bit or float scale (the
// levels on that scale too).
template <class T>
T MapLevel(T v, const LevelsChannel &k);
template <>
UBYTE MapLevel<UBYTE>(UBYTE v, const LevelsChannel &k);
template <>
float MapLevel<float>(float v, const LevelsChannel &k);

// A value through the master's levels and then its channel's.
template <class T>
T MapLevels(T v, const LevelsChannel &master, const LevelsChannel &channel) {
  return MapLevel<T>(MapLevel<T>(v, master), channel);
}

// The automatic low and high levels of a 256-bin histogram: the first
// level from the bottom and from the top at which the running count
// reaches `count`; 0 and 255 when the histogram is empty.
void AutoLevelsOf(const ULONG histogram[256], uint64_t count, LONG *low, LONG *high);

}  // namespace qv::modes

ULONG Qv_InitLevelsModeClass(Qv_GlobalData *gd);
void Qv_CleanupLevelsModeClass();
