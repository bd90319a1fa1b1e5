// The scale requester: asks for an image's new width, height and
// resolution (in the program-wide measurement unit) and whether to scale
// smoothly, keep the proportions and scale the layers too. The scaling
// itself is Qv__ScaleImage (Vls/lib/convert/scale.h), whose flags it reads
// and writes.
//
//   ULONG w = image->width, h = image->height, flags = QvScale_Smooth;
//   Qv_DoScaleRequestor(image, &w, &h, &flags);   // asks, then scales
//
// The requester's tree is built and read apart from showing it, so that a
// caller (or a test) can drive the fields: Qv__BuildScaleRequester, set
// values, Qv__ReadScaleRequester.
//
// Proportions: with "Keep Proportions" on, a new width (each change as it
// is typed) sets the height to
// given height x width / given width (width at least 1), and a new height
// the width likewise, the given sizes being those the requester was opened
// with; a new resolution is handed to the width and height fields (their
// pixels stay, their lengths in the display unit follow). A re-entry count
// keeps the programmatic change from answering itself.
#pragma once

#include "host/exec/types.h"

struct Qv_Image;

struct Qv_ScaleRequester {
  ULONG root;                  // the requester's tree (a Group)
  ULONG width_edit, height_edit, resolution_edit;  // MeasurementEdits, user ids 0, 1, 2
  ULONG smooth, keep_proportions, scale_layers;    // CheckBoxes
  ULONG options;               // the group holding the check boxes
  ULONG given_width, given_height;
  LONG reentry;
};

// Builds the tree for width x height pixels at dpi dots per inch; the check
// boxes start as the flags say (smooth from QvScale_Smooth, layers on and
// hidden with QvScale_HideLayers, proportions on). 1, or 0 when it cannot be
// made (then nothing is left to dispose). The fields' notifications point
// at *r: it stays where it is until Qv__DisposeScaleRequester.
BOOL Qv__BuildScaleRequester(Qv_ScaleRequester *r, ULONG width, ULONG height, ULONG dpi, ULONG flags);
// The answers: width, height and resolution truncated to whole numbers;
// smooth sets QvScale_Smooth and clears QvScale_NotSmooth (off: the other
// way round); scale layers sets or clears QvScale_Layers. Other flag bits
// are kept.
void Qv__ReadScaleRequester(const Qv_ScaleRequester *r, ULONG *width, ULONG *height, ULONG *dpi,
                            ULONG *flags);
void Qv__DisposeScaleRequester(Qv_ScaleRequester *r);

// Shows the requester on the image base's screen; on Ok replaces the
// pointed values and returns 1, on Cancel 0 (the values stay).
ULONG Qv_ShowScaleRequestor(ULONG *width, ULONG *height, ULONG *dpi, ULONG *flags);
// Asks with the image's resolution; on Ok stores the resolution in the
// image and scales it as a step of its history (Qv__ScaleImageRecorded).
// The scale's result, or 0 on Cancel.
ULONG Qv_DoScaleRequestor(Qv_Image *image, ULONG *width, ULONG *height, ULONG *flags);
// Scales an image or a layer (QvScale_ flags) as an undoable step of its
// history: a TransformAction recorded and performed. Without the action
// class (no history yet) the image is scaled directly. 1 when scaled.
ULONG Qv__ScaleImageRecorded(Qv_Image *image, ULONG width, ULONG height, ULONG flags);
