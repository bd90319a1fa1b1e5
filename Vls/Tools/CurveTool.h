// CurveTool (class id 0x17800000): see CurveTool.cpp.
#pragma once

#include "Vls/Tools/shapedrag.h"

// The 21 points of the quadratic curve from (x0, y0) through (x1, y1) at
// half way to (x2, y2): the segments the medium paints for a curve step.
Qv_ShapePoints Qv_CurvePoints(LONG x0, LONG y0, LONG x1, LONG y1, LONG x2, LONG y2);
