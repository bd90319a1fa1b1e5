// The per-user prefs folder ($XDG_CONFIG_HOME/Ostrel/Vellichrome/Data/Prefs):
// made with every folder above it that is missing (mode as the umask
// allows), so that the preferences and the agreement marker can be written
// on a first run.
#pragma once

#include "host/exec/types.h"

// The path of `name` inside the prefs folder ("Prefs/<name>" of
// Qv_GetPrefsPath), the folder made first. 1, or 0 (out empty) when there
// is no per-user folder or it cannot be made.
ULONG Qv__PrefsFilePath(CONST_STRPTR name, char *out);
