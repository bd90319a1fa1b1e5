// The steps of a scenario: each failure inside a step names the step, and
// the step's first failure keeps a picture of the screen as it stood then,
// named after the test and the step, in the build folder, and prints its
// path.
//
//   { Step step("open the file"); ... }   // or for the rest of a scope
#pragma once

#include <gtest/gtest.h>

#include <source_location>
#include <string>

namespace scenario {

class Step {
 public:
  explicit Step(std::string what, std::source_location where = std::source_location::current());
  ~Step();
  Step(const Step &) = delete;
  Step &operator=(const Step &) = delete;

  // Called on each failure while this is the innermost step.
  void Failed();

 private:
  std::string what_;
  std::string testName_;
  bool shot_ = false;
  Step *outer_;
  ::testing::ScopedTrace trace_;
};

// Saves the screen of $DISPLAY as "<Suite>.<Test>-<name>.png" in the
// screenshot folder ($VC_SCENARIO_SHOTS, set by vc_add_scenario; else the
// working folder). Its path; empty when it could not be saved.
std::string Screenshot(const std::string &name);
// The same for a test named "<Suite>.<Test>".
std::string SaveScreenshot(const std::string &testName, const std::string &name);

}  // namespace scenario
