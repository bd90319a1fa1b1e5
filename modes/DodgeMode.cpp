// DodgeMode: Lightens the picture below by the paint colour: black paint leaves it, brighter paint dodges it towards white.
// Other depths pass the picture below through.
#include "modes/pointmode.h"

QV_ARITH_POINT_MODE_CLASS(Dodge, 0x801, Dodge)
