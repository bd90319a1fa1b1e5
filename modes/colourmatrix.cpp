// Colour matrices (colourmatrix.h).
#include "modes/colourmatrix.h"

#include <cmath>
#include <cstring>

// Composes colour transforms as matrix products: each step builds its own matrix and passes it to
// Times, which multiplies it onto the right of m. The steps read m before they write it, so m must
// already hold the identity or an earlier chain. Times passes m as both input and output, which
// only the temporary here makes possible.
void Qv_ColourMatrixMultiply(const Qv_ColourMatrix a, const Qv_ColourMatrix b, Qv_ColourMatrix out) {
  Qv_ColourMatrix t;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += b[i][k] * a[k][j];
      t[i][j] = sum;
    }
  std::memcpy(out, t, sizeof t);
}

void Qv_ColourMatrixIdentity(Qv_ColourMatrix m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = i == j ? 1.0f : 0.0f;
}

namespace {

void Times(Qv_ColourMatrix m, const Qv_ColourMatrix t) { Qv_ColourMatrixMultiply(t, m, m); }

}  // namespace

void Qv_ColourMatrixSaturate(Qv_ColourMatrix m, float s) {
  // The weights add up to 1, so each colour column of t does too and greys keep their value at any
  // s.
  const float rw = 0.3086f * (1 - s), gw = 0.6094f * (1 - s), bw = 0.0820f * (1 - s);
  const Qv_ColourMatrix t = {{rw + s, rw, rw, 0}, {gw, gw + s, gw, 0}, {bw, bw, bw + s, 0}, {0, 0, 0, 1}};
  Times(m, t);
}

void Qv_ColourMatrixRotateX(Qv_ColourMatrix m, float sine, float cosine) {
  const Qv_ColourMatrix t = {{1, 0, 0, 0}, {0, cosine, sine, 0}, {0, -sine, cosine, 0}, {0, 0, 0, 1}};
  Times(m, t);
}

void Qv_ColourMatrixRotateY(Qv_ColourMatrix m, float sine, float cosine) {
  const Qv_ColourMatrix t = {{cosine, 0, -sine, 0}, {0, 1, 0, 0}, {sine, 0, cosine, 0}, {0, 0, 0, 1}};
  Times(m, t);
}

void Qv_ColourMatrixRotateZ(Qv_ColourMatrix m, float sine, float cosine) {
  const Qv_ColourMatrix t = {{cosine, sine, 0, 0}, {-sine, cosine, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  Times(m, t);
}

void Qv_ColourMatrixRotateHue(Qv_ColourMatrix m, float degrees) {
  const float r2 = float(1.0 / std::sqrt(2.0)), r3 = float(1.0 / std::sqrt(3.0));
  const float c3 = float(std::sqrt(2.0) / std::sqrt(3.0));
  const double a = double(degrees) * M_PI / 180.0;
  // These two turns take grey (1, 1, 1) to (1, 0, sqrt 2), then to (0, 0, sqrt 3); the last two
  // undo them in reverse order.
  Qv_ColourMatrixRotateX(m, r2, r2);
  Qv_ColourMatrixRotateY(m, -r3, c3);
  Qv_ColourMatrixRotateZ(m, float(std::sin(a)), float(std::cos(a)));
  Qv_ColourMatrixRotateY(m, r3, c3);
  Qv_ColourMatrixRotateX(m, -r2, r2);
}
