// RootMedia (class id 0x801, superclass Root; method word 0x11): the paint
// medium. It owns a brush - a small image whose values say how strongly one
// dab covers each pixel - built from a size, a squash, an angle and a
// softness, either as an ellipse or scaled from a master image; it turns
// stroke elements (segments, quadratic curves, single dabs) into rows of dabs
// that add coverage to a paint layer, take it away, or smear the image.
//
// | id       | name                          | argument      | result                        | stored |
// |----------|-------------------------------|---------------|-------------------------------|--------|
// | 0x110014 | Qv_SetMediaSize               | pixels        | rebuilds the brush; 1, 0 when | yes    |
// |          |                               |               | the brush could not be made   |        |
// | 0x11001E | Qv_GetMediaSize               | -             | size                          |        |
// | 0x110028 | Qv_SetMediaPressure           | 0..255        | 0                             | yes    |
// | 0x110032 | Qv_GetMediaPressure           | -             | pressure                      |        |
// | 0x110050 | Qv_DrawMedia                  | draw message  | one stroke element; 0         |        |
// | 0x11012C | Qv_SetMasterMediaImageName    | file name     | loads the master image; it/0  | yes    |
// | 0x110136 | Qv_SetMediaBrushImage         | Qv_Image *    | the brush is the caller's; 0  |        |
// | 0x110140 | Qv_GetMediaBrushImage         | -             | the 8-bit (or colour) brush   |        |
// | 0x11014A | Qv_AllocMediaBrush            | -             | allocates the buffers; 1      |        |
// | 0x110154 | Qv_FreeMediaBrush             | -             | frees the buffers; 0          |        |
// | 0x11015E | Qv_RenderMediaBrush           | -             | fills the buffers; 1, 0       |        |
// | 0x110168 | Qv_SetMediaFreehandMode       | 0 or 1        | 0                             | yes    |
// | 0x11017C | Qv_SetMediaSmearMode          | 0, 1 or 2     | 0 (buffers at the next build) | yes    |
// | 0x110190 | Qv_SetMediaImageMode          | 0 or 1        | 0 (the brush carries colour)  | yes    |
// | 0x1101A4 | Qv_SetMasterMediaAlphaImageName | file name   | loads the alpha image; it/0   | yes    |
// | 0x1101B8 | Qv_SetMediaJitter             | 0..100 %      | 0                             | yes    |
// | 0x1101D6 | Qv_GetMediaWidth / 0x1101EA Height | -        | brush width / height          |        |
// | 0x1101F4 | Qv_SetMediaFlags              | word          | 0 (kept for the panels)       | yes    |
// | 0x110208 | Qv_SetMediaModeName           | class name    | the paint layer of the active | yes    |
// |          |                               |               | image takes that mode         |        |
// | 0x11021C | Qv_SetMediaMasterImage        | Qv_Image *    | the caller's master image; 0  |        |
// | 0x110226 | Qv_SetMediaAlphaImage         | Qv_Image *    | the caller's alpha image; 0   |        |
// | 0x110276 | Qv_SetMediaSquash             | -99..99 %     | rebuilds; the squash          |        |
// | 0x11028A | Qv_SetMediaAngle              | degrees       | rebuilds; the angle           |        |
// | 0x11029E | Qv_SetMediaSoftness           | 0..255 pixels | rebuilds; the softness        |        |
// Each setter's getter is its id + 10 (names: Get for Set), except the two
// names (+ 1) noted in the enum below.
//
// Stroke state. The medium is one for the whole application, shared by
// every image and thread; what a stroke needs to remember (its button and
// last point) is kept per stroke, keyed by the layer it paints, so strokes
// on two images never see each other's points. An element with button 0
// ends the stroke.
//
// Brushes. The 8-bit brush and the float brush come from one description:
// both are rendered, turned and softened alike, so they always have the
// same size and a dab on either depth reads only inside its brush.
//
// Locks: the medium's semaphore (re-entrant) is held for every stroke
// element, brush build and brush change; it comes after the image's lock
// (LOCKS.md: image list -> image -> paint medium). A dab takes the image's
// selection lock shared (mode 2) and releases it on every path.
#pragma once

#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/record/actionids.h"
#include "host/exec/semaphores.h"
#include "host/exec/types.h"

struct Qv_Image;
struct QvTabletData;

constexpr ULONG QvClassID_RootMedia = 0x801;
constexpr ULONG QvClassID_AirBrushMedia = 0x802;
constexpr ULONG QvClassID_ImageMedia = 0x803;
constexpr ULONG Qv_RootMediaMethodWord = 0x110000;

// The ids the image core does not already name (actionids.h holds the
// draw message, its sub-ops and flags, size, pressure, smear mode getter,
// width, height and mode name getter).
enum : ULONG {
  Qv_SetMasterMediaImageName = 0x11012C,
  Qv_GetMasterMediaImageName = 0x11012D,
  Qv_SetMediaBrushImage = 0x110136,
  Qv_GetMediaBrushImage = 0x110140,
  Qv_AllocMediaBrush = 0x11014A,
  Qv_FreeMediaBrush = 0x110154,
  Qv_RenderMediaBrush = 0x11015E,
  Qv_SetMediaFreehandMode = 0x110168,
  Qv_GetMediaFreehandMode = 0x110172,
  Qv_SetMediaSmearMode = 0x11017C,
  Qv_SetMediaImageMode = 0x110190,
  Qv_GetMediaImageMode = 0x11019A,
  Qv_SetMasterMediaAlphaImageName = 0x1101A4,
  Qv_GetMasterMediaAlphaImageName = 0x1101AE,
  Qv_SetMediaJitter = 0x1101B8,
  Qv_GetMediaJitter = 0x1101C2,
  Qv_SetMediaFlags = 0x1101F4,
  Qv_GetMediaFlags = 0x1101FE,
  Qv_SetMediaModeName = 0x110208,
  Qv_SetMediaMasterImage = 0x11021C,
  Qv_SetMediaAlphaImage = 0x110226,
  // Squash, angle and softness are in actionids.h with the other ids the
  // image core and the actions send to a medium.
};

// Buttons of a stroke element.
enum : LONG { QvMediaButton_End = 0, QvMediaButton_Add = 1, QvMediaButton_Remove = 2 };

// The dab strength for a medium pressure and a tablet sample:
// min(255, pen x pressure / 255); the mouse counts as full pen pressure.
ULONG Qv_MediaStrength(ULONG pressure, const QvTabletData *tablet);

// The elliptical brush of w x h into rows of T (UBYTE: linear fall-off to
// 255 at the centre; float: the same raised to 2.2, 1.0 at the centre).
// Symmetric in both axes.
template <class T>
void Qv_RenderEllipseBrush(T **rows, LONG w, LONG h);
