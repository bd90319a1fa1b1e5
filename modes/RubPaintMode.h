// RubPaintMode (class id 0x808) and BurnThruMode (class id 0x807), both
// with a RubThruMode part (operator 0): the source rubbed through, and the
// layer's paint colour added where the paint is dense.
//
// On 8-bit colour pictures, with col the paint colour and the curve
// v(p) = (q x q) >> 8, q = (p x p) >> 8 (v(255) = 252):
//  - a paint layer (8-bit coverage c): RubPaintMode adds trunc(col x v(c)
//    / 255) to the rubbed-through value; BurnThruMode replaces it by
//    col + v(c) where c < 255 (a burning rim) and keeps it where c = 255;
//  - a layer of 8-bit colour planes p: both give v(p) + col;
// each held at 255. Float pictures get the plain rub-through, grey ones
// pass through.
#pragma once

#include "Qv/main.h"
#include "Vls/lib/compose/modeband.h"
#include "host/exec/types.h"

namespace qv::modes {

// The paint added to a rubbed-through 8-bit band (its output rows).
void AddRubPaint(const Qv_ModeBandMsg &msg, bool burn);
// The dispatcher of both classes around their RubThruMode part.
IPTR DispatchRubPaint(Qv_Object *obj, ULONG id, IPTR *args, bool burn);
ULONG MakeRubPaintPart(struct TagItem *tags);

}  // namespace qv::modes
