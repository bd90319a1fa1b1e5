// Fuzz target: NEF RGBE pictures through NEFQVIO (identify and load).
#include "format_fuzz.h"

VC_FORMAT_FUZZ_TARGET("nef", "NEFQVIO")
