// Seeing that another thread has reached a blocking call, instead of
// giving it a fixed time to get there. The kernel tells what a thread of
// this process is doing in /proc/self/task/<tid>/syscall: the number and
// arguments of the system call it sleeps in, "-1 ..." when it is stopped in
// user space, "running" when it runs.
#pragma once

#include <dirent.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace testsupport {

inline pid_t ThisThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

struct ThreadSleep {
  bool asleep = false;   // in a system call
  long call = -1;        // its number
  unsigned long args[6] = {};
};

inline ThreadSleep SleepOf(pid_t tid) {
  ThreadSleep sleep;
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
  FILE *file = std::fopen(path.c_str(), "r");
  if (!file) return sleep;
  unsigned long *a = sleep.args;
  const int read = std::fscanf(file, "%ld %lx %lx %lx %lx %lx %lx", &sleep.call, &a[0], &a[1], &a[2], &a[3], &a[4],
                               &a[5]);
  std::fclose(file);
  sleep.asleep = read == 7 && sleep.call >= 0;
  return sleep;
}

// Asleep in a system call (any).
inline bool Sleeps(pid_t tid) { return SleepOf(tid).asleep; }

// Asleep in a wait that only another thread, a signal or input ends: a
// futex wait (mutex, condition variable, atomic wait, semaphore) or a poll
// without a time limit, or a blocking read.
inline bool SleepsUntilWoken(pid_t tid) {
  const ThreadSleep s = SleepOf(tid);
  if (!s.asleep) return false;
  const auto infinite = [](unsigned long timeout) { return static_cast<int>(timeout) == -1; };
  switch (s.call) {
    case SYS_futex: return s.args[3] == 0;
    case SYS_poll: return infinite(s.args[2]);
    case SYS_ppoll: return s.args[2] == 0;
    case SYS_epoll_wait:
    case SYS_epoll_pwait: return infinite(s.args[3]);
    case SYS_select:
    case SYS_pselect6: return s.args[4] == 0;
    case SYS_read:
    case SYS_recvfrom:
    case SYS_recvmsg: return true;
    default: return false;
  }
}

// Every thread of the process but the caller is asleep in a system call.
inline bool OtherThreadsSleep() {
  DIR *tasks = opendir("/proc/self/task");
  if (!tasks) return false;
  const pid_t me = ThisThreadId();
  bool all = true;
  while (dirent *entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    const pid_t tid = static_cast<pid_t>(std::stol(entry->d_name));
    if (tid != me && !Sleeps(tid)) all = false;
  }
  closedir(tasks);
  return all;
}

}  // namespace testsupport
