// LightenMode: The lighter of the picture below and the paint colour, channel by channel (8-bit images).
// Other depths pass the picture below through.
#include "modes/pointmode.h"

QV_POINT_MODE_CLASS(Lighten, 0x801, qv::modes::Channel8Op<qv::modes::Lighten8>)
