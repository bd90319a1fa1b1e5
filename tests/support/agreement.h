// A per-user configuration folder in which the licence agreement was
// accepted, so that a program started on it runs without asking, and the
// tip of the day is not shown at start (it would stand where tests click;
// ShowTipsAtStartIn brings it back).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

inline void AcceptAgreementIn(const std::string &config) {
  const std::string prefs = config + "/Ostrel/Vellichrome/Data/Prefs";
  std::filesystem::create_directories(prefs);
  std::ofstream(prefs + "/IAgreeToTheVellichromeEULA", std::ios::binary).write("Yes", 4);
  std::ofstream(prefs + "/TipOfTheDayPrefs", std::ios::binary) << "0,0";
}

// The tip-state file: the next tip and whether the window opens at start.
inline void ShowTipsAtStartIn(const std::string &config, int nextTip, bool show) {
  const std::string prefs = config + "/Ostrel/Vellichrome/Data/Prefs";
  std::filesystem::create_directories(prefs);
  std::ofstream(prefs + "/TipOfTheDayPrefs", std::ios::binary) << nextTip << ',' << (show ? 1 : 0);
}

}  // namespace testsupport
