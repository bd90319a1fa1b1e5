// The help: our own HTML pages in the data folder's Help folder, opened by
// the desktop's opener (xdg-open, by argument vector), and the tutorials
// page on the web site.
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

// The address the tutorials command opens (the project has no web site
// yet: a reserved name until it has one).
constexpr char Qv_TutorialsAddress[] = "https://www.vellichrome.example/Tutorials/Tutorials.html";

// What a help command opens: the local page's full path, or the tutorials
// address; "" for other commands or when the page is missing.
std::string Qv__HelpTarget(ULONG command);
// Opens the help of the command (the page path is not read). 0.
ULONG Qv__ShowHelp(CONST_STRPTR pagePath, ULONG command);
