// Fuzz target: Maya IFF images through MayaIFFQVIO (identify and load).
#include "format_fuzz.h"

VC_FORMAT_FUZZ_TARGET("mayaiff", "MayaIFFQVIO")
