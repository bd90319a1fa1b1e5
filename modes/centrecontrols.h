// The centre of the burst and rotation filters (radial blur, super nova,
// bizarre pixelize, roll blur): two number fields and a button that puts
// the centre in the middle of the bound picture, and the rule for binding.
//
// Binding a mode to a picture moves its centre to the picture's middle,
// unless the centre was set since the mode was made (by the user, a script,
// stored text or a history): a layer read back from a file keeps its centre.
#pragma once

#include "host/exec/types.h"

struct Qv_Image;
struct Qv_Object;

namespace qv::modes {

struct Setting;

// The widest centre a field takes (pictures stay well inside it).
constexpr LONG kCentreLimit = 1 << 20;

// The X and Y fields and the centre button, wired both ways to the setters;
// the button calls the mode's `centre` method. The fields' handles in
// *x_field, *y_field when given.
ULONG CentreRows(Qv_Object *obj, const Setting *settings, ULONG set_x, ULONG set_y, ULONG centre,
                 ULONG *x_field = nullptr, ULONG *y_field = nullptr);

// The middle of a picture or layer record: (width / 2, height / 2); false
// without one.
bool MiddleOf(const Qv_Image *image, LONG *x, LONG *y);

// Sets the centre of the mode to the middle of its bound picture through
// its own setters (so the fields follow); nothing without a picture.
void CentreOnBoundImage(Qv_Object *obj, ULONG set_x, ULONG set_y);

// Qv_SetModeImage of such a mode: the superclass part binds the picture,
// then the centre moves to its middle unless *centre_set (which the
// class's centre setters raise) says it was chosen.
IPTR BindCentred(Qv_Object *obj, IPTR *args, ULONG set_x, ULONG set_y, bool *centre_set);

}  // namespace qv::modes
