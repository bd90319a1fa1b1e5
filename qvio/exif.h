// The exposure time of a picture, for high-dynamic-range assembly: the
// Exif ExposureTime (tag 33434, an unsigned rational in seconds) of a JPEG
// or TIFF file, or of the ".THM" companion a camera writes beside its
// ".crw" raw file.
#pragma once

#include "host/exec/types.h"

extern "C" {
// 1 with exposure[0] / exposure[1] the time as the camera stored it (not
// reduced); 0 when none was found (exposure is then not written).
__attribute__((visibility("default"))) ULONG Qv_GetShutterSpeedFromFile(const char *fileName, ULONG exposure[2]);
}
