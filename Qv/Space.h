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

#include "Qv/main.h"

constexpr ULONG Qv_SpaceClassID = 0xE0000;

#define QV_SPACE_METHODS(M, A)                                                                       \
  M(Qv_SetSpaceSize, 0xE000A)                                                                        \
  A(Qv_SetSpaceSeparator, 0xE0028, Qv_MethodSetter | Qv_MethodRedraws, Qv_GetSpaceSeparator,         \
    Qv_FormatLong, 0, 1)                                                                             \
  A(Qv_GetSpaceSeparator, 0xE0032, Qv_MethodStoredGetter, Qv_SetSpaceSeparator, Qv_FormatLong, QV_ANY) \
  A(Qv_SetSpaceMinWidth, 0xE0050, Qv_MethodSetter, 0, Qv_FormatLong, 0, 255)                         \
  A(Qv_SetSpaceMinHeight, 0xE005A, Qv_MethodSetter, 0, Qv_FormatLong, 0, 255)

QV_DECLARE_METHODS(QV_SPACE_METHODS);
QV_METHOD_TABLE(Qv_SpaceMethods, Qv_SpaceClassID, QV_SPACE_METHODS);

// The size setters of the Root id space that fixed-size objects answer
// (Space, BitMap, VectorImage and the layout members of the controls).
enum : ULONG {
  Qv_SetObjectWidth = 0x1012C,
  Qv_SetObjectHeight = 0x10136,
};

// A fixed side of zero pixels.
constexpr UWORD Qv_SpaceFixedZero = 0xFFFF;

ULONG Qv_InitSpaceClass(Qv_GlobalData *gd);
void Qv_CleanupSpaceClass();
