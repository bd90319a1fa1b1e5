// ButtonTool (class id 0x17820000, superclass RootTool): makes bevelled
// buttons. A drag on the image records a ButtonAction of the dragged box
// (a drag of 40 x 20 pixels makes a 40 x 20 button) with the panel's depth,
// radius and softness, and selects it in the history; while a button is
// the selected step the panel edits it: typed x, y, width and height move
// or resize it, and the sliders re-render it at once without a new step.
//
// The selected button's frame is dragged through an embedded action-point
// tool (PositionActionTool.h), which also says what a press takes: inside
// the button a drag moves the whole button; within 15 window pixels round
// it a corner or the middle of an edge resizes it (the frame stays
// upright) and the rest of that band moves it; the pointer's shape says
// which. The button is rendered again at every step of the drag, the same
// history step. A press farther away starts a new button.
//
//   id          name                 args           result
//   0x13A90032  Qv_SetButtonDepth    value          0; to the selected button, if any
//   0x13A90046  Qv_SetButtonRadius   value          0; likewise
//   0x13A9005A  Qv_SetButtonBevel    value          0; likewise
//   0x1771001E  Qv_HandleToolInput   image, event   2
//
// A step is a button when its class is ButtonAction (looked up by class,
// so no other step is ever taken for one). The panel's "Button" button
// makes a button of the typed box on the active image.
//
// The dragged box is the view's overlay (an unrecorded box step edited on
// the layer), never XOR into the window. Threads: input runs on the view's
// window thread; the panel locks the active image shared.
#include <algorithm>
#include <cstdlib>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/ListTree.h"
#include "Qv/NumericEdit.h"
#include "Qv/Slider.h"
#include "Qv/ValueProtocol.h"
#include "Qv/Window.h"
#include "Vls/Actions/ButtonAction.h"
#include "Vls/Actions/actionparts.h"
#include "Vls/Tools/PositionActionTool.h"
#include "Vls/Tools/RootTool.h"
#include "Vls/Tools/classes.h"
#include "Vls/Tools/toolframe.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"
#include "host/windows/idcmp.h"

namespace {

constexpr ULONG QvClassID_ButtonTool = 0x17820000;
enum : ULONG { kX = 0, kY = 1, kWidth = 2, kHeight = 3, kMake = 4 };

struct Qv_ButtonToolObject {
  Qv_Object header;  // header.SuperHandle: the RootTool part
  ULONG edits[4];    // x, y, width, height
  ULONG make_button;
  ULONG depth_slider, radius_slider, bevel_slider;
  LONG box[4];       // x, y, width, height (image pixels)
  ULONG dragging;
  ULONG outline;     // the unrecorded box step shown while dragging
  ULONG busy;        // the edits are being shown, not typed in
  ULONG action_tool; // the embedded action-point tool: drags the selected button's frame
};

Qv_ButtonToolObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_ButtonToolObject *>(object); }

bool IsButton(ULONG action) {
  return action && Qv_GetObjectClassID(action) == QvClassID_ButtonAction;
}

// The button selected in the image's history list, or 0.
ULONG SelectedButton(const Qv_Image *image) {
  if (!image || !image->history) return 0;
  const ULONG active = ULONG(Qv_DoMethod(image->history, Qv_GetListTreeActiveItem));
  return IsButton(active) ? active : 0;
}

// The box's corner points, as the action reads them.
void BoxPoints(const LONG box[4], LONG xy[8]) {
  const LONG x = box[0], y = box[1], w = box[2], h = box[3];
  const LONG points[8] = {x, y, x + w, y, x + w, y + h, x, y + h};
  std::copy(points, points + 8, xy);
}

void ShowBox(Qv_ButtonToolObject *self) {
  ++self->busy;
  for (int i = 0; i < 4; ++i) Qv_DoMethod(self->edits[i], Qv_SetNumericValue, self->box[i]);
  --self->busy;
}

// The box of the selected button, when there is one, shown in the edits.
void RefreshPanel(Qv_ButtonToolObject *self, const Qv_Image *image) {
  if (const ULONG button = SelectedButton(image)) {
    LONG xy[8] = {};
    if (Qv__ReadActionPoints(button, xy, 4) >= 3) {
      self->box[0] = std::min(xy[0], xy[4]), self->box[1] = std::min(xy[1], xy[5]);
      self->box[2] = std::labs(xy[4] - xy[0]), self->box[3] = std::labs(xy[5] - xy[1]);
    }
  }
  ShowBox(self);
}

LONG SliderValue(ULONG slider) { return Qv_WordToLONG(Qv_DoMethod(slider, Qv_GetSliderValue)); }

// Records a button of the tool's box on the image, performs and selects it.
ULONG MakeButton(Qv_ButtonToolObject *self, Qv_Image *image) {
  if (self->box[2] < 1 || self->box[3] < 1) return 0;
  const ULONG action = Qv_CreateObject("ButtonAction", Qv_SetActionTool, Qv_GetTopMostObject(self->header.Handle),
                                       QvTAG_Done);
  if (!action) return 0;
  LONG xy[8];
  BoxPoints(self->box, xy);
  Qv__WriteActionPoints(action, xy, 4);
  Qv_DoMethod(action, Qv_SetButtonRadius, SliderValue(self->radius_slider));
  Qv_DoMethod(action, Qv_SetButtonDepth, SliderValue(self->depth_slider));
  Qv_DoMethod(action, Qv_SetButtonBevel, SliderValue(self->bevel_slider));
  if (!Qv_AddImageAction(image, action, 0)) {
    Qv_DisposeObject(action);
    return 0;
  }
  Qv_DoMethod(action, Qv_PerformAction);
  Qv_DoMethod(action, Qv_SelectObject);
  return action;
}

// ---- the dragged box ------------------------------------------------------------------------

void ShowOutline(Qv_ButtonToolObject *self) {
  if (!self->outline) return;
  LONG xy[8];
  BoxPoints(self->box, xy);
  Qv_DoMethod(self->outline, Qv_EndActionEdit);
  Qv__WriteActionPoints(self->outline, xy, 4);
  Qv_DoMethod(self->outline, Qv_ComputeActionBox);
  Qv_DoMethod(self->outline, Qv_BeginActionEdit);
}

void DropOutline(Qv_ButtonToolObject *self) {
  if (!self->outline) return;
  Qv_DoMethod(self->outline, Qv_EndActionEdit);
  Qv_DisposeObject(self->outline);
  self->outline = 0;
}

void EndDrag(Qv_ButtonToolObject *self) {
  DropOutline(self);
  self->dragging = 0;
  Qv_DoMethod(Qv_GetTopMostObject(self->header.Handle), Qv_ReleaseToolPointer);
}

// ---- the selected button's frame --------------------------------------------------------

bool FrameDragged(const Qv_ButtonToolObject *self) {
  return Qv_DoMethod(self->action_tool, Qv_GetPositionActionToolDragging) != 0;
}

// Whether the event is the action-point tool's: while it drags, and for
// every event but a press that would take nothing of the selected button.
bool ForTheFrame(const Qv_ButtonToolObject *self, Qv_Image *image, IPTR image_handle,
                 const Qv_InputEvent *event) {
  if (!self->action_tool || self->dragging || !SelectedButton(Qv_RootImageOf(image))) return false;
  if (FrameDragged(self) || !Qv__IsLeftDown(event)) return true;
  return Qv_DoMethod(self->action_tool, Qv_GetPositionActionToolCode, image_handle, event) != QvActionPointer_None;
}

// The action-point tool takes the event; its pointer is the tool's, the
// cross where a press would start a new button.
void HandToFrame(Qv_ButtonToolObject *self, IPTR image_handle, const Qv_InputEvent *event) {
  Qv_DoMethod(self->action_tool, Qv_HandleToolInput, image_handle, event);
  const ULONG code = ULONG(Qv_DoMethod(self->action_tool, Qv_GetToolPointer));
  Qv_DoMethod(Qv_GetTopMostObject(self->header.Handle), Qv_SetToolPointer,
              code == QvActionPointer_None ? QvToolPointer_Crosshair : code);
}

IPTR HandleInput(Qv_ButtonToolObject *self, Qv_Image *image, IPTR image_handle, const Qv_InputEvent *event) {
  if (!image || !event) return 2;
  const ULONG tool = Qv_GetTopMostObject(self->header.Handle);
  if (ForTheFrame(self, image, image_handle, event)) {
    HandToFrame(self, image_handle, event);
    return 2;
  }
  Qv_DoMethod(tool, Qv_SetToolPointer, QvToolPointer_Crosshair);
  const LONG x = Qv_ToolWindowToImageX(image, event->MouseX), y = Qv_ToolWindowToImageY(image, event->MouseY);
  if (event->Class == QvIDCMP_MouseButtons && event->Code == QvCODE_LeftButtonDown && !self->dragging) {
    const Qv_ImageView *view = image->current_view.load();
    if (!view || !Qv_IsCoordOverObject(Qv_ViewHead(view)->handle, event->MouseX, event->MouseY)) return 2;
    self->box[0] = x, self->box[1] = y, self->box[2] = self->box[3] = 0;
    self->dragging = 1;
    self->outline = Qv_NewToolStroke(tool, 1, QvActionStyle_Closed);
    if (self->outline) {
      Qv_DoMethod(self->outline, Qv_SetActionFlags, QvActionStyle_Closed | QvActionFlag_NoHandles);
      Qv_DoMethod(self->outline, Qv_SetActionLayer, image->current_layer);
    }
    Qv_DoMethod(tool, Qv_GrabToolPointer, image);
    ShowOutline(self);
  } else if (event->Class == QvIDCMP_MouseMove && self->dragging) {
    self->box[2] = x - self->box[0], self->box[3] = y - self->box[1];
    ShowOutline(self);
    ShowBox(self);
  } else if (self->dragging && event->Class == QvIDCMP_MouseButtons && (event->Code & 0x80)) {
    self->box[2] = x - self->box[0], self->box[3] = y - self->box[1];
    if (self->box[2] < 0) self->box[0] += self->box[2], self->box[2] = -self->box[2];
    if (self->box[3] < 0) self->box[1] += self->box[3], self->box[3] = -self->box[3];
    EndDrag(self);
    MakeButton(self, image);
    ShowBox(self);
  } else if (self->dragging && Qv_ToolDragEnds(event)) {
    EndDrag(self);
  }
  return 2;
}

// ---- the panel ------------------------------------------------------------------------------

// A typed box value moves or resizes the selected button (one undo step
// with it: its points change, the step stays).
void Edited(Qv_ButtonToolObject *self, ULONG which, LONG value) {
  Qv_Image *image = Qv_LockActiveImageA(QvImageLock_Shared, nullptr);
  Qv_Image *root = image ? Qv_RootImageOf(image) : nullptr;
  const ULONG button = SelectedButton(root);
  if (which < 4 && value != self->box[which]) {
    self->box[which] = value;
    if (button) {
      LONG xy[8];
      BoxPoints(self->box, xy);
      Qv__WriteActionPoints(button, xy, 4);
      Qv_DoMethod(button, Qv_PerformAction);
    }
  }
  if (image) Qv_UnlockImage(image, QvImageLock_Shared);
  if (which == kMake && root) MakeButton(self, root);
}

void PanelEvent(IPTR user, ULONG source, ULONG attribute, IPTR *values) {
  auto *self = reinterpret_cast<Qv_ButtonToolObject *>(user);
  if (self->busy) return;
  const ULONG which = ULONG(Qv_DoMethod(source, Qv_GetUserData));
  Edited(self, which, attribute == Qv_SetNumericValue ? Qv_WordToLONG(values[0]) : 0);
}

IPTR ToSelectedButton(ULONG id, IPTR value) {
  Qv_Image *image = Qv_LockActiveImageA(QvImageLock_Shared, nullptr);
  if (!image) return 0;
  if (const ULONG button = SelectedButton(Qv_RootImageOf(image))) Qv_DoMethod(button, id, value);
  Qv_UnlockImage(image, QvImageLock_Shared);
  return 0;
}

ULONG OptionsPanel(Qv_ButtonToolObject *self) {
  static const char *const kNames[4] = {"ButtonX", "ButtonY", "ButtonWidth", "ButtonHeight"};
  static constexpr Qv_CatalogText kLabels[4] = {kTextX, kTextY, kTextWidth, kTextHeight};
  const ULONG tool = self->header.Handle;
  const ULONG panel =
      Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupFrame, 1, Qv_SetLabel, "Button", QvTAG_Done);
  if (!panel) return 0;
  const IPTR me = reinterpret_cast<IPTR>(self);
  for (ULONG i = 0; i < 4; ++i) {
    const ULONG row = Qv_CreateObjects(0, Qv_TokenHGroup, Qv_TokenLabel, Qv_GetCatalogString(kLabels[i]),
                                       Qv_TokenStringEditAlt, Qv_SetUserData, i, Qv_TokenStoreHandle, &self->edits[i],
                                       Qv_TokenEnd, Qv_TokenEnd, 0);
    if (row) Qv_DoMethod(panel, Qv_AddTail, row);
    if (!self->edits[i]) continue;
    Qv_DoMethod(self->edits[i], Qv_SetObjectName, IPTR(kNames[i]));
    Qv_AddCallBackNotify(self->edits[i], Qv_SetNumericValue, Qv_EveryValue, PanelEvent, me);
  }
  const ULONG sliders[] = {
      Qv_ToolSliderGroup(tool, Qv_GetCatalogString(kTextRadius), 1, 128, 2, Qv_SetButtonRadius, &self->radius_slider),
      Qv_ToolSliderGroup(tool, Qv_GetCatalogString(kTextAmount), -200, 200, 100, Qv_SetButtonDepth,
                         &self->depth_slider),
      Qv_ToolSliderGroup(tool, "Softness", 0, 29, 5, Qv_SetButtonBevel, &self->bevel_slider)};
  for (ULONG s : sliders)
    if (s) Qv_DoMethod(panel, Qv_AddTail, s);
  // The one button makes a button of the typed box.
  const ULONG make = Qv_CreateObjects(0, Qv_TokenChild, "Button", Qv_SetUserData, kMake, Qv_TokenStoreHandle,
                                      &self->make_button, Qv_TokenLabel, "Button", Qv_TokenEnd, 0);
  if (make) {
    Qv_DoMethod(panel, Qv_AddTail, make);
    Qv_DoMethod(self->make_button, Qv_SetObjectName, IPTR("ButtonMake"));
    Qv_AddCallBackNotify(self->make_button, Qv_ButtonPressed, Qv_EveryValue, PanelEvent, me);
  }
  Qv_DoMethod(self->radius_slider, Qv_SetObjectName, IPTR("ButtonRadius"));
  Qv_DoMethod(self->depth_slider, Qv_SetObjectName, IPTR("ButtonDepth"));
  Qv_DoMethod(self->bevel_slider, Qv_SetObjectName, IPTR("ButtonSoftness"));
  return panel;
}

IPTR DoButtonTool(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_ButtonToolObject *self = Self(object);
  switch (id) {
    case Qv_SetButtonDepth:
    case Qv_SetButtonRadius:
    case Qv_SetButtonBevel: return ToSelectedButton(id, args[0]);
    case Qv_HandleToolInput: {
      Qv_ImageRef image = Qv_ImageFromHandle(ULONG(args[0]));
      const IPTR answer = HandleInput(self, image.get(), args[0], Qv_WordToPtr<const Qv_InputEvent>(args[1]));
      if (!self->dragging && image.get()) RefreshPanel(self, image.get());
      return answer;
    }
    case Qv_DeselectObject:
      if (self->dragging) EndDrag(self);
      if (self->action_tool) Qv_DoMethod(self->action_tool, Qv_DeselectObject, 0);
      break;
    default: break;
  }
  return Qv_DoMethodA(object->SuperHandle, id, args);
}

ULONG MakeRootToolPart(TagItem *) { return Qv_NewRootToolPart(kTextImage, {"Data/Images/ToolBar/Button"}); }

bool Setup(Qv_Object *object, TagItem *) {
  Qv_ButtonToolObject *self = Self(object);
  if (!Qv_SetupToolButton(object, false, QvToolPointer_Crosshair)) return false;
  // Moves the whole button by its inside or resizes it by its frame, which
  // stays upright; the button renders itself again as its box changes.
  self->action_tool = Qv_CreateObject("PositionActionTool", QvTAG_Done);
  if (!self->action_tool) return false;
  Qv_DoMethod(self->action_tool, Qv_SetPositionActionToolFlags, QvPositionAction_InsideMoves);
  Qv_DoMethod(self->action_tool, Qv_SetPositionActionToolMode, QvPositionActionMode_Points);
  const ULONG panel = OptionsPanel(self);
  if (!panel || !self->depth_slider || !self->radius_slider || !self->bevel_slider) {
    Qv_DisposeObject(panel);
    return false;
  }
  Qv_DoMethod(object->SuperHandle, Qv_SetToolOptions, panel);
  return true;
}

void Release(Qv_Object *object) {
  Qv_ButtonToolObject *self = Self(object);
  DropOutline(self);
  Qv_DisposeObject(self->action_tool);
  self->action_tool = 0;
}

constexpr qv::ClassInfo kButtonToolInfo{.Name = "ButtonTool",
                                        .Super = "RootTool",
                                        .ClassID = QvClassID_ButtonTool,
                                        .InstanceSize = sizeof(Qv_ButtonToolObject),
                                        .Do = DoButtonTool,
                                        .Setup = Setup,
                                        .Release = Release,
                                        .MakeSuper = MakeRootToolPart,
                                        .Credit = "Vellichrome button tool"};
using ButtonToolClass = qv::ClassOf<kButtonToolInfo>;

}  // namespace

ULONG Qv_InitButtonToolClass(Qv_GlobalData *gd) { return ButtonToolClass::Init(gd); }
void Qv_CleanupButtonToolClass() { ButtonToolClass::Cleanup(); }
