// The I/O library's class list (qvio/classes.h).
#include "qvio/classes.h"

#include "Qv/classes.h"

namespace {

#define QVIO_CLASS_ROW(Name) {#Name, Qv_Init##Name##Class, Qv_Cleanup##Name##Class},
const Qv_ClassRegistration kClasses[] = {QVIO_LIBRARY_CLASSES(QVIO_CLASS_ROW)};
#undef QVIO_CLASS_ROW
constexpr ULONG kClassCount = sizeof kClasses / sizeof kClasses[0];

}  // namespace

extern "C" {

ULONG QVIO_InitLibraryClasses(Qv_GlobalData *gd) { return Qv_RunClassInits(kClasses, kClassCount, gd, FALSE); }

void QVIO_CleanupLibraryClasses() { Qv_RunClassCleanups(kClasses, kClassCount); }

}  // extern "C"
