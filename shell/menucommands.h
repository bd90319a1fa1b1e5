// The command ids of the main window: every menu item, panel menu item,
// toolbar button and program-wide shortcut names one, and every one reaches
// the one dispatcher (shell/MenuFunc.h). Ids lie from Qv_FirstMenuCommand
// to Qv_LastMenuCommand, worked out from the rows; the ones in between not
// named here do nothing.
//
// Each command's row says what it needs to be offered, and the menu bar,
// the image control panel's menus, the toolbar and the dispatcher all read
// it from there:
//   Nothing      always offered (opening, new images, the program's
//                settings, help, the clipboard's paste)
//   Image        an active image: greyed while there is none, and the
//                dispatcher does nothing without one
//   ListedImage  an image in the image list, active or not (Close All)
#pragma once

#include <algorithm>

#include "host/exec/types.h"

enum class Qv_CommandNeeds : UBYTE { Nothing, Image, ListedImage };

#define QV_MENU_COMMANDS(X)                 \
  X(MENU_OPEN, 51, Nothing)                 \
  X(MENU_SAVE, 52, Image)                   \
  X(MENU_SAVE_AS, 53, Image)                \
  X(MENU_SAVE_COPY_AS, 54, Image)           \
  X(MENU_SAVE_FOR_WEB, 55, Image)           \
  X(MENU_PAGE_SETUP, 56, Image)             \
  X(MENU_PRINT, 57, Image)                  \
  X(MENU_BATCH, 59, Nothing)                \
  X(MENU_NEW, 60, Nothing)                  \
  X(MENU_REVERT, 61, Image)                 \
  X(MENU_TWAIN_ACQUIRE, 62, Nothing)        \
  X(MENU_TWAIN_SELECT, 63, Nothing)         \
  X(MENU_SCREEN_GRAB, 64, Nothing)          \
  X(MENU_CLOSE, 65, Image)                  \
  X(MENU_CLOSE_ALL, 66, ListedImage)        \
  X(MENU_PREFERENCES, 67, Nothing)          \
  X(MENU_CHECK_UPDATES, 68, Nothing)        \
  X(MENU_QUIT, 69, Nothing)                 \
  X(MENU_LOAD_LAYER, 70, Image)             \
  X(MENU_SAVE_PAINT_LAYER, 71, Image)       \
  X(MENU_NEW_PAINT_LAYER, 73, Image)        \
  X(MENU_NEW_IMAGE_LAYER, 74, Image)        \
  X(MENU_DELETE_LAYER, 75, Image)           \
  X(MENU_LAYER_TO_ORIGIN, 76, Image)        \
  X(MENU_LAYER_CENTRE, 77, Image)           \
  X(MENU_FILL_BLACK, 78, Image)             \
  X(MENU_FILL_WHITE, 79, Image)             \
  X(MENU_FILL_COLOUR, 80, Image)            \
  X(MENU_CLEAR_LAYER, 81, Image)            \
  X(MENU_SNAP_TO_GRID, 83, Nothing)         \
  X(MENU_SHOW_GRID, 84, Nothing)            \
  X(MENU_NEW_VIEW, 85, Image)               \
  X(MENU_VIEW_MODE, 86, Image)              \
  X(MENU_VIEW_COMMAND, 87, Image)           \
  X(MENU_SHOW_HIDE_LAYER, 88, Image)        \
  X(MENU_SCALE, 89, Image)                  \
  X(MENU_DOUBLE_SIZE, 90, Image)            \
  X(MENU_HALF_SIZE, 91, Image)              \
  X(MENU_LAYER_SCALE, 92, Image)            \
  X(MENU_LAYER_DOUBLE_SIZE, 93, Image)      \
  X(MENU_LAYER_HALF_SIZE, 94, Image)        \
  X(MENU_TRANSFORM, 95, Image)              \
  X(MENU_ROTATE_270, 96, Image)             \
  X(MENU_ROTATE_180, 97, Image)             \
  X(MENU_ROTATE_90, 98, Image)              \
  X(MENU_ADD_SPACE, 100, Image)             \
  X(MENU_FIX, 101, Image)                   \
  X(MENU_FIX_2, 102, Image)                 \
  X(MENU_ABOUT, 103, Nothing)               \
  X(MENU_LOAD_SECONDARY, 104, Image)        \
  X(MENU_SAVE_SECONDARY, 105, Image)        \
  X(MENU_NEW_SECONDARY, 106, Image)         \
  X(MENU_CLOSE_SECONDARY, 107, Image)       \
  X(MENU_NEW_ALPHA, 108, Image)             \
  X(MENU_LOAD_ALPHA, 109, Image)            \
  X(MENU_SAVE_ALPHA, 110, Image)            \
  X(MENU_CLOSE_ALPHA, 111, Image)           \
  X(MENU_INVERT, 112, Image)                \
  X(MENU_INVERT_LAYER, 113, Image)          \
  X(MENU_INVERT_ALPHA, 114, Image)          \
  X(MENU_LAYER_TO_TOP, 115, Image)          \
  X(MENU_LAYER_RAISE, 116, Image)           \
  X(MENU_LAYER_LOWER, 117, Image)           \
  X(MENU_LAYER_TO_BOTTOM, 118, Image)       \
  X(MENU_LAYER_TO_ALPHA, 119, Image)        \
  X(MENU_ALPHA_TO_LAYER, 120, Image)        \
  X(MENU_QUICK_TOUR, 123, Nothing)          \
  X(MENU_HELP_CONTENTS, 124, Nothing)       \
  X(MENU_HELP_INDEX, 125, Nothing)          \
  X(MENU_HELP_SEARCH, 126, Nothing)         \
  X(MENU_TUTORIALS, 129, Nothing)           \
  X(MENU_TIP_OF_THE_DAY, 131, Nothing)      \
  X(MENU_LAYER_FROM_DATA, 132, Image)       \
  X(MENU_DUPLICATE, 133, Image)             \
  X(MENU_UNDO, 135, Image)                  \
  X(MENU_REDO, 136, Image)                  \
  X(MENU_COPY_IMAGE, 137, Image)            \
  X(MENU_PASTE_IMAGE, 138, Nothing)         \
  X(MENU_BROWSE, 139, Nothing)              \
  X(MENU_AUTO_REDO, 142, Nothing)           \
  X(MENU_FILL_LAYER, 143, Image)            \
  X(MENU_COLOUR_MANAGEMENT, 144, Nothing)   \
  X(MENU_IMAGE_INFO, 156, Image)            \
  X(MENU_CUT_TO_LAYER, 157, Image)          \
  X(MENU_FIX_VARIANT, 158, Image)           \
  X(MENU_FIX_VARIANT_2, 159, Image)         \
  X(MENU_PRESERVE_TRANSPARENCY, 160, Image) \
  X(MENU_CONVERT_HDR, 161, Image)           \
  X(MENU_CROP, 162, Image)                  \
  X(MENU_ADJUST_COLOURS, 163, Image)        \
  X(MENU_UNSHARP_MASK, 164, Image)          \
  X(MENU_LEVELS, 165, Image)                \
  X(MENU_HISTOGRAM, 166, Image)             \
  X(MENU_OPEN_SEQUENCE, 170, Nothing)       \
  X(MENU_SELECTION_OVERLAY, 172, Nothing)   \
  X(MENU_SELECT_ALL, 173, Image)            \
  X(MENU_SELECT_NONE, 174, Image)           \
  X(MENU_INVERT_SELECTION, 175, Image)      \
  X(MENU_ASSEMBLE_HDR, 177, Nothing)        \
  X(MENU_CAPTURE_HDR, 178, Nothing)

#define QV_MENU_COMMAND_ID(name, id, needs) name = (id),
enum Qv_MenuCommand : ULONG { QV_MENU_COMMANDS(QV_MENU_COMMAND_ID) };
#undef QV_MENU_COMMAND_ID

// The range the rows span.
#define QV_MENU_COMMAND_VALUE(name, id, needs) ULONG{id},
inline constexpr ULONG Qv_MenuCommandIds[] = {QV_MENU_COMMANDS(QV_MENU_COMMAND_VALUE)};
#undef QV_MENU_COMMAND_VALUE
inline constexpr ULONG Qv_FirstMenuCommand = *std::ranges::min_element(Qv_MenuCommandIds);
inline constexpr ULONG Qv_LastMenuCommand = *std::ranges::max_element(Qv_MenuCommandIds);

// What command `id` needs; an id no row names needs an image (it does
// nothing either way).
constexpr Qv_CommandNeeds Qv_MenuCommandNeeds(ULONG id) {
#define QV_MENU_COMMAND_NEEDS(name, command, needs) \
  if (id == (command)) return Qv_CommandNeeds::needs;
  QV_MENU_COMMANDS(QV_MENU_COMMAND_NEEDS)
#undef QV_MENU_COMMAND_NEEDS
  return Qv_CommandNeeds::Image;
}

// What a command acts on: the active image, its current layer, or the paint
// layer's alpha or secondary image (the four menus of the image control
// panel; the menu bar and the shortcuts use the image).
enum class Qv_MenuTarget : ULONG { Image = 0, Layer = 1, Alpha = 2, Secondary = 3 };
