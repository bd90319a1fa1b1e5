// BitMap (class id 0x80000, superclass Root): the toolkit's picture. Shows
// an IFF ILBM picture file (read by Qv__DoILBM through Qv/ILBMCodec.h), a
// host BitMap the caller owns, or the picture of another BitMap object.
// Toolbar and tool icons, tip and folder pictures, group backdrops and
// thumbnails are BitMap objects.
//
// Picture names: an absolute path is read as it stands; "Qv_Images:x" is
// "Images/x" of the program's data folder; every other name ("Data/Images/
// ToolBar/New", "Vellichrome:Data/Images/...", "Images/...") is a name
// inside the data folder and may not leave it.
//
// | id                  | name                      | argument        | effect                           |
// |---------------------|---------------------------|-----------------|----------------------------------|
// | 0x8000A             | Qv_SetBitMapToolBarName   | name            | loads "Qv_Images:ToolBar/<name>" |
// | 0x80014             | Qv_GetBitMapToolBarName   | -               | the name                         |
// | 0x8001E, 0x80000136 | Qv_SetBitMapFile          | path (copied)   | loads the picture; 0             |
// |                     |                           |                 | (stored)                         |
// | 0x80028             | Qv_GetBitMapFile          | -               | the path                         |
// | 0x80032, 0x80000140 | Qv_SetBitMapDisplay       | BitMap*         | shows the caller's BitMap (kept, |
// |                     |                           |                 | never freed here)                |
// | 0x8003C, 0x80000141 | Qv_GetBitMapDisplay       | -               | the BitMap shown                 |
// | 0x80046 / 0x80050   | Qv_SetBitMapMask / Get... | BitMap*         | kept, not drawn, never freed     |
// | 0x8006E / 0x80078   | Qv_SetBitMapDisplayWidth/ | pixels          | the size the object asks for     |
// |                     | Height                    |                 |                                  |
// | 0x80082             | Qv_SetBitMapTransparency  | 0 / 1           | 1 (default): colour 0 is drawn   |
// |                     |                           |                 | in pen 0 (the window background) |
// | 0x8008C             | Qv_ShareBitMap            | BitMap object   | shows its picture; 1             |
// | 0x80096             | Qv_SetBitMapResource      | id              | kept (no program resources here) |
// | 0x800A0             | Qv_DrawBitMapAt           | DrawInfo*, x, y,| draws into that rectangle        |
// |                     |                           | w, h            |                                  |
// Root ids answered: Qv_SetObjectWidth / Qv_SetObjectHeight (0x1012C,
// 0x10136: minimum and nominal size), Qv_AskObjectSize (fixed size),
// Qv_DrawObject, Qv_SelectObject / Qv_DeselectObject (flag only; the
// handle) and their ...At forms.
#pragma once

#include "Qv/Space.h"  // the size setters a fixed-size object answers
#include "Qv/main.h"

struct BitMap;

constexpr ULONG Qv_BitMapClassID = 0x80000;

// The class's methods (Qv/main_class.h).
#define QV_BITMAP_METHODS(M, A)                                                                        \
  A(Qv_SetBitMapToolBarName, 0x8000A, Qv_MethodSetter, Qv_GetBitMapToolBarName, Qv_FormatString, QV_ANY) \
  A(Qv_GetBitMapToolBarName, 0x80014, Qv_MethodStoredGetter, Qv_SetBitMapToolBarName, Qv_FormatString,  \
    QV_ANY)                                                                                            \
  A(Qv_SetBitMapFile, 0x8001E, Qv_MethodSetter, Qv_GetBitMapFile, Qv_FormatString, QV_ANY)              \
  A(Qv_GetBitMapFile, 0x80028, Qv_MethodStoredGetter, Qv_SetBitMapFile, Qv_FormatString, QV_ANY)        \
  M(Qv_SetBitMapDisplay, 0x80032)                                                                      \
  M(Qv_GetBitMapDisplay, 0x8003C)                                                                      \
  M(Qv_SetBitMapMask, 0x80046)                                                                         \
  M(Qv_GetBitMapMask, 0x80050)                                                                         \
  M(Qv_SetBitMapSpare1, 0x8005A)                                                                       \
  M(Qv_SetBitMapSpare2, 0x80064)                                                                       \
  A(Qv_SetBitMapDisplayWidth, 0x8006E, Qv_MethodSetter, 0, Qv_FormatLong, 0, 4096)                      \
  A(Qv_SetBitMapDisplayHeight, 0x80078, Qv_MethodSetter, 0, Qv_FormatLong, 0, 4096)                     \
  A(Qv_SetBitMapTransparency, 0x80082, Qv_MethodSetter, 0, Qv_FormatLong, 0, 1)                         \
  M(Qv_ShareBitMap, 0x8008C)                                                                           \
  M(Qv_SetBitMapResource, 0x80096)                                                                     \
  M(Qv_DrawBitMapAt, 0x800A0)

QV_DECLARE_METHODS(QV_BITMAP_METHODS);
QV_METHOD_TABLE(Qv_BitMapMethods, Qv_BitMapClassID, QV_BITMAP_METHODS);

// The same methods under the numbers of the wide id space (the tree
// builder's picture token uses the first).
enum : ULONG {
  Qv_SetBitMapFileWide = 0x80000136,
  Qv_SetBitMapDisplayWide = 0x80000140,
  Qv_GetBitMapDisplayWide = 0x80000141,
};


// Reads the ILBM file at `path` into the picture object; nonzero when a
// picture was read (the object then owns it). Called by Qv_SetBitMapFile.
ULONG Qv__DoILBM(ULONG object, CONST_STRPTR path);

// The file of a picture name (see above) in out (260 bytes); 0 when the
// name is empty or would leave the data folder.
ULONG Qv_PicturePath(CONST_STRPTR name, STRPTR out);

ULONG Qv_InitBitMapClass(Qv_GlobalData *gd);
void Qv_CleanupBitMapClass();
