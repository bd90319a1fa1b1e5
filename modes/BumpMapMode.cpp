// BumpMapMode: adds the relief of a map to the picture below (mapreliefs.h).
#include "modes/classes.h"
#include "modes/mapreliefs.h"

QV_RELIEFMAP_MODE_CLASS(BumpMap)
