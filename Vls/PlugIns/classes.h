// The panel classes of Vls/PlugIns/ (and the swatch dialog).
// X(Name) in registration order; the shell assembles the folders' lists
// (shell/classes.h). A class joins by defining Qv_Init<Name>Class and
// Qv_Cleanup<Name>Class in its own file, which includes this header.
#pragma once

#include "Qv/classes.h"

#define QV_PANEL_CLASSES(X) \
  X(RootPlugin) X(ImageControlPlugin) X(PluginContainer) X(PluginContainerWindow) \
  X(PaintModeSelectorPlugin) X(CoordsPlugin) X(MagnifyPlugin) X(PreviewPlugin) \
  X(UndoRedoPlugin) X(ChannelsPlugin) X(InspectionPlugin) X(SequencePlugin) X(MainMenuPlugin) \
  X(ColourSwatches) X(ColourChooserPlugin) X(PalettePlugin) X(MediaPlugin) X(MediaEditorPlugin) \
  X(ModeOptionsPlugin) X(ToolOptionsPlugin) X(QVIOPlugin) X(TexturePlugin) \
  X(TransGradientPlugin) X(TransparencyPlugin) X(VignettePlugin)

QV_PANEL_CLASSES(QV_DECLARE_CLASS_FUNCTIONS)
