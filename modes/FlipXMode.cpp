// FlipXMode (class id 0x814, superclass RootMode): the picture below
// mirrored left to right, every depth. No settings. The pass reads the
// mirrored columns of its rows (warpbands.h).
#include "modes/classes.h"
#include "modes/flipclass.h"

QV_FLIP_MODE_CLASS(FlipX, 0x814, false)
