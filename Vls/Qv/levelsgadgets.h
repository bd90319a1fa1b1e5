// The levels mode's reach into the range slider and histogram gadgets
// (modes/levelsgadgets.h): installed when the range slider class is
// registered, removed with it.
#pragma once

// Fills (true) or clears (false) the levels mode's gadget hooks.
void Qv__InstallLevelsGadgets(bool installed);
