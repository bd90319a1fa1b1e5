// EllipseTool (class id 0x17810000, version 2, superclass RootTool): an
// ellipse dragged from its centre (the press) out to its radii, outlined
// through the medium (button state 1) or filled with the fill gradient
// (state 2). Shift makes it a circle. The drag is shapedrag.h's.
//
// The outline is one quarter of the ellipse, mirrored into all four, so the
// shape is symmetric about both of its axes.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Qv/CatalogTexts.h"
#include "Vls/Tools/EllipseTool.h"
#include "Vls/Tools/classes.h"
#include "Vls/Tools/shapedrag.h"

namespace {

constexpr ULONG kEllipseToolID = 0x17810000;

void Circle(LONG *rx, LONG *ry) {
  const LONG m = std::max(std::labs(*rx), std::labs(*ry));
  *rx = *rx < 0 ? -m : m;
  *ry = *ry < 0 ? -m : m;
}

const Qv_ShapeToolInfo kEllipse{.kind = {Qv_EllipseOutline, Circle, 1, true}, .two_state = true, .style = 0,
                                .outlined_names = {147, 148}, .filled_names = {145, 146}};

IPTR DoEllipseTool(Qv_Object *object, ULONG id, IPTR *args) { return Qv_DoShapeTool(object, id, args, kEllipse); }
ULONG MakeToolPart(TagItem *) {
  return Qv_NewRootToolPart(kTextDrawEllipses, {"Data/Images/ToolBar/EllipseMain", "Data/Images/ToolBar/EllipseUnfilled",
                                  "Data/Images/ToolBar/EllipseFilled"});
}
bool Setup(Qv_Object *object, TagItem *) { return Qv_SetupShapeTool(object, kEllipse); }

constexpr qv::ClassInfo kEllipseToolInfo{.Name = "EllipseTool",
                                         .Super = "RootTool",
                                         .ClassID = kEllipseToolID,
                                         .InstanceSize = sizeof(Qv_ShapeToolObject),
                                         .Do = DoEllipseTool,
                                         .Setup = Setup,
                                         .Release = Qv_ReleaseShapeTool,
                                         .MakeSuper = MakeToolPart,
                                         .Credit = "Vellichrome ellipse tool"};
using EllipseToolClass = qv::ClassOf<kEllipseToolInfo>;

}  // namespace

Qv_ShapePoints Qv_EllipseOutline(LONG cx, LONG cy, LONG rx, LONG ry) {
  const LONG n = std::labs(rx), b = std::labs(ry);
  // One quarter from the top (0, b) out to (n, 0): the first column of
  // every height, and the end.
  auto height = [&](LONG i) {
    return n == 0 ? b : LONG(std::trunc(double(b) * std::sqrt(double(n) * n - double(i) * i) / double(n)));
  };
  std::vector<std::pair<LONG, LONG>> quarter;
  for (LONG i = 0, last = -1; i <= n; ++i) {
    const LONG h = height(i);
    if (h != last || i == n) quarter.emplace_back(i, h);
    last = h;
  }
  Qv_ShapePoints outline;
  auto add = [&](LONG x, LONG y) {
    if (outline.empty() || outline.back() != std::pair{x, y}) outline.emplace_back(x, y);
  };
  for (auto it = quarter.begin(); it != quarter.end(); ++it) add(cx + it->first, cy - it->second);
  for (auto it = quarter.rbegin(); it != quarter.rend(); ++it) add(cx + it->first, cy + it->second);
  for (auto it = quarter.begin(); it != quarter.end(); ++it) add(cx - it->first, cy + it->second);
  for (auto it = quarter.rbegin(); it != quarter.rend(); ++it) add(cx - it->first, cy - it->second);
  if (outline.size() > 1 && outline.back() == outline.front()) outline.pop_back();
  return outline;
}

ULONG Qv_InitEllipseToolClass(Qv_GlobalData *gd) { return EllipseToolClass::Init(gd); }
void Qv_CleanupEllipseToolClass() { EllipseToolClass::Cleanup(); }
