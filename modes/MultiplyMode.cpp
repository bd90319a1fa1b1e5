// MultiplyMode: Multiplies the picture below by the paint colour: white paint leaves it, black paint makes it black.
// Other depths pass the picture below through.
#include "modes/pointmode.h"

QV_ARITH_POINT_MODE_CLASS(Multiply, 0x801, Product)
