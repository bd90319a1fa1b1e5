// 3 x 3 projective matrices of f64 in row order.
//
// A point (X, Y) maps to (u / w, v / w) with (u, v, w) = m x (X, Y, 1).
// These are the building blocks of layer placements (imagepos.h); they
// allocate nothing and keep no state.
#pragma once

#include "host/exec/types.h"

typedef double Qv_Matrix[9];

// m := identity.
void Qv__MatrixIdentity(double *m);
// b := a x b. The product is formed in a temporary, so a and b may alias.
void Qv__MatrixMultiply(const double *a, double *b);
// m := diag(sx, sy, 1) x m.
void Qv__MatrixScale(double *m, double sx, double sy);
double Qv__MatrixDeterminant(const double *m);
// out := the transposed cofactor matrix of m (out may alias m).
void Qv__MatrixAdjugate(const double *m, double *out);
// out := adjugate / determinant. Returns FALSE and leaves out unchanged when
// the determinant is 0.
BOOL Qv__MatrixInvert(const double *m, double *out);
// The matrix that sends the unit square onto the quadrilateral
// (0,0) -> (x0,y0), (1,0) -> (x1,y1), (0,1) -> (x2,y2), (1,1) -> (x3,y3).
// Corners on one line give non-finite elements; callers must not set them.
void Qv__SquareToQuadMatrix(LONG x0, LONG y0, LONG x1, LONG y1, LONG x2, LONG y2, LONG x3, LONG y3,
                            double *out);
