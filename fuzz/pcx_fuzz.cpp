// Fuzz target: PCX pictures through PCXQVIO (identify and load).
#include "format_fuzz.h"

VC_FORMAT_FUZZ_TARGET("pcx", "PCXQVIO")
