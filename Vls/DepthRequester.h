// The depth requester and the recorded step of converting an image between
// 8-bit and float ("Convert to/from High Dynamic Range..."): asks for the
// image's gamma, then records and performs a transform action whose step
// calls the converters of Vls/lib/convert/depth.h.
//
// Until the history's TransformAction class is there, the step is done
// directly (and is not undoable).
#pragma once

#include "host/exec/types.h"

struct Qv_Image;

// The requester's tree: the explanation and the gamma field.
struct Qv_DepthRequester {
  ULONG root;    // a Group
  ULONG gamma;   // NumericEdit in float mode, "%g", minimum 0.1, step 0.1
};

// Builds the tree with the gamma 1 / invGamma; 1, or 0 when it cannot be made.
BOOL Qv__BuildDepthRequester(Qv_DepthRequester *r, float invGamma);
// The gamma the field holds.
float Qv__ReadDepthRequester(const Qv_DepthRequester *r);
void Qv__DisposeDepthRequester(Qv_DepthRequester *r);

// Shows the requester for the image; on Ok the image's inv_gamma becomes
// 1 / the entered gamma. The requester's answer (1 Ok, 0 Cancel).
ULONG Qv_ShowChangeImageDepthRequestor(Qv_Image *image);
// Asks, then on Ok converts (Qv__ChangeImageDepthImage); 0 on Cancel.
ULONG Qv_DoChangeImageDepthRequestor(Qv_Image *image);
// Records and performs the conversion: to float for depth 8 or 24, to
// 8-bit for a float image, with the image's inv_gamma. The step's result;
// 0 for a null image.
ULONG Qv__ChangeImageDepthImage(Qv_Image *image);
