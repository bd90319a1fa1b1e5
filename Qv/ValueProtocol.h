// The value protocol every value control answers (Slider, Scroller, Knob,
// NumericEdit, CompactSlider), and the arithmetic they share: clamping, the
// "never set" rule of the first value, change-only notification, and the
// one number formatter of the toolkit.
//
// | id         | name                | argument      | meaning                               |
// |------------|---------------------|---------------|---------------------------------------|
// | 0x80000062 | Qv_SetSliderByte    | byte          | kept; the number fields pass 1        |
// | 0x80000064 | Qv_SetSliderMin     | i32           | lowest value                          |
// | 0x80000065 | Qv_GetSliderMin     | -             |                                       |
// | 0x8000006E | Qv_SetSliderMax     | i32           | highest value                         |
// | 0x8000006F | Qv_GetSliderMax     | -             |                                       |
// | 0x80000078 | Qv_SetSliderValue   | i32           | clamped; also the change notification |
// | 0x80000079 | Qv_GetSliderValue   | -             |                                       |
// | 0x80000082 | Qv_SetSliderFormat  | format text   | kept by pointer; default "%ld"        |
//
// Limits and formats go through the attribute path: a change lays the
// control out again, and narrowing the range brings the value into it
// (told like any change). An unchanged value redraws and tells nothing; a
// drag sets the value through the same path.
//
// Formats are printf formats written in code. A format can still arrive
// from stored-object text or a label, so every format goes through
// Qv_FormatValue, which keeps only the first number conversion.
#pragma once

#include <cstddef>

#include "Qv/main.h"

// The protocol's ids belong to no class: their table (class word 0x8000) is
// no class's method table, so stored-object text never reaches them, but
// every value control sets them through its rows (Qv/main_class.h). A
// change of the limits or the format changes what the control shows and its
// size: the control is laid out again.
constexpr ULONG Qv_ValueProtocolID = 0x80000000;

#define QV_VALUE_PROTOCOL_METHODS(M, A)                                                                  \
  M(Qv_SetSliderByte, 0x80000062)                                                                        \
  A(Qv_SetSliderMin, 0x80000064, Qv_MethodSetter | Qv_MethodRelayouts, Qv_GetSliderMin, Qv_FormatLong,   \
    QV_ANY)                                                                                              \
  A(Qv_GetSliderMin, 0x80000065, Qv_MethodGetter, Qv_SetSliderMin, Qv_FormatLong, QV_ANY)                \
  A(Qv_SetSliderMax, 0x8000006E, Qv_MethodSetter | Qv_MethodRelayouts, Qv_GetSliderMax, Qv_FormatLong,   \
    QV_ANY)                                                                                              \
  A(Qv_GetSliderMax, 0x8000006F, Qv_MethodGetter, Qv_SetSliderMax, Qv_FormatLong, QV_ANY)                \
  A(Qv_SetSliderValue, 0x80000078, Qv_MethodSetter, Qv_GetSliderValue, Qv_FormatLong, QV_ANY)            \
  A(Qv_GetSliderValue, 0x80000079, Qv_MethodGetter, Qv_SetSliderValue, Qv_FormatLong, QV_ANY)            \
  A(Qv_SetSliderFormat, 0x80000082, Qv_MethodSetter | Qv_MethodRelayouts, 0, Qv_FormatString, QV_ANY)

QV_DECLARE_METHODS(QV_VALUE_PROTOCOL_METHODS);
QV_METHOD_TABLE(Qv_ValueProtocolMethods, Qv_ValueProtocolID, QV_VALUE_PROTOCOL_METHODS);
using Qv_ValueAttributes = qv::Attributes<Qv_ValueProtocolMethods>;

// A last value that was never set: the first value is stored silently.
constexpr LONG Qv_ValueNeverSet = static_cast<LONG>(0xBEEFDEADu);
constexpr const char *Qv_DefaultValueFormat = "%ld";

// Below the minimum: the minimum; otherwise at or above the maximum: the
// maximum (so the maximum wins when the limits cross).
LONG Qv_ClampSliderValue(LONG value, LONG minimum, LONG maximum);
// The number fields' rule: the minimum wins when the limits cross.
LONG Qv_ClampNumericValue(LONG value, LONG minimum, LONG maximum);
float Qv_ClampNumericFloat(float value, float minimum, float maximum);

// The value of a track control through the attribute path: an already
// clamped value is stored; the first value after creation quietly (nobody
// is told); a later one, when it changed, becomes the value and the old one
// the last value, `redraw` runs (unless the set leaves the drawing to the
// caller) and the row's id (Qv_SetSliderValue, or the class's own) is
// told. An unchanged value does nothing at all.
template <class Redraw>
Qv_SetOutcome Qv_StoreControlValue(Qv_Object *obj, const Qv_Method &row, LONG &value, LONG &lastValue, LONG clamped,
                                   ULONG how, Redraw redraw) {
  if (lastValue == Qv_ValueNeverSet) {
    lastValue = clamped;
    how |= Qv_SetQuiet;
  }
  const LONG old = value;
  return qv::StoreAttribute(obj, row, value, clamped, how, [&] {
    lastValue = old;
    if (!(how & Qv_SetNoRedraw)) redraw();
  });
}

// After a new limit the value is brought into the range, `clamped`: a value
// never set is clamped in place (it does not count as the first one),
// otherwise `set` sets it through the attribute path.
template <class Set>
void Qv_ReclampControlValue(LONG &value, LONG lastValue, LONG clamped, Set set) {
  if (lastValue == Qv_ValueNeverSet) value = clamped;
  else set(clamped);
}

// A null format is the default one.
inline IPTR Qv_ValueFormatWord(IPTR word) {
  return word ? word : reinterpret_cast<IPTR>(Qv_DefaultValueFormat);
}

// Formats a value with a printf format: only the first number conversion
// is used (d i o u x X as a long, e E f g G a A as a double; flags, width
// and precision are kept), every other '%' is shown as itself. A null or
// empty format means "%ld". Always ends the text; returns its length.
size_t Qv_FormatValue(char *out, size_t size, const char *format, double value);
// The number in a text shown through a format: the format's text before
// its conversion is skipped when the text starts with it, then the number
// is read (strtol base 10, or strtod when real). FALSE when no number is
// there.
BOOL Qv_ScanValue(const char *text, const char *format, BOOL real, double *value);

// Held arrow buttons: a left press over one of the two arms the repeat
// (and asks the owner's window for timer ticks), any other button event
// disarms it; timer ticks with the left button held count, and from the
// fifth on each tick steps towards the button under the pointer (when
// `needSelected`, only while that button shows pressed).
struct Qv_InputEvent;
constexpr ULONG Qv_ArrowRepeatTick = 5;
struct Qv_ArrowRepeat {
  ULONG Armed;
  ULONG Ticks;
  ULONG TicksAsked;  // a tick request of the owner's window is open
};
// An arrow button of a value control: a Button holding a VectorImage glyph
// of that size (0: free); a weight of 0 or more is set on the Button. The
// glyph's handle goes to *image when asked. 0 when the Button cannot be made.
ULONG Qv_MakeArrowButton(ULONG glyph, LONG width, LONG height, LONG weight, ULONG *image = nullptr);

// +1 (step up), -1 (step down) or 0.
LONG Qv_ArrowRepeatEvent(Qv_ArrowRepeat *repeat, ULONG owner, const Qv_InputEvent *event, ULONG increase,
                         ULONG decrease, BOOL needSelected);
// Disarms and gives the tick request back (the owner goes away).
void Qv_ArrowRepeatStop(Qv_ArrowRepeat *repeat, ULONG owner);
