// TransGradientPlugin (class id 0x3E8000D, superclass RootPlugin): the
// painting tools' transparency gradient - its type (flat, left, right,
// radial, elliptical) and strength - kept in the image base's global
// gradient record, which every new painting step copies. Registering the
// class makes one shared instance (header hidden) that the drawing and
// shape tools show as their options; it is the image base's
// TransGradientPanel and goes with the class.
//
// | id         | name                     | argument | effect                              |
// |------------|--------------------------|----------|-------------------------------------|
// | 0x138901FE | Qv_SetGradientStrength   | 0..100   | gradient opacity = 255 - v x 255 /  |
// |            |                          |          | 100; 0                              |
// | 0x138901F4 | Qv_SetGradientType       | row      | the gradient type; 0                |
// | 0x10154    | Qv_StoreChildObjects     | -        | 1                                   |
#pragma once

#include "Vls/PlugIns/RootPlugin.h"
#include "host/exec/types.h"

constexpr ULONG Qv_TransGradientPluginClassID = 0x3E8000D;
constexpr ULONG Qv_SetGradientStrength = 0x138901FE;
constexpr ULONG Qv_SetGradientType = 0x138901F4;

// The strength slider and the type selector of a panel (0 for another).
ULONG Qv_GetGradientStrengthSlider(ULONG panel);
ULONG Qv_GetGradientTypeSelector(ULONG panel);
