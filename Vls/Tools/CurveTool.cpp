// CurveTool (class id 0x17800000, version 2, superclass RootTool): a
// quadratic curve through three points, painted through the medium (point
// style QvActionStyle_Curve).
//
// A press starts it; dragging places the end while the overlay shows the
// straight line to it; the release fixes the end. Then the pointer, with no
// button held, bends the curve through itself (the curve's middle, at half
// way), and the next click fixes it and records the step: start, middle,
// end. The other button during the first drag, Escape, the window made
// inactive or a button in another view cancels it.
//
// While it is placed, the shape is the step itself (not yet recorded): the
// view's redraw paints it over the pixels, the curve as the same 20
// segments the medium paints.
#include "Vls/Tools/CurveTool.h"

#include "Qv/CatalogTexts.h"
#include "Qv/Window.h"
#include "Vls/Tools/classes.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/record/image.h"
#include "host/windows/idcmp.h"

namespace {

constexpr ULONG kCurveToolID = 0x17800000;

struct Qv_CurveToolObject {
  Qv_Object header;  // header.SuperHandle: the RootTool part
  ULONG button;      // the tool button
  ULONG pressed;     // the mouse button of the curve in progress: 0 none, 1 first, 2 second
  LONG x[3], y[3];   // start, middle, end (layer position)
  bool middle_phase; // the end is fixed; the middle follows the pointer
  const Qv_ImageView *view;  // the view it was started in
  ULONG action;      // the step being placed
};

Qv_CurveToolObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_CurveToolObject *>(object); }

void Show(Qv_CurveToolObject *self) {
  if (self->middle_phase)
    Qv_ShowShapeStep(self->action, Qv_CurvePoints(self->x[0], self->y[0], self->x[1], self->y[1], self->x[2], self->y[2]));
  else
    Qv_ShowShapeStep(self->action, {{self->x[0], self->y[0]}, {self->x[2], self->y[2]}});
}

void Forget(Qv_CurveToolObject *self) {
  self->pressed = 0;
  self->middle_phase = false;
  self->view = nullptr;
  self->action = 0;
}

void Cancel(ULONG tool, Qv_CurveToolObject *self) {
  const ULONG action = self->action;
  Forget(self);
  Qv_DiscardShapeStep(tool, action);
}

void Start(ULONG tool, Qv_CurveToolObject *self, Qv_Image *image, Qv_Image *layer, ULONG pressed, LONG x, LONG y) {
  // The preview is an open line without handles; the step becomes a curve
  // when it is recorded.
  const ULONG action = Qv_StartShapeStep(tool, pressed, QvActionStyle_Line, 0, image, layer);
  if (!action) return;
  self->pressed = pressed;
  for (int i = 0; i < 3; ++i) self->x[i] = x, self->y[i] = y;
  self->middle_phase = false;
  self->view = image->current_view.load();
  self->action = action;
  Show(self);
}

void Finish(ULONG tool, Qv_CurveToolObject *self, Qv_Image *layer) {
  const ULONG action = self->action;
  const Qv_ShapePoints points{{self->x[0], self->y[0]}, {self->x[1], self->y[1]}, {self->x[2], self->y[2]}};
  Forget(self);
  Qv_RecordShapeStep(tool, action, QvActionStyle_Curve, points, layer);
}

IPTR Input(ULONG tool, Qv_CurveToolObject *self, Qv_Image *image, const Qv_InputEvent *event) {
  if (!event || !image) return 2;
  const bool busy = self->action != 0;
  if (const IPTR answer = Qv_EndShapeOnEscape(event, busy, [=] { Cancel(tool, self); })) return answer;
  Qv_ShapeInput in;
  if (!Qv_ReadShapeInput(image, self->action, event, &in)) return 2;
  const LONG x = in.x, y = in.y;
  if (event->Class == QvIDCMP_MouseButtons) {
    const ULONG pressed = in.pressed;
    const bool release = in.released;
    if (busy && in.view != self->view) {
      Cancel(tool, self);  // a button in another view ends the curve silently
      return 2;
    }
    if (!busy) {
      if (pressed && in.view && Qv_IsCoordOverObject(Qv_ViewHead(in.view)->handle, event->MouseX, event->MouseY))
        Start(tool, self, image, in.layer, pressed, x, y);
    } else if (!self->middle_phase && pressed && pressed != self->pressed) {
      Cancel(tool, self);
      return 1;
    } else if (!self->middle_phase && release) {
      self->x[2] = x, self->y[2] = y;
      self->x[1] = x, self->y[1] = y;
      self->middle_phase = true;
      Show(self);
    } else if (self->middle_phase && release) {
      self->x[1] = x, self->y[1] = y;
      Finish(tool, self, in.layer);
    }
  } else if (event->Class == QvIDCMP_MouseMove && busy) {
    if (self->middle_phase) self->x[1] = x, self->y[1] = y;
    else self->x[2] = x, self->y[2] = y;
    Show(self);
  }
  return 2;
}

IPTR DoCurveTool(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_CurveToolObject *self = Self(object);
  static IPTR zeros[4] = {};
  if (!args) args = zeros;
  const ULONG top = Qv_GetTopMostObject(object->Handle);
  switch (id) {
    case Qv_HandleToolInput: {
      Qv_ImageRef image = Qv_ImageFromHandle(ULONG(args[0]));
      return Input(top, self, image.get(), Qv_WordToPtr<const Qv_InputEvent>(args[1]));
    }
    case Qv_DeselectObject:
      if (self->action) Cancel(top, self);
      break;
    default: break;
  }
  return Qv_DoMethodA(object->SuperHandle, id, args);
}

ULONG MakeToolPart(TagItem *) { return Qv_NewRootToolPart(kTextDrawCurves, {"Data/Images/ToolBar/Curve"}); }

bool Setup(Qv_Object *object, TagItem *) {
  Qv_CurveToolObject *self = Self(object);
  self->button = Qv_SetupShapeButton(object, false);
  return self->button != 0;
}

void Release(Qv_Object *object) {
  Qv_CurveToolObject *self = Self(object);
  Qv_DropShapeStep(self->action);
  Forget(self);
}

constexpr qv::ClassInfo kCurveToolInfo{.Name = "CurveTool",
                                       .Super = "RootTool",
                                       .ClassID = kCurveToolID,
                                       .InstanceSize = sizeof(Qv_CurveToolObject),
                                       .Do = DoCurveTool,
                                       .Setup = Setup,
                                       .Release = Release,
                                       .MakeSuper = MakeToolPart,
                                       .Credit = "Vellichrome curve tool"};
using CurveToolClass = qv::ClassOf<kCurveToolInfo>;

}  // namespace

Qv_ShapePoints Qv_CurvePoints(LONG x0, LONG y0, LONG x1, LONG y1, LONG x2, LONG y2) {
  // The control point that puts (x1, y1) on the curve at half way; each
  // Bernstein term truncated on its own, as the medium sums them.
  const LONG kx = 2 * x1 - (x0 + x2) / 2, ky = 2 * y1 - (y0 + y2) / 2;
  Qv_ShapePoints points{{x0, y0}};
  for (int i = 1; i < 20; ++i) {
    const float t = float(i) * 0.05f;
    const float b0 = (1 - t) * (1 - t), b1 = 2 * t * (1 - t), b2 = t * t;
    points.emplace_back(LONG(float(x0) * b0) + LONG(float(kx) * b1) + LONG(float(x2) * b2),
                        LONG(float(y0) * b0) + LONG(float(ky) * b1) + LONG(float(y2) * b2));
  }
  points.emplace_back(x2, y2);
  return points;
}

ULONG Qv_InitCurveToolClass(Qv_GlobalData *gd) { return CurveToolClass::Init(gd); }
void Qv_CleanupCurveToolClass() { CurveToolClass::Cleanup(); }
