// Start-up as the user sees it: from starting the program to its main
// window drawn on an X server, beside ImageMagick's `display logo:` on the
// same server, in the same run. The server is the one VC_BENCH_DISPLAY
// names (an X display such as ":5", with no other windows where the
// program's frame goes), else a private Xvfb this benchmark starts on a
// display number the server finds free. The program runs on a fresh
// per-user folder in which the licence agreement is accepted and the tip
// of the day is off, so that nothing stands before its main window.
// Reported, over rounds of one start of each:
//
//   ours_s, display_s    the median of the rounds, seconds
//   start_vs_display     the median of the rounds' ours / display; aim: at
//                        most 1.0
//   best_vs_display      the best start of each, as a ratio
//
// "Drawn" is read back from the server's pixels: for the program the top
// left corner of its toolbar (the main window, across the top of the
// screen) no longer the black of the bare server's background, and the
// program's own word that its work area has been drawn (its start-up step
// times, on standard error); for `display` the middle of its window once
// mapped, no longer the black background. A server named by
// VC_BENCH_DISPLAY must likewise show black at the top left while neither
// runs (as Xvfb -br does). Each program is ended with SIGTERM after each
// start (outside the timing). Needs Xvfb and ImageMagick's display
// (package imagemagick).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/timing.h"
#include "tests/support/agreement.h"

namespace {

// A pixel the program's toolbar covers, and the black the bare server
// shows there.
constexpr int kToolbarX = 1, kToolbarY = 1;
constexpr uint32_t kBackground = 0x000000;
constexpr double kTimeout = 20.0;

// The fresh per-user folder of the run (config, cache and home inside it),
// removed at the end.
struct UserFolder {
  std::string root;
  UserFolder() {
    char name[] = "/tmp/vc_bench_startup_XXXXXX";
    if (!mkdtemp(name)) {
      std::perror("mkdtemp");
      std::abort();
    }
    root = name;
    testsupport::AcceptAgreementIn(root + "/config");
  }
  ~UserFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

// Starts the program; its standard error goes to `errors` when that is a
// descriptor, else nowhere. With a user folder, the program's per-user
// folders are in it.
pid_t Spawn(const std::vector<std::string> &argv, const std::string &display, int errors = -1,
            const UserFolder *user = nullptr) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (user) {
      setenv("HOME", user->root.c_str(), 1);
      setenv("XDG_CONFIG_HOME", (user->root + "/config").c_str(), 1);
      setenv("XDG_CACHE_HOME", (user->root + "/cache").c_str(), 1);
      setenv("XDG_DATA_HOME", (user->root + "/data").c_str(), 1);
    }
    setenv("DISPLAY", display.c_str(), 1);
    setenv("VELLICHROME_BACKEND", "x11", 1);
    setenv("VELLICHROME_STARTUP_TIMES", "1", 1);
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, 1), dup2(errors >= 0 ? errors : devnull, 2);
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 500; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// The display number a private Xvfb started with -displayfd writes on
// `fd` once it listens, or an empty name when it ends or says nothing in
// time.
std::string ReadDisplayNumber(int fd, pid_t server) {
  std::string said;
  for (int i = 0; i < 1000 && said.find('\n') == std::string::npos; ++i) {
    char chunk[32];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) said.append(chunk, size_t(n));
    else if (n == 0 || waitpid(server, nullptr, WNOHANG) == server) break;
    else std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const size_t end = said.find('\n');
  return end == std::string::npos || end == 0 ? std::string() : ":" + said.substr(0, end);
}

// The server of the run: the one VC_BENCH_DISPLAY names, else a private
// Xvfb on a free display number.
struct Server {
  pid_t pid = 0;
  std::string name;
  ::Display *dpy = nullptr;

  Server() {
    const char *given = std::getenv("VC_BENCH_DISPLAY");
    if (given && *given) name = given;
    else StartXvfb();
    if (!name.empty()) dpy = XOpenDisplay(name.c_str());
    if (!dpy) {
      std::fprintf(stderr, "no X server on %s\n", name.empty() ? "(Xvfb did not start)" : name.c_str());
      std::abort();
    }
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  }
  void StartXvfb() {
    int ends[2];
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(ends[1], 3);  // -displayfd 3: the number the server took
      const int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) dup2(devnull, 1), dup2(devnull, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-br",
             "-noreset", static_cast<char *>(nullptr));
      _exit(127);
    }
    close(ends[1]);
    name = ReadDisplayNumber(ends[0], pid);
    close(ends[0]);
  }
  ~Server() {
    if (dpy) XCloseDisplay(dpy);
    Stop(pid);
  }

  uint32_t Pixel(int x, int y) {
    XImage *image = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const uint32_t p = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
  }

  // Forgets the windows mapped so far.
  void Drain() {
    XSync(dpy, False);
    while (XPending(dpy)) {
      XEvent event;
      XNextEvent(dpy, &event);
    }
  }

  // The middle of the next top-level window mapped, or false on timeout.
  bool NextMapped(double deadline, int *x, int *y) {
    while (benchtiming::Now() < deadline) {
      while (XPending(dpy)) {
        XEvent event;
        XNextEvent(dpy, &event);
        if (event.type != MapNotify || event.xmap.override_redirect) continue;
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, event.xmap.window, &a) || a.width < 16 || a.height < 16) continue;
        *x = a.x + a.width / 2;
        *y = a.y + a.height / 2;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }
};

// Whether the program has said (on the pipe) that its work area is drawn.
bool SaidDrawn(int pipe, std::string &said) {
  char chunk[512];
  for (;;) {
    const ssize_t n = read(pipe, chunk, sizeof chunk);
    if (n <= 0) break;
    said.append(chunk, size_t(n));
  }
  return said.find("main window drawn") != std::string::npos;
}

// Seconds from the start of the program to its main window drawn.
double StartOurs(Server &server, const UserFolder &user) {
  server.Drain();
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
  const double start = benchtiming::Now();
  const pid_t pid = Spawn({VC_PROGRAM}, server.name, pipeEnds[1], &user);
  close(pipeEnds[1]);
  double seconds = -1;
  std::string said;
  bool framed = false, drawn = false;
  while (benchtiming::Now() - start < kTimeout) {
    framed = framed || server.Pixel(kToolbarX, kToolbarY) != kBackground;
    drawn = drawn || SaidDrawn(pipeEnds[0], said);
    if (framed && drawn) {
      seconds = benchtiming::Now() - start;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  Stop(pid);
  close(pipeEnds[0]);
  // The next start must not find this one's pixels.
  const double gone = benchtiming::Now() + kTimeout;
  while (server.Pixel(kToolbarX, kToolbarY) != kBackground && benchtiming::Now() < gone)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return seconds;
}

// Seconds from the start of `display logo:` to its picture on the screen.
double StartDisplay(Server &server) {
  server.Drain();
  const double start = benchtiming::Now();
  const pid_t pid = Spawn({"display", "logo:"}, server.name);
  double seconds = -1;
  int x = 0, y = 0;
  if (server.NextMapped(start + kTimeout, &x, &y)) {
    while (benchtiming::Now() - start < kTimeout) {
      if (server.Pixel(x, y) != 0) {
        seconds = benchtiming::Now() - start;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  Stop(pid);
  return seconds;
}

void StartToFirstWindow(benchmark::State &state) {
  Server server;
  UserFolder user;
  std::vector<double> ours, display, ratios;
  for (auto _ : state) {
    const double o = StartOurs(server, user), d = StartDisplay(server);
    if (o < 0 || d < 0) {
      state.SkipWithError(o < 0 ? "the program's window did not appear" : "display's window did not appear");
      return;
    }
    ours.push_back(o), display.push_back(d), ratios.push_back(o / d);
  }
  state.counters["ours_s"] = benchtiming::Median(ours);
  state.counters["display_s"] = benchtiming::Median(display);
  state.counters["start_vs_display"] = benchtiming::Median(ratios);
  state.counters["best_vs_display"] = *std::min_element(ours.begin(), ours.end()) /
                                      *std::min_element(display.begin(), display.end());
}

}  // namespace

BENCHMARK(StartToFirstWindow)->Iterations(9)->Unit(benchmark::kMillisecond)->UseRealTime();
