// How the program looks on the screen, for scenarios that check it: the
// colours of its window system and where the main window puts its bars.
#pragma once

#include <cstdint>

namespace scenario::look {

// Colours, 0x00RRGGBB.
inline constexpr uint32_t kButtonFace = 0xD4D0C8;     // behind everything, and inside windows
inline constexpr uint32_t kActiveCaption = 0x0A246A;  // the left end of the caption of the window with the keyboard
inline constexpr uint32_t kMenuFace = 0xF4F4F4;       // a menu's background
inline constexpr uint32_t kPanelHeader = 0x608CFF;    // a panel's header bar
inline constexpr uint32_t kBlack = 0x000000;          // outlines of the toolbar's pictures
inline constexpr uint32_t kWhite = 0xFFFFFF;          // pages, name fields
inline constexpr uint32_t kFirstRunPaint = 0x64B1FF;  // the paint colour of a new user

// The main window across the top of the screen: the menu bar's row (its
// height, the File menu's title in it) and the toolbar's row of buttons
// below it (their centres).
inline constexpr int kMenuBarHeight = 19;
inline constexpr int kMenuRowY = 9;
inline constexpr int kFileMenuX = 19;
inline constexpr int kToolRowY = 30;
inline constexpr int kDrawToolX = 80, kLineToolX = 100;

// A framed window's border on its left, right and bottom: its outermost
// column or row is an outline, the rest the face colour.
inline constexpr int kWindowBorder = 4;

// A menu's rows: the first row's centre below the menu's top, and the
// height of a row.
inline constexpr int kMenuFirstRow = 12;
inline constexpr int kMenuRow = 21;

}  // namespace scenario::look
