/*
 * Holds the shutter and aperture tables and converts between a table index, its camera code and
 * its display text. Codes are computed from the index rather than stored, and the reverse lookup
 * searches by computing them again, so both directions share one formula. ShutterSchedule spreads
 * a series over the shutter indices.
 */
#include "canon/exposures.h"

namespace canon {
namespace {

// A row's position is its index and so fixes its camera code; inserting or moving a row changes
// the codes of the rows after it.
constexpr ShutterTime kTimes[kShutterTimes] = {
    {"30\"", 30, 1},   {"20\"", 20, 1},   {"15\"", 15, 1},   {"13\"", 13, 1},   {"10\"", 10, 1},
    {"8\"", 8, 1},     {"6\"", 6, 1},     {"5\"", 5, 1},     {"4\"", 4, 1},     {"3\"2", 16, 5},
    {"2\"5", 5, 2},    {"2\"", 2, 1},     {"1\"6", 8, 5},    {"1\"3", 13, 10},  {"1\"", 1, 1},
    {"0\"8", 4, 5},    {"0\"6", 3, 5},    {"0\"5", 1, 2},    {"0\"4", 2, 5},    {"0\"3", 3, 10},
    {"1/4", 1, 4},     {"1/5", 1, 5},     {"1/6", 1, 6},     {"1/8", 1, 8},     {"1/10", 1, 10},
    {"1/13", 1, 13},   {"1/15", 1, 15},   {"1/20", 1, 20},   {"1/25", 1, 25},   {"1/30", 1, 30},
    {"1/40", 1, 40},   {"1/50", 1, 50},   {"1/60", 1, 60},   {"1/80", 1, 80},   {"1/100", 1, 100},
    {"1/125", 1, 125}, {"1/160", 1, 160}, {"1/200", 1, 200}, {"1/250", 1, 250}, {"1/320", 1, 320},
    {"1/400", 1, 400}, {"1/500", 1, 500}, {"1/640", 1, 640}, {"1/800", 1, 800}, {"1/1000", 1, 1000}};

constexpr const char *kApertureTexts[kApertures] = {"2.0", "2.2", "2.5", "2.8", "3.2", "3.5", "4.0",
                                                    "4.5", "5.0", "5.6", "6.3", "7.1", "8.0"};

// Three codes to a stop, a third and two thirds apart.
uint8_t ThirdStepCode(uint8_t base, int index) {
  static constexpr uint8_t kThirds[3] = {0, 3, 5};
  // Index 7 with base 0x10 gives 0x10 + 16 + 3 = 0x23. The last shutter index, 44, gives 0x85, so
  // every table code fits in a byte.
  return uint8_t(base + 8 * (index / 3) + kThirds[index % 3]);
}

bool InTable(int index, int size) { return index >= 0 && index < size; }

// Codes rise with the index, so at most one matches; a value between steps, such as 0x11, gives
// -1.
int IndexOfCode(uint8_t base, int size, uint8_t code) {
  for (int i = 0; i < size; ++i)
    if (ThirdStepCode(base, i) == code) return i;
  return -1;
}

}  // namespace

const ShutterTime &ShutterTimeAt(int index) {
  return kTimes[InTable(index, kShutterTimes) ? index : kShutterTimes - 1];
}

const char *ApertureText(int index) { return kApertureTexts[InTable(index, kApertures) ? index : kApertures - 1]; }

// An index outside the table gets the code of index 0, so callers must check the range themselves
// to notice a bad one.
uint8_t ShutterCode(int index) { return ThirdStepCode(0x10, InTable(index, kShutterTimes) ? index : 0); }
uint8_t ApertureCode(int index) { return ThirdStepCode(0x18, InTable(index, kApertures) ? index : 0); }

int ShutterIndexOfCode(uint8_t code) { return IndexOfCode(0x10, kShutterTimes, code); }
int ApertureIndexOfCode(uint8_t code) { return IndexOfCode(0x18, kApertures, code); }

std::vector<int> ShutterSchedule(int longest, int shortest, int count) {
  std::vector<int> indices;
  if (count < 1 || count > kMostExposures || !InTable(longest, kShutterTimes) || !InTable(shortest, kShutterTimes) ||
      shortest < longest)
    return indices;
  // Indices 23 to 44 in 3 shots give 23, 30 and 37: the shortest end is not reached. A span
  // narrower than the count repeats indices.
  for (int i = 0; i < count; ++i) indices.push_back(longest + (i * (shortest - longest)) / count);
  return indices;
}

}  // namespace canon
