// Depth conversion between 8-bit and float images, and the per-image tables
// that move values between the two.
//
// 8-bit values are gamma-encoded, float values linear: with an image's
// inverse gamma g (`inv_gamma`, 1/2.2 unless set otherwise)
//   byte b  -> float (b / 255) ^ (1 / g)
//   float v -> byte  trunc(v ^ g x 255), held to 0 ... 255 (negative and NaN 0)
// With g = 1.0 every byte b becomes b / 255 and converts back to b.
//
// Per-image tables (kept in the record, freed with it):
//   depth_lut  - 8-bit images: 257 floats, entry i = (i / 255) ^ (1 / g)
//   depth_lut2 - float images: 4097 bytes, entry i =
//                trunc(min(256 x (i / 4096) ^ g, 255))
//
// The converters replace the planes of the image, of its inner layer and of
// every layer (image data and undo data), all or nothing: every new plane is
// allocated and filled first, and only then do the records change. A failed
// allocation or a cancel in the progress window leaves every record as it
// was. The caller holds the image exclusively (the transform action that
// performs the step does).
#pragma once

#include "host/exec/types.h"

struct Qv_Image;
struct Qv_ProgressDisplay;

// Flags of the converters.
enum : ULONG {
  QvDepth_Quiet = 16,           // no progress window
  QvDepth_ConvertData = 0x200,  // convert the pixel data (every caller sets it)
};

constexpr ULONG QV_DEPTH_LUT8_ENTRIES = 257;   // floats; 0 ... 255 used
constexpr ULONG QV_DEPTH_LUT32_ENTRIES = 4097;  // bytes

// ---- tables ----------------------------------------------------------------

// Fill the two kinds of table from an inverse gamma.
void Qv__FillDepthLUT8(float *table, float invGamma);
void Qv__FillDepthLUT32(UBYTE *table, float invGamma);
// Allocates and fills the table of the image's depth unless it exists. 1
// (also when the allocation fails, leaving no table: the lines then fall back
// to the power function); 0 for a null image or a depth other than 8, 24, 32
// or 96.
BOOL Qv_InitDepthConversionLUTs(Qv_Image *image);
// Refills the existing table of the image's depth from its inv_gamma.
void Qv_CalcDepthConversionLUTs(Qv_Image *image);
// The tables of a record, or null when it has none.
const float *Qv_DepthLUT8(const Qv_Image *image);
const UBYTE *Qv_DepthLUT32(const Qv_Image *image);

// ---- lines -----------------------------------------------------------------

// count bytes to floats: through table when given, else (b / 255) ^ (1 / g).
void Qv__Line8ToFloat(float *out, const UBYTE *in, ULONG count, float invGamma,
                      const float *table);
// count floats to bytes: trunc(v ^ exponent x 255), held to 0 ... 255.
void Qv__LineFloatTo8(UBYTE *out, const float *in, ULONG count, float exponent);

// ---- images ----------------------------------------------------------------

// Depth 8 -> 32 and 24 -> 96 for the image, its inner layer and its layers;
// records already float are left as they are. 1 on success, 0 on failure
// (a depth that is neither, no memory, a cancel), every record unchanged.
// A top-level image is recomposited and its views told of the new format.
// Takes the root image's lock exclusively for the change (0 when it is
// refused): the caller holds no shared lock of it that another thread shares.
BOOL Qv_ChangeImageDepthFrom8BitToFloat(Qv_Image *image, ULONG flags, float invGamma);
// The mirror: 32 -> 8 and 96 -> 24, the inverse gamma as the exponent. A
// record already 8-bit fails the conversion.
BOOL Qv_ChangeImageDepthFromFloatTo8Bit(Qv_Image *image, ULONG flags, float invGamma);

// ---- palettes --------------------------------------------------------------

constexpr ULONG QV_PALETTE_MAX_COLOURS = 256;
constexpr ULONG QV_PALETTE_FILE_MAX_BYTES = 64u << 20;

// Reads the colours of an IFF ILBM file into palette words 0x00BBGGRR (red in
// the low byte): 2 ^ planes of its BMHD colours (256 without a BMHD before
// the CMAP), never more than the CMAP holds nor QV_PALETTE_MAX_COLOURS; the
// caller's array holds QV_PALETTE_MAX_COLOURS words. Returns the number read;
// 0 when the file cannot be read, is no IFF FORM, is bigger than
// QV_PALETTE_FILE_MAX_BYTES or has no CMAP chunk.
LONG Qv_ReadPalette(CONST_STRPTR path, ULONG *palette);
// The same from bytes in memory.
LONG Qv__ParsePalette(const UBYTE *data, ULONG length, ULONG *palette);

// ---- progress --------------------------------------------------------------

// One poll of a progress display as the long conversions of the image core
// make it (about twenty a run): 1 to go on, 0 to stop. Goes through
// Qv_SetProgressDisplay when the progress window is linked in; without it,
// always 1.
BOOL Qv__PollProgress(Qv_ProgressDisplay *display, ULONG done, ULONG total);
// Opens a progress display titled title with the bar label, or null (also
// when the progress window is not linked in); Qv__EndProgress closes it.
Qv_ProgressDisplay *Qv__BeginProgress(CONST_STRPTR title, CONST_STRPTR label);
void Qv__EndProgress(Qv_ProgressDisplay *display);
