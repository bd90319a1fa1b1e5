// EllipseTool (class id 0x17810000): see EllipseTool.cpp.
#pragma once

#include "Vls/Tools/shapedrag.h"

// The outline points of the ellipse about (cx, cy) with radii rx, ry (their
// signs do not matter), clockwise from the top, the first point not
// repeated: for each quarter the first point of every row height, mirrored
// so that the outline is symmetric about both axes.
Qv_ShapePoints Qv_EllipseOutline(LONG cx, LONG cy, LONG rx, LONG ry);
