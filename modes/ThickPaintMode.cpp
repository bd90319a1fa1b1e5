// ThickPaintMode: shades the layer's colour or texture by the relief of its own paint (mapreliefs.h).
#include "modes/classes.h"
#include "modes/mapreliefs.h"

QV_RELIEFMAP_MODE_CLASS(ThickPaint)
