/*
 * Reports the library's version word, 1.0, which is 65536.
 */
#include "qvio/qvio.h"

extern "C" ULONG QVIO_Version() { return (1u << 16) | 0u; }
