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
// Formats are printf formats written in code. A format can still arrive
// from stored-object text or a label, so every format goes through
// Qv_FormatValue, which keeps only the first number conversion.
#pragma once

#include <cstddef>

#include "host/exec/types.h"

enum : ULONG {
  Qv_SetSliderByte = 0x80000062,
  Qv_SetSliderMin = 0x80000064,
  Qv_GetSliderMin = 0x80000065,
  Qv_SetSliderMax = 0x8000006E,
  Qv_GetSliderMax = 0x8000006F,
  Qv_SetSliderValue = 0x80000078,
  Qv_GetSliderValue = 0x80000079,
  Qv_SetSliderFormat = 0x80000082,
};

// A last value that was never set: the first value is stored silently.
constexpr LONG Qv_ValueNeverSet = static_cast<LONG>(0xBEEFDEADu);
constexpr const char *Qv_DefaultValueFormat = "%ld";

// Below the minimum: the minimum; otherwise at or above the maximum: the
// maximum (so the maximum wins when the limits cross).
LONG Qv_ClampSliderValue(LONG value, LONG minimum, LONG maximum);
// The number fields' rule: the minimum wins when the limits cross.
LONG Qv_ClampNumericValue(LONG value, LONG minimum, LONG maximum);
float Qv_ClampNumericFloat(float value, float minimum, float maximum);

// What storing a value did.
enum class Qv_ValueChange {
  First,      // the first value: stored, nobody is told
  Unchanged,  // the value it had
  Changed,    // a new value: listeners are told
};
// Stores an already clamped value: the first time value and last value
// both take it; afterwards last value = old value and value = new one.
Qv_ValueChange Qv_StoreSliderValue(LONG *value, LONG *lastValue, LONG clamped);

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
