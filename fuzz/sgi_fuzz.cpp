// Fuzz target: SGI image files through SGIQVIO (identify and load).
#include "format_fuzz.h"

VC_FORMAT_FUZZ_TARGET("sgi", "SGIQVIO")
