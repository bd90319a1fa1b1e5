// Start-up as the user sees it: from starting the program to its main
// window drawn on an X server (a private Xvfb this benchmark starts), beside
// ImageMagick's `display logo:` on the same server, in the same run.
// Reported:
//
//   ours_s, display_s    the best of a few starts, seconds
//   start_vs_display     ours_s / display_s; aim: at most 1.0
//
// "Drawn" is read back from the server's pixels: for the program the left
// outline of its main window (the frame's dark grey at a fixed place) and,
// as the frame's inside has the colour of the work area, the program's own
// word that the work area has been drawn (its start-up step times, on
// standard error); for `display` the middle of its window once mapped, no
// longer the black background. Each program is ended with SIGTERM after each start (outside
// the timing). Needs Xvfb and ImageMagick's display (package imagemagick).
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
#include <string>
#include <thread>
#include <vector>

#include "bench/timing.h"

namespace {

constexpr int kDisplayNumber = 87;
// Where the program's main window puts the left outline of its frame, and
// its colour (the window asks for its outer corner at 40, 40).
constexpr int kOutlineX = 40, kOutlineY = 200;
constexpr uint32_t kOutline = 0x404040;
constexpr double kTimeout = 20.0;

// Starts the program; its standard error goes to `errors` when that is a
// descriptor, else nowhere.
pid_t Spawn(const std::vector<std::string> &argv, const std::string &display, int errors = -1) {
  const pid_t pid = fork();
  if (pid == 0) {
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

// The private server, started once for the run.
struct Server {
  pid_t pid = 0;
  std::string name = ":" + std::to_string(kDisplayNumber);
  ::Display *dpy = nullptr;

  Server() {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(kDisplayNumber);
    pid = Spawn({"Xvfb", name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-br"}, name);
    for (int i = 0; i < 500 && !dpy; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      dpy = XOpenDisplay(name.c_str());
    }
    if (!dpy) {
      std::fprintf(stderr, "Xvfb did not start on %s\n", name.c_str());
      std::abort();
    }
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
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
double StartOurs(Server &server) {
  server.Drain();
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
  const double start = benchtiming::Now();
  const pid_t pid = Spawn({VC_PROGRAM}, server.name, pipeEnds[1]);
  close(pipeEnds[1]);
  double seconds = -1;
  std::string said;
  bool framed = false, drawn = false;
  while (benchtiming::Now() - start < kTimeout) {
    framed = framed || server.Pixel(kOutlineX, kOutlineY) == kOutline;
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
  while (server.Pixel(kOutlineX, kOutlineY) == kOutline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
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
  double ours = 1e30, display = 1e30;
  for (auto _ : state) {
    const double o = StartOurs(server), d = StartDisplay(server);
    if (o < 0 || d < 0) {
      state.SkipWithError(o < 0 ? "the program's window did not appear" : "display's window did not appear");
      break;
    }
    ours = std::min(ours, o);
    display = std::min(display, d);
  }
  state.counters["ours_s"] = ours;
  state.counters["display_s"] = display;
  state.counters["start_vs_display"] = ours / display;
}

}  // namespace

BENCHMARK(StartToFirstWindow)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
