// The value protocol's shared arithmetic and the toolkit's number formatter
// (see ValueProtocol.h).
#include "Qv/ValueProtocol.h"

#include "Qv/Button.h"
#include "Qv/VectorImage.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "host/windows/idcmp.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

LONG Qv_ClampSliderValue(LONG value, LONG minimum, LONG maximum) {
  // The minimum is applied first and the maximum last: with crossed limits 10 and 5, a value of 7
  // is raised to 10 and then returned as 5.
  const LONG raised = value < minimum ? minimum : value;
  return raised >= maximum ? maximum : raised;
}

LONG Qv_ClampNumericValue(LONG value, LONG minimum, LONG maximum) {
  const LONG lowered = value > maximum ? maximum : value;
  return lowered < minimum ? minimum : lowered;
}

float Qv_ClampNumericFloat(float value, float minimum, float maximum) {
  // NaN compares false against both limits and would pass through the clamp unchanged.
  if (std::isnan(value)) return minimum;
  const float lowered = value > maximum ? maximum : value;
  return lowered < minimum ? minimum : lowered;
}

namespace {

enum class Conversion { None, Integer, Real };

// The format made safe: one conversion at most, with a long length on an
// integer conversion; every other '%' doubled. The literal text before the
// conversion is counted in *prefix.
Conversion CheckFormat(const char *format, char *out, size_t size, size_t *prefix) {
  size_t o = 0;
  Conversion kind = Conversion::None;
  *prefix = 0;
  auto put = [&](char c) {
    if (o + 1 < size) out[o++] = c;
  };
  for (size_t i = 0; format[i];) {
    if (format[i] != '%') {
      if (kind == Conversion::None) ++*prefix;
      put(format[i++]);
      continue;
    }
    if (format[i + 1] == '%') {
      put('%'), put('%');
      // The formatter shows a doubled percent as one character, so it adds one to the prefix,
      // which counts shown characters.
      if (kind == Conversion::None) ++*prefix;
      i += 2;
      continue;
    }
    size_t j = i + 1;
    while (format[j] && std::strchr("-+ #0", format[j])) ++j;
    while (format[j] >= '0' && format[j] <= '9') ++j;
    if (format[j] == '.') {
      ++j;
      while (format[j] >= '0' && format[j] <= '9') ++j;
    }
    // Length modifiers are skipped, not copied, because the formatter fixes the argument's type:
    // "%hd" becomes "%ld" and "%Lf" becomes "%f".
    const size_t modifiers = j;
    while (format[j] == 'l' || format[j] == 'h' || format[j] == 'L') ++j;
    const char c = format[j];
    // strchr also finds the terminating zero, so c is tested first; otherwise a format ending in a
    // bare '%' would count as a conversion.
    const bool integer = c && std::strchr("diouxX", c);
    const bool real = c && std::strchr("eEfgGaA", c);
    // Flags, width and precision of a display format fit in six characters
    // ("%-08.3"); a longer run is no display format.
    if (kind == Conversion::None && (integer || real) && modifiers - i <= 6) {
      for (size_t k = i; k < modifiers; ++k) put(format[k]);
      if (integer) put('l');
      put(c);
      kind = integer ? Conversion::Integer : Conversion::Real;
      i = j + 1;
    } else {
      // A '*' width, a "%s" or a second conversion lands here and becomes literal text; left alone
      // it would make snprintf read an argument that is not passed. Only the '%' is consumed: "%s:
      // %ld" becomes "%%s: %ld" with a prefix of 4.
      put('%'), put('%');
      if (kind == Conversion::None) ++*prefix;
      ++i;
    }
  }
  out[o] = 0;
  return kind;
}

// Converting a double outside the range of long is undefined, so the value is first held to 32
// bits, even where long is wider. Other values lose their fraction towards zero: -2.9 gives -2.
long ToLong(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return 2147483647L;
  if (value <= -2147483648.0) return -2147483648L;
  return static_cast<long>(value);
}

}  // namespace

size_t Qv_FormatValue(char *out, size_t size, const char *format, double value) {
  if (!out || size == 0) return 0;
  char safe[256];
  size_t prefix;
  const Conversion kind = CheckFormat(format && *format ? format : Qv_DefaultValueFormat, safe, sizeof safe, &prefix);
  int n;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  switch (kind) {
    case Conversion::Integer: n = std::snprintf(out, size, safe, ToLong(value)); break;
    case Conversion::Real: n = std::snprintf(out, size, safe, value); break;
    default: n = std::snprintf(out, size, safe, 0); break;
  }
#pragma GCC diagnostic pop
  if (n < 0) {
    out[0] = 0;
    return 0;
  }
  // snprintf returns the length the whole text would need, not what was stored: with size 4, 12345
  // is stored as "123" and 3 is returned.
  return static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
}

BOOL Qv_ScanValue(const char *text, const char *format, BOOL real, double *value) {
  if (!text || !value) return FALSE;
  char safe[256], shown[256];
  size_t prefix;
  CheckFormat(format && *format ? format : Qv_DefaultValueFormat, safe, sizeof safe, &prefix);
  // The literal text before the conversion as the formatter shows it.
  Qv_FormatValue(shown, sizeof shown, format, 0.0);
  // Formatting zero gives the prefix with its percents already undoubled. With "Vol: %ld" the
  // prefix is 5, so "Vol: 42" and a bare "42" both read as 42.
  if (prefix > 0 && prefix < sizeof shown && std::strncmp(text, shown, prefix) == 0) text += prefix;
  char *end = nullptr;
  const double read = real ? std::strtod(text, &end) : static_cast<double>(std::strtol(text, &end, 10));
  if (end == text) return FALSE;
  *value = read;
  return TRUE;
}

void Qv_ArrowRepeatStop(Qv_ArrowRepeat *repeat, ULONG owner) {
  if (!repeat) return;
  repeat->Armed = 0;
  // TicksAsked pairs one release with one request, so a second stop releases nothing.
  if (repeat->TicksAsked) Qv_RequestWindowTicks(owner, FALSE);
  repeat->TicksAsked = 0;
}

LONG Qv_ArrowRepeatEvent(Qv_ArrowRepeat *repeat, ULONG owner, const Qv_InputEvent *event, ULONG increase,
                         ULONG decrease, BOOL needSelected) {
  if (!repeat || !event) return 0;
  auto under = [&](ULONG button) { return button && Qv_IsCoordOverObject(button, event->MouseX, event->MouseY); };
  auto over = [&](ULONG button) {
    return under(button) && (!needSelected || Qv_DoMethod(button, Qv_GetButtonSelected));
  };
  if (event->Class == QvIDCMP_MouseButtons) {
    repeat->Ticks = 0;
    if (event->Code == QvCODE_LeftButtonDown && (under(increase) || under(decrease))) {
      repeat->Armed = 1;
      // A second press while armed must not open another request, since the stop gives back just
      // one.
      if (!repeat->TicksAsked) Qv_RequestWindowTicks(owner, TRUE);
      repeat->TicksAsked = 1;
    } else {
      Qv_ArrowRepeatStop(repeat, owner);
    }
    return 0;
  }
  if (event->Class != QvIDCMP_IntuiTicks || !repeat->Armed || !(event->Qualifier & QvQUAL_LeftButton)) return 0;
  // Ticks 1 to 4 only count. The count also runs while the pointer is off both arrows, so moving
  // back onto one after the fifth tick steps at once.
  if (++repeat->Ticks < Qv_ArrowRepeatTick) return 0;
  if (over(increase)) return 1;
  if (over(decrease)) return -1;
  return 0;
}

ULONG Qv_MakeArrowButton(ULONG glyph, LONG width, LONG height, LONG weight, ULONG *image) {
  const ULONG button = Qv_CreateObject("Button");
  if (button && weight >= 0) Qv_DoMethod(button, Qv_SetObjectWeight, weight);
  const ULONG glyphImage = button ? Qv_AddObject(button, "VectorImage", Qv_SetVectorImageType, glyph,
                                                 Qv_SetObjectWidth, width, Qv_SetObjectHeight, height)
                                  : 0;
  // The caller's handle is also set to 0 when the glyph cannot be made; the Button is returned
  // even then.
  if (image) *image = glyphImage;
  return button;
}
