#include "step.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "pixels.h"
#include "xserver.h"

namespace scenario {
namespace {

// The innermost step of the running test (tests run on one thread).
Step *gInnermost = nullptr;

// Hands each failure to the innermost step as it is reported, while the
// screen still shows what failed.
class FailureListener : public ::testing::EmptyTestEventListener {
  void OnTestPartResult(const ::testing::TestPartResult &result) override {
    if (result.failed() && gInnermost) gInnermost->Failed();
  }
};

void ListenOnce() {
  static const bool listening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailureListener);
    return true;
  }();
  (void)listening;
}

// "<Suite>.<Test>" of the running test. Not to be asked while GoogleTest
// reports a failure (it holds its own lock then): a step asks when it
// begins.
std::string CurrentTestName() {
  const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
  return test ? std::string(test->test_suite_name()) + "." + test->name() : "scenario";
}

// Letters, digits, '.', '-' and '_' stay; anything else becomes '_'.
std::string FileName(const std::string &text) {
  std::string name;
  for (char c : text) name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ? c : '_';
  return name;
}

}  // namespace

Step::Step(std::string what, std::source_location where)
    : what_(std::move(what)),
      testName_(CurrentTestName()),
      outer_(gInnermost),
      trace_(where.file_name(), int(where.line()), "step: " + what_) {
  ListenOnce();
  gInnermost = this;
}

Step::~Step() { gInnermost = outer_; }

void Step::Failed() {
  if (shot_) return;
  shot_ = true;
  const std::string shot = SaveScreenshot(testName_, what_);
  std::fprintf(stderr, "scenario: the step \"%s\" failed; the screen: %s\n", what_.c_str(),
               shot.empty() ? "(not saved)" : shot.c_str());
}

std::string Screenshot(const std::string &name) { return SaveScreenshot(CurrentTestName(), name); }

std::string SaveScreenshot(const std::string &testName, const std::string &name) {
  const char *folder = std::getenv("VC_SCENARIO_SHOTS");
  const std::string shots = folder && *folder ? folder : ".";
  std::error_code ignored;
  std::filesystem::create_directories(shots, ignored);
  const std::string path = shots + "/" + FileName(testName + "-" + name) + ".png";
  XServer server;
  if (!server.Usable() || !Pixels(server).SaveScreen(path)) return "";
  return path;
}

}  // namespace scenario
