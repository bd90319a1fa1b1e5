// What the ImageView class's files share (Vls/ImageView*.cpp); nothing
// outside the class includes this.
#pragma once

#include "Vls/ImageView.h"

struct Qv_InputEvent;

// The class's instance: the object header and the view record.
struct ImageViewObject {
  Qv_Object header;
  Qv_ImageView *view;
};

// Zoom (ImageView.cpp): the zoomed size limited to 1 ... 8 times the image,
// under the image's shared lock and the redraw semaphore; the scale of the
// zoomed size and scroll by a percent; the percent form.
IPTR Qv__SetImageViewWidthHeight(Qv_ImageView *view, LONG width, LONG height);
IPTR Qv__ApplyImageViewZoom(Qv_ImageView *view, LONG percent, ULONG no_redraw);
IPTR Qv__SetImageViewZoom(Qv_ImageView *view, LONG percent, ULONG no_redraw);
// Reads scroll and visible size from the virtual group.
void Qv__ReadImageViewScroll(Qv_ImageView *view);

// The window (ImageViewWindow.cpp).
// Fits the view to the screen (or only answers the percent); the percent.
LONG Qv__FitImageView(Qv_ImageView *view, bool measure_only);
IPTR Qv__OpenImageViewWindow(Qv_ImageView *view);
IPTR Qv__RefitImageView(Qv_ImageView *view);
void Qv__CloseImageViewWindow(Qv_ImageView *view);
void Qv__SetImageViewTitle(Qv_ImageView *view);
void Qv__DisposeImageViewWindow(Qv_ImageView *view);

// Input (ImageViewInput.cpp): 1 when used, else the tool's answer (2 when
// nobody used it).
IPTR Qv__HandleImageViewInput(Qv_ImageView *view, Qv_InputEvent *event);
// The view goes: the current tool is told as when the window loses the
// input, so that a drag it holds on the view ends (and lets the pointer go).
void Qv__EndImageViewToolInput(Qv_ImageView *view);
