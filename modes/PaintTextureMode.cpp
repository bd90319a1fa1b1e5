// PaintTextureMode: paints the layer's colour shaded by the relief of a map (mapreliefs.h).
#include "modes/classes.h"
#include "modes/mapreliefs.h"

QV_RELIEFMAP_MODE_CLASS(PaintTexture)
