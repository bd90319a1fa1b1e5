// JPEGQVIO (record id 7003, superclass RootQVIO): JPEG files, "jpg".
// Loads grey and colour JPEG files (CMYK and YCCK ones made RGB) (whole or reduced in the decoder: the
// RootQVIO quality word / 100 is the scale denominator, 100 full size, 200
// a half, 400 a quarter, 800 an eighth) with their IPTC caption; saves RGB
// JPEG files with the caption in an APP13 marker. Its preview is the Exif
// thumbnail, or else a reduced decode fitted to the file requester's
// thumbnails. Capabilities 15; class flags 259 (a file format that opens
// its own file and offers a preview).
//
// | id   | name                        | argument | answer                                  |
// |------|-----------------------------|----------|-----------------------------------------|
// | 7013 | Qv_SetJPEGQVIOQuality       | 1..100   | stores the save quality for this object |
// |      |                             |          | and class-wide; returns it              |
// | 7023 | Qv_GetJPEGQVIOQuality       | -        | the save quality                        |
// | 7033 | Qv_SetJPEGQVIOProgressive   | 0 or 1   | stores, returns it                      |
// | 7043 | Qv_GetJPEGQVIOProgressive   | -        | the progressive flag                    |
// | 7051, 7052, 7061, 7071: the format-class contract (qvio/RootQVIO.h); 7072
// | goes to the RootQVIO part, which loads the reduced picture with 7061.
//
// Class-wide settings start at quality 90, progressive on. CMYK data is
// read as inks, or as 255 - ink under an Adobe APP14 marker (as Photoshop,
// ImageMagick and Pillow write it); each of red, green and blue is the
// light its ink and the black let through.
#pragma once

#include "host/exec/types.h"
#include "qvio/qvio_buffer.h"  // Qv_SetJPEGQVIOQuality

struct Qv_GlobalData;

constexpr ULONG Qv_JPEGQVIOClassID = 7003;

enum : ULONG {
  Qv_GetJPEGQVIOQuality = 7023,
  Qv_SetJPEGQVIOProgressive = 7033,
  Qv_GetJPEGQVIOProgressive = 7043,
};

ULONG Qv_InitJPEGQVIOClass(Qv_GlobalData *gd);
void Qv_CleanupJPEGQVIOClass();
