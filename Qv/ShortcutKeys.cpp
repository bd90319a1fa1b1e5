// Global shortcut keys: the list in Qv_GlobalData and its look-up.
#include "Qv/ShortcutKeys.h"

#include <cstddef>
#include <cstdlib>

#include "Qv/main.h"

namespace {

// A method may read a few words beyond the ones it was given; they read 0.
constexpr ULONG kPaddingWords = 8;
// More words than any method takes; a larger count is a caller's mistake.
constexpr ULONG kMaxWords = 256;

}  // namespace

Qv_ShortcutKey *Qv_AddGlobalShortcutKeyA(ULONG key, IPTR secondKey, IPTR, ULONG target, ULONG n,
                                         const IPTR *words) {
  if (n > kMaxWords || (n > 0 && !words)) return nullptr;
  size_t size = offsetof(Qv_ShortcutKey, Words) + sizeof(IPTR) * (n + kPaddingWords);
  auto *shortcut = static_cast<Qv_ShortcutKey *>(std::calloc(1, size));
  if (!shortcut) return nullptr;
  shortcut->Self = shortcut;
  shortcut->Target = target;
  shortcut->Key = key;
  shortcut->SecondKey = secondKey;
  shortcut->WordCount = n;
  for (ULONG i = 0; i < n; ++i) shortcut->Words[i] = words[i];

  Qv_GlobalData *gd = Qv_GetGlobalData();
  ObtainSemaphore(&gd->Lock);
  if (!gd->ShortcutKeys.lh_Head) NewList(&gd->ShortcutKeys);  // before the first Qv_Init
  AddTail(&gd->ShortcutKeys, &shortcut->Link);
  ReleaseSemaphore(&gd->Lock);
  return shortcut;
}

ULONG Qv_RunGlobalShortcutKey(ULONG keyCode) {
  Qv_GlobalData *gd = Qv_GetGlobalData();
  Qv_ShortcutKey *found = nullptr;
  ObtainSemaphore(&gd->Lock);
  for (Node *node = gd->ShortcutKeys.lh_Head; node && node->ln_Succ; node = node->ln_Succ) {
    auto *shortcut = reinterpret_cast<Qv_ShortcutKey *>(node);
    if (shortcut->Self == shortcut && shortcut->Key == keyCode) {
      found = shortcut;
      break;
    }
  }
  ReleaseSemaphore(&gd->Lock);
  if (!found) return 0;
  // Shortcuts are never removed while the program runs, so the node stays
  // valid after the lock is left.
  if (found->WordCount > 0) {
    Qv_DoMethodA(found->Target, Qv_Low32(found->Words[0]), &found->Words[1]);
  }
  return 1;
}

// A key runs its shortcut when it goes down only: one press of Ctrl+S is
// one save, not one for the press and another for the release.
ULONG Qv_DoGlobalShortcutKey(ULONG keyCode, BOOL ctrlHeld, BOOL keyDown) {
  if (!keyDown) return 0;
  if (!ctrlHeld && keyCode != Qv_KeyF1) return 0;
  return Qv_RunGlobalShortcutKey(keyCode);
}

void Qv_FreeGlobalShortcutKeys() {
  Qv_GlobalData *gd = Qv_GetGlobalData();
  ObtainSemaphore(&gd->Lock);
  if (!gd->ShortcutKeys.lh_Head) NewList(&gd->ShortcutKeys);
  while (Node *node = RemHead(&gd->ShortcutKeys)) std::free(node);
  ReleaseSemaphore(&gd->Lock);
}
