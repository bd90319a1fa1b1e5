// Choosing the windowing backend at start-up.
#include "platform/backend.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace qv::platform {
namespace {

// Held by Open for the whole start-up, so two threads opening at once share one backend; not
// recursive, so a backend's maker must not call Open, Current or Close.
std::mutex gBackendLock;
std::unique_ptr<Backend> gBackend;

}  // namespace

bool Open(const char *which, std::string *error) {
  std::lock_guard lock(gBackendLock);
  // Once a backend runs, `which` is ignored: asking for "headless" while X11 is open returns true
  // and keeps X11.
  if (gBackend) return true;
  if (!which || !*which) which = std::getenv("VELLICHROME_BACKEND");
  if (!which || !*which) which = "x11";
  std::string message;
  if (std::strcmp(which, "x11") == 0) {
    gBackend = MakeX11Backend(&message);
  } else if (std::strcmp(which, "headless") == 0) {
    gBackend = MakeHeadlessBackend(&message);
  } else {
    message = std::string("unknown windowing backend \"") + which + "\" (use x11 or headless)";
  }
  if (!gBackend && error) *error = message;
  return gBackend != nullptr;
}

// The lock covers only the read; the caller borrows the pointer, which is valid until Close.
Backend *Current() {
  std::lock_guard lock(gBackendLock);
  return gBackend.get();
}

void Close() {
  std::lock_guard lock(gBackendLock);
  gBackend.reset();
}

}  // namespace qv::platform
