// A per-user configuration folder in which the licence agreement was
// accepted, so that a program started on it runs without asking.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

inline void AcceptAgreementIn(const std::string &config) {
  const std::string prefs = config + "/Ostrel/Vellichrome/Data/Prefs";
  std::filesystem::create_directories(prefs);
  std::ofstream(prefs + "/IAgreeToTheVellichromeEULA", std::ios::binary).write("Yes", 4);
}

}  // namespace testsupport
