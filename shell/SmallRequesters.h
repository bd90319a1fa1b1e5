// The shell's small modal boxes: the about box and the snap-to-grid
// requester of the main menu, and the start-up requester that the program
// exports for other modules. The out-of-memory box is Qv_OutOfMemory
// (shell/hooks.h). Each is built, shown on the image base's screen with the
// toolkit's modal requester and disposed in one call.
#pragma once

#include "host/exec/types.h"

// The about box (Ok only).
void Qv__AboutVellichrome();

// The snap grid: width, height and x and y offsets in the program-wide
// measurement unit (stored in pixels). 1 when the user chose Ok and the
// grid was changed, 0 when cancelled or the requester could not be made.
ULONG Qv_ShowSnapToGridReq();

// The snap grid requester's tree, built and read apart from showing it.
struct Qv_SnapGridRequester {
  ULONG root;
  ULONG width_edit, height_edit, x_edit, y_edit, resolution_edit;
};
// Builds the tree from the image base's grid; 1, or 0 with nothing left.
ULONG Qv__BuildSnapGridReq(Qv_SnapGridRequester *r);
// Stores the fields into the image base's grid, in pixels truncated toward
// zero; width and height are at least 1, offsets are not limited.
void Qv__ReadSnapGridReq(const Qv_SnapGridRequester *r);

// The welcome requester: "Create a New Image" (the new-image requester),
// "Open an Existing Image" (the file requester), "Browse for Images" (the
// program's own file requester with thumbnails) and "Capture a Screen
// Grab". A button queues its command to the root image's thread and closes
// the requester. 1 when it was closed with Ok or a button, else 0.
ULONG Qv_ShowStartupReq();

// The commands of the start-up requester's buttons, in their order.
enum Qv_StartupChoice : ULONG {
  Qv_StartupNewImage = 1,
  Qv_StartupOpenImage,
  Qv_StartupBrowse,
  Qv_StartupScreenGrab,
};
// Queues the command of a choice to the root image; 1 when queued.
ULONG Qv__QueueStartupChoice(ULONG choice);
