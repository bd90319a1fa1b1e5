#include "step.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "pixels.h"
#include "xserver.h"

namespace scenario {
namespace {

const ::testing::TestResult *Result() {
  const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
  return test ? test->result() : nullptr;
}

int PartCount() {
  const ::testing::TestResult *result = Result();
  return result ? result->total_part_count() : 0;
}

bool FailedSince(int parts) {
  const ::testing::TestResult *result = Result();
  for (int i = parts; result && i < result->total_part_count(); ++i) {
    if (result->GetTestPartResult(i).failed()) return true;
  }
  return false;
}

// Letters, digits, '.', '-' and '_' stay; anything else becomes '_'.
std::string FileName(const std::string &text) {
  std::string name;
  for (char c : text) name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ? c : '_';
  return name;
}

}  // namespace

Step::Step(std::string what, std::source_location where)
    : what_(std::move(what)), partsBefore_(PartCount()), trace_(where.file_name(), int(where.line()), "step: " + what_) {}

Step::~Step() {
  if (!FailedSince(partsBefore_)) return;
  const std::string shot = Screenshot(what_);
  std::fprintf(stderr, "scenario: the step \"%s\" failed; the screen: %s\n", what_.c_str(),
               shot.empty() ? "(not saved)" : shot.c_str());
}

std::string Screenshot(const std::string &name) {
  const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string testName = test ? std::string(test->test_suite_name()) + "." + test->name() : "scenario";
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
