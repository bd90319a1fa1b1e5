// DifferenceRGBMode: The difference between the picture below and the paint colour, channel by channel.
// Other depths pass the picture below through.
#include "modes/pointmode.h"

QV_ARITH_POINT_MODE_CLASS(DifferenceRGB, 0x801, Difference)
