// The tool classes of Vls/Tools/.
// X(Name) in registration order; the shell assembles the folders' lists
// (shell/classes.h). A class joins by defining Qv_Init<Name>Class and
// Qv_Cleanup<Name>Class in its own file, which includes this header.
#pragma once

#include "Qv/classes.h"

#define QV_TOOL_CLASSES(X) \
  X(ButtonTool) X(CloneTool) X(ColourPickerTool) X(CurveTool) X(CropTool) X(DrawTool) \
  X(EllipseTool) X(FillTool) X(LineTool) X(MagnifyTool) X(PolygonTool) X(PositionActionTool) \
  X(PositionTool) X(RectangleTool) X(RootTool) X(SymmetryTool) X(TextTool) X(TransformTool)

QV_TOOL_CLASSES(QV_DECLARE_CLASS_FUNCTIONS)
