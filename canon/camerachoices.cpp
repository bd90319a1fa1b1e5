/*
 * Reads the texts a camera lists for a setting and picks one entry by index. ShutterSecondsOf and
 * FNumberOf strip units and prefixes, then hand the rest to one strict number reader that yields
 * nothing for anything doubtful. NearestChoice is given either of them as its reader and compares
 * in stops, while QualityChoice scores format names by the words in them. Nothing is kept between
 * calls.
 */
#include "canon/camerachoices.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace canon {
namespace {

std::string Lower(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

std::string Trimmed(const std::string &text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool EndsWith(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A whole text that is one positive decimal number ("5", "0.5", "0,5"); read
// without the locale, which may want a comma where the camera wrote a point.
std::optional<double> PositiveNumber(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  // A number must open with a digit or a point, which turns away a minus sign and the "inf" and
  // "nan" that from_chars would accept.
  if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '.')) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number has to use up the whole text: "1,000.5" becomes "1.000.5", reading stops at the
  // second point, and the text is refused.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value <= 0)
    return std::nullopt;
  return value;
}

bool Contains(const std::string &text, const char *part) { return text.find(part) != std::string::npos; }

// Fineness of a format's compression, coarse to fine.
int FinenessOf(const std::string &lower) {
  // The finest names come first because they contain "fine" themselves; tested later, "superfine"
  // would score 2.
  if (Contains(lower, "superfine") || Contains(lower, "extra fine") || Contains(lower, "x.fine")) return 3;
  if (Contains(lower, "fine")) return 2;
  if (Contains(lower, "basic") || Contains(lower, "economy")) return 0;
  return 1;  // "Normal", "Standard", or not said
}

// Size of a format's pictures, small to large.
int SizeOf(const std::string &lower) {
  if (Contains(lower, "large")) return 3;
  // "smaller" has to be tested before "small", which it contains.
  if (Contains(lower, "smaller") || Contains(lower, "tiny")) return 0;
  if (Contains(lower, "small")) return 1;
  return 2;  // "Medium", or not said (the camera's other setting decides)
}

bool IsPlainJPEGFormat(const std::string &lower) {
  for (const char *other : {"raw", "nef", "cr2", "cr3", "crw", "arw", "orf", "rw2", "dng", "tif", "heif", "hif", "+"})
    if (Contains(lower, other)) return false;
  // An empty text is no format, yet it still holds its place in the list, so the indices returned
  // stay those of the caller's list.
  return !lower.empty();
}

}  // namespace

std::optional<double> ShutterSecondsOf(const std::string &raw) {
  std::string text = Lower(Trimmed(raw));
  // The unit at the end goes first, so a quote mark still found below stands between digits.
  if (EndsWith(text, "sec")) text.resize(text.size() - 3);
  else if (EndsWith(text, "s") || EndsWith(text, "\"")) text.pop_back();
  text = Trimmed(text);
  // 3"2 is 3.2 seconds, as many cameras show it.
  if (const size_t mark = text.find('"'); mark != std::string::npos) text[mark] = '.';
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return PositiveNumber(text);
  const std::optional<double> top = PositiveNumber(Trimmed(text.substr(0, slash)));
  const std::optional<double> bottom = PositiveNumber(Trimmed(text.substr(slash + 1)));
  // Both halves are positive here, so the division cannot be by zero; "1/2.5" gives 0.4.
  if (!top || !bottom) return std::nullopt;
  return *top / *bottom;
}

std::optional<double> FNumberOf(const std::string &raw) {
  std::string text = Lower(Trimmed(raw));
  // The longer prefix is tried first: taking only the "f" off "f/5.6" would leave "/5.6", which
  // does not read as a number.
  if (text.rfind("f/", 0) == 0)
    text.erase(0, 2);
  else if (text.rfind("f", 0) == 0)
    text.erase(0, 1);
  return PositiveNumber(Trimmed(text));
}

int NearestChoice(const std::vector<std::string> &choices, double wanted,
                  std::optional<double> (*read)(const std::string &)) {
  // Written as a negation so that NaN is refused too.
  if (!(wanted > 0) || !std::isfinite(wanted)) return -1;
  int nearest = -1;
  double nearestStops = 0;
  for (size_t i = 0; i < choices.size(); ++i) {
    const std::optional<double> value = read(choices[i]);
    if (!value) continue;
    // Distance is a ratio, not a difference: for a wanted 4, the value 6 (0.58 stops) beats 2.5
    // (0.68 stops), although 2.5 is closer by subtraction.
    const double stops = std::fabs(std::log2(*value / wanted));
    // Equally near within rounding: the first listed stays.
    if (nearest < 0 || stops < nearestStops - 1e-9) {
      nearest = int(i);
      nearestStops = stops;
    }
  }
  return nearest;
}

int QualityChoice(const std::vector<std::string> &choices, bool best) {
  int chosen = -1, chosenScore = 0;
  for (size_t i = 0; i < choices.size(); ++i) {
    const std::string lower = Lower(choices[i]);
    if (!IsPlainJPEGFormat(lower)) continue;
    // Size is at most 3, so a factor of 4 lets fineness decide and size only break ties: "Small
    // Superfine" scores 13, "Large Fine" 11.
    const int score = FinenessOf(lower) * 4 + SizeOf(lower);
    if (chosen < 0 || (best ? score > chosenScore : score < chosenScore)) {
      chosen = int(i);
      chosenScore = score;
    }
  }
  return chosen;
}

}  // namespace canon
