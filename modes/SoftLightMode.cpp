// SoftLightMode: Multiplies the light and screens the dark parts of the picture below by the paint colour (8-bit images).
// Other depths pass the picture below through.
#include "modes/pointmode.h"

QV_POINT_MODE_CLASS(SoftLight, 0x801, qv::modes::Channel8Op<qv::modes::SoftLight8>)
