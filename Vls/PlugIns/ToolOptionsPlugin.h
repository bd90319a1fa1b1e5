// ToolOptionsPlugin (class id 0x3E8000A, superclass RootPlugin): the panel
// in which the current tool shows its option gadgets. Titled "Tool
// Options", tab "Tool". Its content group - a vertical group laid out from
// the top left - is published in the image base's ToolOptionsGroup and the
// panel itself in ToolOptionsPanel; a tool adds its gadgets to the group and
// brings the panel to the front. The newest panel made holds the fields.
//
// Made from the layout snapshot, which stores it by class alone
// (Qv_StoreChildObjects writes nothing); every other id goes to RootPlugin.
// When the panel goes, the tool's gadgets (the group's first member, which
// the tool owns) leave the group undisposed and the fields that still name
// this panel or its group are cleared.
#pragma once

#include "host/exec/types.h"

constexpr ULONG Qv_ToolOptionsPluginClassID = 0x3E8000A;
