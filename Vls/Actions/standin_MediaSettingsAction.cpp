// Stand-in MediaSettingsAction: hands the recorded size and pressure to the
// image's paint medium.
#include <cstdio>
#include <cstring>

#include "Vls/Actions/standin_action.h"

namespace {
// Collects a size, a pressure and a name, then on perform sends the size and pressure that were
// given to the medium of the image, or of the layer when no image is set.
enum { kSize = 0, kHasSize = 1, kPressure = 2, kHasPressure = 3 };

IPTR Perform(Qv_StandinAction *self) {
  Qv_Image *image = self->image ? self->image : self->layer;
  const ULONG media = image ? image->media : 0;
  ++self->performed;
  // Having no medium is not a failure: the step is already counted and still answers 1.
  if (!media) return 1;
  // The separate marks tell a recorded 0 from a setting that never came, so a medium keeps its own
  // value for whatever was not recorded.
  if (self->words[kHasSize]) Qv_DoMethod(media, Qv_SetMediaSize, self->words[kSize]);
  if (self->words[kHasPressure]) Qv_DoMethod(media, Qv_SetMediaPressure, self->words[kPressure]);
  return 1;
}

IPTR DoMediaSettingsAction(Qv_Object *object, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<Qv_StandinAction *>(object);
  switch (id) {
    case Qv_SetMediaActionName:
      std::snprintf(self->text, sizeof(self->text), "%s", args[0] ? reinterpret_cast<const char *>(args[0]) : "");
      return 0;
    case Qv_SetMediaSize: self->words[kSize] = args[0], self->words[kHasSize] = 1; return 0;
    case Qv_SetMediaPressure: self->words[kPressure] = args[0], self->words[kHasPressure] = 1; return 0;
    case Qv_PerformAction: return Perform(self);
    default: return Qv_StandinActionCommon(self, id, args);
  }
}
}  // namespace

QV_STANDIN_ACTION_CLASS(MediaSettingsAction, QvClassID_MediaSettingsAction, DoMediaSettingsAction)
