// ConvolveMode (class id 0x92C, superclass RootMode): a square matrix of
// 16-bit weights (1 x 1 to 7 x 7) run over the composite below the layer,
// each sum divided by the divisor (truncating toward zero) and held to the
// channel's range: 0..255 for bytes, at least 0 for floats (no upper bound,
// so light above white stays). The window's centre is element
// [(n - 1) / 2][(n - 1) / 2]; edges repeat outward. Every depth.
//
// The default matrix (rows)  5 5 -5 / 10 0 -20 / 5 5 -5, divisor 1. An edit
// through a method or a cell sets the divisor to the sum of the elements,
// at least 1; a loaded file brings its own divisor (mtrx.h).
//
// | id    | name                      | argument         | effect; result       |
// |-------|---------------------------|------------------|----------------------|
// | 0x940 | Qv_ReadConvolveCells      | -                | the panel's cells    |
// |       |                           |                  | into the elements    |
// |       |                           |                  | they show (the rest  |
// |       |                           |                  | kept); 0             |
// | 0x94A | Qv_LoadConvolveMatrix     | path or 0 (ask)  | the path field       |
// | 0x954 | Qv_GetConvolvePath        | -                | the path field       |
// | 0x95E | Qv_SaveConvolveMatrix     | path or 0 (ask)  | rows; 0 when nothing |
// |       |                           |                  | was written          |
// | 0x968 | Qv_SetConvolveSize        | n (1..7)         | n x n zeros; rows    |
// | 0x972 | Qv_GetConvolveSize        | -                | rows                 |
// | 0x97C | Qv_SetConvolveElement     | row, column, v   | one element; 0      |
// | 0x986 | Qv_GetConvolveElement     | row, column      | the element          |
// | 0x990 | Qv_SetConvolveAll         | v                | every element; 0     |
// | 0x99A | Qv_SetConvolveMatrixText  | MTRX text        | stored: the matrix   |
// | 0x9A4 | Qv_GetConvolveMatrixText  | -                | and its divisor      |
//
// The panel ("Convolve") shows the top-left 3 x 3 elements in a grid whose
// display row i, column j holds element [j][i], and Load and Save buttons.
// The requesters start in the user's matrix folder (mtrx.h), which holds
// the shipped matrices too; no lock of the mode is held while one is open.
// A save writes a new file and renames it over the old one; a save asked
// for from the panel that fails says so.
//
// SharpenMode (class id 0x803) holds a ConvolveMode as its superclass
// part. Amount 0..100 (25), radius 1..3 (1, no control).
//
// | id    | name                 | argument | effect; result |
// |-------|----------------------|----------|----------------|
// | 0x80D | Qv_SetSharpenAmount  | 0..100   | the amount     |
// | 0x817 | Qv_GetSharpenAmount  | -        |                |
// | 0x821 | Qv_SetSharpenRadius  | 1..3     | the radius     |
// | 0x82B | Qv_GetSharpenRadius  | -        |                |
//
// Radius 1: s = 9 p - N (N the sum of the eight neighbours; bytes held to
// 0..255, floats to at least 0), then p + (s - p) amount / 100 with the
// weight k = (100 - amount) 255 / 100 of the pixel in 1/255 steps: bytes
// s + (((p - s) 257 k + 257) >> 16). Other radii: the convolution part runs
// a (2r + 1)^2 kernel of -amount around a centre of 150 + amount (n^2 - 1),
// divisor 150, so a uniform area keeps its value.
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/RootMode.h"
#include "modes/filterkit.h"
#include "modes/settings.h"
#include "modes/mtrx.h"

#define QV_CONVOLVEMODE_METHODS(M, A)                                                           \
  M(Qv_ReadConvolveCells, 0x940)                                                                \
  M(Qv_LoadConvolveMatrix, 0x94A)                                                               \
  M(Qv_GetConvolvePath, 0x954)                                                                  \
  M(Qv_SaveConvolveMatrix, 0x95E)                                                               \
  M(Qv_SetConvolveSize, 0x968)                                                                  \
  M(Qv_GetConvolveSize, 0x972)                                                                  \
  M(Qv_SetConvolveElement, 0x97C)                                                               \
  M(Qv_GetConvolveElement, 0x986)                                                               \
  M(Qv_SetConvolveAll, 0x990)                                                                   \
  A(Qv_SetConvolveMatrixText, 0x99A, Qv_MethodSetter, Qv_GetConvolveMatrixText,                 \
    Qv_FormatString, QV_ANY)                                                                    \
  A(Qv_GetConvolveMatrixText, 0x9A4, Qv_MethodStoredGetter, Qv_SetConvolveMatrixText,           \
    Qv_FormatString, QV_ANY)
QV_DECLARE_METHODS(QV_CONVOLVEMODE_METHODS);
QV_METHOD_TABLE(Qv_ConvolveModeMethods, 0, QV_CONVOLVEMODE_METHODS);

// The radius (1: the 3 x 3 sharpen of its own bands; 2, 3: the wider
// kernels through the convolution) is set by other means than the panel.
#define QV_SHARPENMODE_METHODS(M, A)                                                             \
  QV_MODE_SETTING(A, Qv_SetSharpenAmount, 0x80D, Qv_GetSharpenAmount, 0x817, Qv_FormatLong, 0,   \
                  100, 25, QvSettingSlider, kTextAmount, "%ld%%")                             \
  QV_MODE_SETTING(A, Qv_SetSharpenRadius, 0x821, Qv_GetSharpenRadius, 0x82B, Qv_FormatLong, 1,   \
                  3, 1, QvSettingHidden, Qv_NO_TEXT)
QV_DECLARE_METHODS(QV_SHARPENMODE_METHODS);
QV_METHOD_TABLE(Qv_SharpenModeMethods, 0, QV_SHARPENMODE_METHODS);
QV_MODE_SETTINGS(Qv_SharpenModeSettings, QV_SHARPENMODE_METHODS);

namespace qv::modes {

// The convolution of a band from the rows of its pass. Every depth.
BandResult ConvolveBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows,
                        const ConvolveMatrix &m);
// How far a matrix reads beyond its band.
Reach ConvolveReach(const ConvolveMatrix &m);

// The 3 x 3 sharpen of a band at an amount 0..100. Every depth.
BandResult SharpenBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, LONG amount);
// One 8-bit value: the pixel p and the sum n of its eight neighbours.
inline UBYTE Sharpen8(LONG p, LONG n, LONG k) {
  const LONG s = std::clamp<LONG>(9 * p - n, 0, 255);
  return UBYTE(s + (((p - s) * k * 257 + 257) >> 16));
}

// The kernel of a sharpen of radius r >= 2.
ConvolveMatrix SharpenKernel(LONG radius, LONG amount);

}  // namespace qv::modes

ULONG Qv_InitConvolveModeClass(Qv_GlobalData *gd);
void Qv_CleanupConvolveModeClass();
ULONG Qv_InitSharpenModeClass(Qv_GlobalData *gd);
void Qv_CleanupSharpenModeClass();
