// The drivers' messages: the text of each result code, the message box and
// the options requester the program lends the library, and the progress
// display.
//
// Only the drivers (and QVIO_AllocBuffer) show messages; format classes
// never do. Nothing is shown for QVIO_CANCELLED, QVIO_RELOADTEMP and
// QVIO_SILENTSTOP.
#include <cstdio>
#include <mutex>

#include "Qv/Catalog.h"
#include "Vls/lib/convert/depth.h"
#include "qvio/qvio.h"
#include "qvio/qvio_internal.h"

namespace {

// Catalog entries.
constexpr ULONG kFirstCodeText = 26;     // code n (1..11) is entry n + 26
constexpr ULONG kNoSaverText = 344;      // code 12
constexpr ULONG kErrorTitle = 38;
constexpr ULONG kOptionsTitle = 73;
constexpr ULONG kLastWordOfProgress = 0;

std::mutex gUiLock;  // guards gUi; a leaf lock, held only to copy the hooks
QVIO_UserInterface gUi{};

QVIO_UserInterface CurrentUi() {
  std::lock_guard<std::mutex> guard(gUiLock);
  return gUi;
}

}  // namespace

namespace qvio {

std::string CatalogText(ULONG entry) { return Qv_GetCatalogString(entry, ""); }

ULONG ShowMessage(CONST_STRPTR text) {
  const std::string title = CatalogText(kErrorTitle);
  const QVIO_UserInterface ui = CurrentUi();
  if (ui.MessageBox) return ui.MessageBox(title.c_str(), text);
  std::fprintf(stderr, "%s: %s\n", title.empty() ? "Image file error" : title.c_str(), text);
  return 1;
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
  if (code == QVIO_CANCELLED || code == QVIO_RELOADTEMP || code == QVIO_SILENTSTOP) return 1;
  ULONG entry = kFirstCodeText + 11;  // "unknown error"
  if (code >= 1 && code <= 11) entry = kFirstCodeText + code;
  else if (code == QVIO_NOSAVER) entry = kNoSaverText;
  std::string text = qvio::CatalogText(entry);
  if (text.empty()) text = "Image file error " + std::to_string(code) + ".";
  return qvio::ShowMessage(text.c_str());
}

ULONG QVIO_ShowOptionsRequester(ULONG object, ULONG panel) {
  if (!object || !panel) return 1;
  return qvio::ShowRequester(qvio::CatalogText(kOptionsTitle).c_str(), panel);
}

ULONG QVIO_Version() { return (1u << 16) | 0u; }

}  // extern "C"
