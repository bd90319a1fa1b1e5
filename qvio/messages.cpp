// The drivers' messages: the text of each result code, the message box and
// the options requester the program lends the library, and the progress
// display.
//
// Only the drivers (and QVIO_AllocBuffer) show messages; format classes
// never do. Nothing is shown for QVIO_CANCELLED, QVIO_RELOADTEMP and
// QVIO_SILENTSTOP.
#include <cerrno>
#include <cstdio>
#include <string>
#include <mutex>

#include "Qv/Catalog.h"
#include "Vls/lib/convert/depth.h"
#include "qvio/RootQVIO.h"
#include "qvio/qvio.h"
#include "qvio/qvio_internal.h"

namespace {

// Catalog entries.
constexpr ULONG kFirstCodeText = 26;     // code n (1..11) is entry n + 26
constexpr ULONG kNoSaverText = 344;      // code 12
constexpr ULONG kErrorTitle = 38;
constexpr ULONG kOptionsTitle = 73;
constexpr ULONG kLastWordOfProgress = 0;
constexpr ULONG kDamagedText = 476;  // code 15
constexpr ULONG kCannotHoldText = 480;  // code 6 when saving

// The system's reasons the user can act on, by errno value.
struct Reason {
  int systemError;
  ULONG loadingText, savingText;
  const char *loadingFallback, *savingFallback;
};
constexpr Reason kReasons[] = {
    {ENOENT, 470, 477, "The file does not exist.", "The folder does not exist."},
    {ENOTDIR, 470, 477, "The file does not exist.", "The folder does not exist."},
    {EISDIR, 471, 471, "This is a folder, not a file.", "This is a folder, not a file."},
    {EACCES, 472, 473, "You do not have permission to read this file.", "You do not have permission to save here."},
    {EPERM, 472, 473, "You do not have permission to read this file.", "You do not have permission to save here."},
    {EROFS, 472, 473, "You do not have permission to read this file.", "You do not have permission to save here."},
    {ENOSPC, 474, 474, "The disk is full.", "The disk is full."},
    {EDQUOT, 474, 474, "The disk is full.", "The disk is full."},
    {EFBIG, 475, 475, "The file is larger than this system allows.", "The file is larger than this system allows."},
};

bool NeverShown(ULONG code) { return code == QVIO_CANCELLED || code == QVIO_RELOADTEMP || code == QVIO_SILENTSTOP; }

std::string CodeText(ULONG code) {
  ULONG entry = kFirstCodeText + 11;  // "unknown error"
  const char *fallback = nullptr;
  if (code >= 1 && code <= 11) entry = kFirstCodeText + code;
  else if (code == QVIO_NOSAVER) entry = kNoSaverText;
  else if (code == QVIO_DAMAGED) entry = kDamagedText, fallback = "The file is damaged: only part of the picture could be read.";
  std::string text = qvio::CatalogText(entry);
  if (text.empty()) text = fallback ? fallback : "Image file error " + std::to_string(code) + ".";
  return text;
}

std::mutex gUiLock;  // guards gUi; a leaf lock, held only to copy the hooks
QVIO_UserInterface gUi{};

QVIO_UserInterface CurrentUi() {
  std::lock_guard<std::mutex> guard(gUiLock);
  return gUi;
}

}  // namespace

namespace qvio {

std::string CatalogText(ULONG entry) { return Qv_GetCatalogString(entry, ""); }

ULONG ShowMessage(CONST_STRPTR text) { return ShowMessage(CatalogText(kErrorTitle).c_str(), text); }

ULONG ShowMessage(CONST_STRPTR title, CONST_STRPTR text) {
  const QVIO_UserInterface ui = CurrentUi();
  if (ui.MessageBox) return ui.MessageBox(title, text);
  std::fprintf(stderr, "%s: %s\n", title && *title ? title : "Image file error", text);
  return 1;
}

std::string FailureText(ULONG code, int systemError, bool saving) {
  // Only a file that could not be opened, read or written has a reason of
  // the system's; any other failure is the file's or the format's.
  const bool fileFailed =
      code == QVIO_CANTOPEN || code == QVIO_READERROR || code == QVIO_WRITEERROR || code == QVIO_NOLOADER;
  if (fileFailed) {
    for (const Reason &reason : kReasons) {
      if (reason.systemError != systemError) continue;
      std::string text = CatalogText(saving ? reason.savingText : reason.loadingText);
      return text.empty() ? (saving ? reason.savingFallback : reason.loadingFallback) : text;
    }
  }
  // Bad data in a save is no damaged file: the format or its options
  // refused the picture before anything was written.
  if (saving && code == QVIO_BADDATA) {
    const std::string text = CatalogText(kCannotHoldText);
    return text.empty() ? "This file format cannot hold this picture with the options chosen." : text;
  }
  return CodeText(code);
}

ULONG ShowRequester(CONST_STRPTR title, ULONG panel) {
  const QVIO_UserInterface ui = CurrentUi();
  return ui.ShowRequester ? ui.ShowRequester(title, panel) : 1;
}

Qv_ProgressDisplay *BeginProgress(ULONG catalogTitle, CONST_STRPTR formatName) {
  const std::string title = CatalogText(catalogTitle);
  std::string label = title;
  if (formatName) label += std::string(" ") + formatName + " " + CatalogText(kLastWordOfProgress);
  return Qv__BeginProgress(title.c_str(), label.c_str());
}

ULONG PollProgress(Qv_ProgressDisplay *display, ULONG done, ULONG total) {
  return Qv__PollProgress(display, done, total) ? 1 : 0;
}

void EndProgress(Qv_ProgressDisplay *display) { Qv__EndProgress(display); }

}  // namespace qvio

extern "C" {

void QVIO_SetUserInterface(const QVIO_UserInterface *ui) {
  std::lock_guard<std::mutex> guard(gUiLock);
  gUi = ui ? *ui : QVIO_UserInterface{};
}

ULONG QVIO_ErrorNumberRequest(ULONG code) {
  if (NeverShown(code)) return 1;
  return qvio::ShowMessage(CodeText(code).c_str());
}

ULONG QVIO_FileErrorRequest(ULONG code, CONST_STRPTR fileName, LONG systemError, ULONG saving) {
  if (NeverShown(code)) return 1;
  std::string text = qvio::FailureText(code, int(systemError), saving != 0);
  if (fileName && *fileName) text = std::string(fileName) + "\n" + text;
  return qvio::ShowMessage(text.c_str());
}

ULONG QVIO_ShowOptionsRequester(ULONG object, ULONG panel) {
  if (!object || !panel) return 1;
  // A source names what its window sets; a format's options keep the
  // plain title.
  const char *own = Qv_WordToPtr<const char>(Qv_DoMethod(object, Qv_GetQVIOOptionsTitle));
  return qvio::ShowRequester(own && *own ? own : qvio::CatalogText(kOptionsTitle).c_str(), panel);
}

ULONG QVIO_Version() { return (1u << 16) | 0u; }

}  // extern "C"
