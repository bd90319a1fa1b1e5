// What the classes of the warp family (swirl, twirl, spherize, polar
// mosaic) share around their bands: the reach that takes in the whole
// picture and the centre of a picture.
#pragma once

#include "Vls/lib/record/image.h"
#include "host/exec/types.h"
#include "modes/filterkit.h"
#include "modes/modekit.h"

namespace qv::modes {

// The reach of a filter whose source pixel may lie anywhere: the whole
// picture.
inline Reach WholePicture(const Qv_Image *image) {
  return image ? Reach{LONG(image->width), LONG(image->height)} : Reach{};
}

// Tells the image that the mode's pixels may come from anywhere below it,
// so a change of any layer below recomposites the whole picture.
inline void ReadsWholePicture(Qv_Object *obj) {
  Qv_DoMethod(obj->SuperHandle, Qv_SetModeFlags, QvModeFlag_ReadsWholePicture);
}

// The middle of an image record, in integer halves; false without one.
inline bool MiddleOf(const Qv_Image *image, LONG *x, LONG *y) {
  if (!image) return false;
  *x = LONG(image->width / 2), *y = LONG(image->height / 2);
  return true;
}

// Moves a centre to the middle of the image through the mode's own
// setters (whose notices move the panel's fields); nothing without one.
inline void CentreOn(Qv_Object *obj, const Qv_Image *image, ULONG set_x, ULONG set_y) {
  LONG x, y;
  if (!MiddleOf(image, &x, &y)) return;
  Qv_DoMethod(obj->Handle, set_x, x);
  Qv_DoMethod(obj->Handle, set_y, y);
}

}  // namespace qv::modes
