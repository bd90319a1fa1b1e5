// PCDQVIO (record id 7633, superclass RootQVIO): Kodak Photo CD image packs
// (qvio/PCDQVIO.cpp). Besides the format-class contract it answers the two
// choices of its load-options panel, which the panel's notifications send:
//
// | id         | name                      | argument | answer                    |
// |------------|---------------------------|----------|---------------------------|
// | 0x1DD1000A | Qv_SetPCDQVIOResolution   | 0..4     | stores it (4 at most)     |
// | 0x1DD10014 | Qv_SetPCDQVIOOrientation  | 0 or 1   | stores it (0 as stored)   |
#pragma once

#include "host/exec/types.h"

constexpr ULONG Qv_PCDQVIOClassID = 7633;

enum : ULONG {
  Qv_SetPCDQVIOResolution = 0x1DD1000A,
  Qv_SetPCDQVIOOrientation = 0x1DD10014,
};
