// ImageIcon (class id 0x190000, superclass Group): a thumbnail of an image
// for panels and requesters - a fixed-size group holding an ImageView zoomed
// to the image base's thumbnail size (ThumbWidth x ThumbHeight, 64 x 48 by
// default), centred horizontally, and redrawn whenever the root image
// announces a finished edit (Qv_LayerEdited).
//
// | id       | name                   | argument | effect; result                              |
// |----------|------------------------|----------|---------------------------------------------|
// | 0x19000A | Qv_ImageIconImage      | image    | creation tag and setter: the image shown    |
// |          |                        |          | (none when it is not sized or is being      |
// |          |                        |          | disposed); clears, re-lays out, redraws; 0  |
// | 0x190014 | Qv_GetImageIconView    | -        | the inner ImageView object                  |
// | 0x19001E | Qv_ImageIconShowEmpty  | flag     | 1: without an image draw "None"; 0          |
// Also Qv_DrawObject and Qv_AskObjectSize; everything else goes to the
// Group part.
//
// Size: every icon is exactly the thumbnail size; the view inside is the
// thumbnail height tall and as wide as the image's proportions allow. A
// wider-than-tall image of w x h gets thumbnail width x (thumb width x h / w,
// held to 1 ... thumb height); otherwise (thumb height x w / h, held to
// 1 ... thumb width) x thumb height.
//
// Threads: the icon lives on its window's thread; the edit notification
// arrives on the thread that fired it and draws through the toolkit's
// queued redraws.
#pragma once

#include "Qv/main.h"
#include "host/exec/types.h"

constexpr ULONG QvClassID_ImageIcon = 0x190000;

#define QV_IMAGEICON_METHODS(M, A)                                                   \
  A(Qv_ImageIconImage, 0x19000A, Qv_MethodSetter, 0, Qv_FormatNone, QV_ANY)          \
  M(Qv_GetImageIconView, 0x190014)                                                   \
  A(Qv_ImageIconShowEmpty, 0x19001E, Qv_MethodSetter, 0, Qv_FormatLong, 0, 1)

QV_DECLARE_METHODS(QV_IMAGEICON_METHODS);
QV_METHOD_TABLE(Qv_ImageIconMethods, QvClassID_ImageIcon, QV_IMAGEICON_METHODS);

// The thumbnail size of an image of width x height in a thumbW x thumbH
// icon (the rule above); an image without size gets the whole thumbnail.
void Qv_ImageIconThumbSize(ULONG width, ULONG height, LONG thumbW, LONG thumbH, LONG *zoomedW,
                           LONG *zoomedH);

ULONG Qv_InitImageIconClass(Qv_GlobalData *gd);
void Qv_CleanupImageIconClass();
