// What a tethered camera's listed values are read as, and which one the
// capture picks for the time, aperture and picture format it wants.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "canon/camerachoices.h"

namespace {

TEST(CameraChoices, ListedTextsReadAsTimesAndApertures) {
  struct Case {
    const char *text;
    std::optional<double> seconds, fnumber;
  };
  const Case cases[] = {
      {"1/250", 1.0 / 250, std::nullopt}, {"1/2.5", 0.4, std::nullopt}, {"0.5", 0.5, 0.5},
      {"0,3", 0.3, 0.3},                  {"30", 30.0, 30.0},           {"2.5s", 2.5, std::nullopt},
      {"30\"", 30.0, std::nullopt},       {"3\"2", 3.2, std::nullopt},  {" 1/8000 ", 1.0 / 8000, std::nullopt},
      {"bulb", std::nullopt, std::nullopt}, {"Time", std::nullopt, std::nullopt},
      {"auto", std::nullopt, std::nullopt}, {"", std::nullopt, std::nullopt},
      {"1/0", std::nullopt, std::nullopt},  {"-2", std::nullopt, std::nullopt},
      {"1e400", std::nullopt, std::nullopt}, {"1/60x", std::nullopt, std::nullopt},
      {"f/5.6", std::nullopt, 5.6},       {"F8", std::nullopt, 8.0},    {"implicit auto", std::nullopt, std::nullopt},
      {"f/", std::nullopt, std::nullopt},
  };
  for (const Case &c : cases) {
    const std::optional<double> seconds = canon::ShutterSecondsOf(c.text);
    ASSERT_EQ(seconds.has_value(), c.seconds.has_value()) << "time of \"" << c.text << "\"";
    if (seconds) {
      EXPECT_DOUBLE_EQ(*seconds, *c.seconds) << c.text;
    }
    const std::optional<double> fnumber = canon::FNumberOf(c.text);
    ASSERT_EQ(fnumber.has_value(), c.fnumber.has_value()) << "aperture of \"" << c.text << "\"";
    if (fnumber) {
      EXPECT_DOUBLE_EQ(*fnumber, *c.fnumber) << c.text;
    }
  }
}

TEST(CameraChoices, TheNearestListedValueInStopsIsTaken) {
  const std::vector<std::string> times = {"bulb", "30", "15", "10", "1", "0.5", "1/3", "1/10",
                                          "1/8",  "1/6", "1/125", "1/500", "junk"};
  const std::vector<std::string> apertures = {"implicit auto", "f/2.8", "f/4", "f/5.6", "f/8", "f/11"};
  struct Case {
    const std::vector<std::string> *list;
    double wanted;
    bool time;
    int chosen;
  };
  const Case cases[] = {
      {&times, 1.0 / 8, true, 8},       // listed as it is
      {&times, 13.0, true, 2},          // 15 s is 0.21 stop away, 10 s 0.38
      {&times, 60.0, true, 1},          // longer than any: the longest, never bulb
      {&times, 1.0 / 1000, true, 11},   // shorter than any: the shortest
      {&times, 0.3, true, 6},           // 1/3 is nearer than 0.5
      {&times, 1.0 / 40, true, 10},     // 1.64 stops from 1/125, 2 from 1/10
      {&times, 2.0, true, 4},           // a stop from 1 s, 2.3 from 10 s
      {&apertures, 8.0, false, 4},
      {&apertures, 2.0, false, 1},      // wider than the lens: its widest
      {&apertures, 4.5, false, 2},      // 0.17 stop from f/4, 0.32 from f/5.6
  };
  for (const Case &c : cases)
    EXPECT_EQ(canon::NearestChoice(*c.list, c.wanted, c.time ? canon::ShutterSecondsOf : canon::FNumberOf), c.chosen)
        << c.wanted;
  // Equally near: the first listed.
  EXPECT_EQ(canon::NearestChoice({"1/4", "1"}, 0.5, canon::ShutterSecondsOf), 0);
  EXPECT_EQ(canon::NearestChoice({"bulb", "auto"}, 1.0, canon::ShutterSecondsOf), -1);
  EXPECT_EQ(canon::NearestChoice({}, 1.0, canon::ShutterSecondsOf), -1);
  EXPECT_EQ(canon::NearestChoice(times, 0.0, canon::ShutterSecondsOf), -1);
}

TEST(CameraChoices, QualityTakesAPlainJPEGFormat) {
  struct Case {
    std::vector<std::string> formats;
    int best, preview;
  };
  const Case cases[] = {
      {{"Large Fine JPEG", "Large Normal JPEG", "Medium Fine JPEG", "Small Normal JPEG", "Smaller JPEG", "RAW",
        "RAW + Large Fine JPEG"},
       0, 4},
      {{"NEF (Raw)", "NEF+Basic", "JPEG Basic", "JPEG Normal", "JPEG Fine"}, 4, 2},
      {{"RAW", "RAW+JPEG", "Standard", "Fine", "Extra Fine"}, 4, 2},
      {{"RAW", "cRAW", "RAW + Large Fine JPEG"}, -1, -1},  // no plain JPEG: the camera keeps its own
      {{}, -1, -1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(canon::QualityChoice(c.formats, true), c.best) << c.formats.front();
    EXPECT_EQ(canon::QualityChoice(c.formats, false), c.preview) << c.formats.front();
  }
}

}  // namespace
