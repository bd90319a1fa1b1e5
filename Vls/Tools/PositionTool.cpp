// PositionTool (class id 0x17730000, superclass RootTool): moves the
// current layer, or its secondary or alpha image, by dragging in the view
// or by typing coordinates. Every move is a PositionAction in the history:
// a press records one, and the drag (or a typed value) keeps setting its
// position and performing it, so one drag is one undo step.
//
//   id          name                  args           result
//   0x1771001E  Qv_HandleToolInput    image, event   always 2
//
// The options panel: what is moved (a radio choice), the x and y edits
// with a reset button, and "Live Update". The radio rows and the step's
// mode they give: Layer 0, Secondary 2, Alpha 3, Secondary+Alpha 4 (the
// secondary image leads; its placement is what the edits show).
//
// Input: a left press over the image's current view with a current layer
// records the step at the chosen placement's position; moves while live
// place it at start + pointer travel (image pixels); with live off the
// release places it once. A press that ends where it started still leaves
// its step.
//
// Threads: input runs on the view's window thread; the panel's callback
// locks the active image shared.
#include <cstdio>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/StringEdit.h"
#include "Qv/CheckBox.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/MutualExclude.h"
#include "Qv/NumericEdit.h"
#include "Qv/ValueProtocol.h"
#include "Qv/Window.h"
#include "Vls/Tools/RootTool.h"
#include "Vls/Tools/classes.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "host/windows/idcmp.h"

namespace {

constexpr ULONG QvClassID_PositionTool = 0x17730000;
enum : ULONG { kXEdit = 0, kYEdit = 1, kReset = 2, kPlacementRow = 3 };
// The step's mode for each radio row.
constexpr ULONG kModeOfRow[] = {0, 2, 3, 4};

struct Qv_PositionToolObject {
  Qv_Object header;  // header.SuperHandle: the RootTool part
  ULONG x_edit, y_edit, live_box, reset, rows;
  ULONG dragging;
  LONG press_x, press_y;  // window position at the press
  LONG start_x, start_y;  // placement at the press
  ULONG live;
  ULONG placement;        // the step's mode
  ULONG busy;             // the edits are being shown, not typed in
  char combined[64];
};

Qv_PositionToolObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_PositionToolObject *>(object); }

Qv_Image *PaintLayerOf(Qv_Image *layer) { return layer->paint_layer ? layer->paint_layer : layer; }

// The placement record the mode moves on the layer.
const Qv_ImagePos &RecordOf(Qv_Image *layer, ULONG placement) {
  switch (placement) {
    case 3: return PaintLayerOf(layer)->alpha_pos;
    case 2:
    case 4: return PaintLayerOf(layer)->secondary_pos;
    default: return layer->pos;
  }
}

// The newest history step when it is a placement, else 0.
ULONG NewestPlacement(const Qv_Image *image) {
  const ULONG newest = image ? Qv_NewestAction(image) : 0;
  return newest && Qv_GetObjectClassID(newest) == QvClassID_PositionAction ? newest : 0;
}

void ShowPosition(Qv_PositionToolObject *self, LONG x, LONG y) {
  ++self->busy;
  Qv_DoMethod(self->x_edit, Qv_SetNumericValue, x);
  Qv_DoMethod(self->y_edit, Qv_SetNumericValue, y);
  --self->busy;
}

void Apply(Qv_PositionToolObject *self, LONG x, LONG y, ULONG action) {
  if (!self->busy && action) {
    Qv_DoMethod(action, Qv_SetActionX, x);
    Qv_DoMethod(action, Qv_SetActionY, y);
    Qv_DoMethod(action, Qv_PerformAction);
  }
  ShowPosition(self, x, y);
}

// A new placement step on the layer, recorded; 0 when it cannot be made.
ULONG NewStep(Qv_PositionToolObject *self, Qv_Image *layer) {
  const Qv_ImagePos &record = RecordOf(layer, self->placement);
  const ULONG action =
      Qv_CreateObject("PositionAction", Qv_SetActionTool, Qv_GetTopMostObject(self->header.Handle),
                      Qv_SetPositionActionMode, self->placement, QvTAG_Done);
  if (!action) return 0;
  Qv_DoMethod(action, Qv_SetActionX, record.x);
  Qv_DoMethod(action, Qv_SetActionY, record.y);
  Qv_DoMethod(action, Qv_SetActionWidth, record.width);
  Qv_DoMethod(action, Qv_SetActionHeight, record.height);
  if (!Qv_AddLayerAction(layer, action, 0)) {
    Qv_DisposeObject(action);
    return 0;
  }
  return action;
}

void Travel(Qv_PositionToolObject *self, Qv_Image *image, const Qv_InputEvent *event) {
  const LONG x = self->start_x - Qv_ToolWindowToImageX(image, self->press_x) + Qv_ToolWindowToImageX(image, event->MouseX);
  const LONG y = self->start_y - Qv_ToolWindowToImageY(image, self->press_y) + Qv_ToolWindowToImageY(image, event->MouseY);
  Apply(self, x, y, NewestPlacement(image));
}

IPTR HandleInput(Qv_PositionToolObject *self, Qv_Image *image, const Qv_InputEvent *event) {
  if (!image || !event) return 2;
  if (event->Class == QvIDCMP_MouseButtons) self->live = ULONG(Qv_DoMethod(self->live_box, Qv_GetCheckBoxState));
  Qv_Image *layer = image->current_layer;
  if (event->Class == QvIDCMP_MouseButtons && event->Code == QvCODE_LeftButtonDown && layer) {
    const Qv_ImageView *view = image->current_view.load();
    if (!view || !Qv_IsCoordOverObject(Qv_ViewHead(view)->handle, event->MouseX, event->MouseY)) return 2;
    const Qv_ImagePos &record = RecordOf(layer, self->placement);
    self->start_x = record.x, self->start_y = record.y;
    self->press_x = event->MouseX, self->press_y = event->MouseY;
    if (!NewStep(self, layer)) return 2;
    self->dragging = 1;
    Qv_DoMethod(Qv_GetTopMostObject(self->header.Handle), Qv_GrabToolPointer, image);
  } else if (event->Class == QvIDCMP_MouseMove && self->dragging && self->live) {
    Travel(self, image, event);
  } else if (self->dragging && Qv_ToolDragEnds(event)) {
    self->dragging = 0;
    Qv_DoMethod(Qv_GetTopMostObject(self->header.Handle), Qv_ReleaseToolPointer);
    if (!self->live && layer && event->Class == QvIDCMP_MouseButtons) Travel(self, image, event);
  }
  return 2;
}

// The panel's controls: typed coordinates move the newest placement step,
// the reset button records one at 0, 0, a radio row chooses what moves.
void PanelEvent(IPTR user, ULONG source, ULONG, IPTR *values) {
  auto *self = reinterpret_cast<Qv_PositionToolObject *>(user);
  if (self->busy) return;
  const ULONG which = ULONG(Qv_DoMethod(source, Qv_GetUserData));
  if (which == kPlacementRow) {
    const ULONG row = ULONG(values[0]) < 4 ? ULONG(values[0]) : 0;
    self->placement = kModeOfRow[row];
  }
  Qv_Image *image = Qv_LockActiveImageA(QvImageLock_Shared, nullptr);
  if (!image) return;
  Qv_Image *root = Qv_RootImageOf(image);
  Qv_Image *layer = root->current_layer;
  if (layer) {
    const Qv_ImagePos &record = RecordOf(layer, self->placement);
    const ULONG action = NewestPlacement(root);
    switch (which) {
      case kXEdit: Apply(self, Qv_WordToLONG(values[0]), record.y, action); break;
      case kYEdit: Apply(self, record.x, Qv_WordToLONG(values[0]), action); break;
      case kReset: Apply(self, 0, 0, NewStep(self, layer)); break;
      case kPlacementRow: ShowPosition(self, record.x, record.y); break;
      default: break;
    }
  }
  Qv_UnlockImage(image, QvImageLock_Shared);
}

ULONG OptionsPanel(Qv_PositionToolObject *self) {
  std::snprintf(self->combined, sizeof self->combined, "%s+%s", Qv_GetCatalogString(kTextSecondary),
                Qv_GetCatalogString(kTextAlpha));
  const ULONG panel = Qv_CreateObjects(
      0, Qv_TokenVGroup,
        Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_SetLabel, Qv_GetCatalogString(kTextPosition),
          Qv_TokenChild, "MutualExclude", Qv_SetUserData, kPlacementRow, Qv_TokenStoreHandle, &self->rows,
            Qv_TokenLabel, Qv_GetCatalogString(kTextLayer), Qv_TokenLabel, Qv_GetCatalogString(kTextSecondary),
            Qv_TokenLabel, Qv_GetCatalogString(kTextAlpha), Qv_TokenLabel, self->combined,
          Qv_TokenEnd,
        Qv_TokenEnd,
        Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_SetLabel, Qv_GetCatalogString(kTextCoordinates),
          Qv_TokenHGroup, Qv_TokenLabel, Qv_GetCatalogString(kTextX),
            Qv_TokenStringEditAlt, Qv_SetUserData, kXEdit, Qv_TokenStoreHandle, &self->x_edit, Qv_TokenEnd,
            Qv_TokenLabel, Qv_GetCatalogString(kTextY),
            Qv_TokenStringEditAlt, Qv_SetUserData, kYEdit, Qv_TokenStoreHandle, &self->y_edit, Qv_TokenEnd,
          Qv_TokenEnd,
          Qv_TokenSpaceSize, 3,
          Qv_TokenChild, "Button", Qv_SetUserData, kReset, Qv_TokenStoreHandle, &self->reset,
            Qv_TokenLabel, Qv_GetCatalogString(kTextReset),
          Qv_TokenEnd,
        Qv_TokenEnd,
        Qv_TokenChild, "CheckBox", Qv_SetLabel, Qv_GetCatalogString(kTextLiveUpdate), Qv_SetCheckBoxState, 1,
          Qv_TokenStoreHandle, &self->live_box,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  // Names that scripts and tests find the controls by.
  Qv_DoMethod(self->x_edit, Qv_SetObjectName, IPTR("PositionX"));
  Qv_DoMethod(self->y_edit, Qv_SetObjectName, IPTR("PositionY"));
  Qv_DoMethod(self->reset, Qv_SetObjectName, IPTR("PositionReset"));
  Qv_DoMethod(self->rows, Qv_SetObjectName, IPTR("PositionWhat"));
  Qv_DoMethod(self->live_box, Qv_SetObjectName, IPTR("PositionLive"));
  const IPTR me = reinterpret_cast<IPTR>(self);
  Qv_AddCallBackNotify(self->x_edit, Qv_SetNumericValue, Qv_EveryValue, PanelEvent, me);
  Qv_AddCallBackNotify(self->y_edit, Qv_SetNumericValue, Qv_EveryValue, PanelEvent, me);
  Qv_AddCallBackNotify(self->reset, Qv_ButtonPressed, Qv_EveryValue, PanelEvent, me);
  Qv_AddCallBackNotify(self->rows, Qv_SetMutualExcludeActive, Qv_EveryValue, PanelEvent, me);
  return panel;
}

IPTR DoPositionTool(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_PositionToolObject *self = Self(object);
  if (id == Qv_HandleToolInput) {
    Qv_ImageRef image = Qv_ImageFromHandle(ULONG(args[0]));
    return HandleInput(self, image.get(), Qv_WordToPtr<const Qv_InputEvent>(args[1]));
  }
  return Qv_DoMethodA(object->SuperHandle, id, args);
}

ULONG MakeRootToolPart(TagItem *) { return Qv_NewRootToolPart(kTextMoveAndTransformLayers, {"Data/Images/ToolBar/Position"}); }

bool Setup(Qv_Object *object, TagItem *) {
  Qv_PositionToolObject *self = Self(object);
  self->live = 1;
  if (!Qv_SetupToolButton(object, false, QvToolPointer_Move)) return false;
  const ULONG panel = OptionsPanel(self);
  if (!panel || !self->x_edit || !self->y_edit || !self->live_box || !self->rows) {
    Qv_DisposeObject(panel);
    return false;
  }
  Qv_DoMethod(object->SuperHandle, Qv_SetToolOptions, panel);
  return true;
}

constexpr qv::ClassInfo kPositionToolInfo{.Name = "PositionTool",
                                          .Super = "RootTool",
                                          .ClassID = QvClassID_PositionTool,
                                          .InstanceSize = sizeof(Qv_PositionToolObject),
                                          .Do = DoPositionTool,
                                          .Setup = Setup,
                                          .MakeSuper = MakeRootToolPart,
                                          .Credit = "Vellichrome position tool"};
using PositionToolClass = qv::ClassOf<kPositionToolInfo>;

}  // namespace

ULONG Qv_InitPositionToolClass(Qv_GlobalData *gd) { return PositionToolClass::Init(gd); }
void Qv_CleanupPositionToolClass() { PositionToolClass::Cleanup(); }
