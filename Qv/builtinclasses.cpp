// The table of the classes built into Qv/, in the order of
// QV_BUILTIN_CLASSES. Every entry refers weakly to its class's Init and
// Cleanup, so that the order is fixed here once and a class joins by
// existing. The table names itself to the object system as the library
// loads, before Qv_Init can run.
#include <iterator>

#include "Qv/classes.h"

#define QV_WEAK_CLASS_FUNCTIONS(Name)                                   \
  __attribute__((weak)) ULONG Qv_Init##Name##Class(Qv_GlobalData *gd); \
  __attribute__((weak)) void Qv_Cleanup##Name##Class();
QV_BUILTIN_CLASSES(QV_WEAK_CLASS_FUNCTIONS)
#undef QV_WEAK_CLASS_FUNCTIONS

namespace {

#define QV_CLASS_ROW(Name) {#Name, &Qv_Init##Name##Class, &Qv_Cleanup##Name##Class},
const Qv_ClassRegistration kBuiltInClasses[] = {QV_BUILTIN_CLASSES(QV_CLASS_ROW)};
#undef QV_CLASS_ROW

// Zero-initialised storage on the other side, so the order in which the
// library's files are initialised does not matter.
[[maybe_unused]] const bool kTableNamed =
    (Qv_SetBuiltInClassTable(kBuiltInClasses, std::size(kBuiltInClasses)), true);

}  // namespace
