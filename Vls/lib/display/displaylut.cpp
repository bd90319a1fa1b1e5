// The process-wide display tables: building them from a display gamma,
// the rebuild check of the float line makers, and gamma table files.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Vls/lib/display/display.h"
#include "host/dos/dos.h"
#include "Vls/lib/record/imagebase.h"

Qv_DisplayLUT Qv_DisplayTables;

namespace {

// The rebuild flag lives in the image base. Code that runs before the image
// side has started (tests, tools) uses a flag of its own, set like the
// image base's at start.
ULONG g_dirty_without_base = 1;

ULONG &DirtyFlag() {
  return Qv_ImageBase ? Qv_ImageBase->DisplayLUTDirty : g_dirty_without_base;
}

}  // namespace

void Qv__CalcDisplayLUT(UBYTE *table, float invGamma) {
  for (ULONG i = 0; i < QV_DISPLAY_LUT_ENTRIES; ++i) {
    double v = std::pow(i * (1.0 / 4096.0), static_cast<double>(invGamma)) * 256.0;
    table[i] = (v < 255.0) ? static_cast<UBYTE>(v) : 255;  // NaN fails the test: 255
  }
}

BOOL Qv__CheckDisplayLUT(float invGamma) {
  ULONG &dirty = DirtyFlag();
  // The key is compared by value; a NaN gamma never matches and rebuilds.
  const bool rebuild = dirty || invGamma != Qv_DisplayTables.inv_gamma;
  if (rebuild) {
    Qv__CalcDisplayLUT(Qv_DisplayTables.red, invGamma);
    std::memcpy(Qv_DisplayTables.green, Qv_DisplayTables.red, QV_DISPLAY_LUT_ENTRIES);
    std::memcpy(Qv_DisplayTables.blue, Qv_DisplayTables.red, QV_DISPLAY_LUT_ENTRIES);
    Qv_DisplayTables.inv_gamma = invGamma;
    dirty = 0;
  }
  // Tables filled from a file or written by hand are found here too.
  Qv__CheckDisplayCurve();
  return rebuild ? 1 : 0;
}

void Qv__InvalidateDisplayLUT() { DirtyFlag() = 1; }

// ---- gamma table files -----------------------------------------------------

namespace {

struct GammaPoint {
  float c[3];
};

// Reads up to three numbers from the line [p, end); the channels whose
// number does not parse keep their value. Parsing stops at the first number
// that does not parse, as a "%f%f%f" scan does. Returns how many parsed.
int ParseGammaLine(const char *p, const char *end, GammaPoint *point) {
  int parsed = 0;
  for (; parsed < 3; ++parsed) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\v' || *p == '\f')) ++p;
    if (p < end && *p == '+') ++p;
    float value;
    // from_chars: no locale, no reading past the line.
    auto [next, ec] = std::from_chars(p, end, value);
    if (ec != std::errc() || next == p) break;
    point->c[parsed] = value;
    p = next;
  }
  return parsed;
}

UBYTE InterpolatedByte(double t, float next, float prev) {
  double v = (t * next + (1.0 - t) * prev) * 255.0;
  // Values outside 0 ... 1 in a damaged file are held to the byte range.
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<UBYTE>(v);
}

bool IsPlainFileName(CONST_STRPTR name) {
  if (!name || !*name) return false;
  size_t length = std::strlen(name);
  if (length >= 260) return false;
  if (std::strchr(name, '/')) return false;
  return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

}  // namespace

BOOL Qv__ParseGammaLUT(const char *text, ULONG length, UBYTE *red, UBYTE *green, UBYTE *blue) {
  if (!text || !red || !green || !blue || !length) return 0;
  if (std::memchr(text, '\0', length)) return 0;  // binary data, not a table
  const char *end = text + length;

  const char *lineEnd = static_cast<const char *>(std::memchr(text, '\n', length));
  GammaPoint prev{};
  if (ParseGammaLine(text, lineEnd ? lineEnd : end, &prev) != 3) return 0;
  if (!lineEnd) return 0;  // nothing after the first point

  UBYTE table[3][QV_DISPLAY_LUT_ENTRIES];
  ULONG intervals = 0;
  const char *p = lineEnd + 1;
  while (intervals < 255 && p < end) {
    GammaPoint next = prev;  // numbers that do not parse keep the previous value
    const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
    if (!nl) break;  // a last line without its newline is not used
    ParseGammaLine(p, nl, &next);
    for (ULONG k = 0; k < 16; ++k) {
      double t = k * (1.0 / 15.0);
      for (int ch = 0; ch < 3; ++ch)
        table[ch][16 * intervals + k] = InterpolatedByte(t, next.c[ch], prev.c[ch]);
    }
    prev = next;
    ++intervals;
    p = nl + 1;
  }
  if (!intervals) return 0;
  for (int ch = 0; ch < 3; ++ch)
    std::fill(table[ch] + 16 * intervals, table[ch] + QV_DISPLAY_LUT_ENTRIES, UBYTE(255));

  std::memcpy(red, table[0], QV_DISPLAY_LUT_ENTRIES);
  std::memcpy(green, table[1], QV_DISPLAY_LUT_ENTRIES);
  std::memcpy(blue, table[2], QV_DISPLAY_LUT_ENTRIES);
  DirtyFlag() = 0;
  return 1;
}

BOOL Qv__LoadGammaLUT(CONST_STRPTR path, UBYTE *red, UBYTE *green, UBYTE *blue) {
  if (!path || !*path) return 0;
  // Only a regular file is read; a FIFO named by mistake fails at once.
  std::vector<unsigned char> text;
  if (!Qv_ReadRegularFile(path, QV_GAMMA_FILE_MAX_BYTES, &text) || text.empty()) return 0;
  return Qv__ParseGammaLUT(reinterpret_cast<const char *>(text.data()), static_cast<ULONG>(text.size()), red, green, blue);
}

BOOL Qv__LoadGammaLUTInFolder(CONST_STRPTR folder, CONST_STRPTR name, UBYTE *red, UBYTE *green,
                              UBYTE *blue) {
  if (!folder || !*folder || !IsPlainFileName(name)) return 0;
  std::string path(folder);
  if (path.back() != '/') path += '/';
  path += name;
  return Qv__LoadGammaLUT(path.c_str(), red, green, blue);
}
