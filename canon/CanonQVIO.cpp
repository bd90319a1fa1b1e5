// The Canon camera plug-in's entry points.
#include "Qv/main.h"

extern "C" {
// The class-library entry the object system calls when it loads the plug-in.
__attribute__((visibility("default"))) ULONG Qv_InitExternalClass(Qv_GlobalData *globalData) {
  return globalData != nullptr;
}
}
