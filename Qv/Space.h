// Space (class id 0xE0000, superclass Root): an empty filler or a fixed gap,
// drawn as a separator groove when asked. The tree builder's space tokens
// make them (Qv/CreateObjects.h).
//
// | id       | name                  | argument | effect                                |
// |----------|-----------------------|----------|---------------------------------------|
// | 0xE000A  | Qv_SetSpaceSize       | n (u16)  | fixed width and height n              |
// | 0xE0028  | Qv_SetSpaceSeparator  | byte     | draw a groove across the fixed side   |
// | 0xE0032  | Qv_GetSpaceSeparator  | -        |                                       |
// | 0xE0050  | Qv_SetSpaceMinWidth   | byte     | minimum width (0 counts as 1)         |
// | 0xE005A  | Qv_SetSpaceMinHeight  | byte     | minimum height (0 counts as 1)        |
// | 0x1012C  | Qv_SetObjectWidth     | n (u16)  | fixed width, applied to the box       |
// | 0x10136  | Qv_SetObjectHeight    | n (u16)  | fixed height, applied to the box      |
// A fixed size n of 1..0xFFFE is n pixels, 0xFFFF is zero, 0 leaves the
// side free (minimum 1, maximum 1280). Root ids answered: Qv_AskObjectSize,
// Qv_DrawObject (only with the separator flag).
#pragma once

#include "Qv/MemberIds.h"
#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_SpaceClassID = 0xE0000;

enum : ULONG {
  Qv_SetSpaceSize = 0xE000A,
  Qv_SetSpaceSeparator = 0xE0028,
  Qv_GetSpaceSeparator = 0xE0032,
  Qv_SetSpaceMinWidth = 0xE0050,
  Qv_SetSpaceMinHeight = 0xE005A,
  Qv_SetObjectWidth = qv::member::SetObjectWidth,
  Qv_SetObjectHeight = qv::member::SetObjectHeight,
};

// A fixed side of zero pixels.
constexpr UWORD Qv_SpaceFixedZero = 0xFFFF;

ULONG Qv_InitSpaceClass(Qv_GlobalData *gd);
void Qv_CleanupSpaceClass();
