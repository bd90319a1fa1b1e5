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
#include <utility>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Vls/lib/convert/depth.h"
#include "qvio/RootQVIO.h"
#include "qvio/qvio.h"
#include "qvio/qvio_internal.h"

namespace {

// Catalog entries.
constexpr ULONG kFirstCodeText = 26;     // code n (1..11) is entry n + 26

// The system's reasons the user can act on, by errno value.
struct Reason {
  int systemError;
  Qv_CatalogText loading, saving;
};
constexpr Reason kReasons[] = {
    {ENOENT, kTextTheFileDoesNotExist, kTextTheFolderDoesNotExist},
    {ENOTDIR, kTextTheFileDoesNotExist, kTextTheFolderDoesNotExist},
    {EISDIR, kTextThisIsAFolderNotAFile, kTextThisIsAFolderNotAFile},
    {EACCES, kTextYouDoNotHavePermissionToReadThisFile, kTextYouDoNotHavePermissionToSaveHere},
    {EPERM, kTextYouDoNotHavePermissionToReadThisFile, kTextYouDoNotHavePermissionToSaveHere},
    {EROFS, kTextYouDoNotHavePermissionToReadThisFile, kTextYouDoNotHavePermissionToSaveHere},
    {ENOSPC, kTextTheDiskIsFull, kTextTheDiskIsFull},
    {EDQUOT, kTextTheDiskIsFull, kTextTheDiskIsFull},
    {EFBIG, kTextTheFileIsLargerThanThisSystemAllows, kTextTheFileIsLargerThanThisSystemAllows},
};

thread_local std::string tUnreadKind;  // see qvio::NoteUnreadKind

bool NeverShown(ULONG code) { return code == QVIO_CANCELLED || code == QVIO_RELOADTEMP || code == QVIO_SILENTSTOP; }

std::string CodeText(ULONG code) {
  std::string text;
  if (code >= 1 && code <= 11) text = Qv_GetCatalogString(kFirstCodeText + code);
  else if (code == QVIO_NOSAVER) text = Qv_GetCatalogString(kTextNoSaverIsAvailableForThisFormat);
  else if (code == QVIO_DAMAGED) text = Qv_GetCatalogString(kTextFileDamagedInPart);
  else if (code == QVIO_UNSUPPORTED && !tUnreadKind.empty()) text = tUnreadKind;
  else if (code == QVIO_UNSUPPORTED) text = Qv_GetCatalogString(kTextUnsupportedSamples);
  else text = Qv_GetCatalogString(kFirstCodeText + 11);  // "unknown error"
  return text.empty() ? "Image file error " + std::to_string(code) + "." : text;
}

std::mutex gUiLock;  // guards gUi; a leaf lock, held only to copy the hooks
QVIO_UserInterface gUi{};

QVIO_UserInterface CurrentUi() {
  std::lock_guard<std::mutex> guard(gUiLock);
  return gUi;
}

}  // namespace

namespace qvio {

void NoteUnreadKind(std::string words) { tUnreadKind = std::move(words); }
void ClearUnreadKind() { tUnreadKind.clear(); }

std::string CatalogText(const Qv_CatalogText &text) { return Qv_GetCatalogString(text); }

ULONG ShowMessage(CONST_STRPTR text) { return ShowMessage(CatalogText(kTextImageFileError).c_str(), text); }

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
      return CatalogText(saving ? reason.saving : reason.loading);
    }
  }
  // Bad data in a save is no damaged file: the format or its options
  // refused the picture before anything was written.
  if (saving && code == QVIO_BADDATA) return CatalogText(kTextFormatCannotHold);
  return CodeText(code);
}

ULONG ShowRequester(CONST_STRPTR title, ULONG panel) {
  const QVIO_UserInterface ui = CurrentUi();
  return ui.ShowRequester ? ui.ShowRequester(title, panel) : 1;
}

Qv_ProgressDisplay *BeginProgress(const Qv_CatalogText &title_text, CONST_STRPTR formatName) {
  const std::string title = CatalogText(title_text);
  std::string label = title;
  if (formatName) label += std::string(" ") + formatName + " " + CatalogText(kTextImage);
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
  return qvio::ShowRequester(own && *own ? own : qvio::CatalogText(kTextOptions).c_str(), panel);
}

ULONG QVIO_Version() { return (1u << 16) | 0u; }

}  // extern "C"
