// What every stand-in action shares (standin_action.h).
#include "Vls/Actions/standin_action.h"

#include <cstdio>
#include <cstring>

IPTR Qv_StandinActionCommon(Qv_StandinAction *self, ULONG id, IPTR *args) {
  switch (id) {
    case Qv_SetActionImage: self->image = reinterpret_cast<Qv_Image *>(args[0]); return 0;
    case Qv_GetActionImage: return reinterpret_cast<IPTR>(self->image);
    case Qv_SetActionLayer: self->layer = reinterpret_cast<Qv_Image *>(args[0]); return 0;
    case Qv_GetActionLayer: return reinterpret_cast<IPTR>(self->layer);
    case Qv_SetActionName:
      std::snprintf(self->name, sizeof(self->name), "%s", args[0] ? reinterpret_cast<const char *>(args[0]) : "");
      return 0;
    case Qv_GetActionName: return reinterpret_cast<IPTR>(self->name);
    case Qv_SetActionFlags: self->flags = ULONG(args[0]); return 0;
    case Qv_GetActionFlags: return self->flags;
    case Qv_SetActionQualifier: self->qualifier = ULONG(args[0]); return 0;
    // The word holds 1 once the step was made not undoable: a subclass
    // that has an undo of its own is undoable until then.
    case Qv_SetActionUndoable: self->undoable = args[0] ? 0 : 1; return 0;
    case Qv_GetActionUndoable: return self->undoable ? 0 : 1;
    case Qv_BeginActionEdit:
    case Qv_EndActionEdit:
    case Qv_FreeActionSnapshot:
    case Qv_UndoAction: return 0;
    default: return Qv_DoMethodA(self->header.SuperHandle, id, args);  // the Root part
  }
}

void Qv_StandinActionRelease(Qv_Object *object) {
  auto *self = reinterpret_cast<Qv_StandinAction *>(object);
  for (ULONG i = 0; i < self->kept_count; ++i) Qv_DisposeImageObject(self->kept[i]);
  self->kept_count = 0;
}
