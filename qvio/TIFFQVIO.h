// TIFFQVIO (record id 7003, superclass RootQVIO): plain TIFF files, "tif".
// Loads every layout libtiff reads: 8-bit files (palette, YCbCr, CMYK, ...)
// as 8-bit RGB; files of more bits a sample (integers of 9 to 32 bits,
// signed or not, half, single and double floats, LogL and LogLuv) as float
// RGB when the program works in floats, else as 8-bit RGB from their true
// values. Samples of another kind (complex numbers, 64-bit integers) are
// refused at identify as QVIO_UNSUPPORTED, not as damaged. Saves RGB with 8 or 16 bits a sample
// or 32-bit floats, uncompressed, JPEG, PackBits or Deflate (with an
// optional predictor). Files made by Canon cameras are left to the camera
// plug-in. Capabilities 15; class flags 3 (opens its own files).
//
// | id   | name                        | argument      | answer                                 |
// |------|-----------------------------|---------------|----------------------------------------|
// | 7023 | Qv_SetQVIOFlags             | index 0..3    | the compression (the panel's pop-up):  |
// |      |                             |               | for this object and class-wide; shows  |
// |      |                             |               | its settings page                      |
// | 7026 | Qv_SetTIFFQVIOChannelDepth  | 0, 1 or 2     | 8 bits, 16 bits, 32-bit float          |
// | 7036 | Qv_GetTIFFQVIOChannelDepth  | -             |                                        |
// | 7027 | Qv_SetTIFFQVIOJPEGQuality   | 0..100        | class-wide JPEG quality (75 at start)  |
// | 7037 | Qv_GetTIFFQVIOJPEGQuality   | -             |                                        |
// | 7028 | Qv_SetTIFFQVIOPredictor     | 0 or 1        | none or horizontal (with Deflate)      |
// | 7038 | Qv_GetTIFFQVIOPredictor     | -             |                                        |
// | 7039 | Qv_GetTIFFQVIOCompression   | -             | the compression index                  |
// | 7221 | Qv_SetQVIOBuffer            | buffer        | picks "32 Bit Float" for a buffer of   |
// |      |                             |               | depth 32 or more, else 8 bits; then    |
// |      |                             |               | the RootQVIO part stores it            |
// | 7051, 7061, 7071: the format-class contract (qvio/RootQVIO.h).
//
// A save that cannot be done (16 or 32 bits from an 8-bit buffer, JPEG of
// more than 8 bits) answers QVIO_BADDATA before any file is touched.
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_TIFFQVIOClassID = 7003;

enum : ULONG {
  Qv_SetTIFFQVIOChannelDepth = 7026,
  Qv_GetTIFFQVIOChannelDepth = 7036,
  Qv_SetTIFFQVIOJPEGQuality = 7027,
  Qv_GetTIFFQVIOJPEGQuality = 7037,
  Qv_SetTIFFQVIOPredictor = 7028,
  Qv_GetTIFFQVIOPredictor = 7038,
  Qv_GetTIFFQVIOCompression = 7039,
};

// Compression indexes of the save option.
enum : ULONG {
  QVIO_TIFF_COMPRESS_NONE = 0,
  QVIO_TIFF_COMPRESS_JPEG = 1,
  QVIO_TIFF_COMPRESS_PACKBITS = 2,
  QVIO_TIFF_COMPRESS_DEFLATE = 3,
};

ULONG Qv_InitTIFFQVIOClass(Qv_GlobalData *gd);
void Qv_CleanupTIFFQVIOClass();
