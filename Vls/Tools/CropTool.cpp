// CropTool: the crop rectangle (see CropTool.h for its methods).
//
// The rectangle is a CropAction recorded in the image's history but not
// performed (its button is not set yet, so nothing can perform it by
// mistake); it is the layer's edited step, so the view's redraw paints its
// outline and eight handles in the overlay. A drag on empty ground makes a
// new rectangle from the press to the pointer; a drag on a handle moves
// that corner or edge; a drag inside moves the whole rectangle. Every drag
// grabs the pointer and lets it go when the button comes up (or the window
// goes inactive). The box never ends beyond the image: while dragging it
// is kept within the image's extent. Return (or the options panel's Crop)
// applies it, Escape (or Clear) drops it. The options' four fields show the
// rectangle's left, top, width and height and set them when typed into;
// Apply without a pending rectangle crops to the one the fields give.
//
// A rectangle left pending is dropped when the tool is left, and so is
// any other rectangle pending as the selected step of an image's history
// (another crop tool's, such as the crop requester's): leaving the tool
// leaves no rectangle behind on any image.
//
// Input runs on the view's window thread, which holds the image's lock.
#include <algorithm>
#include <vector>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/LinkedList.h"
#include "Qv/MeasurementEdit.h"
#include "Vls/Tools/CropTool.h"
#include "Vls/Tools/RootTool.h"
#include "Vls/Tools/classes.h"
#include "Vls/Tools/toolframe.h"
#include "Qv/ListTree.h"
#include "Vls/lib/record/currenttool.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "host/windows/vkeys.h"

namespace {

enum Drag : ULONG { kNoDrag, kNewBox, kEdges, kMoveBox };
// Edges a handle drag moves.
enum : ULONG { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };

struct Qv_CropToolObject {
  Qv_Object header;
  ULONG action;       // the pending CropAction, 0 none
  Qv_Image *image;    // the image it is recorded in
  LONG box[4];        // left, top, right, bottom; right and bottom just past the last pixel
  ULONG drag;         // Drag
  ULONG edges;        // what a handle drag moves
  LONG from_x, from_y;  // the press (new box) or the last pointer (moves), image pixels
  ULONG edits[4];     // left, top, width, height fields
  ULONG rows[4];      // the rows that hold them
};

Qv_CropToolObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_CropToolObject *>(object); }

// ---- the pending rectangle -------------------------------------------------------------

void ShowEdits(Qv_CropToolObject *self) {
  const LONG *b = self->box;
  const LONG values[4] = {b[0], b[1], b[2] - b[0], b[3] - b[1]};
  Qv_QuietSets quiet;
  for (int i = 0; i < 4; ++i)
    if (self->edits[i]) Qv_DoMethod(self->edits[i], Qv_SetMeasurementValue, Qv_FloatToULONG(float(values[i])));
}

void ShowBox(Qv_CropToolObject *self) {
  const LONG *b = self->box;
  const LONG xy[8] = {b[0], b[1], b[2], b[1], b[2], b[3], b[0], b[3]};
  Qv__ShowToolFrame(self->action, xy);
  ShowEdits(self);
}

// The box within the image, at least one pixel each way.
void ClampBox(LONG *b, const Qv_Image *image) {
  const LONG w = LONG(image->width), h = LONG(image->height);
  b[0] = std::clamp<LONG>(b[0], 0, w - 1);
  b[1] = std::clamp<LONG>(b[1], 0, h - 1);
  b[2] = std::clamp<LONG>(b[2], b[0] + 1, w);
  b[3] = std::clamp<LONG>(b[3], b[1] + 1, h);
}

void Drop(Qv_CropToolObject *self) {
  const ULONG action = self->action;
  if (!action) return;
  self->action = 0;
  Qv__DiscardToolStep(action, self->image);
  self->image = nullptr;
}

bool StartBox(Qv_CropToolObject *self, Qv_Image *image, LONG x, LONG y) {
  Drop(self);
  const ULONG action = Qv_CreateObject("CropAction", Qv_SetActionImage, image, Qv_SetActionTool, self->header.Handle,
                                       QvTAG_Done);
  if (!action) return false;
  const LONG xy[8] = {x, y, x + 1, y, x + 1, y + 1, x, y + 1};
  Qv__WriteActionPoints(action, xy, 4);
  if (!Qv_AddImageAction(image, action, 0)) {
    Qv_DisposeObject(action);
    return false;
  }
  self->action = action;
  self->image = image;
  self->box[0] = x, self->box[1] = y, self->box[2] = x + 1, self->box[3] = y + 1;
  ClampBox(self->box, image);
  return true;
}

// The rectangle the four fields give (whole pixels: left, top, width,
// height), false when a field is missing.
bool FieldValues(const Qv_CropToolObject *self, LONG v[4]) {
  for (int i = 0; i < 4; ++i) {
    if (!self->edits[i]) return false;
    v[i] = LONG(Qv_ULONGToFloat(ULONG(Qv_DoMethod(self->edits[i], Qv_GetMeasurementValue))));
  }
  return true;
}

// Without a pending rectangle, the selected tool's typed fields start one
// on the image where they give at least a pixel each way, so that its
// outline shows what the fields say. Called under the image's shared lock.
bool StartBoxFromFields(Qv_CropToolObject *self, Qv_Image *image) {
  LONG v[4];
  if (Qv_CurrentTool() != self->header.Handle || !FieldValues(self, v) || v[2] < 1 || v[3] < 1) return false;
  if (!StartBox(self, image, v[0], v[1])) return false;
  LONG *b = self->box;
  b[0] = v[0], b[1] = v[1], b[2] = v[0] + v[2], b[3] = v[1] + v[3];
  ClampBox(b, image);
  return true;
}

// A typed field: the left and top move the rectangle, the width and height
// size it (from its left and top); it stays within the image. Not while a
// drag runs. The field's thread takes the image's shared lock.
IPTR Edit(Qv_CropToolObject *self, int field, float value) {
  if (self->drag != kNoDrag) return 0;
  Qv_Image *image = Qv_LockActiveImageA(QvImageLock_Shared, nullptr);
  if (!image) return 0;
  IPTR changed = 0;
  if (!self->action && StartBoxFromFields(self, image)) {
    ShowBox(self);
    changed = 1;
  } else if (self->action && image == self->image) {
    LONG *b = self->box;
    const LONG v = LONG(value);
    switch (field) {
      case 0: b[2] += v - b[0], b[0] = v; break;
      case 1: b[3] += v - b[1], b[1] = v; break;
      case 2: b[2] = b[0] + v; break;
      default: b[3] = b[1] + v; break;
    }
    if (field < 2) {
      // A moved rectangle keeps its size where it can.
      const LONG w = b[2] - b[0], h = b[3] - b[1];
      b[0] = std::clamp<LONG>(b[0], 0, std::max<LONG>(LONG(image->width) - w, 0)), b[2] = b[0] + w;
      b[1] = std::clamp<LONG>(b[1], 0, std::max<LONG>(LONG(image->height) - h, 0)), b[3] = b[1] + h;
    }
    ClampBox(b, image);
    Qv_DoMethod(self->action, Qv_EndActionEdit);
    ShowBox(self);
    changed = 1;
  }
  Qv_UnlockImage(image, QvImageLock_Shared);
  return changed;
}

IPTR Perform(ULONG action) {
  Qv_DoMethod(action, Qv_EndActionEdit);
  Qv_DoMethod(action, Qv_SetActionQualifier, 1);
  return Qv_DoMethod(action, Qv_PerformAction) ? 1 : 0;
}

// The rectangle the four fields give (whole pixels) on the active image,
// made and performed when it is at least a pixel each way.
IPTR ApplyFields(Qv_CropToolObject *self) {
  LONG v[4];
  if (!FieldValues(self, v) || v[2] < 1 || v[3] < 1) return 0;
  Qv_Image *image = Qv_LockActiveImageA(QvImageLock_Shared, nullptr);
  if (!image) return 0;
  IPTR cropped = 0;
  if (StartBox(self, image, v[0], v[1])) {
    LONG *b = self->box;
    b[0] = v[0], b[1] = v[1], b[2] = v[0] + v[2], b[3] = v[1] + v[3];
    ClampBox(b, image);
    const LONG xy[8] = {b[0], b[1], b[2], b[1], b[2], b[3], b[0], b[3]};
    Qv__WriteActionPoints(self->action, xy, 4);
    const ULONG action = self->action;
    self->action = 0;
    cropped = Perform(action);
  }
  Qv_UnlockImage(image, QvImageLock_Shared);
  return cropped;
}

IPTR Apply(Qv_CropToolObject *self) {
  const ULONG action = self->action;
  if (!action) return ApplyFields(self);
  self->action = 0;
  return Perform(action);
}

// Every image's pending rectangle: the selected step of its history when
// that is a crop never applied (its button unset). A crop tool's own is
// dropped by that tool, which forgets it; others are taken out here. The
// images are listed under the list's lock and locked one by one after it
// (the list's lock comes after every image lock).
void DropAllPending() {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return;
  std::vector<ULONG> handles;
  ObtainSemaphore(&base->ListLock);
  for (Qv_Image *image = first_image(base); image; image = next_image(image))
    handles.push_back(Qv_GetImageHandle(image));
  ReleaseSemaphore(&base->ListLock);
  for (const ULONG handle : handles) {
    Qv_ImageRef ref = Qv_ImageFromHandle(handle);
    Qv_Image *image = ref.get();
    if (!image) continue;
    Qv_ImageLockGuard locked(image, QvImageLock_Shared);
    if (!locked || !image->history) continue;
    const ULONG active = ULONG(Qv_DoMethod(image->history, Qv_GetListTreeActiveItem));
    if (!active || Qv_GetObjectClassID(active) != QvClassID_CropAction || Qv_DoMethod(active, Qv_GetActionQualifier))
      continue;
    const ULONG tool = ULONG(Qv_DoMethod(active, Qv_GetActionTool));
    if (tool && Qv_GetObjectClassID(tool) == QvClassID_CropTool) {
      Qv_DoMethod(tool, Qv_CropToolClear);
    } else {
      Qv_DoMethod(active, Qv_DeselectObject);
      Qv__DiscardToolStep(active, image);
    }
  }
}

// ---- dragging --------------------------------------------------------------------------

// Which edges of the box a press at the window position takes: the handle
// under it (corners and edge middles), else 0.
ULONG EdgesAt(const Qv_CropToolObject *self, LONG wx, LONG wy) {
  const LONG *b = self->box;
  const LONG mx = b[0] + (b[2] - b[0]) / 2, my = b[1] + (b[3] - b[1]) / 2;
  const LONG handles[16] = {b[0], b[1], mx, b[1], b[2], b[1], b[2], my, b[2], b[3], mx, b[3], b[0], b[3], b[0], my};
  static constexpr ULONG kEdges[8] = {kLeft | kTop, kTop,          kRight | kTop, kRight,
                                      kRight | kBottom, kBottom, kLeft | kBottom, kLeft};
  const int i = Qv__ToolHandleAt(self->image, handles, 8, wx, wy);
  return i < 0 ? 0 : kEdges[i];
}

void Press(Qv_CropToolObject *self, Qv_Image *image, const Qv_InputEvent *e, LONG x, LONG y) {
  const LONG *b = self->box;
  self->edges = self->action && self->image == image ? EdgesAt(self, e->MouseX, e->MouseY) : 0;
  if (self->edges) {
    self->drag = kEdges;
  } else if (self->action && self->image == image && x >= b[0] && x < b[2] && y >= b[1] && y < b[3]) {
    self->drag = kMoveBox;
  } else {
    if (!StartBox(self, image, x, y)) return;
    self->drag = kNewBox;
  }
  self->from_x = x, self->from_y = y;
  Qv_DoMethod(self->header.Handle, Qv_GrabToolPointer, image);
  ShowBox(self);
}

void Follow(Qv_CropToolObject *self, LONG x, LONG y) {
  LONG *b = self->box;
  const LONG w = LONG(self->image->width), h = LONG(self->image->height);
  switch (self->drag) {
    case kNewBox:
      // The rectangle is the size of the drag (a drag of 1200 x 1000
      // pixels crops to 1200 x 1000); a click is one pixel (ClampBox).
      b[0] = std::min(self->from_x, x), b[2] = std::max(self->from_x, x);
      b[1] = std::min(self->from_y, y), b[3] = std::max(self->from_y, y);
      break;
    case kEdges:
      if (self->edges & kLeft) b[0] = std::min(x, b[2] - 1);
      if (self->edges & kRight) b[2] = std::max(x, b[0] + 1);
      if (self->edges & kTop) b[1] = std::min(y, b[3] - 1);
      if (self->edges & kBottom) b[3] = std::max(y, b[1] + 1);
      break;
    case kMoveBox: {
      // The whole box moves, stopping at the image's edges.
      const LONG dx = std::clamp<LONG>(x - self->from_x, -b[0], w - b[2]);
      const LONG dy = std::clamp<LONG>(y - self->from_y, -b[1], h - b[3]);
      b[0] += dx, b[2] += dx, b[1] += dy, b[3] += dy;
      self->from_x += dx, self->from_y += dy;
      break;
    }
    default: return;
  }
  ClampBox(b, self->image);
  ShowBox(self);
}

void EndDrag(Qv_CropToolObject *self) {
  self->drag = kNoDrag;
  Qv_DoMethod(self->header.Handle, Qv_ReleaseToolPointer);
}

IPTR HandleInput(Qv_CropToolObject *self, Qv_Image *image, const Qv_InputEvent *e) {
  if (!image || !e) return 2;
  Qv_DoMethod(self->header.Handle, Qv_SetToolPointer, QvToolPointer_Crosshair);
  const LONG x = Qv_ToolWindowToImageX(image, e->MouseX), y = Qv_ToolWindowToImageY(image, e->MouseY);
  if (self->drag != kNoDrag) {
    if (Qv_ToolDragEnds(e)) {
      EndDrag(self);
      return 1;
    }
    if (Qv__IsMove(e) && self->image == image) {
      Follow(self, x, y);
      return 1;
    }
    return 2;
  }
  if (Qv__IsLeftDown(e)) {
    Press(self, image, e, x, y);
    return 1;
  }
  if (e->Class == QvIDCMP_KeyDown && self->action && self->image == image) {
    if (e->Code == QvVK_Return) return Apply(self), 1;
    if (e->Code == QvVK_Escape) return Drop(self), 1;
  }
  return 2;
}

// ---- the requester's panel ---------------------------------------------------------------

ULONG FieldRow(CONST_STRPTR label, ULONG field);

// The four fields move into the requester's panel (left and top in a row,
// width and height in a row below, then the magnifier and the unit the
// fields show), which takes the place of the tool's own; the fields keep
// telling the tool their values.
void BuildEdits(Qv_CropToolObject *self) {
  ULONG position = 0, size = 0;
  const ULONG panel = Qv_CreateObjects(0, Qv_TokenVGroup,
                                         Qv_TokenHGroup, Qv_TokenStoreHandle, &position, Qv_TokenEnd,
                                         Qv_TokenHGroup, Qv_TokenStoreHandle, &size, Qv_TokenEnd,
                                         Qv_TokenHGroup,
                                           Qv_TokenChild, "MagnifyPlugin", Qv_TokenEnd,
                                           Qv_TokenLabel, Qv_GetCatalogString(kTextUnits),
                                           Qv_TokenChild, "MeasurementUnitsPrefs", Qv_TokenEnd,
                                         Qv_TokenEnd,
                                       Qv_TokenEnd, 0);
  if (!panel || !position || !size) {
    Qv_DisposeObject(panel);
    return;
  }
  const CONST_STRPTR labels[4] = {Qv_GetCatalogString(kTextX), Qv_GetCatalogString(kTextY), "W", "H"};
  for (int i = 0; i < 4; ++i) {
    const ULONG field = self->edits[i];
    if (!field) continue;
    if (self->rows[i]) Qv_DoMethod(self->rows[i], Qv_Remove, field);
    self->rows[i] = FieldRow(labels[i], field);
    if (!self->rows[i]) {
      self->edits[i] = 0;  // FieldRow disposed it
      continue;
    }
    if (!Qv_DoMethod(i < 2 ? position : size, Qv_AddTail, self->rows[i])) {
      Qv_DisposeObject(self->rows[i]);
      self->edits[i] = self->rows[i] = 0;
    }
  }
  const ULONG part = self->header.SuperHandle;
  Qv_DoMethod(part, Qv_HideToolOptions);
  Qv_DisposeToolOptions(ULONG(Qv_DoMethod(part, Qv_GetToolOptions)));
  Qv_DoMethod(part, Qv_SetToolOptions, panel);
}

IPTR DoCropTool(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_CropToolObject *self = Self(object);
  switch (id) {
    case Qv_HandleToolInput:
      return HandleInput(self, Qv__ToolInputImage(args[0]), reinterpret_cast<const Qv_InputEvent *>(args[1]));
    case Qv_CropToolApply: return Apply(self);
    case Qv_CropToolClear: Drop(self); return 0;
    case Qv_CropToolEditX:
    case Qv_CropToolEditY:
    case Qv_CropToolEditW:
    case Qv_CropToolEditH:
      return Edit(self, int((id - Qv_CropToolEditX) / 10), Qv_ULONGToFloat(ULONG(args[0])));
    case Qv_GetToolUsesBrush: return 0;
    case Qv_CropToolBuildEdits: BuildEdits(self); return 0;
    case Qv_DeselectObject:
      if (self->drag != kNoDrag) EndDrag(self);
      Drop(self);
      DropAllPending();
      return Qv_DoMethodA(object->SuperHandle, id, args);
    default: return Qv_DoMethodA(object->SuperHandle, id, args);
  }
}

ULONG MakeCropToolPart(TagItem *) { return Qv_NewRootToolPart(kTextCropTheImage, {"Data/Images/ToolBar/Crop"}); }

// A pixel-valued field shown in the user's unit (at 72 dpi) that tells the
// tool its typed values.
ULONG MeasureField(ULONG tool, ULONG id) {
  const ULONG edit = Qv_CreateObject("MeasurementEdit", Qv_SetMeasurementBaseUnit, Qv_UnitPixels,
                                     Qv_SetMeasurementDPI, Qv_FloatToULONG(72.0f), Qv_SetMeasurementResolutionUnit,
                                     Qv_UnitInches, QvTAG_Done);
  if (edit) Qv_AddNotify(edit, Qv_SetMeasurementValue, Qv_EveryValue, tool, 2, id, Qv_TriggerValue);
  return edit;
}

// A row: a label and a field.
ULONG FieldRow(CONST_STRPTR label, ULONG field) {
  const ULONG row = field ? Qv_CreateObjects(0, Qv_TokenHGroup, Qv_TokenLabel, label, Qv_TokenEnd, 0) : 0;
  if (row && Qv_DoMethod(row, Qv_AddTail, field)) return row;
  if (row) Qv_DisposeObject(row);
  if (field) Qv_DisposeObject(field);
  return 0;
}

// The options panel: the rectangle's fields; Crop applies it, Clear drops it.
bool CropTool_Setup(Qv_Object *object, TagItem *) {
  Qv_CropToolObject *self = Self(object);
  ULONG apply = 0, clear = 0;
  const ULONG panel = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, QvTAG_Done);
  const ULONG buttons = Qv_CreateObjects(0, Qv_TokenVGroup,
                                           Qv_TokenChild, "Button", Qv_SetLabel, Qv_GetCatalogString(kTextCrop),
                                             Qv_TokenStoreHandle, &apply, Qv_TokenEnd,
                                           Qv_TokenChild, "Button", Qv_SetLabel, Qv_GetCatalogString(kTextCancel),
                                             Qv_TokenStoreHandle, &clear, Qv_TokenEnd,
                                         Qv_TokenEnd, 0);
  if (panel) {
    static constexpr ULONG kEditIds[4] = {Qv_CropToolEditX, Qv_CropToolEditY, Qv_CropToolEditW, Qv_CropToolEditH};
    const CONST_STRPTR labels[4] = {Qv_GetCatalogString(kTextX), Qv_GetCatalogString(kTextY), "W", "H"};
    for (int i = 0; i < 4; ++i) {
      const ULONG field = MeasureField(object->Handle, kEditIds[i]);
      const ULONG row = FieldRow(labels[i], field);
      if (!row) continue;
      if (Qv_DoMethod(panel, Qv_AddTail, row)) self->edits[i] = field, self->rows[i] = row;
      else Qv_DisposeObject(row);
    }
    if (buttons && !Qv_DoMethod(panel, Qv_AddTail, buttons)) Qv_DisposeObject(buttons);
    Qv_DoMethod(object->SuperHandle, Qv_SetToolOptions, panel);
    if (apply) Qv_AddNotify(apply, Qv_ButtonPressed, Qv_EveryValue, object->Handle, 1, Qv_CropToolApply);
    if (clear) Qv_AddNotify(clear, Qv_ButtonPressed, Qv_EveryValue, object->Handle, 1, Qv_CropToolClear);
  } else if (buttons) {
    Qv_DisposeObject(buttons);
  }
  Qv_DoMethod(object->SuperHandle, Qv_SetToolPointer, QvToolPointer_Crosshair);
  Qv_ConnectToolButton(object->Handle, Qv_ToolButtonOf(object), false);
  return true;
}

void CropTool_Release(Qv_Object *object) { Drop(Self(object)); }

constexpr qv::ClassInfo kCropToolInfo{.Name = "CropTool",
                                      .Super = "RootTool",
                                      .ClassID = QvClassID_CropTool,
                                      .InstanceSize = sizeof(Qv_CropToolObject),
                                      .Do = DoCropTool,
                                      .Setup = CropTool_Setup,
                                      .Release = CropTool_Release,
                                      .MakeSuper = MakeCropToolPart,
                                      .Credit = "Vellichrome crop tool"};
using CropToolClass = qv::ClassOf<kCropToolInfo>;

}  // namespace

ULONG Qv_InitCropToolClass(Qv_GlobalData *gd) { return CropToolClass::Init(gd); }
void Qv_CleanupCropToolClass() { CropToolClass::Cleanup(); }
