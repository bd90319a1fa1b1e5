// PNGQVIO (record id 7010, superclass RootQVIO): PNG files, "png". Loads
// every colour type and bit depth as 8-bit RGB (alpha and transparency are
// not kept); saves 8-bit RGB, or RGBA with the image's alpha when "Use
// Alpha Channel as Transparency" is on. Capabilities 15; class flags 3 (a
// file format that opens its own file).
//
// | id   | name                       | argument   | answer                                   |
// |------|----------------------------|------------|------------------------------------------|
// | 7020 | Qv_SetPNGQVIOCompression   | 0..9       | stores (above 9: 9) for this object and  |
// |      |                            |            | class-wide; returns it                   |
// | 7030 | Qv_GetPNGQVIOCompression   | -          | the compression level                    |
// | 7040 | Qv_SetPNGQVIOInterlaced    | 0 or 1     | stores, returns it                       |
// | 7050 | Qv_GetPNGQVIOInterlaced    | -          | the interlaced flag                      |
// | 7051, 7061, 7071: the format-class contract (qvio/RootQVIO.h).
//
// | 7045 | Qv_SetPNGQVIOAlpha         | 0 or 1     | the check box "Use Alpha Channel as      |
// |      |                            |            | Transparency" (its notification)         |
// | 7055 | Qv_GetPNGQVIOAlpha         | -          | the alpha setting                        |
// Class-wide settings start
// at level 6, not interlaced, no alpha; an object copies them when made.
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_PNGQVIOClassID = 7010;

enum : ULONG {
  Qv_SetPNGQVIOCompression = 7020,
  Qv_GetPNGQVIOCompression = 7030,
  Qv_SetPNGQVIOInterlaced = 7040,
  Qv_GetPNGQVIOInterlaced = 7050,
  Qv_SetPNGQVIOAlpha = 7045,
  Qv_GetPNGQVIOAlpha = 7055,
};

ULONG Qv_InitPNGQVIOClass(Qv_GlobalData *gd);
void Qv_CleanupPNGQVIOClass();
