// What the tool-options and mode-options panels share: a content group that
// their owners (the current tool, the current mode) fill through the image
// base, and a release that hands the owner's part back without disposing
// it.
#pragma once

#include "Qv/main.h"
#include "Vls/lib/record/imagebase.h"
#include "host/exec/types.h"

// One kind of options panel: the content group's frame style (0 keeps the
// group's own), whether a filler that stretches across follows it, and
// the image base fields that publish the group and the panel.
struct Qv_OptionsPanelKind {
  ULONG Frame;
  bool Filler;
  ULONG Qv_ImageBaseData::*GroupField;
  ULONG Qv_ImageBaseData::*PanelField;
};

// Builds the content group into the panel's RootPlugin part - a vertical
// group laid out from the top left that takes exactly the box it is given -
// and publishes it and the panel. False when the parts could not be made
// (nothing is left over then).
bool Qv__SetUpOptionsPanel(Qv_Object *panel, const Qv_OptionsPanelKind &kind, ULONG *content);

// Before an options panel goes: the first member of `content` (what the
// tool or mode put there, which belongs to it) leaves the group and is
// not disposed, and each field that still names the panel or its content
// group is cleared.
void Qv__ReleaseOptionsPanel(Qv_Object *panel, const Qv_OptionsPanelKind &kind, ULONG content);

// The options panels' dispatcher: stored by class alone, everything else
// to RootPlugin.
IPTR Qv__DoOptionsPanelMethod(Qv_Object *panel, ULONG id, IPTR *args);
