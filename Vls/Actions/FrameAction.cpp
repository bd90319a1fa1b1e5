// FrameAction (class id 0x13A50000, superclass RootAction): the history step
// that shows another frame of an image sequence. Performing (and redoing)
// it goes to the frame; undoing it goes back to the frame shown before,
// never writing the frame being left.
//
//   id          name                        args     result
//   0x13A5000A  Qv_SetFrameActionFrame      frame    the frame (negative -> 0)
//   0x13A50014  Qv_GetFrameActionFrame      -        the frame
//   0x13A5001E  Qv_SetFrameActionOldFrame   frame    0   the frame undo goes back to
//   0x13A50028  Qv_SetFrameActionFlags      flags    the flags
//   0x13A50032  Qv_GetFrameActionFlags      -        the flags
//   0x13890029  Qv_SetActionImage           image    kept, then passed on
//   0x1389000D  Qv_GetActionName            -        "Frame"
//   0x13890014  Qv_PerformAction            -        1
//   0x13890015  Qv_PreviewAction            -        1
//   0x13890190  Qv_RedoAction               -        1
//   0x13890186  Qv_UndoAction               -        1
//   0x138901CD  Qv_SetActionUndoable        0 or 1   kept, then passed on
//   0x138901CE  Qv_GetActionUndoable        -        1 unless set to 0
//
// Registering the class makes the program's frame cache and sets the image
// hooks that reach it; removing the class frees the cache.
#include "Qv/main.h"
#include "Vls/Actions/classes.h"
#include "Vls/Actions/framecache.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehooks.h"

namespace {

struct Qv_FrameActionObject {
  Qv_Object header;
  Qv_Image *image;
  ULONG frame, undo_frame, flags;
  ULONG locked;  // set once the step may no longer be undone
};

Qv_FrameActionObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_FrameActionObject *>(object); }

IPTR Go(Qv_FrameActionObject *self, ULONG frame, ULONG flags) {
  Qv__GoToFrame(self->image, LONG(frame), flags);
  return 1;
}

IPTR DoFrameAction(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_FrameActionObject *self = Self(object);
  switch (id) {
    case Qv_SetFrameActionFrame: {
      const LONG frame = Qv_WordToLONG(args[0]);
      self->frame = frame < 0 ? 0 : ULONG(frame);
      return self->frame;
    }
    case Qv_GetFrameActionFrame: return self->frame;
    case Qv_SetFrameActionOldFrame: self->undo_frame = ULONG(args[0]); return 0;
    case Qv_SetFrameActionFlags: self->flags = ULONG(args[0]); return self->flags;
    case Qv_GetFrameActionFlags: return self->flags;
    case Qv_SetActionImage:
      self->image = reinterpret_cast<Qv_Image *>(args[0]);
      return Qv_DoMethodA(object->SuperHandle, id, args);
    case Qv_GetActionName: return reinterpret_cast<IPTR>("Frame");
    // Going back to a frame is always possible, until the history says no.
    case Qv_SetActionUndoable:
      self->locked = args[0] ? 0 : 1;
      return Qv_DoMethodA(object->SuperHandle, id, args);
    case Qv_GetActionUndoable: return self->locked ? 0 : 1;
    case Qv_PerformAction:
    case Qv_PreviewAction:
    case Qv_RedoAction: return Go(self, self->frame, self->flags);
    case Qv_UndoAction: return Go(self, self->undo_frame, self->flags & ~QvFrame_WriteChanges);
    default: return Qv_DoMethodA(object->SuperHandle, id, args);  // the RootAction part
  }
}

// The action's RootAction part carries its name; the image may come as a
// creation tag.
bool FrameAction_Setup(Qv_Object *object, TagItem *tags) {
  Qv_FrameActionObject *self = Self(object);
  self->image = reinterpret_cast<Qv_Image *>(GetTagData(Qv_SetActionImage, 0, tags));
  Qv_DoMethod(object->SuperHandle, Qv_SetActionName, "Frame");
  return true;
}

void PlayFrames(Qv_FrameCache *cache, Qv_Image *image) { Qv__PlayFrameSequence(cache, image); }

constexpr qv::ClassInfo kFrameActionInfo{.Name = "FrameAction",
                                         .Super = "RootAction",
                                         .ClassID = QvClassID_FrameAction,
                                         .InstanceSize = sizeof(Qv_FrameActionObject),
                                         .Do = DoFrameAction,
                                         .Setup = FrameAction_Setup,
                                         .Credit = "Vellichrome frame step"};
using FrameActionClass = qv::ClassOf<kFrameActionInfo>;

// The frame cache and the sequence player answer the image side.
void PutFrameHooks(bool put) {
  Qv_PutImageHooks(put, QvHook{&Qv_ImageHooks::ObtainCachedFrame, &Qv__ObtainCachedFrame},
                   QvHook{&Qv_ImageHooks::ReleaseCachedFrame, &Qv__ReleaseCachedFrame},
                   QvHook{&Qv_ImageHooks::PlayFrameSequence, &PlayFrames});
}

}  // namespace

ULONG Qv_InitFrameActionClass(Qv_GlobalData *gd) {
  if (!FrameActionClass::Init(gd)) return 0;
  if (Qv_ImageBase && !Qv_ImageBase->FrameCache) Qv_ImageBase->FrameCache = Qv__NewFrameCache();
  PutFrameHooks(true);
  return 1;
}

void Qv_CleanupFrameActionClass() {
  PutFrameHooks(false);
  if (Qv_ImageBase) {
    Qv__FreeFrameCache(Qv_ImageBase->FrameCache);
    Qv_ImageBase->FrameCache = nullptr;
  }
  FrameActionClass::Cleanup();
}
