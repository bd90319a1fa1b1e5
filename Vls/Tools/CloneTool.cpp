// CloneTool (class id 0x177C0000, superclass RootTool): sets up clone
// painting. Choosing it gives the current paint layer the Clone mode; a
// drag with Control held, from the place to copy from to the place to
// copy to, sets the mode's offsets; every other input goes to the draw
// tool, whose strokes then show the image from the offset place.
//
//   id          name                     args           result
//   0x100E6     Qv_SelectObject          event or 0     the paint layer of the active image gets the
//                                                       Clone mode; then the RootTool part
//   0x1771000A  Qv_GetToolUsesBrush      -              1 once a source is set, else 0
//   0x17710050  Qv_GetToolPointer        -              0 once a source is set, else 3 (cross)
//   0x1B5A000A  Qv_SetCloneXOffset       value          0; to the layer's clone mode (unless the
//   0x1B5A001E  Qv_SetCloneYOffset                      edits are only being shown)
//   0x1B5A005A  Qv_SetCloneFrameOffset
//   0x1771001E  Qv_HandleToolInput       image, event   the draw tool's answer, or 2
//
// The layer's clone mode is its pending mode when that is a CloneMode,
// else its current mode when that is one. A source line drawn while Auto
// Redo is on shows the clone live as the pointer moves; otherwise the
// offsets are set at the release. The line is the view's overlay (an
// unrecorded line step edited on the layer), never XOR into the window.
//
// The options panel: X and Y offset edits (limited to the image's size
// either way), a frame offset edit (limited to the sequence's last frame
// either way) and how to pick a source.
//
// Threads: input runs on the view's window thread; the setters and the
// root image's notifications lock the active image shared.
#include <cstring>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/NumericEdit.h"
#include "Qv/Window.h"
#include "Vls/Actions/actionparts.h"
#include "Vls/Image.h"
#include "Vls/Tools/RootTool.h"
#include "Vls/Tools/classes.h"
#include "Vls/lib/compose/below.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/record/currenttool.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "host/windows/idcmp.h"
#include "modes/CloneMode.h"

namespace {

constexpr ULONG QvClassID_CloneTool = 0x177C0000;

struct Qv_CloneToolObject {
  Qv_Object header;  // header.SuperHandle: the RootTool part
  ULONG x_edit, y_edit, frame_edit, frame_group;
  LONG start_x, start_y;    // start of the source line (paint-layer pixels)
  LONG offset_x, offset_y;  // end minus start
  ULONG dragging;           // 0, or 1 / 2: started with the left / right button
  ULONG source_set;
  ULONG busy;               // the edits are being shown, not typed in
  ULONG line;               // the unrecorded line step shown while dragging
  IPTR notify[2];           // on the root image
  ULONG notified_root;
};

Qv_CloneToolObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_CloneToolObject *>(object); }

Qv_Image *PaintLayerOf(Qv_Image *image) { return image->paint_layer ? image->paint_layer : image->current_layer; }

bool IsClone(ULONG mode) { return mode && Qv_GetObjectClassID(mode) == QvClassID_CloneMode; }

ULONG CloneModeOf(const Qv_Image *layer) {
  if (!layer) return 0;
  if (IsClone(layer->pending_mode)) return layer->pending_mode;
  return IsClone(layer->mode) ? layer->mode : 0;
}

void ShowValue(Qv_CloneToolObject *self, ULONG edit, LONG value) {
  ++self->busy;
  Qv_DoMethod(edit, Qv_SetNumericValue, value);
  --self->busy;
}

// Sets both offsets without a recomposite per value.
void SetOffsetsQuietly(ULONG mode, LONG x, LONG y) {
  Qv_DoMethod(mode, Qv_SetCloneQuiet, 1);
  Qv_DoMethod(mode, Qv_SetCloneXOffset, x);
  Qv_DoMethod(mode, Qv_SetCloneYOffset, y);
  Qv_DoMethod(mode, Qv_SetCloneQuiet, 0);
}

bool AutoRedo() { return Qv_ImageBase && Qv_ImageBase->AutoRedo; }

// ---- the source line -----------------------------------------------------------------------

void ShowLine(Qv_CloneToolObject *self) {
  if (!self->line) return;
  const LONG xy[4] = {self->start_x, self->start_y, self->start_x + self->offset_x, self->start_y + self->offset_y};
  Qv_DoMethod(self->line, Qv_EndActionEdit);
  Qv__WriteActionPoints(self->line, xy, 2);
  Qv_DoMethod(self->line, Qv_ComputeActionBox);
  Qv_DoMethod(self->line, Qv_BeginActionEdit);
}

void DropLine(Qv_CloneToolObject *self) {
  if (!self->line) return;
  Qv_DoMethod(self->line, Qv_EndActionEdit);
  Qv_DisposeObject(self->line);
  self->line = 0;
}

// ---- input ------------------------------------------------------------------------------------

void StartSource(Qv_CloneToolObject *self, Qv_Image *image, Qv_Image *layer, ULONG button, LONG x, LONG y) {
  const ULONG tool = Qv_GetTopMostObject(self->header.Handle);
  self->dragging = button;
  self->start_x = x, self->start_y = y;
  self->offset_x = self->offset_y = 0;
  self->source_set = 0;
  DropLine(self);
  self->line = Qv_NewToolStroke(tool, button, QvActionStyle_Line);
  if (self->line) {
    Qv_DoMethod(self->line, Qv_SetActionFlags, QvActionStyle_Line | QvActionFlag_NoHandles);
    Qv_DoMethod(self->line, Qv_SetActionLayer, layer);
  }
  Qv_DoMethod(tool, Qv_GrabToolPointer, image);
  ShowLine(self);
}

void EndSource(Qv_CloneToolObject *self, Qv_Image *image, Qv_Image *layer) {
  DropLine(self);
  Qv_DoMethod(Qv_GetTopMostObject(self->header.Handle), Qv_ReleaseToolPointer);
  if (!AutoRedo()) {
    // The strokes painted so far keep the old source, and the pending Clone
    // mode is committed now, bound to the layer, before it takes the new
    // offsets.
    Qv_DoImageMethod(image, Qv_FixLayer, 0);
    Qv_DoLayerDoesntNeedsFixing(layer);
  }
  if (const ULONG mode = CloneModeOf(layer)) {
    SetOffsetsQuietly(mode, self->offset_x, self->offset_y);
    Qv_RedoLayerChanges(layer);
  }
  ShowValue(self, self->x_edit, self->offset_x);
  ShowValue(self, self->y_edit, self->offset_y);
  self->dragging = 0;
  self->source_set = 1;
}

void MoveSource(Qv_CloneToolObject *self, Qv_Image *layer) {
  // Live: the layer's mode in force shows the clone from the new place.
  if (AutoRedo() && IsClone(layer->mode)) {
    SetOffsetsQuietly(layer->mode, self->offset_x, self->offset_y);
    Qv_RedoLayerChanges(layer);
  }
  ShowLine(self);
  ShowValue(self, self->x_edit, self->offset_x);
  ShowValue(self, self->y_edit, self->offset_y);
}

IPTR HandleInput(Qv_CloneToolObject *self, ULONG image_handle, Qv_Image *image, const Qv_InputEvent *event) {
  if (!image || !event) return 2;
  Qv_Image *layer = PaintLayerOf(image);
  if (!layer) return 2;
  const bool control = (event->Qualifier & QvQUAL_Control) != 0;
  if (self->source_set && !control && !self->dragging) {
    const ULONG draw = Qv_ImageBase ? Qv_ImageBase->DrawTool : 0;
    return draw ? Qv_DoMethod(draw, Qv_HandleToolInput, image_handle, IPTR(event)) : 2;
  }
  const LONG x = Qv_ToolWindowToLayerX(layer, event->MouseX, event->MouseY);
  const LONG y = Qv_ToolWindowToLayerY(layer, event->MouseX, event->MouseY);
  if (event->Class == QvIDCMP_MouseButtons) {
    const ULONG code = ULONG(event->Code);
    if (!self->dragging && control && (code == QvCODE_LeftButtonDown || code == QvCODE_RightButtonDown)) {
      const Qv_ImageView *view = image->current_view.load();
      if (view && Qv_IsCoordOverObject(Qv_ViewHead(view)->handle, event->MouseX, event->MouseY))
        StartSource(self, image, layer, code == QvCODE_LeftButtonDown ? 1 : 2, x, y);
    } else if (self->dragging && (code == QvCODE_LeftButtonUp || code == QvCODE_RightButtonUp)) {
      self->offset_x = x - self->start_x, self->offset_y = y - self->start_y;
      EndSource(self, image, layer);
    }
  } else if (event->Class == QvIDCMP_MouseMove && self->dragging) {
    self->offset_x = x - self->start_x, self->offset_y = y - self->start_y;
    MoveSource(self, layer);
  } else if (self->dragging && Qv_ToolDragEnds(event)) {
    // Escape or the window going inactive: the old source stays.
    DropLine(self);
    Qv_DoMethod(Qv_GetTopMostObject(self->header.Handle), Qv_ReleaseToolPointer);
    self->dragging = 0;
    self->source_set = 1;
  }
  return 2;
}

// ---- the panel and the image's notifications -------------------------------------------

IPTR SetOffset(Qv_CloneToolObject *self, ULONG id, LONG value) {
  if (self->busy) return 0;
  Qv_Image *image = Qv_LockActiveImageA(QvImageLock_Shared, nullptr);
  if (!image) return 0;
  if (Qv_Image *layer = PaintLayerOf(Qv_RootImageOf(image)))
    if (const ULONG mode = CloneModeOf(layer)) Qv_DoMethod(mode, id, value);
  Qv_UnlockImage(image, QvImageLock_Shared);
  return 0;
}

// The root image told of a new layer mode or paint layer: the edits' limits
// follow the image, and a layer that left the Clone mode sends the user
// back to the draw tool.
void ImageChanged(IPTR user, ULONG, ULONG, IPTR *) {
  auto *self = reinterpret_cast<Qv_CloneToolObject *>(user);
  Qv_Image *image = Qv_LockActiveImageA(QvImageLock_Shared, nullptr);
  if (!image) return;
  Qv_Image *root = Qv_RootImageOf(image);
  const LONG w = LONG(root->width), h = LONG(root->height), frames = LONG(root->last_frame);
  const std::pair<ULONG, LONG> limits[] = {{self->x_edit, w}, {self->y_edit, h}, {self->frame_edit, frames}};
  ++self->busy;
  for (auto [edit, limit] : limits) {
    Qv_DoMethod(edit, Qv_SetNumericMin, -limit);
    Qv_DoMethod(edit, Qv_SetNumericMax, limit);
  }
  --self->busy;
  Qv_Image *layer = PaintLayerOf(root);
  const ULONG draw = Qv_ImageBase ? Qv_ImageBase->DrawTool : 0;
  const bool current = Qv_CurrentTool() == Qv_GetTopMostObject(self->header.Handle);
  const ULONG mode = CloneModeOf(layer);
  if (current && layer && std::strcmp(Qv_NewestModeName(layer), "Clone") != 0) {
    Qv_UnlockImage(image, QvImageLock_Shared);
    if (draw) Qv_DoMethod(draw, Qv_SelectObject, 0);
    return;
  }
  if (current && mode) {
    ShowValue(self, self->x_edit, Qv_WordToLONG(Qv_DoMethod(mode, Qv_GetCloneXOffset)));
    ShowValue(self, self->y_edit, Qv_WordToLONG(Qv_DoMethod(mode, Qv_GetCloneYOffset)));
    ShowValue(self, self->frame_edit, Qv_WordToLONG(Qv_DoMethod(mode, Qv_GetCloneFrameOffset)));
  }
  Qv_UnlockImage(image, QvImageLock_Shared);
}

IPTR Select(Qv_Object *object, IPTR *args) {
  Qv_CloneToolObject *self = Self(object);
  if (Qv_Image *image = Qv_LockActiveImageA(QvImageLock_Shared, nullptr)) {
    Qv_Image *layer = PaintLayerOf(Qv_RootImageOf(image));
    Qv_UnlockImage(image, QvImageLock_Shared);
    // The mode change records a step and takes the image's locks itself.
    if (layer) Qv_DoImageMethod(layer, Qv_SetLayerMode, IPTR("Clone"));
  }
  const IPTR answer = Qv_DoMethodA(object->SuperHandle, Qv_SelectObject, args);
  ImageChanged(reinterpret_cast<IPTR>(self), 0, 0, nullptr);
  return answer;
}

void WatchRootImage(Qv_CloneToolObject *self) {
  Qv_Image *root = Qv_ImageBase ? Qv_ImageBase->RootImage : nullptr;
  if (!root) return;
  const ULONG handle = Qv_GetImageHandle(root);
  const IPTR me = reinterpret_cast<IPTR>(self);
  self->notified_root = handle;
  self->notify[0] = Qv_AddCallBackNotify(handle, Qv_SetLayerMode, Qv_EveryValue, ImageChanged, me);
  self->notify[1] = Qv_AddCallBackNotify(handle, Qv_CurrentPaintLayer, Qv_EveryValue, ImageChanged, me);
}

ULONG OptionsPanel(Qv_CloneToolObject *self) {
  const ULONG tool = self->header.Handle;
  const ULONG panel = Qv_CreateObjects(
      0, Qv_TokenVGroup,
        Qv_TokenHGroup, Qv_TokenLabel, Qv_GetCatalogString(kTextXOrigin),
          Qv_TokenNumericEdit, Qv_SetUserData, 0, Qv_TokenStoreHandle, &self->x_edit, Qv_TokenEnd,
        Qv_TokenEnd,
        Qv_TokenHGroup, Qv_TokenLabel, Qv_GetCatalogString(kTextYOrigin),
          Qv_TokenNumericEdit, Qv_SetUserData, 1, Qv_TokenStoreHandle, &self->y_edit, Qv_TokenEnd,
        Qv_TokenEnd,
        Qv_TokenVGroup, Qv_SetLabel, "Frame Offset", Qv_TokenStoreHandle, &self->frame_group,
          Qv_TokenNumericEdit, Qv_SetUserData, 2, Qv_TokenStoreHandle, &self->frame_edit, Qv_TokenEnd,
        Qv_TokenEnd,
        Qv_TokenMultiLineLabel,
          "\nHold down the\nControl key over\nwhere on the image\nyou want to clone\nfrom, and draw a\nline to where you\n"
          "want this part of\nthe image to be\ncopied to.\n",
      Qv_TokenEnd, 0);
  const std::pair<ULONG, ULONG> wires[] = {
      {self->x_edit, Qv_SetCloneXOffset}, {self->y_edit, Qv_SetCloneYOffset}, {self->frame_edit, Qv_SetCloneFrameOffset}};
  for (auto [edit, setter] : wires) {
    if (!edit) continue;
    Qv_DoMethod(edit, Qv_SetNumericValue, 0);
    Qv_AddNotify(edit, Qv_SetNumericValue, Qv_EveryValue, tool, 2, setter, Qv_TriggerValue);
  }
  return panel;
}

IPTR DoCloneTool(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_CloneToolObject *self = Self(object);
  switch (id) {
    case Qv_SelectObject: return Select(object, args);
    case Qv_GetToolUsesBrush: return self->source_set ? 1 : 0;
    case Qv_GetToolPointer: return self->source_set ? 0 : QvToolPointer_Crosshair;
    case Qv_SetCloneXOffset:
    case Qv_SetCloneYOffset:
    case Qv_SetCloneFrameOffset: return SetOffset(self, id, Qv_WordToLONG(args[0]));
    case Qv_HandleToolInput: {
      Qv_ImageRef image = Qv_ImageFromHandle(ULONG(args[0]));
      return HandleInput(self, ULONG(args[0]), image.get(), Qv_WordToPtr<const Qv_InputEvent>(args[1]));
    }
    case Qv_DeselectObject:
      if (self->dragging) {
        DropLine(self);
        self->dragging = 0;
        self->source_set = 1;
      }
      break;
    default: break;
  }
  return Qv_DoMethodA(object->SuperHandle, id, args);
}

ULONG MakeRootToolPart(TagItem *) { return Qv_NewRootToolPart(kTextClonePartOfTheImage, {"Data/Images/ToolBar/Clone"}); }

bool Setup(Qv_Object *object, TagItem *) {
  Qv_CloneToolObject *self = Self(object);
  self->source_set = 1;
  if (!Qv_SetupToolButton(object, false, QvToolPointer_Crosshair)) return false;
  const ULONG panel = OptionsPanel(self);
  if (!panel || !self->x_edit || !self->y_edit || !self->frame_edit) {
    Qv_DisposeObject(panel);
    return false;
  }
  Qv_DoMethod(object->SuperHandle, Qv_SetToolOptions, panel);
  WatchRootImage(self);
  return true;
}

void Release(Qv_Object *object) {
  Qv_CloneToolObject *self = Self(object);
  DropLine(self);
  for (IPTR entry : self->notify)
    if (entry) Qv_RemoveNotify(self->notified_root, entry);
}

constexpr qv::ClassInfo kCloneToolInfo{.Name = "CloneTool",
                                       .Super = "RootTool",
                                       .ClassID = QvClassID_CloneTool,
                                       .InstanceSize = sizeof(Qv_CloneToolObject),
                                       .Do = DoCloneTool,
                                       .Setup = Setup,
                                       .Release = Release,
                                       .MakeSuper = MakeRootToolPart,
                                       .Credit = "Vellichrome clone tool"};
using CloneToolClass = qv::ClassOf<kCloneToolInfo>;

}  // namespace

ULONG Qv_InitCloneToolClass(Qv_GlobalData *gd) { return CloneToolClass::Init(gd); }
void Qv_CleanupCloneToolClass() { CloneToolClass::Cleanup(); }
