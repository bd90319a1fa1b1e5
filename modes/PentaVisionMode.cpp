// PentaVisionMode: 5 displaced copies of the picture below (visionbands.h).
#include "modes/classes.h"
#include "modes/visionbands.h"

QV_VISION_MODE_CLASS(PentaVision, 5, 45)
