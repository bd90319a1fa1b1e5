// OverlayMode: Multiplies the dark and screens the light parts of the picture below by the paint colour (8-bit images).
// Other depths pass the picture below through.
#include "modes/pointmode.h"

QV_POINT_MODE_CLASS(Overlay, 0x801, qv::modes::Channel8Op<qv::modes::Overlay8>)
