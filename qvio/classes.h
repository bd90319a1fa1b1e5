// The I/O library's format classes in registration order: the base class
// first, a superclass before its subclasses, the rest in the program's
// fixed order. A new format class adds its X(Name) here (qvio/README.md);
// each defines ULONG Qv_Init<Name>Class(Qv_GlobalData *) and
// void Qv_Cleanup<Name>Class() in its own file.
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

#define QVIO_LIBRARY_CLASSES(X) X(RootQVIO) X(VellichromeQVIO)

#define QVIO_DECLARE_CLASS_FUNCTIONS(Name)        \
  ULONG Qv_Init##Name##Class(Qv_GlobalData *gd); \
  void Qv_Cleanup##Name##Class();
QVIO_LIBRARY_CLASSES(QVIO_DECLARE_CLASS_FUNCTIONS)

extern "C" {
// Registers every class of the list in order; returns how many were
// registered. Tools and tests call it; the program registers the classes
// through its own registry.
__attribute__((visibility("default"))) ULONG QVIO_InitLibraryClasses(Qv_GlobalData *gd);
// Removes them in the reverse order.
__attribute__((visibility("default"))) void QVIO_CleanupLibraryClasses();
}
