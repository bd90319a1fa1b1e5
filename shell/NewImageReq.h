// NewImageReq (class id 0x280000, superclass Group; its superclass part is
// the group that holds the whole layout): asks for the size, resolution,
// pixel type, background and first-layer kind of a new image, shows the
// memory it will take and offers size presets from
// Data/NewImagePresets.QvStr. Nothing is stored: every value lives in the
// controls. Registered by the start-up itself (Qv_InitNewImageReqClass).
//
// | id       | name                      | argument   | effect; result                          |
// |----------|---------------------------|------------|-----------------------------------------|
// | 0x28000A | Qv_SetNewImageWidth       | pixels     | the width field; creation tag too       |
// | 0x280014 | Qv_GetNewImageWidth       | -          | pixels, truncated                       |
// | 0x28001E | Qv_SetNewImageHeight      | pixels     | as for the width                        |
// | 0x280028 | Qv_GetNewImageHeight      | -          |                                         |
// | 0x280032 | Qv_SetNewImageDepth       | 24 / other | "24 Bit RGB" / "High Dynamic Range"; 0  |
// | 0x28003C | Qv_GetNewImageDepth       | -          | 24 or 96                                |
// | 0x2800A0 | Qv_GetNewImageLayerDepth  | -          | paint layer 8 or 32; image layer 24, 96 |
// | 0x2800AA | Qv_SetNewImageLayerType   | 1 / other  | paint layer / image layer               |
// | 0x2800B4 | Qv_GetNewImageLayerType   | -          | 1 paint, 2 image                        |
// | 0x2800C8 | Qv_GetNewImageBackground  | -          | 0x00BBGGRR: black, white, paint colour  |
// | 0x2800D2 | Qv_SetNewImageDPI         | float bits | the resolution field                    |
// | 0x2800DC | Qv_GetNewImageDPI         | -          | float bits                              |
// Everything else goes to the layout group.
//
// The memory estimate is 7 bytes a pixel with a paint first layer, 10 with
// an image layer, four times that for HDR, counted in 64 bits and shown in
// KB. A preset is "<w> x <h>" in pixels, "<w> x <h> Inches" or
// "<w> x <h> mm" (converted at the resolution shown); a text that does not
// hold two numbers changes nothing.
//
// Runs on the thread of the window that shows it (the requester's).
#pragma once

#include <cstdint>

#include "Qv/main.h"
#include "Qv/main_class.h"

struct Qv_Image;

constexpr ULONG Qv_NewImageReqClassID = 0x280000;

#define QV_NEWIMAGEREQ_METHODS(M, A)                                                                      \
  A(Qv_SetNewImageWidth, 0x28000A, Qv_MethodSetter, Qv_GetNewImageWidth, Qv_FormatLong, QV_ANY)            \
  A(Qv_GetNewImageWidth, 0x280014, Qv_MethodGetter, Qv_SetNewImageWidth, Qv_FormatLong, QV_ANY)            \
  A(Qv_SetNewImageHeight, 0x28001E, Qv_MethodSetter, Qv_GetNewImageHeight, Qv_FormatLong, QV_ANY)          \
  A(Qv_GetNewImageHeight, 0x280028, Qv_MethodGetter, Qv_SetNewImageHeight, Qv_FormatLong, QV_ANY)          \
  A(Qv_SetNewImageDepth, 0x280032, Qv_MethodSetter, Qv_GetNewImageDepth, Qv_FormatLong, QV_ANY)            \
  A(Qv_GetNewImageDepth, 0x28003C, Qv_MethodGetter, Qv_SetNewImageDepth, Qv_FormatLong, QV_ANY)            \
  M(Qv_GetNewImageLayerDepth, 0x2800A0)                                                                   \
  A(Qv_SetNewImageLayerType, 0x2800AA, Qv_MethodSetter, Qv_GetNewImageLayerType, Qv_FormatLong, QV_ANY)    \
  A(Qv_GetNewImageLayerType, 0x2800B4, Qv_MethodGetter, Qv_SetNewImageLayerType, Qv_FormatLong, QV_ANY)    \
  M(Qv_GetNewImageBackground, 0x2800C8)                                                                   \
  A(Qv_SetNewImageDPI, 0x2800D2, Qv_MethodSetter, Qv_GetNewImageDPI, Qv_FormatFloat, QV_ANY)               \
  A(Qv_GetNewImageDPI, 0x2800DC, Qv_MethodGetter, Qv_SetNewImageDPI, Qv_FormatFloat, QV_ANY)

QV_DECLARE_METHODS(QV_NEWIMAGEREQ_METHODS);
QV_METHOD_TABLE(Qv_NewImageReqMethods, Qv_NewImageReqClassID, QV_NEWIMAGEREQ_METHODS);

// The estimate in KB: width x height x (7 paint, 10 image layer; x 4 for
// depth 96), in 64 bits.
uint64_t Qv__NewImageMemoryKB(ULONG width, ULONG height, ULONG depth, ULONG layerType);

// A preset's size in pixels at `dpi`, and the unit it was written in (4
// pixels, 3 inches, 2 mm). False, with nothing written, when the text does
// not hold a width, an "x" and a height.
bool Qv__ParseNewImagePreset(CONST_STRPTR text, float dpi, ULONG *width, ULONG *height, ULONG *unit);

// The requester on the image base's screen: the requester object on Ok,
// else 0. With 0 a fresh one is made (at the active image's size and
// resolution, else 640 x 480 at 72 dpi) and disposed on Cancel; a given
// requester is shown as it stands and never disposed.
ULONG Qv_ShowNewImageReq(ULONG requester);
// Shows the requester and makes the image with its first layer and a view;
// the image, or 0 on Cancel or when memory ran out (told to the user). A
// width or height below one pixel is told and the requester shown again. A
// requester made here is disposed.
Qv_Image *Qv_DoNewImageReq(ULONG requester);
// The image the requester's values describe, listed, active and shown (no
// requester is shown). 0 when it cannot be made.
Qv_Image *Qv__MakeNewImage(ULONG requester);

ULONG Qv_InitNewImageReqClass(Qv_GlobalData *gd);
void Qv_CleanupNewImageReqClass();
