// The capture's tables of shutter times and apertures, their camera codes,
// and the schedule of a bracketed series.
#pragma once

#include <cstdint>
#include <vector>

namespace canon {

constexpr int kShutterTimes = 45;  // index 0 is 30 s, 44 is 1/1000 s
constexpr int kApertures = 13;     // index 0 is f/2.0, 12 is f/8.0
constexpr int kMostExposures = 64; // a series holds at most this many shots

struct ShutterTime {
  const char *text;  // as the options show it
  uint32_t numerator, denominator;  // seconds
};
// Index outside the table: the shortest time.
const ShutterTime &ShutterTimeAt(int index);
const char *ApertureText(int index);

// The camera codes: 0x10 + 8 x (i div 3) + (0, 3, 5)[i mod 3] for shutter
// index i, 0x18 + the same steps for aperture index i.
uint8_t ShutterCode(int index);
uint8_t ApertureCode(int index);
// The shutter or aperture index of a code, or -1 when no index has it.
int ShutterIndexOfCode(uint8_t code);
int ApertureIndexOfCode(uint8_t code);

// The shutter indices of a series of `count` shots from the longest time
// (index `longest`) towards the shortest (`shortest`): longest +
// i x (shortest - longest) div count for shot i. Empty when the count is
// outside 1..kMostExposures, an index is outside the table, or the shortest
// time is longer than the longest.
std::vector<int> ShutterSchedule(int longest, int shortest, int count);

}  // namespace canon
