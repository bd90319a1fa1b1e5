// Fuzz target: Sun raster files through RASQVIO (identify and load).
#include "format_fuzz.h"

VC_FORMAT_FUZZ_TARGET("ras", "RASQVIO")
