// FillTool (class id 0x177F0000, superclass RootTool): a click on the image
// records a flood fill (FloodFillAction) at the clicked image point on the
// image's current layer and performs it: the first button adds coverage,
// the second removes it. The tool keeps the tolerance (1..255, 25 at
// first) and softness (0..100 percent, 30) that new fills get; its options
// panel holds a slider for each.
//
//   id          name                        args     result
//   0x1391000A  Qv_SetFloodFillTolerance    value    0 (held to 1..255)
//   0x13910014  Qv_GetFloodFillTolerance    -        the tolerance
//   0x1391001E  Qv_SetFloodFillSoftness     value    0 (held to 0..100)
//   0x13910028  Qv_GetFloodFillSoftness     -        the softness
//   0x1771001E  Qv_HandleToolInput          image, event   always 2
//
// Input: only mouse buttons. A release clears the press; a press of the
// first or second button over the image's current view records and
// performs one fill at the pointer (image coordinates: the fill compares
// the image's pixels, whatever layer it paints).
//
// Threads: input runs on the view's window thread (RootTool.h).
#include <algorithm>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/Slider.h"
#include "Qv/Text.h"
#include "Qv/ValueProtocol.h"
#include "Qv/Window.h"
#include "Vls/Tools/RootTool.h"
#include "Vls/Tools/classes.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"
#include "host/windows/idcmp.h"

namespace {

constexpr ULONG QvClassID_FillTool = 0x177F0000;

struct Qv_FillToolObject {
  Qv_Object header;
  ULONG tolerance_slider, softness_slider;
  ULONG press;  // 1 first button, 2 second, 0 none
  LONG tolerance, softness;
};

Qv_FillToolObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_FillToolObject *>(object); }

ULONG OptionsPanel(Qv_FillToolObject *self) {
  const ULONG tool = self->header.Handle;
  const ULONG panel = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupFrame, 1, QvTAG_Done);
  if (!panel) return 0;
  const ULONG title = Qv_CreateObject("Text", Qv_SetLabel, Qv_GetCatalogString(kTextFloodFill));
  const ULONG members[] = {
      title,
      Qv_ToolSliderGroup(tool, kTextTolerance, 1, 255, self->tolerance, Qv_SetFloodFillTolerance,
                         &self->tolerance_slider),
      Qv_ToolSliderGroup(tool, kTextSoftness, 1, 100, self->softness, Qv_SetFloodFillSoftness,
                         &self->softness_slider)};
  for (ULONG m : members)
    if (m && !Qv_DoMethod(panel, Qv_AddTail, m)) Qv_DisposeObject(m);
  return panel;
}

// One fill at the pointer, recorded on the image's current layer.
void Fill(Qv_FillToolObject *self, Qv_Image *image, const Qv_InputEvent *event) {
  Qv_Image *layer = image->current_layer;
  if (!layer) return;
  const ULONG action = Qv_CreateObject("FloodFillAction", Qv_SetActionQualifier, self->press, Qv_SetActionTool,
                                       Qv_GetTopMostObject(self->header.Handle), Qv_SetFloodFillSoftness,
                                       self->softness, Qv_SetFloodFillTolerance, self->tolerance, QvTAG_Done);
  if (!action) return;
  const LONG x = WindowToImageX(image, event->MouseX), y = WindowToImageY(image, event->MouseY);
  TagItem point[] = {{Qv_SetActionX, qv::ToWord(x)}, {Qv_SetActionY, qv::ToWord(y)}, {QvTAG_Done, 0}};
  if (!Qv_DoMethod(action, Qv_AddActionPoint, point) || !Qv_AddLayerAction(layer, action, 0)) {
    Qv_DisposeObject(action);
    return;
  }
  Qv_DoMethod(action, Qv_PerformAction);
}

IPTR HandleInput(Qv_FillToolObject *self, Qv_Image *image, const Qv_InputEvent *event) {
  if (!image || !event || event->Class != QvIDCMP_MouseButtons) return 2;
  if (event->Code & 0x80) {
    self->press = 0;
    return 2;
  }
  const Qv_ImageView *view = image->current_view.load();
  if (!view || !Qv_IsCoordOverObject(Qv_ViewHead(view)->handle, event->MouseX, event->MouseY)) return 2;
  if (event->Code == QvCODE_LeftButtonDown) self->press = 1;
  else if (event->Code == QvCODE_RightButtonDown) self->press = 2;
  if (self->press) Fill(self, image, event);
  return 2;
}

IPTR DoFillTool(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_FillToolObject *self = Self(object);
  switch (id) {
    case Qv_SetFloodFillTolerance: self->tolerance = std::clamp<LONG>(Qv_WordToLONG(args[0]), 1, 255); return 0;
    case Qv_GetFloodFillTolerance: return ULONG(self->tolerance);
    case Qv_SetFloodFillSoftness: self->softness = std::clamp<LONG>(Qv_WordToLONG(args[0]), 0, 100); return 0;
    case Qv_GetFloodFillSoftness: return ULONG(self->softness);
    case Qv_HandleToolInput: {
      // The view sends the image's handle.
      Qv_ImageRef image = Qv_ImageFromHandle(ULONG(args[0]));
      return HandleInput(self, image.get(), reinterpret_cast<const Qv_InputEvent *>(args[1]));
    }
    default: return Qv_DoMethodA(object->SuperHandle, id, args);
  }
}

ULONG MakeRootToolPart(TagItem *) { return Qv_NewRootToolPart(kTextFloodFillTip, {"Data/Images/ToolBar/Fill"}); }

bool FillTool_Setup(Qv_Object *object, TagItem *) {
  Qv_FillToolObject *self = Self(object);
  self->tolerance = 25, self->softness = 30;
  Qv_DoMethod(object->SuperHandle, Qv_SetToolPointer, QvToolPointer_Crosshair);
  Qv_DoMethod(object->SuperHandle, Qv_SetToolOptions, OptionsPanel(self));
  if (const ULONG button = Qv_ToolButtonOf(object)) Qv_ConnectToolButton(object->Handle, button, false);
  return true;
}

constexpr qv::ClassInfo kFillToolInfo{.Name = "FillTool",
                                      .Super = "RootTool",
                                      .ClassID = QvClassID_FillTool,
                                      .InstanceSize = sizeof(Qv_FillToolObject),
                                      .Do = DoFillTool,
                                      .Setup = FillTool_Setup,
                                      .MakeSuper = MakeRootToolPart,
                                      .Credit = "Vellichrome fill tool"};
using FillToolClass = qv::ClassOf<kFillToolInfo>;

}  // namespace

ULONG Qv_InitFillToolClass(Qv_GlobalData *gd) { return FillToolClass::Init(gd); }
void Qv_CleanupFillToolClass() { FillToolClass::Cleanup(); }
