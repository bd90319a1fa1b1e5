// The built-in class table: every entry refers weakly to its class's Init and
// Cleanup, so that the order is fixed here once and a class joins by existing.
#include "Qv/classes.h"

#include <iterator>

#include "Qv/main.h"

#define QV_WEAK_CLASS_FUNCTIONS(Name)                                            \
  __attribute__((weak)) ULONG Qv_Init##Name##Class(Qv_GlobalData *gd); \
  __attribute__((weak)) void Qv_Cleanup##Name##Class();
QV_BUILTIN_CLASSES(QV_WEAK_CLASS_FUNCTIONS)

namespace {

#define QV_CLASS_ROW(Name) {#Name, &Qv_Init##Name##Class, &Qv_Cleanup##Name##Class},
const Qv_ClassRegistration kBuiltInClasses[] = {QV_BUILTIN_CLASSES(QV_CLASS_ROW)};
#undef QV_CLASS_ROW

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

// A failing Init stops the registration of the classes after it: they may
// derive from it.
ULONG Qv_InitBuiltInClasses(Qv_GlobalData *gd) {
  return Qv_RunClassInits(kBuiltInClasses, std::size(kBuiltInClasses), gd, TRUE);
}

void Qv_CleanupBuiltInClasses() {
  Qv_RunClassCleanups(kBuiltInClasses, std::size(kBuiltInClasses));
}

const Qv_ClassRegistration *Qv_GetBuiltInClassTable(ULONG *count) {
  if (count) *count = static_cast<ULONG>(std::size(kBuiltInClasses));
  return kBuiltInClasses;
}
