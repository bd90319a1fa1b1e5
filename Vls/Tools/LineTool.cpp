// LineTool (class id 0x17760000, version 2, superclass RootTool): a
// straight line dragged from the press to the release and painted through
// the medium (point style QvActionStyle_Line). Shift makes it horizontal,
// vertical or diagonal, whichever is nearest. The drag is shapedrag.h's.
#include <algorithm>
#include <cstdlib>

#include "Qv/CatalogTexts.h"
#include "Vls/Tools/classes.h"
#include "Vls/Tools/shapedrag.h"

namespace {

constexpr ULONG kLineToolID = 0x17760000;

Qv_ShapePoints LinePoints(LONG x, LONG y, LONG dx, LONG dy) { return {{x, y}, {x + dx, y + dy}}; }

// Diagonal when the slope ratio 10 |dx| / |dy| lies in 6..15, else the
// shorter component goes.
void Constrain(LONG *dx, LONG *dy) {
  const LONG ax = std::labs(*dx), ay = std::labs(*dy);
  const LONG ratio = 10 * ax / std::max<LONG>(ay, 1);
  const LONG m = std::max(ax, ay);
  if (ratio >= 6 && ratio <= 15) {
    *dx = *dx > 0 ? m : -m;
    *dy = *dy > 0 ? m : -m;
  } else if (ax > ay) {
    *dy = 0;
  } else {
    *dx = 0;
  }
}

const Qv_ShapeToolInfo kLine{.kind = {LinePoints, Constrain, 0, false}, .two_state = false,
                             .style = QvActionStyle_Line, .outlined_names = {}, .filled_names = {}};

IPTR DoLineTool(Qv_Object *object, ULONG id, IPTR *args) { return Qv_DoShapeTool(object, id, args, kLine); }
ULONG MakeToolPart(TagItem *) { return Qv_NewRootToolPart(kTextDrawLines, {"Data/Images/ToolBar/Line"}); }
bool Setup(Qv_Object *object, TagItem *) { return Qv_SetupShapeTool(object, kLine); }

constexpr qv::ClassInfo kLineToolInfo{.Name = "LineTool",
                                      .Super = "RootTool",
                                      .ClassID = kLineToolID,
                                      .InstanceSize = sizeof(Qv_ShapeToolObject),
                                      .Do = DoLineTool,
                                      .Setup = Setup,
                                      .Release = Qv_ReleaseShapeTool,
                                      .MakeSuper = MakeToolPart,
                                      .Credit = "Vellichrome line tool"};
using LineToolClass = qv::ClassOf<kLineToolInfo>;

}  // namespace

ULONG Qv_InitLineToolClass(Qv_GlobalData *gd) { return LineToolClass::Init(gd); }
void Qv_CleanupLineToolClass() { LineToolClass::Cleanup(); }
