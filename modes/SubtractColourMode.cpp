// SubtractColourMode: Subtracts the paint colour's complement from the picture below: white paint leaves it (8-bit images).
// Other depths pass the picture below through.
#include "modes/pointmode.h"

QV_POINT_MODE_CLASS(SubtractColour, 0x801, qv::modes::Channel8Op<qv::modes::SubtractColour8>)
