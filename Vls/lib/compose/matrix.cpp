// 3 x 3 projective matrices: identity, product, scale, determinant,
// adjugate, inverse and the square-to-quadrilateral map used by placements.
#include "Vls/lib/compose/matrix.h"

#include <cstdint>

void Qv__MatrixIdentity(double *m) {
  // Indices 0, 4 and 8 are the diagonal in row order.
  for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? 1.0 : 0.0;
}

// Points mapped by the result go through the old b first, then through a.
void Qv__MatrixMultiply(const double *a, double *b) {
  double product[9];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      product[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
  for (int i = 0; i < 9; ++i) b[i] = product[i];
}

// Only the rows giving u and v are scaled; w keeps its row, so the mapped point itself scales by
// sx and sy, perspective included.
void Qv__MatrixScale(double *m, double sx, double sy) {
  for (int c = 0; c < 3; ++c) {
    m[c] *= sx;
    m[3 + c] *= sy;
  }
}

double Qv__MatrixDeterminant(const double *m) {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
         m[2] * (m[3] * m[7] - m[4] * m[6]);
}

void Qv__MatrixAdjugate(const double *m, double *out) {
  double adj[9];
  // The transposition is already in the indices: adj[1] is the cofactor of m[3], not of m[1].
  // Hence m x adj is the determinant times the identity.
  adj[0] = m[4] * m[8] - m[5] * m[7];
  adj[1] = m[2] * m[7] - m[1] * m[8];
  adj[2] = m[1] * m[5] - m[2] * m[4];
  adj[3] = m[5] * m[6] - m[3] * m[8];
  adj[4] = m[0] * m[8] - m[2] * m[6];
  adj[5] = m[2] * m[3] - m[0] * m[5];
  adj[6] = m[3] * m[7] - m[4] * m[6];
  adj[7] = m[1] * m[6] - m[0] * m[7];
  adj[8] = m[0] * m[4] - m[1] * m[3];
  for (int i = 0; i < 9; ++i) out[i] = adj[i];
}

BOOL Qv__MatrixInvert(const double *m, double *out) {
  const double det = Qv__MatrixDeterminant(m);
  // The test is exact, so a tiny non-zero determinant still goes on and gives very large elements.
  if (det == 0.0) return FALSE;
  double adj[9];
  Qv__MatrixAdjugate(m, adj);
  const double scale = 1.0 / det;
  for (int i = 0; i < 9; ++i) out[i] = adj[i] * scale;
  return TRUE;
}

void Qv__SquareToQuadMatrix(LONG x0, LONG y0, LONG x1, LONG y1, LONG x2, LONG y2, LONG x3, LONG y3,
                            double *out) {
  // Sums of four corners can leave 32 bits on wild corner values: 64-bit.
  const int64_t isx = int64_t(x0) - x1 - x2 + x3;
  const int64_t isy = int64_t(y0) - y1 - y2 + y3;
  if (isx == 0 && isy == 0) {
    // A parallelogram: affine, third row (0, 0, 1).
    out[0] = double(int64_t(x1) - x0);
    // Equals x2 - x0 here, because isx is 0.
    out[1] = double(int64_t(x3) - x1);
    out[2] = x0;
    out[3] = double(int64_t(y1) - y0);
    out[4] = double(int64_t(y3) - y1);
    out[5] = y0;
    out[6] = 0.0;
    out[7] = 0.0;
    out[8] = 1.0;
    return;
  }
  const double sx = double(isx), sy = double(isy);
  const double dx1 = double(int64_t(x1) - x3), dx2 = double(int64_t(x2) - x3);
  const double dy1 = double(int64_t(y1) - y3), dy2 = double(int64_t(y2) - y3);
  // Cramer's rule for dx1 g + dx2 h = sx and dy1 g + dy2 h = sy, the condition that (1,1) lands on
  // corner 3. Corners (0,0), (4,0), (0,4), (3,3) give a denominator of -8 and g = h = 0.5; (1,1)
  // then maps to (6 / 2, 6 / 2) = (3,3).
  const double inv_den = 1.0 / (dy2 * dx1 - dy1 * dx2);
  const double g = (dy2 * sx - sy * dx2) * inv_den;
  const double h = (sy * dx1 - dy1 * sx) * inv_den;
  // The g x1 term offsets the divisor: at (1,0) u is x1 (1 + g) and w is 1 + g, leaving x1.
  out[0] = double(int64_t(x1) - x0) + g * x1;
  out[1] = double(int64_t(x2) - x0) + h * x2;
  out[2] = x0;
  out[3] = double(int64_t(y1) - y0) + g * y1;
  out[4] = double(int64_t(y2) - y0) + h * y2;
  out[5] = y0;
  out[6] = g;
  out[7] = h;
  out[8] = 1.0;
}
