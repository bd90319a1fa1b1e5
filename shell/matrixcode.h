// A developer's tool, exported by the program and called by nothing in it:
// writes the C source of a routine that applies a convolution matrix of
// whole-number coefficients to 8-bit rows, fully unrolled (one term per
// non-zero coefficient), with separate loops for the left edge, the middle
// and the right edge so that only the edge loops clamp their columns.
//
// The matrix is h rows of w coefficients (rows[i][j]), centred on row h / 2
// and column w / 2. A coefficient of -1 is a subtraction, any other
// non-zero one a multiply-add. A divisor of 0 becomes the sum of the
// coefficients (in 16 bits); one other than 0 and 1 scales the sum by
// 65536 / divisor, shifted down 16 bits.
//
// The routine written:
//   void Qv__Process<name>Rect(UBYTE **ModeData, UBYTE **Data, ICOORD x1,
//       ICOORD y1, ICOORD x2, ICOORD y2, ICOORD image_width)
// reads Data[y + dy][...] and writes ModeData[y - y1][x - x1] for x1..x2,
// y1..y2; it expects UBYTE, ICOORD, LONG, min and max from its includer.
#pragma once

#include <cstdio>

#include "host/exec/types.h"

// The whole routine. 1, or 0 when the stream, name or matrix is missing or
// a size is not positive.
ULONG Qv_GenerateMatrixCode(std::FILE *stream, CONST_STRPTR name, LONG w, LONG h, WORD divisor, const LONG *const *rows);
// One of its three loops: edge -1 the left edge, 0 the middle, 1 the right
// edge. 1, or 0 as above.
ULONG Qv_GenerateInnerMatrixCode(std::FILE *stream, LONG w, LONG h, WORD divisor, const LONG *const *rows, LONG edge);
