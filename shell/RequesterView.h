// The image view a requester embeds: an ImageView of the image inside a
// scrolling VirtualGroup, made the image's current view for as long as it
// exists, so that the image's redraws (a preview, the crop rectangle) go to
// the requester.
//
// The view has no window of its own: an unopened Window object stands in
// for one, which tells the view that it is shown (so that it redraws and
// takes pointer input) while the group sits in the requester's window.
//
// Qv_AllocImageViewForRequester(image): the group to add to the
// requester's content (its user data is the record below), or 0.
// Qv_FreeImageViewForRequester(group): the image gets its previous current
// view back; the group (taken out of its parent by the caller) goes with
// the view. Both run on the requester's thread; neither waits for input.
// Each has the image's current view, once made or given back, tell its zoom
// to the zoom fields (the toolbar's, a requester's magnifier).
#pragma once

#include "host/exec/types.h"

struct Qv_Image;
struct Qv_ImageView;

struct Qv_RequesterView {
  ULONG group;                  // what the caller adds: the scrolling group held open
  ULONG virtual_group;          // the VirtualGroup that scrolls the view
  ULONG view_object;            // the ImageView
  ULONG window;                 // the stand-in Window (never opened)
  Qv_ImageView *view;           // the view's record
  Qv_ImageView *previous_view;  // the image's current view before
};

ULONG Qv_AllocImageViewForRequester(Qv_Image *image);
void Qv_FreeImageViewForRequester(ULONG group);
// The record of a group made above; null for anything else.
Qv_RequesterView *Qv__RequesterViewOf(ULONG group);
