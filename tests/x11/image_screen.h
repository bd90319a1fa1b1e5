// The Screen the image side opens its windows on, for a test that runs the
// program on the X server.
#pragma once

#include "Qv/CreateObjects.h"
#include "Qv/Screen.h"
#include "Qv/main.h"
#include "Vls/lib/record/imagebase.h"

namespace x11screen {

// Made with the program's title, opened and named in the image base
// (Qv_ImageBase->Screen); 0 when it cannot be made.
inline ULONG OpenImageScreen() {
  const ULONG screen = Qv_CreateObjects(0, Qv_TokenChild, "Screen", Qv_SetScreenTitle, "Vellichrome", Qv_TokenEnd, 0);
  if (!screen) return 0;
  Qv_DoMethod(screen, Qv_OpenObject);
  Qv_ImageBase->Screen = screen;
  return screen;
}

}  // namespace x11screen
