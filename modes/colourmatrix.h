// 4 x 4 colour matrices: a colour is the row vector (r, g, b, 1) multiplied
// from the left, so r' = r m[0][0] + g m[1][0] + b m[2][0] + m[3][0], g'
// with column 1 and b' with column 2; column 3 is not used. Every function
// but the first two multiplies its own matrix T onto the right of m
// (m = m x T), so a chain of calls applies its steps in call order.
#pragma once

typedef float Qv_ColourMatrix[4][4];

// out = b x a, through a temporary: out may be a or b.
void Qv_ColourMatrixMultiply(const Qv_ColourMatrix a, const Qv_ColourMatrix b, Qv_ColourMatrix out);
void Qv_ColourMatrixIdentity(Qv_ColourMatrix m);
// Saturation s (1 keeps, 0 greys) about the luminance weights 0.3086,
// 0.6094, 0.0820.
void Qv_ColourMatrixSaturate(Qv_ColourMatrix m, float s);
// Rotations about the red, green and blue axes by their sine and cosine.
void Qv_ColourMatrixRotateX(Qv_ColourMatrix m, float sine, float cosine);
void Qv_ColourMatrixRotateY(Qv_ColourMatrix m, float sine, float cosine);
void Qv_ColourMatrixRotateZ(Qv_ColourMatrix m, float sine, float cosine);
// The hue turned by `degrees` about the grey axis: the grey axis tilted onto
// blue, turned, and tilted back.
void Qv_ColourMatrixRotateHue(Qv_ColourMatrix m, float degrees);
// The colour (r, g, b) through m.
inline void Qv_ColourMatrixApply(const Qv_ColourMatrix m, float rgb[3]) {
  const float r = rgb[0], g = rgb[1], b = rgb[2];
  for (int c = 0; c < 3; ++c) rgb[c] = r * m[0][c] + g * m[1][c] + b * m[2][c] + m[3][c];
}
