// Running class registry tables; the built-in table is named here by the
// toolkit (Qv/builtinclasses.cpp), so the object system never calls up into
// the widget classes.
#include "Qv/classes.h"

#include <atomic>

namespace {

// Written once while the library loads, before any thread runs.
std::atomic<const Qv_ClassRegistration *> gBuiltInTable{nullptr};
std::atomic<ULONG> gBuiltInCount{0};

}  // namespace

ULONG Qv_RunClassInits(const Qv_ClassRegistration *table, ULONG count, Qv_GlobalData *gd,
                       BOOL stopAtFailure) {
  ULONG registered = 0;
  for (ULONG i = 0; i < count; ++i) {
    if (!table[i].Init) continue;
    if (table[i].Init(gd)) {
      ++registered;
    } else if (stopAtFailure) {
      break;
    }
  }
  return registered;
}

void Qv_RunClassCleanups(const Qv_ClassRegistration *table, ULONG count) {
  for (ULONG i = count; i-- > 0;) {
    if (table[i].Cleanup) table[i].Cleanup();
  }
}

void Qv_SetBuiltInClassTable(const Qv_ClassRegistration *table, ULONG count) {
  gBuiltInCount = table ? count : 0;
  gBuiltInTable = table;
}

// A failing Init stops the registration of the classes after it: they may
// derive from it.
ULONG Qv_InitBuiltInClasses(Qv_GlobalData *gd) {
  ULONG count = 0;
  const Qv_ClassRegistration *table = Qv_GetBuiltInClassTable(&count);
  return table ? Qv_RunClassInits(table, count, gd, TRUE) : 0;
}

void Qv_CleanupBuiltInClasses() {
  ULONG count = 0;
  const Qv_ClassRegistration *table = Qv_GetBuiltInClassTable(&count);
  if (table) Qv_RunClassCleanups(table, count);
}

const Qv_ClassRegistration *Qv_GetBuiltInClassTable(ULONG *count) {
  const Qv_ClassRegistration *table = gBuiltInTable;
  if (count) *count = table ? gBuiltInCount.load() : 0;
  return table;
}
