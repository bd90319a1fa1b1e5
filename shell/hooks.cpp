// The application's class registry and the out-of-memory message.
#include "shell/hooks.h"

#include <iterator>

#include "Qv/main.h"

#define QV_WEAK_APPLICATION_CLASS(Name)                                   \
  __attribute__((weak)) ULONG Qv_Init##Name##Class(Qv_GlobalData *gd); \
  __attribute__((weak)) void Qv_Cleanup##Name##Class();
QV_APPLICATION_CLASSES(QV_WEAK_APPLICATION_CLASS)

namespace {

#define QV_APPLICATION_ROW(Name) {#Name, &Qv_Init##Name##Class, &Qv_Cleanup##Name##Class},
const Qv_ClassRegistration kApplicationClasses[] = {QV_APPLICATION_CLASSES(QV_APPLICATION_ROW)};
#undef QV_APPLICATION_ROW

}  // namespace

void Qv_InitApplicationClasses(Qv_GlobalData *gd) {
  Qv_RunClassInits(kApplicationClasses, std::size(kApplicationClasses), gd, FALSE);
}

void Qv_CleanupApplicationClasses() {
  Qv_RunClassCleanups(kApplicationClasses, std::size(kApplicationClasses));
}

const Qv_ClassRegistration *Qv_GetApplicationClassTable(ULONG *count) {
  if (count) *count = static_cast<ULONG>(std::size(kApplicationClasses));
  return kApplicationClasses;
}

ULONG Qv_OutOfMemory(CONST_STRPTR text) {
  Qv_DebugReport("Error", text ? text : "Sorry, out of memory.");
  return 1;
}
