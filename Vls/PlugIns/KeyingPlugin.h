// KeyingPlugin (class id 0x3E80010, superclass RootPlugin): the layout of
// the keying controls (a chroma key's colour, its tolerance, softness and
// a threshold, an inversion check box, an "Add Key" menu of key kinds and
// the remove buttons), with no behaviour behind them yet. Not registered by
// the application: nothing creates it by name unless its Init has been
// called.
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_KeyingPluginClassID = 0x3E80010;

ULONG Qv_InitKeyingPluginClass(Qv_GlobalData *gd);
void Qv_CleanupKeyingPluginClass();
