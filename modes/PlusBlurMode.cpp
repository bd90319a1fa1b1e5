// PlusBlurMode: the cross blur with its arms along the rows and columns
// (CrossBlurMode.h).
#include "Qv/Catalog.h"
#include "modes/CrossBlurMode.h"
#include "modes/classes.h"
#include "modes/modekit.h"

namespace {

using namespace qv::modes;

// The panel of the CrossBlurMode part without its angle.
ULONG PlusPanel(Qv_Object *obj) {
  const ULONG mode = obj->Handle;
  return PanelGroup(
      "CrossBlur",
      {ValueRow(mode, Qv_GetCatalogString(89, "Radius"),
                {"CompactSlider", false, 1, 255,
                 double(Qv_WordToLONG(Qv_DoMethod(mode, Qv_GetCrossBlurLength))), "%ld.5"},
                Qv_SetPlusBlurLength),
       ValueRow(mode, Qv_GetCatalogString(97, "Density"),
                {"CompactSlider", false, 1, 100,
                 double(Qv_WordToLONG(Qv_DoMethod(mode, Qv_GetCrossBlurPercent))), "%ld%%"},
                Qv_SetCrossBlurPercent)});
}

// The angle stays 0 whatever is set (stored text of the part included).
IPTR DoPlusBlurMode(Qv_Object *obj, ULONG id, IPTR *args) {
  switch (id) {
    case Qv_SetCrossBlurAngle: return 0;
    case Qv_SetPlusBlurLength:
      Qv_DoMethod(obj->SuperHandle, Qv_SetCrossBlurLength, args[0]);
      return 0;
    case Qv_GetPlusBlurLength: return Qv_DoMethod(obj->SuperHandle, Qv_GetCrossBlurLength);
    case Qv_CreateModePanel: return PlusPanel(obj);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  Qv_DoMethod(obj->SuperHandle, Qv_SetCrossBlurAngle, 0);
  Qv_DoMethod(obj->SuperHandle, Qv_SetCrossBlurLength, 15);
  return true;
}

constexpr qv::ClassInfo kInfo{.Name = "PlusBlurMode",
                              .Super = "CrossBlurMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(Qv_Object),
                              .Do = DoPlusBlurMode,
                              .Setup = Setup};
using PlusBlurModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitPlusBlurModeClass(Qv_GlobalData *gd) { return PlusBlurModeClass::Init(gd); }
void Qv_CleanupPlusBlurModeClass() { PlusBlurModeClass::Cleanup(); }
