// The program under test, started as `./setup.sh run` starts it (the built
// program, the same arguments) with a per-user folder of the test's own,
// leak checking on. Its destructor always stops it, so that a failed
// ASSERT ends the test in seconds.
#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "user_folder.h"
#include "wait.h"

namespace scenario {

// The built program, and a file below the tests' data folder (both from
// the build).
const char *ProgramPath();
std::string TestData(const std::string &relative);

class Program {
 public:
  // A program of the folder's user on the X server `display` ($DISPLAY when
  // empty). Several programs may share a folder.
  explicit Program(const UserFolder &folder, std::string display = "");
  ~Program() { Stop(); }
  Program(const Program &) = delete;
  Program &operator=(const Program &) = delete;

  // Its standard error goes to this file (before Start).
  void CaptureErrorsIn(const std::string &path) { errors_ = path; }
  bool Start(const std::vector<std::string> &arguments = {});
  bool Running();
  pid_t Pid() const { return pid_; }
  // Its wait status once it has ended, waiting at most `limit`; nothing
  // while it runs.
  std::optional<int> WaitForExit(Ms limit = kWait);
  // SIGTERM, a bounded wait, then SIGKILL. The wait status; -1 when it had
  // to be killed or never ran, the first status when it had ended before.
  int Stop(Ms limit = Ms(30000));
  // A second start with these files, which hands them to the running
  // program and ends: its wait status; -1 when it did not end within
  // `limit` (it is then killed).
  int HandOver(const std::vector<std::string> &files, Ms limit = kWait) const;
  // The hand-over socket the program of this user serves on its display.
  std::string HandOverSocket() const;

 private:
  pid_t Spawn(const std::vector<std::string> &arguments, const std::string &errors) const;

  const UserFolder &folder_;
  std::string display_;
  std::string errors_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Whether a wait status is an exit with `code`; says what it was when not.
::testing::AssertionResult ExitedWith(int status, int code = 0);

}  // namespace scenario
