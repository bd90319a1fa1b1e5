/*
 * Runs the tested program as a child process and follows it to its end. Both a normal start and a
 * hand-over go through Spawn, which forks, sets up the child's surroundings and executes the
 * program there. A positive pid_ without a status_ means a child not yet reaped; once status_ is
 * set it stands until the next Start. The waiting and stopping methods rely on that pair so that
 * they never wait twice for one child.
 */
#include "program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace scenario {

const char *ProgramPath() { return VC_PROGRAM; }

std::string TestData(const std::string &relative) { return std::string(VC_TEST_DATA) + "/" + relative; }

Program::Program(const UserFolder &folder, std::string display) : folder_(folder), display_(std::move(display)) {}

pid_t Program::Spawn(const std::vector<std::string> &arguments, const std::string &errors) const {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  // The parent leaves here, also with -1 when fork failed, so callers test for a positive pid.
  // What follows runs in the child.
  if (pid != 0) return pid;
  // A test that dies takes its program along.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have died before prctl took effect, and then no death signal would come. A
  // changed parent pid shows this.
  if (getppid() != parent) _exit(127);
  folder_.Enter();
  if (!display_.empty()) setenv("DISPLAY", display_.c_str(), 1);
  // Leak checking stays on, with what the libraries keep for the whole
  // process set aside.
  setenv("LSAN_OPTIONS", "print_suppressions=0:suppressions=" VC_LSAN_SUPPRESSIONS, 1);
  if (!errors.empty()) {
    const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) dup2(fd, 2);
  }
  if (chdir(folder_.Root().c_str()) != 0) _exit(127);
  // The pointers borrow the caller's strings, which live on until execv replaces the process;
  // execv needs the closing null.
  std::vector<char *> argv{const_cast<char *>(VC_PROGRAM)};
  for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  execv(VC_PROGRAM, argv.data());
  // Reached when execv failed. _exit skips the exit handlers and buffered output copied from the
  // test process.
  _exit(127);
}

bool Program::Start(const std::vector<std::string> &arguments) {
  // Refuses a second start until the first child's end has been recorded, or its pid would be lost
  // unreaped.
  if (pid_ > 0 && !status_) return false;
  status_.reset();
  pid_ = Spawn(arguments, errors_);
  return pid_ > 0;
}

bool Program::Running() { return pid_ > 0 && !WaitForExit(Ms(0)); }

std::optional<int> Program::WaitForExit(Ms limit) {
  if (status_ || pid_ <= 0) return status_;
  int status = 0;
  // WNOHANG makes waitpid return 0 while the child runs, so the limit holds. On a timeout status_
  // stays empty and a later call can try again.
  if (testsupport::WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, limit, Ms(10)))
    status_ = status;
  return status_;
}

int Program::Stop(Ms limit) {
  if (pid_ <= 0) return -1;
  if (!status_) {
    kill(pid_, SIGTERM);
    if (!WaitForExit(Limit(limit))) {
      kill(pid_, SIGKILL);
      // SIGKILL cannot be caught, so this wait needs no limit; it reaps the child. The stored -1
      // makes later calls give the same answer.
      waitpid(pid_, nullptr, 0);
      status_ = -1;
    }
  }
  return *status_;
}

int Program::HandOver(const std::vector<std::string> &files, Ms limit) const {
  // The second process stays out of pid_ and status_, and the empty path keeps it from truncating
  // the first one's error file.
  const pid_t second = Spawn(files, "");
  if (second <= 0) return -1;
  int status = 0;
  if (testsupport::WaitUntil([&] { return waitpid(second, &status, WNOHANG) == second; }, Limit(limit), Ms(10)))
    return status;
  kill(second, SIGKILL);
  waitpid(second, nullptr, 0);
  return -1;
}

std::string Program::HandOverSocket() const {
  std::string display = display_;
  if (display.empty() && std::getenv("DISPLAY")) display = std::getenv("DISPLAY");
  // ":N" or ":N.S" (host names aside): the socket is per display number.
  std::string number = display.substr(display.rfind(':') + 1);
  // "host:10.0" gives "10.0" above and "10" here; ":99" has no dot and stays "99".
  number = number.substr(0, number.find('.'));
  return folder_.Runtime() + "/vellichrome-" + number + ".socket";
}

::testing::AssertionResult ExitedWith(int status, int code) {
  // -1 is this class's own mark for a killed or never started program, not a wait status, so it is
  // kept from the W macros.
  if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == code) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  if (status == -1) return failure << "the program did not end and was killed";
  if (WIFSIGNALED(status)) return failure << "the program ended by signal " << WTERMSIG(status);
  return failure << "the program ended with status " << WEXITSTATUS(status) << ", expected " << code;
}

}  // namespace scenario
