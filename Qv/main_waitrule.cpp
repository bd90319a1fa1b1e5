// The per-thread count of locks under which no thread waits for another
// (see main_waitrule.h).
#include "Qv/main_waitrule.h"

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#define QV_CHECK_WAITS 1
#endif

namespace {
// Each thread has its own count, starting at 0, so no atomic access is needed.
thread_local LONG tWaitlessLocks = 0;
}  // namespace

// Every +1 needs its -1 on the same thread, or the count stays wrong for that thread's later
// waits.
void Qv_CountWaitlessLock(LONG change) { tWaitlessLocks += change; }

LONG Qv_WaitlessLocksHeld() { return tWaitlessLocks; }

void Qv_CheckMayWaitForThread(const char *wait) {
#ifdef QV_CHECK_WAITS
  if (tWaitlessLocks <= 0) return;
  std::fprintf(stderr, "Qv: %s waits for another thread while this thread holds %ld lock(s) that others wait for (image locks)\n",
               wait ? wait : "a wait", static_cast<long>(tWaitlessLocks));
  // The stack must be printed before the abort ends the program.
  __sanitizer_print_stack_trace();
  std::abort();
#else
  (void)wait;
#endif
}
