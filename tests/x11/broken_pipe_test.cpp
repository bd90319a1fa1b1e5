// A program whose X server goes away: Xlib's next write to the closed
// connection must fail, so that the lost display is handled in order,
// instead of SIGPIPE ending the process before it cleans up.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/x11_display.h"

extern char **environ;

namespace {

TEST(X11Connection, AWriteToAClosedPeerFailsAndProgramsStartedGetTheUsualSigpipe) {
  qv::platform::x11::InitXlib();

  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  close(pair[1]);
  const char byte = 0;
  errno = 0;
  EXPECT_EQ(write(pair[0], &byte, 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(pair[0]);

  // A program started from here must not inherit a quiet SIGPIPE: a shell
  // pipeline relies on it to stop writers.
  char sh[] = "/bin/sh", dashC[] = "-c", script[] = "kill -PIPE $$; exit 0";
  char *argv[] = {sh, dashC, script, nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, sh, nullptr, nullptr, argv, environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << "status " << status;
}

}  // namespace
