// HardLightMode: Screens or multiplies the picture below, weighted by the paint colour (8-bit images).
// Other depths pass the picture below through.
#include "modes/pointmode.h"

QV_POINT_MODE_CLASS(HardLight, 0x801, qv::modes::Channel8Op<qv::modes::HardLight8>)
