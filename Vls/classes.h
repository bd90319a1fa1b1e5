// The image classes of Vls/ that the application registers.
// X(Name) in registration order; the shell assembles the folders' lists
// (shell/classes.h). A class joins by defining Qv_Init<Name>Class and
// Qv_Cleanup<Name>Class in its own file, which includes this header.
#pragma once

#include "Qv/classes.h"

#define QV_IMAGE_CLASSES(X) \
  X(Image) X(ImageView) X(ImageIcon) X(ImagePopUp)

QV_IMAGE_CLASSES(QV_DECLARE_CLASS_FUNCTIONS)
