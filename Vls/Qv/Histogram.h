// Histogram (class id 0x640000, superclass Group; its superclass part is a
// vertical group holding one framed vertical group with a Space, and it is
// also the drawing area): a bar chart of a table of counts. The levels mode
// fills the table and embeds the gadget in its panel.
//
// | id       | name                       | argument        | effect; result              |
// |----------|----------------------------|-----------------|-----------------------------|
// | 0x64000A | Qv_SetHistogramFirstValue  | value           | the first bin's value       |
// | 0x640014 | Qv_GetHistogramFirstValue  | -               |                             |
// | 0x64001E | Qv_SetHistogramLastValue   | value           | the last bin's value        |
// | 0x640028 | Qv_GetHistogramLastValue   | -               |                             |
// | 0x640032 | Qv_SetHistogramMinLevel    | value           | kept                        |
// | 0x64003C | Qv_GetHistogramMinLevel    | -               |                             |
// | 0x640046 | Qv_SetHistogramMaxLevel    | value           | kept                        |
// | 0x640050 | Qv_GetHistogramMaxLevel    | -               |                             |
// | 0x64005A | Qv_GetHistogramTable       | -               | the table of unsigned 32-bit|
// |          |                            |                 | counts (last - first + 1,   |
// |          |                            |                 | zeroed), made on the first  |
// |          |                            |                 | request; 0 when it cannot be|
// | 0x640064 | Qv_SetHistogramEntry       | index, value    | 1; -1 without a table or    |
// |          |                            |                 | outside it                  |
// | 0x64006E | Qv_GetHistogramEntry       | index           | the count; -1 as above      |
// The bins are fixed when the table is made: changing the first or last
// value afterwards changes only what the values say. The gadget takes no
// input (Qv_HandleIDCMP answers 2). The caller fills the table and sends
// Qv_DrawObject. Runs on the owning window's thread.
//
// Drawing: n bins over the inner area (w x h, the box less its frame); the
// scale is the count at index n x 95 / 100 of the counts sorted (1 when that
// is below 2); column x shows bin n x x / w as a bar min(h, count x h /
// scale) high (64-bit), so a spike above the 95th percentile is clipped.
#pragma once

#include <vector>

#include "Qv/main.h"
#include "Qv/main_class.h"

constexpr ULONG Qv_HistogramClassID = 0x640000;

#define QV_HISTOGRAM_METHODS(M, A)                                                                       \
  A(Qv_SetHistogramFirstValue, 0x64000A, Qv_MethodSetter, Qv_GetHistogramFirstValue, Qv_FormatLong, QV_ANY) \
  A(Qv_GetHistogramFirstValue, 0x640014, Qv_MethodGetter, Qv_SetHistogramFirstValue, Qv_FormatLong, QV_ANY) \
  A(Qv_SetHistogramLastValue, 0x64001E, Qv_MethodSetter, Qv_GetHistogramLastValue, Qv_FormatLong, QV_ANY)   \
  A(Qv_GetHistogramLastValue, 0x640028, Qv_MethodGetter, Qv_SetHistogramLastValue, Qv_FormatLong, QV_ANY)   \
  A(Qv_SetHistogramMinLevel, 0x640032, Qv_MethodSetter, Qv_GetHistogramMinLevel, Qv_FormatLong, QV_ANY)     \
  A(Qv_GetHistogramMinLevel, 0x64003C, Qv_MethodGetter, Qv_SetHistogramMinLevel, Qv_FormatLong, QV_ANY)     \
  A(Qv_SetHistogramMaxLevel, 0x640046, Qv_MethodSetter, Qv_GetHistogramMaxLevel, Qv_FormatLong, QV_ANY)     \
  A(Qv_GetHistogramMaxLevel, 0x640050, Qv_MethodGetter, Qv_SetHistogramMaxLevel, Qv_FormatLong, QV_ANY)     \
  M(Qv_GetHistogramTable, 0x64005A)                                                                       \
  M(Qv_SetHistogramEntry, 0x640064)                                                                       \
  M(Qv_GetHistogramEntry, 0x64006E)

QV_DECLARE_METHODS(QV_HISTOGRAM_METHODS);
QV_METHOD_TABLE(Qv_HistogramMethods, Qv_HistogramClassID, QV_HISTOGRAM_METHODS);

// The most bins a table may have (a 16-bit histogram's).
constexpr ULONG Qv_HistogramMaxBins = 65536;

// The scale of the counts: the 95th-percentile count, or 1 when below 2.
ULONG Qv__HistogramScale(const ULONG *counts, ULONG n);
// The bar height of every column of an area `width` x `height`.
std::vector<LONG> Qv__HistogramBars(const ULONG *counts, ULONG n, LONG width, LONG height);

ULONG Qv_InitHistogramClass(Qv_GlobalData *gd);
void Qv_CleanupHistogramClass();
