// A class file whose Init takes one argument more than its table declares:
// the table would keep an empty row, so the build must refuse it.
#include "Qv/classes.h"

ULONG Qv_InitSliderClass(Qv_GlobalData *gd, ULONG flags) { return gd && flags; }
