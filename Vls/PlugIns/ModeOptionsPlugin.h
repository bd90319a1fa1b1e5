// ModeOptionsPlugin (class id 0x3E80009, superclass RootPlugin): the panel
// in which the current mode shows its settings group. Titled "Mode
// Options", tab "Mode". Its content group - a vertical group laid out from
// the top left, without a frame line - is published in the image base's
// ModeOptionsGroup and the panel itself in ModeOptionsPanel; a mode puts
// its settings there and brings the panel to the front. The newest panel
// made holds the fields.
//
// Made from the layout snapshot, which stores it by class alone
// (Qv_StoreChildObjects writes nothing); every other id goes to RootPlugin.
// When the panel goes, the mode's settings group (the group's first member,
// which the mode owns) leaves the group undisposed and the fields that
// still name this panel or its group are cleared.
#pragma once

#include "host/exec/types.h"

constexpr ULONG Qv_ModeOptionsPluginClassID = 0x3E80009;
