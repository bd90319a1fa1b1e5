// NumericEdit (class id 0x5A0000, superclass Group): the number field of
// the whole program: a text field, up and down arrows and a pop-up vertical
// slider over the range. Integer or float values (flag 2); in float mode
// values, steps and limits travel as Qv_FloatToULONG bits. The tree builder
// makes one for "NumericEdit", "CompactSlider" and its token 91.
//
// The value is clamped (the minimum wins when the limits cross) and shown
// through the format (Qv/ValueProtocol.h's checked formatter). A change is
// told as Qv_SetSliderValue and then Qv_SetNumericValue; while the pop-up
// slider is open with the notify-while-open flag 0, changes are held back
// and the final value is told once when it closes.
//
// | id       | name                      | argument   | effect; result                   |
// |----------|---------------------------|------------|----------------------------------|
// | 0x5A000A | Qv_SetNumericFlags        | flags      | 2 = float mode; the flags        |
// | 0x5A0014 | Qv_GetNumericFlags        | -          |                                  |
// | 0x5A001E | Qv_SetNumericValue        | value      | clamps, shows, tells a change    |
// | 0x5A0028 | Qv_GetNumericValue        | -          |                                  |
// | 0x5A0032 | Qv_SetNumericStep         | step       | of the arrows; the step          |
// | 0x5A003C | Qv_GetNumericStep         | -          |                                  |
// | 0x5A0046 | Qv_SetNumericMin          | minimum    | brings the value into it; min    |
// | 0x5A0050 | Qv_GetNumericMin          | -          |                                  |
// | 0x5A005A | Qv_SetNumericMax          | maximum    | brings the value into it; max    |
// | 0x5A0064 | Qv_GetNumericMax          | -          |                                  |
// | 0x5A006E | Qv_NumericStepUp          | -          | value + step                     |
// | 0x5A0078 | Qv_NumericStepDown        | -          | value - step                     |
// | 0x5A0082 | Qv_NumericSliderMoved     | position   | the pop-up slider moved (0..128) |
// | 0x5A008C | Qv_NumericTextEdited      | text       | the user confirmed a text        |
// | 0x5A0096 | Qv_SetNumericNotifyAlways | 0 / 1      | tell changes while open          |
// | 0x5A00A0 | Qv_GetNumericNotifyAlways | -          |                                  |
// | 0x5A00AA | Qv_SetNumericFormat       | format     | kept; the text is shown anew     |
// | 0x5A00B4 | Qv_GetNumericFormat       | -          |                                  |
// | 0x5A00BE | Qv_SetNumericFieldChars   | characters | the fewest the field is measured |
// |          |                           |            | for; the characters measured for |
// | 0x5A00C8 | Qv_GetNumericFieldChars   | -          | the characters measured for      |
// | 0x5A00D2 | Qv_SetNumericFollowTyping | 0 / 1      | take a typed number at once      |
// | 0x5A00DC | Qv_GetNumericFollowTyping | -          |                                  |
// | 0x5A00E6 | Qv_NumericTextTyped       | text       | the user typed into the field    |
// A field that follows typing takes a typed text that reads as a number
// inside the range as the value at once (told as any change, the text left
// as typed), so that a gauge wired to it moves as the user types; any
// other text waits for the confirmation. A confirmed text is shown again
// through the format.
// The field is measured for the widest value of the range (with room for a
// few decimals in float mode), or for the characters set, when more. The
// value protocol maps onto these (Qv_SetSliderMin = Qv_SetNumericMin,
// ..., Qv_SetContinuousNotify = Qv_SetNumericNotifyAlways). A held arrow
// repeats from the fifth timer tick.
#pragma once

#include "Qv/ValueProtocol.h"
#include "Qv/main.h"

constexpr ULONG Qv_NumericEditClassID = 0x5A0000;

// The value ids, which a numeric StringEdit answers too.
enum : ULONG {
  Qv_SetNumericValue = 0x5A001E,
  Qv_GetNumericValue = 0x5A0028,
};

// Panels set their fields from code and keep the values themselves: no
// attribute is stored.
#define QV_NUMERICEDIT_METHODS(M, A)                                                                 \
  A(Qv_SetNumericFlags, 0x5A000A, Qv_MethodSetter, Qv_GetNumericFlags, Qv_FormatHex, QV_ANY)         \
  A(Qv_GetNumericFlags, 0x5A0014, Qv_MethodGetter, Qv_SetNumericFlags, Qv_FormatHex, QV_ANY)         \
  A(Qv_SetNumericStep, 0x5A0032, Qv_MethodSetter, Qv_GetNumericStep, Qv_FormatLong, QV_ANY)          \
  A(Qv_GetNumericStep, 0x5A003C, Qv_MethodGetter, Qv_SetNumericStep, Qv_FormatLong, QV_ANY)          \
  A(Qv_SetNumericMin, 0x5A0046, Qv_MethodSetter, Qv_GetNumericMin, Qv_FormatLong, QV_ANY)            \
  A(Qv_GetNumericMin, 0x5A0050, Qv_MethodGetter, Qv_SetNumericMin, Qv_FormatLong, QV_ANY)            \
  A(Qv_SetNumericMax, 0x5A005A, Qv_MethodSetter, Qv_GetNumericMax, Qv_FormatLong, QV_ANY)            \
  A(Qv_GetNumericMax, 0x5A0064, Qv_MethodGetter, Qv_SetNumericMax, Qv_FormatLong, QV_ANY)            \
  M(Qv_NumericStepUp, 0x5A006E)                                                                      \
  M(Qv_NumericStepDown, 0x5A0078)                                                                    \
  M(Qv_NumericSliderMoved, 0x5A0082)                                                                 \
  M(Qv_NumericTextEdited, 0x5A008C)                                                                  \
  A(Qv_SetNumericNotifyAlways, 0x5A0096, Qv_MethodSetter, Qv_GetNumericNotifyAlways, Qv_FormatLong,  \
    0, 1)                                                                                            \
  A(Qv_GetNumericNotifyAlways, 0x5A00A0, Qv_MethodGetter, Qv_SetNumericNotifyAlways, Qv_FormatLong,  \
    QV_ANY)                                                                                          \
  A(Qv_SetNumericFormat, 0x5A00AA, Qv_MethodSetter, Qv_GetNumericFormat, Qv_FormatString, QV_ANY)    \
  A(Qv_GetNumericFormat, 0x5A00B4, Qv_MethodGetter, Qv_SetNumericFormat, Qv_FormatString, QV_ANY)    \
  A(Qv_SetNumericFieldChars, 0x5A00BE, Qv_MethodSetter, Qv_GetNumericFieldChars, Qv_FormatLong, 0, 12) \
  A(Qv_GetNumericFieldChars, 0x5A00C8, Qv_MethodGetter, Qv_SetNumericFieldChars, Qv_FormatLong, QV_ANY) \
  A(Qv_SetNumericFollowTyping, 0x5A00D2, Qv_MethodSetter, Qv_GetNumericFollowTyping, Qv_FormatLong, 0, 1) \
  A(Qv_GetNumericFollowTyping, 0x5A00DC, Qv_MethodGetter, Qv_SetNumericFollowTyping, Qv_FormatLong, QV_ANY) \
  M(Qv_NumericTextTyped, 0x5A00E6)

QV_DECLARE_METHODS(QV_NUMERICEDIT_METHODS);
QV_METHOD_TABLE(Qv_NumericEditMethods, Qv_NumericEditClassID, QV_NUMERICEDIT_METHODS);

// Flags (Qv_SetNumericFlags).
enum : ULONG {
  Qv_NumericFloat = 2,
};

// The pop-up slider's positions: 0 .. 128, resting at 64.
constexpr LONG Qv_NumericSliderRange = 128;
// A float range wider than this makes the pop-up slider move the value
// by at most 100 either side of the value it opened with.
constexpr float Qv_NumericWideRange = 999.0f;

// The pop-up slider's arithmetic over the whole range: the position of a
// value in [minimum, maximum] (0 for an empty range) and the value of a
// position (whole numbers rounded down when `integer`).
LONG Qv_NumericSliderPosition(double value, double minimum, double maximum);
double Qv_NumericSliderValue(LONG position, double minimum, double maximum, BOOL integer);

ULONG Qv_InitNumericEditClass(Qv_GlobalData *gd);
void Qv_CleanupNumericEditClass();
