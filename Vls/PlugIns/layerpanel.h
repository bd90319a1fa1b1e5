// What the panels whose controls each drive one setter of the current
// layer (transparency, vignette) answer alike. Such a panel's instance
// holds its controls in `Controls`, by the index `controlOf` gives for the
// setter a control calls (-1 for any other id), and `EchoGuard`, set while
// the controls show the layer's values.
#pragma once

#include <cstddef>

#include "Qv/main_class.h"
#include "Vls/PlugIns/PanelThread.h"
#include "Vls/PlugIns/panelvalues.h"
#include "Vls/lib/record/imageids.h"
#include "host/exec/types.h"

struct Qv_Image;

// The panel's dispatcher: a setter of its controls goes to the current
// layer (not while the controls only show the layer's values); a
// current-layer notice runs `show` with the layer; nothing is stored
// (Qv_StoreChildObjects answers 1); the rest goes to the superclass part.
template <class Panel>
IPTR Qv__DoLayerPanel(Qv_Object *obj, ULONG id, IPTR *args, int (*controlOf)(ULONG id),
                      void (*show)(Panel *self, const Qv_Image *noticed)) {
  Panel *self = reinterpret_cast<Panel *>(obj);
  if (controlOf(id) >= 0) {
    if (!self->EchoGuard) Qv__PostToActiveLayer(id, args ? args[0] : 0);
    return 0;
  }
  switch (id) {
    case Qv_SetCurrentLayer: show(self, Qv_WordToPtr<const Qv_Image>(args[0])); return 0;
    case Qv_StoreChildObjects: return 1;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

// The control of a panel of the class that calls the setter `id`; 0 for
// another id, or when `panel` is no such panel.
template <class Panel>
ULONG Qv__LayerPanelControl(ULONG panel, ULONG classId, ULONG id, int (*controlOf)(ULONG id)) {
  const int control = controlOf(id);
  if (control < 0) return 0;
  return Qv__ReadPanel<Panel>(panel, classId, ULONG(0),
                              [control](const Panel *self) { return self->Controls[std::size_t(control)]; });
}
