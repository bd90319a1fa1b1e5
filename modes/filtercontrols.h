// Panel rows of the filter modes beyond modekit.h's sliders and check
// boxes: an angle knob and a choice from a list, each wired both ways to
// the mode's setter.
#pragma once

#include <vector>

#include "host/exec/types.h"

namespace qv::modes {

// A labelled Angle control (0..359 on its knob) set to `value`.
ULONG AngleRow(ULONG mode, const char *label, LONG value, ULONG setter);
// A labelled pop-up list of the texts, entry `value` active.
ULONG ChoiceRow(ULONG mode, const char *label, const std::vector<const char *> &entries,
                LONG value, ULONG setter);

}  // namespace qv::modes
