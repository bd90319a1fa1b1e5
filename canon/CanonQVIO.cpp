// The Canon camera plug-in's entry points.
#include "host/types.h"

extern "C" {
// The class-library entry the I/O library calls when it loads the plug-in.
__attribute__((visibility("default"))) ULONG Qv_InitExternalClass(APTR globalData) {
  return globalData != nullptr;
}
}
