// The crop, rotate, add-space and spell-check requesters. Each shows its
// content with Qv_ShowRequester on the caller's thread, holding no image
// lock while it waits, and records its effect as one step in the image's
// history.
//
// Transform flags (shared with the rotate commands): 1 smooth, 2 not
// smooth, 4 rotate all layers, 8 the target is a layer (on entry only: the
// all-layers box is not shown). The TransformAction gets the word as it is.
//
// The spell-check requester is built for the image information dialog but
// offered nowhere: nothing in the program checks spelling. Its buttons do
// nothing and the caller's text is never changed.
#pragma once

#include "host/exec/types.h"

struct Qv_Image;

enum : ULONG {
  Qv_TransformSmooth = 1,
  Qv_TransformNotSmooth = 2,
  Qv_TransformAllLayers = 4,
  Qv_TransformLayerTarget = 8,
};

// Fill choices of the add-space requester.
enum : ULONG {
  Qv_AddSpaceNoFill = 0,
  Qv_AddSpaceWhite = 1,
  Qv_AddSpacePaintColour = 2,
};

// ---- add space -----------------------------------------------------------------

struct Qv_AddSpaceRequester {
  ULONG root;
  ULONG left, top, right, bottom;  // numeric fields, pixels
  ULONG fill;                      // the pop-up list of fill choices
};
bool Qv__BuildAddSpaceReq(Qv_AddSpaceRequester *r);
// Amounts as left, top, right, bottom; negative ones count as 0.
void Qv__ReadAddSpaceReq(const Qv_AddSpaceRequester *r, LONG amounts[4], ULONG *fill);
// Adds the space as one "Add Space" step: the step's result; 0 when all
// four amounts are 0 or the step cannot be made.
ULONG Qv__AddSpace(Qv_Image *image, const LONG amounts[4], ULONG fill);
ULONG Qv_DoAddSpaceReq(Qv_Image *image);

// ---- rotate ----------------------------------------------------------------------

struct Qv_RotateRequester {
  ULONG root;
  ULONG angle;       // the Angle gadget
  ULONG all_layers;  // check boxes
  ULONG smooth;
};
bool Qv__BuildRotateReq(Qv_RotateRequester *r, ULONG flags);
// The answers of OK: the angle turned the other way, and the flags with
// the two boxes written into them.
void Qv__ReadRotateReq(const Qv_RotateRequester *r, LONG *angle, ULONG *flags);
// 1 for OK (width and height set to 0, the angle and the flags written),
// 0 for Cancel or failure (nothing written).
ULONG Qv_ShowTransformRequestor(LONG *width, LONG *height, LONG *x, LONG *y, LONG *angle, LONG *value1,
                                LONG *value2, ULONG *flags);
// The requester, then the step: 0 when cancelled.
ULONG Qv_DoTransformRequestor(Qv_Image *image, LONG *width, LONG *height, LONG *x, LONG *y, LONG *angle,
                              LONG *value1, LONG *value2, ULONG *flags);
// A "TransformAction" turning the image by `angle` whole degrees with the
// flags, recorded and performed: the perform's result, 0 without an image
// or an action. A turn that is stopped or fails changes nothing and leaves
// no step in the history. Size, offsets and the two values are not used.
ULONG Qv__TransformImage(Qv_Image *image, LONG width, LONG height, LONG x, LONG y, LONG angle, LONG value1,
                         LONG value2, ULONG flags);

// ---- crop -------------------------------------------------------------------------

// The crop tool over a view of the image; OK applies the rectangle drawn.
// The tool that was current before is current again afterwards. 1 for OK.
ULONG Qv_DoCropRequester(Qv_Image *image);

// ---- spell check ---------------------------------------------------------------------

struct Qv_SpellCheckRequester {
  ULONG root;
  ULONG label, text, ignore, ignore_all, add, suggestions;
};
// The content: the label, a copy of the string edit's text, the buttons
// and the suggestions list.
bool Qv__BuildSpellCheckReq(Qv_SpellCheckRequester *r, ULONG stringEdit, CONST_STRPTR label);
// Shows it; always 0.
ULONG Qv_ShowSpellCheckReq(ULONG unused, ULONG stringEdit, CONST_STRPTR label);
