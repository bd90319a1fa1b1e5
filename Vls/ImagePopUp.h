// ImagePopUp (class id 0x1A0000, superclass PopUp): the image chooser of
// panels, requesters and modes that take a second image. Its face shows
// one image as an ImageIcon; pressing it opens a grid of buttons, one
// ImageIcon for every other open image; choosing one fires
// Qv_ImagePopUpChosen with that image's handle.
//
// | id       | name                    | argument      | effect; result                        |
// |----------|-------------------------|---------------|---------------------------------------|
// | 0x1A000A | Qv_ImagePopUpImage      | image         | the face image (left out of the grid) |
// | 0x1A0014 | Qv_ImagePopUpEnabled    | flag          | 1: pressing opens the grid            |
// | 0x1A001E | Qv_ImagePopUpSemaphore  | semaphore     | held while the image list is walked   |
// | 0x1A0028 | Qv_ImagePopUpClosed     | chosen button | fires Qv_ImagePopUpChosen; 0          |
// | 0x1A0032 | Qv_ImagePopUpChosen     | image handle  | notification only                     |
// | 0x10050  | Qv_HandleIDCMP          | event         | a press over it selects, a release    |
// |          |                         |               | deselects; always 2                   |
// | 0x100E6  | Qv_SelectObject         | -             | builds the grid and opens it; 0 when  |
// |          |                         |               | not enabled or no other image         |
// Everything else goes to the PopUp part.
//
// The grid is rebuilt on every opening, in image-list order, in rows of a
// column count that starts at the number of images and is halved (rounding
// up) while the row would be wider than the screen less the panel window
// and 60 pixels. Each button carries the handle of its image in its user
// data (a handle, not the record: the image may go while the grid is open,
// and a stale handle finds nothing).
#pragma once

#include "Qv/main.h"
#include "host/exec/types.h"

constexpr ULONG QvClassID_ImagePopUp = 0x1A0000;

#define QV_IMAGEPOPUP_METHODS(M, A)                                                  \
  A(Qv_ImagePopUpImage, 0x1A000A, Qv_MethodSetter, 0, Qv_FormatNone, QV_ANY)         \
  A(Qv_ImagePopUpEnabled, 0x1A0014, Qv_MethodSetter, 0, Qv_FormatLong, 0, 1)         \
  A(Qv_ImagePopUpSemaphore, 0x1A001E, Qv_MethodSetter, 0, Qv_FormatNone, QV_ANY)     \
  M(Qv_ImagePopUpClosed, 0x1A0028)                                                   \
  M(Qv_ImagePopUpChosen, 0x1A0032)

QV_DECLARE_METHODS(QV_IMAGEPOPUP_METHODS);
QV_METHOD_TABLE(Qv_ImagePopUpMethods, QvClassID_ImagePopUp, QV_IMAGEPOPUP_METHODS);

// Columns of the grid for count images of thumbWidth in available pixels
// (at least 1; 0 images give 0).
ULONG Qv_ImagePopUpColumns(ULONG count, LONG available, LONG thumbWidth);
// The room for a row of thumbnails: the screen less the panel window and a
// margin.
LONG Qv_ImagePopUpRoom();
// Builds the grid into the pop-up's content without opening it; the number
// of image buttons made (0 when not enabled or no other image).
ULONG Qv__BuildImagePopUpGrid(ULONG popup);
// The grid of the last opening (a vertical Group of rows), or 0.
ULONG Qv__GetImagePopUpGrid(ULONG popup);

ULONG Qv_InitImagePopUpClass(Qv_GlobalData *gd);
void Qv_CleanupImagePopUpClass();
