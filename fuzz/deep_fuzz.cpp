// Fuzz target: IFF DEEP pictures through IFFDEEPQVIO (identify and load).
#include "format_fuzz.h"

VC_FORMAT_FUZZ_TARGET("deep", "IFFDEEPQVIO")
