// PolygonTool (class id 0x177E0000, version 2, superclass RootTool): a
// polygon clicked corner by corner, outlined through the medium (button
// state 1) or filled with the fill gradient (state 2).
//
// Every press adds a corner; a rubber band runs from the last corner to the
// pointer. A click on the first or on the last corner closes the polygon,
// and so do Return and holding a button still for 2.1 seconds (21 timer
// ticks, asked of the view's window only while a polygon is open). The
// step records the corners and the first one again. The other button,
// Escape or the window made inactive cancel it; a polygon of one corner
// closed records nothing.
//
// While it is collected the polygon is the step itself, not yet recorded:
// the view's redraw paints the open outline (corners and pointer) over the
// pixels.
#include "Qv/CatalogTexts.h"
#include "Qv/ToolButton.h"
#include "Qv/Window.h"
#include "Vls/Tools/classes.h"
#include "Vls/Tools/shapedrag.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/record/image.h"
#include "host/windows/idcmp.h"
#include "host/windows/vkeys.h"

namespace {

constexpr ULONG kPolygonToolID = 0x177E0000;
constexpr ULONG kCloseTicks = 21;  // 2.1 s of 100 ms ticks

struct Qv_PolygonToolObject {
  Qv_Object header;  // header.SuperHandle: the RootTool part
  ULONG button;      // the tool button
  ULONG pressed;     // the mouse button that started the polygon: 0 none, 1, 2
  ULONG action;      // the step being built
  Qv_ShapePoints *corners;  // the corners added (first .. last)
  LONG current_x, current_y;  // the pointer (the rubber band's end)
  ULONG ticks;       // timer ticks since the last press or move
  const Qv_ImageView *view;  // the view it was started in
  ULONG tick_window; // the window asked for ticks, 0 none
  Qv_FilledToolState filled;
};

Qv_PolygonToolObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_PolygonToolObject *>(object); }

bool Filled(const Qv_PolygonToolObject *self) { return Qv_DoMethod(self->button, Qv_GetToolButtonState) == 2; }

void Show(Qv_PolygonToolObject *self) {
  Qv_ShapePoints band = *self->corners;
  band.emplace_back(self->current_x, self->current_y);
  Qv_ShowShapeStep(self->action, band);
}

void Forget(Qv_PolygonToolObject *self) {
  if (self->tick_window) Qv_RequestWindowTicks(self->tick_window, FALSE);
  self->tick_window = 0;
  self->pressed = 0;
  self->action = 0;
  self->corners->clear();
  self->ticks = 0;
  self->view = nullptr;
}

void Cancel(ULONG tool, Qv_PolygonToolObject *self) {
  const ULONG action = self->action;
  Forget(self);
  Qv_DiscardShapeStep(tool, action);
}

void Close(ULONG tool, Qv_PolygonToolObject *self, Qv_Image *layer) {
  if (self->corners->size() < 2) {
    Cancel(tool, self);
    return;
  }
  Qv_ShapePoints points = *self->corners;
  points.push_back(points.front());
  const ULONG action = self->action;
  const ULONG style = Filled(self) ? QvActionStyle_Filled : QvActionStyle_Closed;
  Forget(self);
  Qv_RecordShapeStep(tool, action, style, points, layer);
}

void Start(ULONG tool, Qv_PolygonToolObject *self, Qv_Image *image, Qv_Image *layer, ULONG pressed) {
  // The band is an open line without handles; the step closes when recorded.
  const ULONG action = Qv_StartShapeStep(tool, pressed, QvActionStyle_Line, 0, image, layer);
  if (!action) return;
  self->action = action;
  self->pressed = pressed;
  self->view = image->current_view.load();
  if (self->view && (self->tick_window = Qv_ViewHead(self->view)->window)) Qv_RequestWindowTicks(self->tick_window, TRUE);
}

void Press(ULONG tool, Qv_PolygonToolObject *self, Qv_Image *image, Qv_Image *layer, ULONG pressed, LONG x, LONG y) {
  self->ticks = 0;
  self->current_x = x, self->current_y = y;
  if (!self->action) {
    Start(tool, self, image, layer, pressed);
    if (!self->action) return;
  } else if (std::pair{x, y} == self->corners->back() || std::pair{x, y} == self->corners->front()) {
    Close(tool, self, layer);
    return;
  }
  self->corners->emplace_back(x, y);
  Show(self);
}

IPTR Input(ULONG tool, Qv_PolygonToolObject *self, Qv_Image *image, const Qv_InputEvent *event) {
  if (!event || !image) return 2;
  const bool busy = self->action != 0;
  if (const IPTR answer = Qv_EndShapeOnEscape(event, busy, [=] { Cancel(tool, self); })) return answer;
  Qv_ShapeInput in;
  if (!Qv_ReadShapeInput(image, self->action, event, &in)) return 2;
  Qv_Image *layer = in.layer;
  const LONG x = in.x, y = in.y;
  const Qv_ImageView *view = in.view;
  switch (ULONG(event->Class)) {
    case QvIDCMP_MouseButtons: {
      const ULONG pressed = in.pressed;
      if (!pressed) return 2;
      if (busy && (pressed != self->pressed || view != self->view)) {
        Cancel(tool, self);
        return 1;
      }
      if (view && Qv_IsCoordOverObject(Qv_ViewHead(view)->handle, event->MouseX, event->MouseY))
        Press(tool, self, image, layer, pressed, x, y);
      return 2;
    }
    case QvIDCMP_MouseMove:
      self->ticks = 0;
      if (busy && view == self->view) {
        self->current_x = x, self->current_y = y;
        Show(self);
      }
      return 2;
    case QvIDCMP_IntuiTicks:
      // A button held still closes the polygon.
      if (busy && ++self->ticks >= kCloseTicks && (event->Qualifier & (QvQUAL_LeftButton | QvQUAL_RightButton)))
        Close(tool, self, layer);
      return 2;
    case QvIDCMP_KeyDown:
      if (busy && event->Code == QvVK_Return) {
        Close(tool, self, layer);
        return 1;
      }
      return 2;
    default: return 2;
  }
}

IPTR DoPolygonTool(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_PolygonToolObject *self = Self(object);
  static IPTR zeros[4] = {};
  if (!args) args = zeros;
  const ULONG top = Qv_GetTopMostObject(object->Handle);
  switch (id) {
    case Qv_HandleToolInput: {
      Qv_ImageRef image = Qv_ImageFromHandle(ULONG(args[0]));
      return Input(top, self, image.get(), Qv_WordToPtr<const Qv_InputEvent>(args[1]));
    }
    case Qv_GetToolUsesBrush: return Filled(self) ? 0 : 1;
    case Qv_SetToolButtonState:
      return Qv_SetFilledToolState(&self->filled, object->SuperHandle, self->button, Qv_WordToLONG(args[0]));
    case Qv_DeselectObject:
      if (self->action) Cancel(top, self);
      break;
    default: break;
  }
  return Qv_DoMethodA(object->SuperHandle, id, args);
}

ULONG MakeToolPart(TagItem *) {
  return Qv_NewRootToolPart(kTextDrawPolygons, {"Data/Images/ToolBar/PolygonMain", "Data/Images/ToolBar/PolygonUnfilled",
                                  "Data/Images/ToolBar/PolygonFilled"});
}

bool Setup(Qv_Object *object, TagItem *) {
  Qv_PolygonToolObject *self = Self(object);
  self->corners = new Qv_ShapePoints();
  self->button = Qv_SetupShapeButton(object, true);
  return self->button != 0;
}

void Release(Qv_Object *object) {
  Qv_PolygonToolObject *self = Self(object);
  Qv_DropShapeStep(self->action);
  if (self->corners) Forget(self);
  delete self->corners;
  self->corners = nullptr;
  Qv_ReleaseFilledToolState(&self->filled, object->SuperHandle);
}

constexpr qv::ClassInfo kPolygonToolInfo{.Name = "PolygonTool",
                                         .Super = "RootTool",
                                         .ClassID = kPolygonToolID,
                                         .InstanceSize = sizeof(Qv_PolygonToolObject),
                                         .Do = DoPolygonTool,
                                         .Setup = Setup,
                                         .Release = Release,
                                         .MakeSuper = MakeToolPart,
                                         .Credit = "Vellichrome polygon tool"};
using PolygonToolClass = qv::ClassOf<kPolygonToolInfo>;

}  // namespace

ULONG Qv_InitPolygonToolClass(Qv_GlobalData *gd) { return PolygonToolClass::Init(gd); }
void Qv_CleanupPolygonToolClass() { PolygonToolClass::Cleanup(); }
