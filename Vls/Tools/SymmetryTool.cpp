// SymmetryTool: freehand strokes with rotated copies, painted by a private
// DrawTool (see SymmetryTool.h).
#include "Vls/Tools/SymmetryTool.h"

#include <algorithm>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/ValueProtocol.h"
#include "Vls/Tools/classes.h"

namespace {

// Input events are handed to a private DrawTool that does the painting, while the object keeps one
// copy count in step across its own field, that DrawTool and the options slider. A slider move
// comes back as Qv_SetDrawToolSymmetry through the notification made in Setup, so a change by the
// user and one by a program both end in SetSymmetry. Release takes apart what Setup made, and who
// disposes of the panel depends on whether the RootTool part took it.
struct Qv_SymmetryToolObject {
  Qv_Object header;  // header.SuperHandle: the RootTool part
  ULONG button;
  ULONG draw_tool;   // the private DrawTool
  ULONG options;     // the options panel (owned by the RootTool part)
  ULONG slider;
  LONG symmetry;
};

using Self = Qv_SymmetryToolObject;

Self *SelfOf(Qv_Object *object) { return reinterpret_cast<Self *>(object); }

IPTR SetSymmetry(Self *self, LONG count) {
  // A count of 25 becomes 20 and 0 becomes 1, so the value kept, passed on and returned is one the
  // slider's range also holds.
  count = std::clamp(count, QvSymmetry_Min, QvSymmetry_Max);
  self->symmetry = count;
  if (self->draw_tool) Qv_DoMethod(self->draw_tool, Qv_SetDrawToolSymmetry, count);
  // The slider notifies only a change, so showing the value ends here.
  if (self->slider && Qv_WordToLONG(Qv_DoMethod(self->slider, Qv_GetSliderValue)) != count)
    Qv_DoMethod(self->slider, Qv_SetSliderValue, count);
  return IPTR(count);
}

IPTR DoSymmetryTool(Qv_Object *object, ULONG id, IPTR *args) {
  Self *self = SelfOf(object);
  static IPTR zeros[4] = {};
  // Lets the cases read args[0] without a check. A set with no arguments thus reads 0, which
  // clamps to 1. The array is shared between calls, so nothing may write to it.
  if (!args) args = zeros;
  switch (id) {
    case Qv_HandleToolInput: return self->draw_tool ? Qv_DoMethodA(self->draw_tool, id, args) : 2;
    case Qv_SetDrawToolSymmetry: return SetSymmetry(self, Qv_WordToLONG(args[0]));
    case Qv_GetDrawToolSymmetry: return IPTR(SIPTR(self->symmetry));
    case Qv_DeselectObject:
      // The private tool gets 0 instead of the caller's event; the RootTool part then gets the
      // arguments unchanged.
      if (self->draw_tool) Qv_DoMethod(self->draw_tool, Qv_DeselectObject, 0);
      return Qv_DoMethodA(object->SuperHandle, id, args);
    default: return Qv_DoMethodA(object->SuperHandle, id, args);
  }
}

ULONG MakeToolPart(TagItem *) {
  const ULONG part = Qv_NewRootToolPart(kTextSymmetricalDrawing, {"Data/Images/ToolBar/Symmetry"});
  if (part) Qv_DoMethod(part, Qv_SetToolUsesBrush, 1);
  return part;
}

bool Setup(Qv_Object *object, TagItem *) {
  Self *self = SelfOf(object);
  self->button = Qv_SetupToolButton(object, false, QvToolPointer_Crosshair);
  if (!self->button) return false;
  self->symmetry = QvSymmetry_Default;
  self->draw_tool = Qv_CreateObject("DrawTool", Qv_SetDrawToolSymmetry, QvSymmetry_Default, QvTAG_Done);
  if (!self->draw_tool) return false;
  // The slider's limits are the constants SetSymmetry clamps to, so the two must change together.
  // Its handle is written straight into self->slider.
  self->options = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenLabel, Qv_GetCatalogString(kTextSymmetry), Qv_TokenChild,
                                   "SimpleSlider", Qv_SetSliderMin, QvSymmetry_Min, Qv_SetSliderMax, QvSymmetry_Max,
                                   Qv_SetSliderValue, QvSymmetry_Default, Qv_TokenStoreHandle, &self->slider,
                                   Qv_TokenEnd, Qv_TokenEnd, 0);
  if (!self->options || !self->slider) return false;
  Qv_DoMethod(object->SuperHandle, Qv_SetToolOptions, self->options);
  // The 2 counts the words sent to this object: the method and the slider's new value.
  Qv_AddNotify(self->slider, Qv_SetSliderValue, Qv_EveryValue, object->Handle, 2, Qv_SetDrawToolSymmetry,
               Qv_TriggerValue);
  return true;
}

void Release(Qv_Object *object) {
  Self *self = SelfOf(object);
  if (self->draw_tool) Qv_DisposeObject(self->draw_tool);
  self->draw_tool = 0;
  // Only forgotten, not disposed of, because the slider is a child of the panel and goes with it.
  self->slider = 0;
  // A panel the RootTool part never took is still ours.
  if (self->options && !Qv_DoMethod(object->SuperHandle, Qv_GetToolOptions)) Qv_DisposeObject(self->options);
  self->options = 0;
}

constexpr qv::ClassInfo kSymmetryToolInfo{.Name = "SymmetryTool",
                                          .Super = "RootTool",
                                          .ClassID = QvClassID_SymmetryTool,
                                          .InstanceSize = sizeof(Qv_SymmetryToolObject),
                                          .Do = DoSymmetryTool,
                                          .Setup = Setup,
                                          .Release = Release,
                                          .MakeSuper = MakeToolPart,
                                          .Credit = "Vellichrome symmetry tool"};
using SymmetryToolClass = qv::ClassOf<kSymmetryToolInfo>;

}  // namespace

ULONG Qv_InitSymmetryToolClass(Qv_GlobalData *gd) { return SymmetryToolClass::Init(gd); }
void Qv_CleanupSymmetryToolClass() { SymmetryToolClass::Cleanup(); }
