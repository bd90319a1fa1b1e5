// The help pages (see help.h).
#include "shell/help.h"

#include <fstream>

#include "Qv/Requester.h"
#include "Vls/Qv/prefsfolder.h"
#include "host/dos/dos.h"

namespace {

// Turns a help command into something the desktop can open and opens it. A local page is looked up
// by command and must exist in the data folder, while the tutorials address is read from the
// settings file and must pass a web address check. Either way the result is one string, and an
// empty one means there is nothing to open, which the user is told in a message box.
constexpr char kSettingsName[] = "Help.txt";
constexpr char kTutorialsKey[] = "Tutorials:";

const char *PageOf(ULONG command) {
  switch (command) {
    case Qv_HelpQuickTour: return "Data/Help/QuickTour.html";
    case Qv_HelpContents: return "Data/Help/Contents.html";
    case Qv_HelpIndex: return "Data/Help/Index.html";
    case Qv_HelpSearch: return "Data/Help/Search.html";
    default: return nullptr;
  }
}

std::string Trimmed(const std::string &text) {
  // The carriage return is in the set so that a line from a file with CR LF endings yields a clean
  // address.
  const size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string::npos) return "";
  return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

// Only a web address goes to the opener: a settings file names no program
// or local file to be started.
bool IsWebAddress(const std::string &address) {
  if (address.find_first_of(" \t") != std::string::npos) return false;
  for (const char *scheme : {"https://", "http://"})
    if (address.rfind(scheme, 0) == 0 && address.size() > std::string(scheme).size()) return true;
  return false;
}

void TellNoBrowser(const std::string &target) {
  const std::string text = target.empty()
                               ? std::string("This help page is not available.")
                               : "No web browser could be started to show the help.\n\nThe page is " + target;
  Qv_MessageBoxA("Vellichrome", text.c_str(), Qv_MessageWarning);
}

}  // namespace

std::string Qv__ReadTutorialsAddress(const char *settingsPath) {
  std::ifstream in(settingsPath ? settingsPath : "");
  std::string line;
  while (std::getline(in, line)) {
    // The key must stand at the very start of the line; one indented by a blank is skipped.
    if (line.rfind(kTutorialsKey, 0) != 0) continue;
    // The array size counts the terminating zero, hence the minus one: 11 - 1 = 10 characters are
    // dropped.
    const std::string address = Trimmed(line.substr(sizeof kTutorialsKey - 1));
    // The first line with the key decides: if its address is refused, later lines are not tried.
    return IsWebAddress(address) ? address : "";
  }
  return "";
}

std::string Qv__TutorialsAddress() {
  char path[QvMAX_PATH];
  if (!Qv__PrefsFilePath(kSettingsName, path)) return "";
  return Qv__ReadTutorialsAddress(path);
}

std::string Qv__HelpTarget(ULONG command) {
  if (command == Qv_HelpTutorials) return Qv__TutorialsAddress();
  const char *page = PageOf(command);
  char path[QvMAX_PATH];
  if (!page || !Qv_GetDataPath(page, path) || !Qv_DoesFileExist(path)) return "";
  return path;
}

ULONG Qv__ShowHelp(CONST_STRPTR, ULONG command) {
  // An unknown command ends here silently, without the message box.
  if (command != Qv_HelpTutorials && !PageOf(command)) return 0;
  const std::string target = Qv__HelpTarget(command);
  // The empty test comes first, so the opener is not called without a target.
  if (target.empty() || !Qv_ExecuteCommand(target.c_str(), 0)) TellNoBrowser(target);
  return 0;
}
