// The camera plug-in's second class, registered by the library entry in
// CanonQVIO.cpp.
#pragma once

#include "Qv/main.h"

namespace canon {
// Registers CanonCaptureQVIO; 1, or 0 when it could not be added.
ULONG RegisterCaptureClass(Qv_GlobalData *gd);
}  // namespace canon
