// Fuzz target: Radiance RGBE pictures through RadianceQVIO (identify and load).
#include "format_fuzz.h"

VC_FORMAT_FUZZ_TARGET("radiance", "RadianceQVIO")
