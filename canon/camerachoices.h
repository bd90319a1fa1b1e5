// Choosing among the values a tethered camera offers for a setting. A
// camera lists its shutter times, apertures and picture formats as texts
// ("1/250", "0.5", "30", "f/5.6", "Large Fine JPEG"); the capture wants a
// time or an aperture from its own tables, so it takes the listed value
// nearest to the wanted one. The texts come from the device: anything that
// does not read as a value is passed over, never guessed at.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace canon {

// Seconds of a shutter-time text: "1/250", "1/2.5", "0.5", "0,5", "30",
// "2.5s", "30\"", "3\"2" (3.2 s). Nothing for "bulb", "auto" and the like.
std::optional<double> ShutterSecondsOf(const std::string &text);

// The f-number of an aperture text: "f/5.6", "F5.6", "5.6". Nothing for
// "implicit auto" and the like.
std::optional<double> FNumberOf(const std::string &text);

// The index of the listed value nearest to `wanted` in stops (the ratio of
// the two, whichever is larger), the first of equally near ones; -1 when no
// choice reads as a value. `read` turns a text into its value.
int NearestChoice(const std::vector<std::string> &choices, double wanted,
                  std::optional<double> (*read)(const std::string &));

// The picture-format choice for "Best Mode" (best) or "Preview Mode": only
// plain JPEG formats count, since the series is read through its Exif times
// (a raw or raw-and-JPEG format is passed over); best takes the finest and
// largest, preview the coarsest and smallest. -1 when no choice is a plain
// JPEG format.
int QualityChoice(const std::vector<std::string> &choices, bool best);

}  // namespace canon
