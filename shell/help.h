// The help: our own HTML pages in the data folder's Help folder, opened by
// the desktop's opener (xdg-open, by argument vector), and the tutorials
// page on the web, when one is set up.
//
// Settings ("Prefs/Help.txt", a line "Tutorials: <address>"): the address
// of the tutorials page, an http or https address. The project has no web
// site: there is none by default, and the Tutorials command is grey.
#pragma once

#include <string>

#include "host/exec/types.h"

// The help commands of the main menu.
enum : ULONG {
  Qv_HelpQuickTour = 123,
  Qv_HelpContents = 124,
  Qv_HelpIndex = 125,
  Qv_HelpSearch = 126,
  Qv_HelpTutorials = 129,
};

// The tutorials address of a settings file ("" when it names none, or one
// that is not an http or https address).
std::string Qv__ReadTutorialsAddress(const char *settingsPath);
// The tutorials address of the user's settings.
std::string Qv__TutorialsAddress();

// What a help command opens: the local page's full path, or the tutorials
// address; "" for other commands, when the page is missing or no tutorials
// page is set up.
std::string Qv__HelpTarget(ULONG command);
// Opens the help of the command (the page path is not read); when there is
// no page or no browser could show it, the user is told so. 0.
ULONG Qv__ShowHelp(CONST_STRPTR pagePath, ULONG command);
