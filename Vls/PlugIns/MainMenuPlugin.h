// MainMenuPlugin (class id 0x3E80011, superclass RootPlugin): a bare
// horizontal strip for the object kept in the image base's MainMenuObject.
// The panel has no frame line; its content is the strip, a horizontal group
// that stretches across.
//
// | id       | name                 | effect; result                                |
// |----------|----------------------|-----------------------------------------------|
// | 0x10082  | Qv_AskObjectSize     | in a horizontal group the header hides, once  |
// |          |                      | (it shows again in any other group); the      |
// |          |                      | strip takes in MainMenuObject, first, at the  |
// |          |                      | first pass that finds it set; then RootPlugin |
// | 0x10154  | Qv_StoreChildObjects | 1: stored by class alone                      |
// Every other id goes to RootPlugin. The object taken in belongs to the
// image base: when the panel goes, it leaves the strip undisposed.
#pragma once

#include "host/exec/types.h"

constexpr ULONG Qv_MainMenuPluginClassID = 0x3E80011;
