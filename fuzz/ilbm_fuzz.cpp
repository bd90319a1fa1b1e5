// Fuzz target: IFF ILBM pictures through ILBMQVIO (identify and load).
#include "format_fuzz.h"

VC_FORMAT_FUZZ_TARGET("ilbm", "ILBMQVIO")
