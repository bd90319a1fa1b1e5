// ApplyModeAction (class id 0x13A70000, superclass RootAction): an effect
// mode applied to the whole image. A history barrier: it keeps a snapshot of
// the image from before the effect for its undo, and a replay of a layer it
// was applied on starts at it.
//
//   id          name                        args     result
//   0x139A000A  Qv_SetActionOperand         mode     0   the effect's mode object (owned from here)
//   0x139A0014  Qv_GetActionOperand         -        the mode object
//   0x120046    Qv_ModeChanged              -        0   previews the effect on the image
//   0x13890029  Qv_SetActionImage           image    kept, then passed on
//   0x1389000D  Qv_GetActionName            -        "Apply Mode"
//   0x13890014  Qv_PerformAction, Preview           1, 0 without an image
//   0x13890190  Qv_RedoAction               -        1, 0 without an image
//   0x13890186  Qv_UndoAction               -        the snapshot's restore: 0 without it
//
// The first perform applies the effect to the committed pixels, once, and
// commits the result. A replay of the layer starts at this step and
// performs it again: the effect is already in the committed pixels then, so
// a perform after the first neither applies it again nor retakes the
// snapshot. Only a redo after an undo applies it anew. Applied or redone,
// it keeps the layers as it left them: a replay starting at it, or after
// it, starts from those.
#pragma once

#include "Vls/lib/record/actionids.h"

// The operand ids are FillImageAction's, declared with the ids the image
// core sends.
enum : ULONG {
  Qv_SetActionOperand = Qv_SetFillActionOperand,
  Qv_GetActionOperand = Qv_GetFillActionOperand,
};
