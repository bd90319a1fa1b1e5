// RectangleTool (class id 0x17740000, version 2, superclass RootTool): a
// box dragged from one corner to the opposite one, outlined through the
// medium (button state 1) or filled with the fill gradient (state 2).
// Shift makes it a square that keeps the drag's direction. The drag is
// shapedrag.h's.
#include <algorithm>
#include <cstdlib>

#include "Qv/CatalogTexts.h"
#include "Vls/Tools/classes.h"
#include "Vls/Tools/shapedrag.h"

namespace {

constexpr ULONG kRectangleToolID = 0x17740000;

// The corner and a positive extent, whichever way the drag went.
Qv_ShapePoints BoxPoints(LONG x, LONG y, LONG w, LONG h) {
  if (w < 0) x += w, w = -w;
  if (h < 0) y += h, h = -h;
  return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
}

// A square of the longer side; each side keeps its direction.
void Square(LONG *w, LONG *h) {
  const LONG m = std::max(std::labs(*w), std::labs(*h));
  *w = *w < 0 ? -m : m;
  *h = *h < 0 ? -m : m;
}

const Qv_ShapeToolInfo kRectangle{.kind = {BoxPoints, Square, 1, false}, .two_state = true, .style = 0,
                                  .outlined_names = {131, 132}, .filled_names = {133, 134}};

IPTR DoRectangleTool(Qv_Object *object, ULONG id, IPTR *args) { return Qv_DoShapeTool(object, id, args, kRectangle); }
ULONG MakeToolPart(TagItem *) {
  return Qv_NewRootToolPart(kTextDrawRectangles, {"Data/Images/ToolBar/Rectangle/Main", "Data/Images/ToolBar/Rectangle/Outlined",
                                  "Data/Images/ToolBar/Rectangle/Solid"});
}
bool Setup(Qv_Object *object, TagItem *) { return Qv_SetupShapeTool(object, kRectangle); }

constexpr qv::ClassInfo kRectangleToolInfo{.Name = "RectangleTool",
                                           .Super = "RootTool",
                                           .ClassID = kRectangleToolID,
                                           .InstanceSize = sizeof(Qv_ShapeToolObject),
                                           .Do = DoRectangleTool,
                                           .Setup = Setup,
                                           .Release = Qv_ReleaseShapeTool,
                                           .MakeSuper = MakeToolPart,
                                           .Credit = "Vellichrome rectangle tool"};
using RectangleToolClass = qv::ClassOf<kRectangleToolInfo>;

}  // namespace

ULONG Qv_InitRectangleToolClass(Qv_GlobalData *gd) { return RectangleToolClass::Init(gd); }
void Qv_CleanupRectangleToolClass() { RectangleToolClass::Cleanup(); }
