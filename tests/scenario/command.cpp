/*
 * Starts a child process with pipes on its standard input and output and drives both from one poll
 * loop, so neither side can block the other when the data is larger than a pipe holds. One
 * deadline, set after the fork, bounds both the exchange and the wait for the exit.
 */
#include "command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace scenario {
namespace {

using Clock = std::chrono::steady_clock;

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

bool OnPath(const std::string &name) {
  const char *path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> RunCommand(const std::vector<std::string> &argv, const std::string &input, Ms limit) {
  if (argv.empty()) return std::nullopt;
  // A helper that ends before it has read all its input must not end the
  // test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2];
  // Exec closes the child's copies of all four ends, while the dup2 copies on 0 and 1 stay open. A
  // child that kept the write end of its own input would never see that input end.
  if (pipe2(in, O_CLOEXEC) != 0) return std::nullopt;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]), close(in[1]);
    return std::nullopt;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Skips the exit handlers and stdio buffers copied from the parent; the status 127 makes the
    // parent return nothing.
    _exit(127);
  }
  close(in[0]);
  // While the parent held this end too, read would never report the end of the output.
  close(out[1]);
  if (pid < 0) {
    close(in[1]), close(out[0]);
    return std::nullopt;
  }
  SetNonBlocking(in[1]);
  SetNonBlocking(out[0]);
  std::string output;
  size_t written = 0;
  int writeEnd = in[1];
  // With no input the child gets end of file at once; -1 marks the end as closed and leaves it out
  // of the poll.
  if (input.empty()) close(writeEnd), writeEnd = -1;
  const auto end = Clock::now() + limit;
  bool open = true, inTime = true;
  while (open) {
    const auto left = std::chrono::duration_cast<Ms>(end - Clock::now()).count();
    if (left <= 0) {
      inTime = false;
      break;
    }
    pollfd fds[2] = {{out[0], POLLIN, 0}, {writeEnd, POLLOUT, 0}};
    if (poll(fds, writeEnd >= 0 ? 2 : 1, int(std::min<long long>(left, 200))) < 0 && errno != EINTR) break;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[65536];
      const ssize_t n = read(out[0], buffer, sizeof(buffer));
      if (n > 0) output.append(buffer, size_t(n));
      else if (n == 0 || errno != EAGAIN) open = false;
    }
    if (writeEnd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(writeEnd, input.data() + written, input.size() - written);
      if (n > 0) written += size_t(n);
      // Closing after the last byte is what tells the child its input is complete. A failed write
      // gives up the rest of the input, but the output is still collected.
      if ((n < 0 && errno != EAGAIN) || written == input.size()) close(writeEnd), writeEnd = -1;
    }
  }
  if (writeEnd >= 0) close(writeEnd);
  close(out[0]);
  // A helper that closed its output but goes on is stopped at the limit.
  int status = 0;
  while (inTime && waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > end) inTime = false;
    else usleep(5000);
  }
  if (!inTime) {
    // SIGKILL cannot be caught, so the blocking waitpid that follows does return.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  if (!inTime || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

const std::string &ImageMagick() {
  static const std::string command = OnPath("magick") ? "magick" : "convert";
  return command;
}

}  // namespace scenario
