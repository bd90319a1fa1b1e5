// GIFQVIO (record id 7003, superclass RootQVIO): GIF files, "gif". Loads
// the first image of a GIF87a or GIF89a file as 8-bit RGB (extensions such
// as looping, comments and transparency are stepped over); saves one-image
// GIF89a files from 24-bit images with a palette built for the image
// (qvio/palette.h), error diffusion and optional interlacing.
// Capabilities 15; class flags 1 (the save driver opens the file).
//
// | id   | name                      | argument | answer                                    |
// |------|---------------------------|----------|-------------------------------------------|
// | 7013 | Qv_SetGIFQVIOColours      | 2..256   | stores the number of colours for this     |
// |      |                           |          | object and class-wide; returns it         |
// | 7023 | Qv_GetGIFQVIOColours      | -        | the number of colours (256 at start)      |
// | 7033 | Qv_SetGIFQVIODither       | 0..100   | the dither percentage (70 at start)       |
// | 7043 | Qv_GetGIFQVIODither       | -        |                                           |
// | 7053 | Qv_SetGIFQVIOInterlaced   | 0 or 1   | interlaced saving (off at start)          |
// | 7063 | Qv_GetGIFQVIOInterlaced   | -        |                                           |
// | 7051, 7061, 7071: the format-class contract (qvio/RootQVIO.h).
//
// Each save has its own palette tree, diffusion state and LZW coder, so
// saves on several threads at once write what they would one by one.
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_GIFQVIOClassID = 7003;

enum : ULONG {
  Qv_SetGIFQVIOColours = 7013,
  Qv_GetGIFQVIOColours = 7023,
  Qv_SetGIFQVIODither = 7033,
  Qv_GetGIFQVIODither = 7043,
  Qv_SetGIFQVIOInterlaced = 7053,
  Qv_GetGIFQVIOInterlaced = 7063,
};

ULONG Qv_InitGIFQVIOClass(Qv_GlobalData *gd);
void Qv_CleanupGIFQVIOClass();
