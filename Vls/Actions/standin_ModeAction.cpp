// Stand-in ModeAction: installs the named mode as the layer's pending mode
// (a new "<name>Mode" object) and has the layer recomposited, which commits
// it.
#include <cstdio>
#include <cstring>

#include "Vls/Actions/standin_action.h"

namespace {
IPTR Perform(Qv_StandinAction *self) {
  Qv_Image *layer = self->layer;
  if (!layer || !self->text[0]) return 0;
  char class_name[160];
  std::snprintf(class_name, sizeof(class_name), "%sMode", self->text);
  // Only a registered class: the name never loads a class library.
  if (!Qv_FindClassFromName(class_name)) return 0;
  const ULONG mode = Qv_CreateObject(class_name);
  if (!mode) return 0;
  if (layer->pending_mode) Qv_DisposeObject(layer->pending_mode);
  layer->pending_mode = mode;
  std::snprintf(layer->pending_mode_name, sizeof(layer->pending_mode_name), "%s", self->text);
  ++self->performed;
  Qv_RedoLayerChanges(layer);
  return 1;
}

IPTR DoModeAction(Qv_Object *object, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<Qv_StandinAction *>(object);
  switch (id) {
    case Qv_SetLayerMode:
      std::snprintf(self->text, sizeof(self->text), "%s", args[0] ? reinterpret_cast<const char *>(args[0]) : "");
      return 0;
    case Qv_PerformAction: return Perform(self);
    default: return Qv_StandinActionCommon(self, id, args);
  }
}
}  // namespace

QV_STANDIN_ACTION_CLASS(ModeAction, QvClassID_ModeAction, DoModeAction)
