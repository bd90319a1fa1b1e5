// Exposure values for HDR assembly from the files themselves.
//
// Qv_CreateHDRImageFromSequence (imagefiles.h) wants, for every file, a value
// proportional to the reciprocal of its exposure time. A caller that has only
// the files (the HDR dialog when the user did not type the values, the
// camera capture) reads them from each file's Exif ExposureTime through the
// I/O library.
#pragma once

#include "host/exec/types.h"

// 1 / exposure time of the file as its Exif data stores it: denominator /
// numerator, 250.0 for 1/250 s, 0.5 for 2 s. 0.0 when the file has no
// exposure time (or a zero numerator), which the assembly treats as unknown.
double Qv_GetExposureValueFromFile(CONST_STRPTR path);

// The same for count files into values (one per file).
void Qv_GetExposureValuesFromFiles(char *const *names, ULONG count, double *values);
