// The application's class registry: the lists that each folder declares,
// assembled in the application's registration order (216 classes):
//
//   1. the preferences window, the image classes, the dialogs and widgets
//   2. modes  3. brush media  4. tools  5. actions  6. panels
//   7. the format classes of the image I/O library
//
// Built-in toolkit classes are registered by Qv_Init (Qv/classes.h).
#pragma once

#include "Qv/classes.h"
#include "Vls/Actions/classes.h"
#include "Vls/PlugIns/classes.h"
#include "Vls/Qv/appclasses.h"
#include "Vls/Tools/classes.h"
#include "Vls/classes.h"
#include "host/exec/types.h"
#include "media/classes.h"
#include "modes/classes.h"
#include "qvio/classes.h"

#define QV_APPLICATION_CLASSES(X)                                                       \
  QV_PREFS_CLASSES(X) QV_IMAGE_CLASSES(X) QV_DIALOG_CLASSES(X) QV_MODE_CLASSES(X)        \
  QV_MEDIA_CLASSES(X) QV_TOOL_CLASSES(X) QV_ACTION_CLASSES(X) QV_PANEL_CLASSES(X)        \
  QV_QVIO_CLASSES(X)

// Registers the application's classes in order; failures are not reported
// and do not stop the classes after them.
void Qv_InitApplicationClasses(Qv_GlobalData *gd);
// Removes the classes that were registered.
void Qv_CleanupApplicationClasses();
// The application's class table, for tests.
const Qv_ClassRegistration *Qv_GetApplicationClassTable(ULONG *count);
