// The depth requester and the recorded depth step (see DepthRequester.h).
#include "Vls/DepthRequester.h"

#include <algorithm>

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/NumericEdit.h"
#include "Qv/Requester.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/lib/convert/depth.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"

namespace {

// Asks for an image's gamma and converts the image between 8-bit and float. Showing the requester
// builds the tree, runs it, reads the field on Ok and disposes of the tree. The answer travels in
// the image's inv_gamma, which the conversion reads afterwards, so the asking has to come first.
constexpr char kTitle[] = "Convert to/from High Dynamic Range...";
constexpr char kExplanation[] =
    "Enter this Image's Gamma value (usually 2.2).\nSet to 1.0 if you wish to ignore Gamma considerations.";
constexpr LONG kDefaultWidth = 120;
constexpr float kMinGamma = 0.1f, kStep = 0.1f, kMaxGamma = 10.0f;
// The window remembers its place under this id (the explanation's text).
const ULONG kGeometryId = 0x44455054;  // "DEPT"

enum : ULONG { kToFloat = 128, kTo8Bit = 256 };

// Any depth other than 32 and 96 counts as 8-bit and is converted to float.
bool IsFloat(const Qv_Image *image) { return image->depth == 32 || image->depth == 96; }

// The step the transform action would perform.
BOOL ConvertNow(Qv_Image *image) {
  return IsFloat(image) ? Qv_ChangeImageDepthFromFloatTo8Bit(image, QvDepth_ConvertData, image->inv_gamma)
                        : Qv_ChangeImageDepthFrom8BitToFloat(image, QvDepth_ConvertData, image->inv_gamma);
}

}  // namespace

BOOL Qv__BuildDepthRequester(Qv_DepthRequester *r, float invGamma) {
  *r = Qv_DepthRequester{};
  // An inv_gamma of 0.5 shows as 2; zero, a negative value or a NaN fails the test and shows 2.2.
  const float gamma = invGamma > 0.0f ? 1.0f / invGamma : 2.2f;
  // The field's maximum grows with the gamma, so that an inv_gamma of 0.05 can still show its 20,
  // above the usual limit of 10.
  r->root = Qv_CreateObjects(
      0, Qv_TokenVGroup,
        Qv_TokenMultiLineLabel, kExplanation,
        Qv_TokenHGroup,
          Qv_TokenChild, "NumericEdit", Qv_TokenStoreHandle, &r->gamma, Qv_SetNumericFlags, 2,
            Qv_SetNumericFormat, "%g", Qv_SetNumericMin, Qv_FloatToULONG(kMinGamma),
            Qv_SetNumericMax, Qv_FloatToULONG(std::max(kMaxGamma, gamma)),
            Qv_SetNumericStep, Qv_FloatToULONG(kStep), Qv_SetNumericValue, Qv_FloatToULONG(gamma),
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  // Disposing here also zeroes both handles, so a failed build leaves none behind in the caller's
  // struct.
  if (!r->root || !r->gamma) {
    Qv__DisposeDepthRequester(r);
    return 0;
  }
  return 1;
}

float Qv__ReadDepthRequester(const Qv_DepthRequester *r) {
  return Qv_ULONGToFloat(Qv_DoMethod(r->gamma, Qv_GetNumericValue));
}

// Only the root is disposed of, since the gamma field is a child in its tree; its handle is of no
// use afterwards.
void Qv__DisposeDepthRequester(Qv_DepthRequester *r) {
  Qv_DisposeObject(r->root);
  *r = Qv_DepthRequester{};
}

// Changes no pixels: on Ok only inv_gamma is set, and on Cancel the image stays as it was.
ULONG Qv_ShowChangeImageDepthRequestor(Qv_Image *image) {
  if (!image) return 0;
  Qv_DepthRequester r;
  if (!Qv__BuildDepthRequester(&r, image->inv_gamma)) return 0;
  const ULONG screen = Qv_ImageBase ? Qv_ImageBase->Screen : 0;
  const ULONG ok = Qv_ShowRequester(kTitle, r.root, 0, screen, 0, Qv_SetWindowDefaultW, kDefaultWidth,
                                    Qv_SetWindowID, kGeometryId, QvTAG_Done);
  if (ok) {
    // The field's minimum keeps the gamma above 0.
    image->inv_gamma = 1.0f / std::max(Qv__ReadDepthRequester(&r), kMinGamma);
  }
  // Runs for Ok and Cancel alike, and only after the field has been read, because reading needs
  // the live object.
  Qv__DisposeDepthRequester(&r);
  return ok;
}

ULONG Qv_DoChangeImageDepthRequestor(Qv_Image *image) {
  if (!Qv_ShowChangeImageDepthRequestor(image)) return 0;
  return Qv__ChangeImageDepthImage(image);
}

ULONG Qv__ChangeImageDepthImage(Qv_Image *image) {
  if (!image) return 0;
  // The direction is fixed from the depth the image has now, before the step changes it.
  const ULONG action = Qv_CreateObject("TransformAction", Qv_SetActionImage, image,
                                       Qv_SetTransformActionFlags, IsFloat(image) ? kTo8Bit : kToFloat,
                                       QvTAG_Done);
  if (!action) return ConvertNow(image);  // no history yet: the step itself
  return Qv_RecordAndPerformOrWithdraw(image, action);
}
