// LUTEdit (class id 0x500000, superclass Group): a small curve editor for
// look-up tables. A square area shows a quadratic curve from the lower left
// corner (minimum x, minimum y) to the upper right corner (maximum x,
// maximum y) bent by a middle point that the user drags; handles mark the
// three points (the dragged one in the white pen). Values and pixels map
// linearly between the ranges and the area, so the minimum counts as much
// as the maximum, and an empty range (maximum not above minimum) counts as
// one step. A drag keeps the point inside the ranges.
//
// | id       | name                | argument       | result                       |
// |----------|---------------------|----------------|------------------------------|
// | 0x50000A | Qv_SetLUTEditMinX   | value          | the value (0x500014 reads)   |
// | 0x500032 | Qv_SetLUTEditMinY   | value          | the value (0x50003C reads)   |
// | 0x50001E | Qv_SetLUTEditMaxX   | value          | the value (0x500028 reads)   |
// | 0x500046 | Qv_SetLUTEditMaxY   | value          | the value (0x500050 reads)   |
// | 0x50005A | Qv_GetLUTEditTable  | -              | the byte table: none, 0      |
// | 0x500064 | Qv_SetLUTEditEntry  | index, value   | 1, or -1 without a table     |
// | 0x50006E | Qv_GetLUTEditEntry  | index          | the entry, -1 without a table|
// | 0x500078 | Qv_GetLUTEditMiddle | -              | the middle point: x in the   |
// |          |                     |                | low 16 bits, y in the high   |
// Input events are never used up (2): the editor only watches the left
// button and the pointer.
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_LUTEditClassID = 0x500000;

enum : ULONG {
  Qv_SetLUTEditMinX = 0x50000A,
  Qv_GetLUTEditMinX = 0x500014,
  Qv_SetLUTEditMaxX = 0x50001E,
  Qv_GetLUTEditMaxX = 0x500028,
  Qv_SetLUTEditMinY = 0x500032,
  Qv_GetLUTEditMinY = 0x50003C,
  Qv_SetLUTEditMaxY = 0x500046,
  Qv_GetLUTEditMaxY = 0x500050,
  Qv_GetLUTEditTable = 0x50005A,
  Qv_SetLUTEditEntry = 0x500064,
  Qv_GetLUTEditEntry = 0x50006E,
  Qv_GetLUTEditMiddle = 0x500078,
};

ULONG Qv_InitLUTEditClass(Qv_GlobalData *gd);
void Qv_CleanupLUTEditClass();
