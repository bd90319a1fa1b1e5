// Cycle (class id 0xA0000, superclass PopUp): a chooser of text entries.
// Its face shows the active entry; a click opens the entries as a menu
// with the active one under the pointer.
//
// | id         | name              | argument          | effect                                 |
// |------------|-------------------|-------------------|----------------------------------------|
// | 0x80000168 | Qv_SetCycleLabels | const char *[]    | the entries: a NULL-terminated array,  |
// |            |                   |                   | kept (not copied); it must outlive the |
// |            |                   |                   | Cycle                                  |
// | 0x80000169 | Qv_SetCycleActive | index or entry    | makes it active (clamped to the last); |
// |            |                   |                   | also the notification, with the index  |
// |            |                   |                   | shown                                  |
// | 0x8000016A | Qv_GetCycleActive | -                 | the active index                       |
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_CycleClassID = 0xA0000;

// Numbers of the wide id space, outside the class word: the class's own
// method table is empty.
enum : ULONG {
  Qv_SetCycleLabels = 0x80000168,
  Qv_SetCycleActive = 0x80000169,
  Qv_GetCycleActive = 0x8000016A,
};

ULONG Qv_InitCycleClass(Qv_GlobalData *gd);
void Qv_CleanupCycleClass();
