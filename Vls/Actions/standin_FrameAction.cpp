// Stand-in FrameAction: moves the image to the recorded frame.
#include "Vls/Actions/standin_action.h"

namespace {
// Keeps the frame, old frame and flags as they arrive; performing writes the frame into the image
// and marks it all modified.
enum { kFrame = 0, kOldFrame = 1, kFlags = 2 };

IPTR DoFrameAction(Qv_Object *object, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<Qv_StandinAction *>(object);
  switch (id) {
    case Qv_SetFrameActionFrame: self->words[kFrame] = args[0]; return 0;
    case Qv_SetFrameActionOldFrame: self->words[kOldFrame] = args[0]; return 0;
    case Qv_SetFrameActionFlags: self->words[kFlags] = args[0]; return 0;
    case Qv_PerformAction:
      if (!self->image) return 0;
      // The number is stored before the image is marked modified, so whatever reacts to the mark
      // finds the new frame.
      self->image->frame = ULONG(self->words[kFrame]);
      ++self->performed;
      Qv_ModifiedAllImageData(self->image);
      return 1;
    default: return Qv_StandinActionCommon(self, id, args);
  }
}
}  // namespace

QV_STANDIN_ACTION_CLASS(FrameAction, QvClassID_FrameAction, DoFrameAction)
