// The virtual-key numbers of key messages (QvIDCMP_KeyDown, QvIDCMP_KeyUp):
// the Windows numbering that the toolkit's key handling and the stored
// shortcut lists are written in. The one place that names them; X keysyms
// become these numbers in windows_keys.cpp. Letters are their capital
// ASCII code ('A' .. 'Z'), digits theirs ('0' .. '9').
#pragma once

#include "host/exec/types.h"

enum : UWORD {
  QvVK_Back = 0x08,
  QvVK_Tab = 0x09,
  QvVK_Clear = 0x0C,
  QvVK_Return = 0x0D,
  QvVK_Shift = 0x10,
  QvVK_Control = 0x11,
  QvVK_Alt = 0x12,
  QvVK_Pause = 0x13,
  QvVK_CapsLock = 0x14,
  QvVK_Escape = 0x1B,
  QvVK_Space = 0x20,
  QvVK_PageUp = 0x21,
  QvVK_PageDown = 0x22,
  QvVK_End = 0x23,
  QvVK_Home = 0x24,
  QvVK_Left = 0x25,
  QvVK_Up = 0x26,
  QvVK_Right = 0x27,
  QvVK_Down = 0x28,
  QvVK_Select = 0x29,
  QvVK_Execute = 0x2B,
  QvVK_Print = 0x2C,
  QvVK_Insert = 0x2D,
  QvVK_Delete = 0x2E,
  QvVK_Help = 0x2F,
  QvVK_LeftSuper = 0x5B,
  QvVK_RightSuper = 0x5C,
  QvVK_Menu = 0x5D,
  QvVK_Numpad0 = 0x60,  // .. QvVK_Numpad0 + 9
  QvVK_Multiply = 0x6A,
  QvVK_Add = 0x6B,
  QvVK_Separator = 0x6C,
  QvVK_Subtract = 0x6D,
  QvVK_Decimal = 0x6E,
  QvVK_Divide = 0x6F,
  QvVK_F1 = 0x70,       // .. QvVK_F1 + 23 for F24
  QvVK_NumLock = 0x90,
  QvVK_ScrollLock = 0x91,
  QvVK_Semicolon = 0xBA,
  QvVK_Equal = 0xBB,
  QvVK_Comma = 0xBC,
  QvVK_Minus = 0xBD,
  QvVK_Period = 0xBE,
  QvVK_Slash = 0xBF,
  QvVK_Grave = 0xC0,
  QvVK_BracketLeft = 0xDB,
  QvVK_Backslash = 0xDC,
  QvVK_BracketRight = 0xDD,
  QvVK_Apostrophe = 0xDE,
  QvVK_Less = 0xE2,     // the extra key of European keyboards
};
