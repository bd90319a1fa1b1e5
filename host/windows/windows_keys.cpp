// The one keysym table: X keysyms to the Windows virtual-key numbers that
// the toolkit's key handling and shortcut lists are written in.
#include <X11/keysym.h>

#include <algorithm>
#include <array>

#include "host/windows/vkeys.h"
#include "host/windows/windows_private.h"

namespace qv::win {
namespace {

// An entry must not map to 0, since VirtualKeyOf returns 0 for a key it does not know.
struct KeyEntry {
  uint32_t keysym;
  UWORD virtualKey;
};

// Sorted by keysym for a binary search.
constexpr KeyEntry kKeys[] = {
    {XK_space, QvVK_Space}, {XK_apostrophe, QvVK_Apostrophe}, {XK_comma, QvVK_Comma},
    {XK_minus, QvVK_Minus}, {XK_period, QvVK_Period}, {XK_slash, QvVK_Slash},
    {XK_semicolon, QvVK_Semicolon}, {XK_equal, QvVK_Equal}, {XK_bracketleft, QvVK_BracketLeft},
    {XK_backslash, QvVK_Backslash}, {XK_bracketright, QvVK_BracketRight}, {XK_grave, QvVK_Grave},
    {XK_less, QvVK_Less}, {XK_ISO_Left_Tab, QvVK_Tab}, {XK_BackSpace, QvVK_Back},
    {XK_Tab, QvVK_Tab}, {XK_Clear, QvVK_Clear}, {XK_Return, QvVK_Return}, {XK_Pause, QvVK_Pause},
    {XK_Scroll_Lock, QvVK_ScrollLock}, {XK_Sys_Req, QvVK_Print}, {XK_Escape, QvVK_Escape},
    {XK_Home, QvVK_Home}, {XK_Left, QvVK_Left}, {XK_Up, QvVK_Up}, {XK_Right, QvVK_Right},
    {XK_Down, QvVK_Down}, {XK_Prior, QvVK_PageUp}, {XK_Next, QvVK_PageDown}, {XK_End, QvVK_End},
    {XK_Select, QvVK_Select}, {XK_Print, QvVK_Print}, {XK_Execute, QvVK_Execute},
    {XK_Insert, QvVK_Insert}, {XK_Menu, QvVK_Menu}, {XK_Help, QvVK_Help},
    {XK_Num_Lock, QvVK_NumLock}, {XK_KP_Enter, QvVK_Return}, {XK_KP_Home, QvVK_Home},
    {XK_KP_Left, QvVK_Left}, {XK_KP_Up, QvVK_Up}, {XK_KP_Right, QvVK_Right},
    {XK_KP_Down, QvVK_Down}, {XK_KP_Prior, QvVK_PageUp}, {XK_KP_Next, QvVK_PageDown},
    {XK_KP_End, QvVK_End}, {XK_KP_Begin, QvVK_Clear}, {XK_KP_Insert, QvVK_Insert},
    {XK_KP_Delete, QvVK_Delete}, {XK_KP_Multiply, QvVK_Multiply}, {XK_KP_Add, QvVK_Add},
    {XK_KP_Separator, QvVK_Separator}, {XK_KP_Subtract, QvVK_Subtract},
    {XK_KP_Decimal, QvVK_Decimal}, {XK_KP_Divide, QvVK_Divide}, {XK_KP_0, QvVK_Numpad0},
    {XK_KP_1, QvVK_Numpad0 + 1}, {XK_KP_2, QvVK_Numpad0 + 2}, {XK_KP_3, QvVK_Numpad0 + 3},
    {XK_KP_4, QvVK_Numpad0 + 4}, {XK_KP_5, QvVK_Numpad0 + 5}, {XK_KP_6, QvVK_Numpad0 + 6},
    {XK_KP_7, QvVK_Numpad0 + 7}, {XK_KP_8, QvVK_Numpad0 + 8}, {XK_KP_9, QvVK_Numpad0 + 9},
    {XK_Shift_L, QvVK_Shift}, {XK_Shift_R, QvVK_Shift}, {XK_Control_L, QvVK_Control},
    {XK_Control_R, QvVK_Control}, {XK_Caps_Lock, QvVK_CapsLock}, {XK_Meta_L, QvVK_Alt},
    {XK_Meta_R, QvVK_Alt}, {XK_Alt_L, QvVK_Alt}, {XK_Alt_R, QvVK_Alt}, {XK_Super_L, QvVK_LeftSuper},
    {XK_Super_R, QvVK_RightSuper}, {XK_Delete, QvVK_Delete},
};

// The table is put in order at compile time, so a new key may stand anywhere in kKeys: XK_less
// (0x3C) comes there after XK_grave (0x60), which a binary search could not use. Each keysym may
// appear only once, as the sort does not settle which of two equal entries comes first.
constexpr auto kSortedKeys = [] {
  std::array<KeyEntry, std::size(kKeys)> sorted{};
  std::copy(std::begin(kKeys), std::end(kKeys), sorted.begin());
  std::sort(sorted.begin(), sorted.end(), [](const KeyEntry &a, const KeyEntry &b) { return a.keysym < b.keysym; });
  return sorted;
}();

}  // namespace

// Letters, digits and function keys are computed, and the rest is looked up. Both cases of a
// letter give the capital's code, so XK_a (0x61) and XK_A (0x41) both return 0x41.
UWORD VirtualKeyOf(uint32_t keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return UWORD(keysym - XK_a + 'A');
  if (keysym >= XK_A && keysym <= XK_Z) return UWORD(keysym);
  if (keysym >= XK_0 && keysym <= XK_9) return UWORD(keysym);
  // Needs the QvVK_F numbers to run on without gaps as the keysyms do: XK_F3 gives QvVK_F1 + 2.
  if (keysym >= XK_F1 && keysym <= XK_F24) return UWORD(QvVK_F1 + (keysym - XK_F1));
  // ModifierOfKey leaves this key out, so its press by itself adds no Alt to the qualifier; with
  // Alt there, KeyEvent would hold back the typed characters.
  if (keysym == XK_ISO_Level3_Shift) return QvVK_Alt;  // AltGr
  auto found = std::lower_bound(kSortedKeys.begin(), kSortedKeys.end(), keysym,
                                [](const KeyEntry &entry, uint32_t key) { return entry.keysym < key; });
  // The search stops at the first entry not below the keysym, which may be another key or the end.
  // For 0xE9 it stops at XK_ISO_Left_Tab (0xFE20), so the result is 0; KeyEvent then posts no
  // KeyDown but still posts the typed character.
  return found != kSortedKeys.end() && found->keysym == keysym ? found->virtualKey : 0;
}

}  // namespace qv::win
