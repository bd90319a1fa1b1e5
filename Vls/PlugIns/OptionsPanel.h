// What the tool-options and mode-options panels share: a content group that
// their owners (the current tool, the current mode) fill through the image
// base, and a release that hands the owner's group back without disposing
// it.
#pragma once

#include "host/exec/types.h"

// Adds the content group to the panel (a RootPlugin part): a vertical group
// laid out from the top left that takes exactly the box it is given, with
// the frame style `frame` (0 keeps the group's own), followed by a filler
// that stretches across when `filler`. Returns the group, 0 when the parts
// could not be made (nothing is left over then).
ULONG Qv__AddOptionsContent(ULONG panel, ULONG frame, bool filler);

// Before an options panel goes: the first member of `content` (what the
// tool or mode put there, which belongs to it) leaves the group and is
// not disposed, and each image base field that still names the panel or
// its content group is cleared.
void Qv__ReleaseOptionsContent(ULONG panel, ULONG content, ULONG *groupField, ULONG *panelField);
