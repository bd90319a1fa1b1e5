// The toolkit's text clipboard on top of the windowing backend's
// (platform/backend.h): the desktop's clipboard while a backend runs that
// has one, else a clipboard inside the process.
#include "Qv/Clipboard.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace {

// Text and typed data are written first to a clipboard inside the process and then to the running
// backend's, if it has one. Reads ask just one of the two, the backend's when there is one and
// otherwise the process's own. Both directions copy, so the caller's buffers and the clipboards
// stay independent of each other.
std::atomic<bool> gForceLocal{false};

char *CopyOut(const std::string &text) {
  const size_t size = std::min(text.size(), qv::platform::kMaxClipboardBytes);
  char *copy = static_cast<char *>(std::malloc(size + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text.data(), size);
  copy[size] = '\0';
  return copy;
}

// Always written, so that the text is there when the desktop's clipboard
// goes away or a test asks for the process's own.
qv::platform::Clipboard &ProcessClipboard() {
  // A function-local static is built once even when threads arrive together, and it lives until
  // the program ends.
  static const auto clipboard = qv::platform::MakeLocalClipboard();
  return *clipboard;
}

// The running backend's clipboard, else null.
qv::platform::Clipboard *DesktopClipboard() {
  if (gForceLocal.load()) return nullptr;
  qv::platform::Backend *backend = qv::platform::Current();
  return backend ? backend->clipboard() : nullptr;
}

}  // namespace

BOOL Qv_SetClipboardText(const char *text) {
  std::string copy;
  try {
    // strnlen stops at the limit, so an overlong text is cut without being scanned to its end.
    copy.assign(text ? text : "", text ? ::strnlen(text, qv::platform::kMaxClipboardBytes) : 0);
  } catch (const std::bad_alloc &) {
    return FALSE;
  }
  if (!ProcessClipboard().setText(copy)) return FALSE;
  // The desktop's answer is dropped here: the text counts as set once the process's own clipboard
  // has it. Qv_SetClipboardData does report a refusal.
  if (qv::platform::Clipboard *desktop = DesktopClipboard()) desktop->setText(copy);
  return TRUE;
}

char *Qv_GetClipboardText() {
  qv::platform::Clipboard *desktop = DesktopClipboard();
  std::string text;
  if (!(desktop ? desktop : &ProcessClipboard())->getText(&text)) return nullptr;
  return CopyOut(text);
}

BOOL Qv_SetClipboardData(const char *const *types, const void *const *data, const size_t *sizes, ULONG count) {
  std::vector<qv::platform::ClipboardForm> forms;
  try {
    for (ULONG i = 0; i < count; ++i) {
      // A null data pointer is accepted only with size 0. A bad form returns before either
      // clipboard is touched, so the old content stays.
      if (!types[i] || (!data[i] && sizes[i]) || sizes[i] > qv::platform::kMaxClipboardDataBytes) return FALSE;
      forms.push_back({types[i], std::string(static_cast<const char *>(data[i]), sizes[i])});
    }
  } catch (const std::bad_alloc &) {
    return FALSE;
  }
  if (!ProcessClipboard().setData(forms)) return FALSE;
  if (qv::platform::Clipboard *desktop = DesktopClipboard()) return desktop->setData(forms) ? TRUE : FALSE;
  return TRUE;
}

void *Qv_GetClipboardData(const char *const *types, ULONG count, size_t *size, ULONG *which) {
  std::vector<std::string> wanted;
  try {
    // A null type still takes a place in the list, so that the index found fits the caller's
    // array.
    for (ULONG i = 0; i < count; ++i) wanted.emplace_back(types[i] ? types[i] : "");
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  qv::platform::Clipboard *desktop = DesktopClipboard();
  std::string data;
  size_t index = 0;
  if (!(desktop ? desktop : &ProcessClipboard())->getData(wanted, &index, &data)) return nullptr;
  // malloc(0) may return null, which would read as failure, so empty data asks for one byte.
  void *copy = std::malloc(data.size() ? data.size() : 1);
  if (!copy) return nullptr;
  std::memcpy(copy, data.data(), data.size());
  if (size) *size = data.size();
  if (which) *which = ULONG(index);
  return copy;
}

void Qv_UseInProcessClipboard(BOOL inProcess) { gForceLocal.store(inProcess != FALSE); }
