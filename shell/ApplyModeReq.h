// The apply-mode requester: an effect mode (created by class name) applied
// to a whole image, with the mode's own options beside a live preview of
// the image, a preview toggle, a magnifier and a progress bar.
//
// Qv_DoApplyModeRequester(image, mode class, title, width): 1 when the
// effect was applied (one "Apply Mode" step in the image's history), 0
// otherwise (the image is as it was). The title is also the window's
// geometry-memory id; `width` is the least width of the options column.
//
// Threads and locks: the requester runs on the caller's thread and holds no
// image lock while it waits for the user (the caller holds none either).
// Every preview is rendered on the image's thread, posted there; before the
// answer is acted on the requester waits until the previews queued so far
// have run, so that Cancel puts back every pixel and OK commits exactly the
// settings shown.
#pragma once

#include "host/exec/types.h"

struct Qv_Image;

// The preview button's user data.
constexpr ULONG Qv_ApplyModePreviewButton = 0x139A001E;
// The attribute the requester's fence fires on its marker object once the
// image's thread has run every preview queued before it.
constexpr ULONG Qv_ApplyModeFenceReached = 0x139A00F0;

ULONG Qv_DoApplyModeRequester(Qv_Image *image, CONST_STRPTR modeClass, CONST_STRPTR title, ULONG width);

// The context of one call; the event function gets its address.
struct Qv_ApplyModeStruct {
  ULONG content;         // the requester's content group
  ULONG action;          // the ApplyModeAction that carries the step
  ULONG mode;            // the effect mode
  ULONG mode_panel;      // its options panel
  ULONG view;            // the requester's image view (its group)
  ULONG preview_button;  // the eye toggle
  ULONG progress_bar;
  ULONG tools_group;     // stacked: page 0 button and magnifier, page 1 nothing
  Qv_Image *image;
  ULONG preview_on;      // 1 while the preview is shown
  IPTR image_notify[3];  // progress start, update, end
  IPTR mode_notify, button_notify;
  ULONG panel_column;    // the groups that hold the panel and the view
  ULONG view_frame;
};

// The geometry-memory id of a requester's title: a hash of its text,
// never 0, the same in every run.
ULONG Qv__RequesterIdOfTitle(CONST_STRPTR title);

// The requester's event function (notification callback form).
void Qv__ApplyModeEventFunc(IPTR context, ULONG source, ULONG attribute, IPTR *values);
