// The action classes of Vls/Actions/.
// X(Name) in registration order; the shell assembles the folders' lists
// (shell/classes.h). A class joins by defining Qv_Init<Name>Class and
// Qv_Cleanup<Name>Class in its own file, which includes this header.
#pragma once

#include "Qv/classes.h"

#define QV_ACTION_CLASSES(X) \
  X(ButtonAction) X(CropAction) X(CollapseAction) X(DisposeImageAction) X(FillImageAction) \
  X(FloodFillAction) X(InvertImageAction) X(PointAction) X(RootAction) X(TextAction) \
  X(MediaSettingsAction) X(ImageAction) X(TransformAction) X(ColourAction) X(ModeAction) \
  X(PositionAction) X(ApplyModeAction) X(FrameAction)

QV_ACTION_CLASSES(QV_DECLARE_CLASS_FUNCTIONS)
