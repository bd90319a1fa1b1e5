// BurnMode: Darkens the picture below by the paint colour: white paint leaves it, darker paint burns it towards black.
// Other depths pass the picture below through.
#include "modes/pointmode.h"

QV_ARITH_POINT_MODE_CLASS(Burn, 0x801, Burn)
