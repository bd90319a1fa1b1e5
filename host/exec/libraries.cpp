// Library bases: OpenLibrary only marks start-up steps; the one real base
// is the window system's record.
#include "host/exec/libraries.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<Library *> gIntuitionBase{nullptr};

// What OpenLibrary answers for every name that is not the window system.
Library *const kMarkerBase = reinterpret_cast<Library *>(static_cast<IPTR>(1));

}  // namespace

void Qv__SetIntuitionBase(Library *base) { gIntuitionBase.store(base, std::memory_order_release); }

Library *OpenLibrary(CONST_STRPTR name, ULONG) {
  if (name && std::strcmp(name, "intuition.library") == 0)
    return gIntuitionBase.load(std::memory_order_acquire);
  return kMarkerBase;
}

void CloseLibrary(Library *) {}

IPTR getreg(ULONG) { return 1; }
ULONG Qv__CheckMemory() { return 1; }
void putreg(ULONG, IPTR) {}
void Qv_StackCheck() {}
void Qv__CleanupExecute() {}
