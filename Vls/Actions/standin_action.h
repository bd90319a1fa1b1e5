// Minimal stand-ins for the history actions the Image class makes by name,
// until the action classes themselves are written: each records its
// settings and performs the effect of its step on Qv_PerformAction; none
// can be undone yet (Qv_GetActionUndoable answers 0). Each class lives in
// its own standin_<Class>.cpp and is replaced by the real class's file.
//
// Every stand-in answers the RootAction ids the image core sends
// (actionids.h): image, layer, name, flags, qualifier, undoable, the edit
// pair (nothing to draw) and the snapshot release (nothing held).
#pragma once

#include "Qv/main.h"
#include "Vls/Actions/classes.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/image.h"

struct Qv_StandinAction {
  Qv_Object header;
  Qv_Image *image;
  Qv_Image *layer;
  char name[128];
  ULONG flags, qualifier, undoable;
  ULONG performed;           // how often the step was performed
  IPTR words[8];             // the class's own settings
  char text[128];            // a name setting (mode or medium)
  Qv_Image *kept[64];        // records the step took out of the image (owned)
  ULONG kept_count;
};

// The RootAction ids; every other id goes to the Root part.
IPTR Qv_StandinActionCommon(Qv_StandinAction *self, ULONG id, IPTR *args);
// Disposes what the step kept.
void Qv_StandinActionRelease(Qv_Object *object);

// One stand-in class: its record, and its Init and Cleanup under the
// class's own name.
#define QV_STANDIN_ACTION_CLASS(Cls, ClassId, Dispatch)                                   \
  namespace {                                                                             \
  constexpr qv::ClassInfo k##Cls##Info{.Name = #Cls,                                    \
                                        .Super = "Root",                                  \
                                        .ClassID = ClassId,                               \
                                        .InstanceSize = sizeof(Qv_StandinAction),         \
                                        .Do = Dispatch,                                   \
                                        .Release = Qv_StandinActionRelease,               \
                                        .Credit = "Vellichrome stand-in action"};         \
  using Cls##Class = qv::ClassOf<k##Cls##Info>;                                         \
  }                                                                                       \
  ULONG Qv_Init##Cls##Class(Qv_GlobalData *gd) { return Cls##Class::Init(gd); }         \
  void Qv_Cleanup##Cls##Class() { Cls##Class::Cleanup(); }
