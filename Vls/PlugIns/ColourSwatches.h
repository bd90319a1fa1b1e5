// ColourSwatches (class id 0x450000, superclass Root): a fixed grid of 258
// colour swatches held as linear float RGB (1.0 = full), picked by clicking
// or dragging, read from and written to swatch files. A swatch shows as
// byte = clamp(trunc(pow(value x scale, gamma) x 255), 0, 255) per channel,
// so float colours show through an image's display gamma and exposure.
// Floats travel in argument words as their 32-bit patterns. Every index
// argument is clamped to the last slot.
//
// | id       | name                  | arguments              | effect; result                  |
// |----------|-----------------------|------------------------|---------------------------------|
// | 0x45001E | Qv_SetSwatchRGB       | index, 0x00BBGGRR      | channel = byte / 255; 0         |
// | 0x450028 | Qv_GetSwatchRGB       | index                  | the swatch as shown, 0x00BBGGRR |
// | 0x450032 | Qv_SetSwatchWidth     | pixels (at least 1)    | 0                               |
// | 0x45003C | Qv_GetSwatchWidth     | -                      |                                 |
// | 0x450046 | Qv_SetSwatchHeight    | pixels (at least 1)    | 0                               |
// | 0x450050 | Qv_GetSwatchHeight    | -                      |                                 |
// | 0x450082 | Qv_SetSelectedSwatch  | index (clamped)        | redraws both, notifies the new  |
// |          |                       |                        | index; the old index            |
// | 0x45008C | Qv_GetSelectedSwatch  | -                      | the selected index              |
// | 0x450096 | Qv_LoadSwatches       | path                   | reads the file (below), redraws,|
// |          |                       |                        | notifies the selection; a       |
// |          |                       |                        | Qv_SwatchFileStatus             |
// | 0x4500A0 | Qv_SaveSwatches       | path                   | 1, or 0 when it could not be    |
// |          |                       |                        | written whole                   |
// | 0x4500AA | Qv_SetSwatchFloat     | index, r, -, g, -, b   | the float colour form; 0        |
// | 0x4500B4 | Qv_GetSwatchRed       | index                  | the float's bits (also Green    |
// | 0x4500B5 | Qv_GetSwatchGreen     |                        | and Blue)                       |
// | 0x4500B6 | Qv_GetSwatchBlue      |                        |                                 |
// | 0x4500BE | Qv_BlendSwatches      | index                  | the swatches strictly between   |
// |          |                       |                        | the selected one and index take |
// |          |                       |                        | a linear blend of the two; 0    |
// | 0x4500DC | Qv_SetSwatchGamma     | float bits             | redraws all; the value          |
// | 0x4500E6 | Qv_GetSwatchGamma     | -                      |                                 |
// | 0x4500F0 | Qv_SetSwatchScale     | float bits             | redraws all; the value          |
// | 0x4500FA | Qv_GetSwatchScale     | -                      |                                 |
//
// The swatch file, every field little-endian: "3BGR", "MCF2", u32 version
// 1, u32 count n, then n records of float32 red, green, blue. A file is
// taken only when both magics match, the version is 1 and n is not 0; then
// min(n, 258) records fill the slots from 0 and the rest keep their colours.
// The writer writes all 258 slots.
//
// Input: a left press on a swatch selects it and starts a drag that selects
// the swatches the pointer passes; events always go on to other objects.
// Runs on the owning window's thread.
#pragma once

#include <cstdint>

#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"

constexpr ULONG Qv_ColourSwatchesClassID = 0x450000;

#define QV_COLOURSWATCHES_METHODS(M, A) \
  M(Qv_SetSwatchRGB, 0x45001E)          \
  M(Qv_GetSwatchRGB, 0x450028)          \
  M(Qv_SetSwatchWidth, 0x450032)        \
  M(Qv_GetSwatchWidth, 0x45003C)        \
  M(Qv_SetSwatchHeight, 0x450046)       \
  M(Qv_GetSwatchHeight, 0x450050)       \
  M(Qv_SetSelectedSwatch, 0x450082)     \
  M(Qv_GetSelectedSwatch, 0x45008C)     \
  M(Qv_LoadSwatches, 0x450096)          \
  M(Qv_SaveSwatches, 0x4500A0)          \
  M(Qv_SetSwatchFloat, 0x4500AA)        \
  M(Qv_GetSwatchRed, 0x4500B4)          \
  M(Qv_GetSwatchGreen, 0x4500B5)        \
  M(Qv_GetSwatchBlue, 0x4500B6)         \
  M(Qv_BlendSwatches, 0x4500BE)         \
  M(Qv_SetSwatchGamma, 0x4500DC)        \
  M(Qv_GetSwatchGamma, 0x4500E6)        \
  M(Qv_SetSwatchScale, 0x4500F0)        \
  M(Qv_GetSwatchScale, 0x4500FA)

QV_DECLARE_METHODS(QV_COLOURSWATCHES_METHODS);
QV_METHOD_TABLE(Qv_ColourSwatchesMethods, Qv_ColourSwatchesClassID, QV_COLOURSWATCHES_METHODS);

constexpr ULONG Qv_SwatchSlots = 258;
constexpr ULONG Qv_SwatchColumns = 6;
constexpr ULONG Qv_SwatchRows = 43;
constexpr ULONG Qv_SwatchMagic1 = 0x52474233;  // "3BGR"
constexpr ULONG Qv_SwatchMagic2 = 0x3246434D;  // "MCF2"

// What a swatch file read came to.
enum Qv_SwatchFileStatus : ULONG {
  Qv_SwatchFileUnopened = 0,  // no such file, or it cannot be read
  Qv_SwatchFileLoaded = 1,    // every record it names was read
  Qv_SwatchFileRejected = 2,  // wrong magic or version, zero count, or a short header: nothing changed
  Qv_SwatchFileShort = 3,     // the file ends before its count: the records it holds were read
};

// Reads a swatch file into the arrays of `slots` entries (the rule above).
Qv_SwatchFileStatus Qv__LoadSwatchFile(const char *path, ULONG slots, float *red, float *green, float *blue);
// Writes `slots` records, replacing the file whole (host/dos/replacement.h);
// true when the new file took the old one's place.
bool Qv__SaveSwatchFile(const char *path, ULONG slots, const float *red, const float *green, const float *blue);

// The byte a swatch value shows as under gamma and scale.
UBYTE Qv__SwatchShownByte(float value, float gamma, float scale);
// The slot under a point of a grid at (left, top), or -1 off the grid.
LONG Qv__SwatchAt(LONG x, LONG y, LONG left, LONG top, ULONG width, ULONG height, ULONG columns, ULONG slots);
