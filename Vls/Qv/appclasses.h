// The application's own windows and widgets (Vls/Qv/; not named classes.h, which
// would shadow Qv/classes.h for the files of Vls/): the preferences window, which the
// application registers first, then its dialogs and widgets.
// X(Name) in registration order; the shell assembles the folders' lists
// (shell/classes.h). A class joins by defining Qv_Init<Name>Class and
// Qv_Cleanup<Name>Class in its own file, which includes this header.
#pragma once

#include "Qv/classes.h"

#define QV_PREFS_CLASSES(X) \
  X(VellichromePrefs)

QV_PREFS_CLASSES(QV_DECLARE_CLASS_FUNCTIONS)

#define QV_DIALOG_CLASSES(X) \
  X(BatchProcess) X(QVIOOptions) X(PopTabs) X(Histogram) X(RangeSlider) X(CalibrateGamma) \
  X(AssembleHDR) X(PageSetup)

QV_DIALOG_CLASSES(QV_DECLARE_CLASS_FUNCTIONS)
