// Fuzz target: Photoshop files through PSDQVIO (identify and load).
#include "format_fuzz.h"

VC_FORMAT_FUZZ_TARGET("psd", "PSDQVIO")
