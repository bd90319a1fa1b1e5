// Start-up and shutdown of the program as a whole.
#pragma once

#include "host/exec/types.h"

// Runs the program with its command line; returns the process exit code.
int Qv_VellichromeMain(int argc, char **argv);

// Starts the parts of the program in order: the host kernel, the object
// system with its built-in classes, the image side (with the application's
// classes, the I/O library and the root image: shell/imagebase.h), the
// shell's hooks, the work area class and the file opener. false (with the reason on stderr, and
// whatever had started stopped again) when a part cannot start.
bool Qv_StartProgram();
// Stops what Qv_StartProgram started, in the reverse order.
void Qv_StopProgram();

// Opens a file from outside (the command line, a second start's hand-over,
// a drop) as the Open command does; until Qv_OpenStartFiles the name waits
// with the command line's files. Takes over `path` (malloc'd).
void Qv_OpenPathOnceStarted(char *path);
// Opens the names that waited, in order, and every later one at once: the
// run calls it once the main window is first drawn.
void Qv_OpenStartFiles();

// The tip-of-the-day window: made with the shipped tips and its state file
// "Prefs/TipOfTheDayPrefs" in the per-user prefs folder, kept in the image
// base, put on `screen` (whose host screen is opened first, so that opening
// it does not open the window) and counted open when the user's "show at
// start-up" box is checked: it opens when its thread starts with the run
// (Qv_OpenObject). The window, or 0 when it could not be made.
ULONG Qv_AddTipOfTheDay(ULONG screen);

// A default the program ships that a first run copies into the per-user
// prefs folder: the data file (a data name) and the prefs name it goes to.
struct Qv_FirstRunDefault {
  const char *shipped;
  const char *user;
};
// The defaults, ended by a row of nulls; their number in *count.
const Qv_FirstRunDefault *Qv_FirstRunDefaults(ULONG *count);
// Copies each default whose per-user file is missing (its folder made when
// needed); a file the user has is never replaced. The number copied.
ULONG Qv_CopyFirstRunDefaults();
// Removes what Qv_CopyFirstRunDefaults made in this run (the files and the
// folders it made for them, a folder only while empty): a start that ends
// at the agreement, unaccepted, leaves the user's folders as they were.
void Qv_RemoveFirstRunDefaults();
