// The help pages (see help.h).
#include "shell/help.h"

#include "Qv/Requester.h"
#include "host/dos/dos.h"

namespace {

const char *PageOf(ULONG command) {
  switch (command) {
    case Qv_HelpQuickTour: return "Data/Help/QuickTour.html";
    case Qv_HelpContents: return "Data/Help/Contents.html";
    case Qv_HelpIndex: return "Data/Help/Index.html";
    case Qv_HelpSearch: return "Data/Help/Search.html";
    default: return nullptr;
  }
}

}  // namespace

std::string Qv__HelpTarget(ULONG command) {
  if (command == Qv_HelpTutorials) return Qv_TutorialsAddress;
  const char *page = PageOf(command);
  char path[QvMAX_PATH];
  if (!page || !Qv_GetDataPath(page, path) || !Qv_DoesFileExist(path)) return "";
  return path;
}

ULONG Qv__ShowHelp(CONST_STRPTR, ULONG command) {
  const std::string target = Qv__HelpTarget(command);
  if (!target.empty()) Qv_ExecuteCommand(target.c_str(), 0);
  return 0;
}
