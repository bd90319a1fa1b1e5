/*
 * Forks an Xvfb that chooses its display number itself and reports it through a file on descriptor
 * 3, which the constructor polls. Afterwards there is either a server with its display name set,
 * or an empty name and no process left. Kill may be called again, as it does nothing once the pid
 * is -1.
 */
#include "own_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace scenario {

OwnServer::OwnServer(const std::string &folder, const std::string &screen, Ms limit) {
  static int servers = 0;
  const std::string displayFile = folder + "/xvfb-display-" + std::to_string(++servers);
  pid_ = fork();
  if (pid_ == 0) {
    // The kernel kills the server when its parent dies, so a crashed test leaves none behind.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int fd = open(displayFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) _exit(127);
    dup2(fd, 3);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
           static_cast<char *>(nullptr));
    _exit(127);
  }
  if (pid_ < 0) return;
  // The server writes its number and a line end once it serves.
  std::string text;
  testsupport::WaitUntil(
      [&] {
        std::ifstream in(displayFile);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Without the line end the number may be half written: "1" of "12".
        if (!text.empty() && text.back() == '\n') return true;
        if (waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
        // Already reaped, so Kill must not signal this pid, which may be reused.
        pid_ = -1;  // it ended
        return true;
      },
      Limit(limit), Ms(20));
  if (pid_ > 0 && !text.empty() && text.back() == '\n') display_ = ":" + text.substr(0, text.size() - 1);
  unlink(displayFile.c_str());
  if (display_.empty()) Kill();
}

void OwnServer::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace scenario
