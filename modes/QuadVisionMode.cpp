// QuadVisionMode: 4 displaced copies of the picture below (visionbands.h).
#include "modes/classes.h"
#include "modes/visionbands.h"

QV_VISION_MODE_CLASS(QuadVision, 4, 45)
