// The I/O library's own class table (qvio/classes.h). Every entry refers
// weakly to its class's Init and Cleanup, so a format class whose file is
// not built yet is simply absent.
#include "qvio/classes.h"

#define QVIO_WEAK_CLASS_FUNCTIONS(Name)                                \
  __attribute__((weak)) ULONG Qv_Init##Name##Class(Qv_GlobalData *gd); \
  __attribute__((weak)) void Qv_Cleanup##Name##Class();
QV_QVIO_CLASSES(QVIO_WEAK_CLASS_FUNCTIONS)
#undef QVIO_WEAK_CLASS_FUNCTIONS

namespace {

#define QVIO_CLASS_ROW(Name) {#Name, Qv_Init##Name##Class, Qv_Cleanup##Name##Class},
const Qv_ClassRegistration kClasses[] = {QV_QVIO_CLASSES(QVIO_CLASS_ROW)};
#undef QVIO_CLASS_ROW
constexpr ULONG kClassCount = sizeof kClasses / sizeof kClasses[0];

}  // namespace

extern "C" {

ULONG QVIO_InitLibraryClasses(Qv_GlobalData *gd) { return Qv_RunClassInits(kClasses, kClassCount, gd, FALSE); }

void QVIO_CleanupLibraryClasses() { Qv_RunClassCleanups(kClasses, kClassCount); }

}  // extern "C"
