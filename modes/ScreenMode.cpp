// ScreenMode: Screens the picture below with the paint colour: black paint leaves it, white paint makes it white (8-bit images).
// Other depths pass the picture below through.
#include "modes/pointmode.h"

QV_POINT_MODE_CLASS(Screen, 0x801, qv::modes::Channel8Op<qv::modes::ScreenByte8>)
