// FlipYMode (class id 0x815, superclass RootMode): the picture below
// mirrored top to bottom, every depth. No settings. The pass reads the
// mirrored rows of its columns (warpbands.h).
#include "modes/classes.h"
#include "modes/flipclass.h"

QV_FLIP_MODE_CLASS(FlipY, 0x815, true)
