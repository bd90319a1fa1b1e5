// The histogram requester: the levels mode's panel shown read-only for the
// current layer of an image, in a modal requester with an "Ok" button.
#pragma once

#include "Vls/lib/record/image.h"
#include "host/exec/types.h"

// What the requester shows: a levels mode bound to the layer (view only)
// and a horizontal group holding its panel.
struct Qv_HistogramRequesterParts {
  ULONG Mode = 0;
  ULONG Group = 0;
  ULONG Panel = 0;
};

// Builds the parts for the image's current layer; all 0 without an image,
// a current layer or a levels mode.
Qv_HistogramRequesterParts Qv__BuildHistogramRequester(Qv_Image *image);
// Takes the panel back from the group and disposes the group and the mode.
void Qv__DropHistogramRequester(Qv_HistogramRequesterParts &parts);
// Shows the requester and waits for the user; nothing without an image.
void Qv_ShowHistogramRequester(Qv_Image *image);
// The same on a thread of its own, so that the caller (the menus' window)
// goes on at once and the menus work while the histogram is open: the
// histogram is counted now, and shown until the user closes it (Ok, Escape
// or the close box). Nothing while one is shown already.
void Qv_OpenHistogramRequester(Qv_Image *image);
// Closes a histogram shown on its own thread and ends that thread (at the
// end of the run, before the screen goes).
void Qv_CloseHistogramRequester();
