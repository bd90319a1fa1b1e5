// The application's class tables: each row names its class's Init and
// Cleanup, declared in the class's own folder's classes.h.
#include "shell/classes.h"

#include <iterator>

#include "shell/NewImageReq.h"  // a start-up class

namespace {

// Expands the class lists of classes.h into two tables and runs them: application classes are
// registered first, start-up classes second, and cleanup takes the tables in the opposite order.
// For Image, a row becomes {"Image", &Qv_InitImageClass, &Qv_CleanupImageClass}.
#define QV_APPLICATION_ROW(Name) {#Name, &Qv_Init##Name##Class, &Qv_Cleanup##Name##Class},
const Qv_ClassRegistration kApplicationClasses[] = {QV_APPLICATION_CLASSES(QV_APPLICATION_ROW)};
const Qv_ClassRegistration kStartUpClasses[] = {QV_STARTUP_CLASSES(QV_APPLICATION_ROW)};
#undef QV_APPLICATION_ROW

}  // namespace

void Qv_InitApplicationClasses(Qv_GlobalData *gd) {
  Qv_RunClassInits(kApplicationClasses, std::size(kApplicationClasses), gd, FALSE);
  Qv_RunClassInits(kStartUpClasses, std::size(kStartUpClasses), gd, FALSE);
}

void Qv_CleanupApplicationClasses() {
  // The start-up classes were registered last, so they are removed first.
  Qv_RunClassCleanups(kStartUpClasses, std::size(kStartUpClasses));
  Qv_RunClassCleanups(kApplicationClasses, std::size(kApplicationClasses));
}

const Qv_ClassRegistration *Qv_GetApplicationClassTable(ULONG *count) {
  // count may be null when only the table is wanted; the table is static, so callers must not free
  // it.
  if (count) *count = static_cast<ULONG>(std::size(kApplicationClasses));
  return kApplicationClasses;
}

const Qv_ClassRegistration *Qv_GetStartUpClassTable(ULONG *count) {
  if (count) *count = static_cast<ULONG>(std::size(kStartUpClasses));
  return kStartUpClasses;
}
