// The image I/O library's public interface.
#pragma once

#include "host/exec/types.h"

extern "C" {
// Library version word: major in the upper 16 bits, minor in the lower.
ULONG QVIO_Version();
}
