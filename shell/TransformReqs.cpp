// The crop, rotate, add-space and spell-check requesters (see
// TransformReqs.h).
#include "shell/TransformReqs.h"

#include <algorithm>

#include "Qv/Angle.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CheckBox.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/NumericEdit.h"
#include "Qv/PopUpList.h"
#include "Qv/Requester.h"
#include "Qv/Root.h"
#include "Qv/StringEdit.h"
#include "Qv/Window.h"
#include "Vls/Tools/CropTool.h"
#include "Vls/Tools/RootTool.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/currenttool.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "shell/ApplyModeReq.h"
#include "shell/RequesterView.h"

namespace {

// Runs the requesters that crop, turn or enlarge an image, and one that shows text for a spell
// check. Rotate and add space follow one path: build a tree, show it modally, read the fields into
// plain variables, dispose the tree, then record an action on the image. Crop instead puts a live
// tool and an image view into the requester, makes that tool current while the user works and
// applies it on OK. Trees are read before they are disposed, and objects lent to a tree are taken
// out of it first.
constexpr ULONG kGroupFrameLabelled = 3;
// Limits both what the number fields accept and what Amount returns.
constexpr LONG kMaxAmount = 100000;
constexpr ULONG kSpellTextChars = 4096;

ULONG RequesterScreen() { return Qv_ImageBase ? Qv_ImageBase->Screen : 0; }
ULONG Spacing() { return Qv_GetGlobalData()->DialogBorder; }

// A requester with OK and Cancel, remembered by its title.
ULONG Show(CONST_STRPTR title, ULONG content, ULONG defaultWidth) {
  // The flags argument is 0, so the content survives OK and Cancel alike; the callers read it
  // afterwards and must dispose it.
  return Qv_ShowRequester(title, content, 2, RequesterScreen(), 0, Qv_SetWindowID, Qv__RequesterIdOfTitle(title),
                          Qv_SetWindowDefaultW, defaultWidth, QvTAG_Done);
}

// Clamps whatever the field answers, so later sums start from a bounded number: -20 becomes 0 and
// 250000 becomes 100000.
LONG Amount(ULONG field) { return std::clamp<LONG>(Qv_WordToLONG(Qv_DoMethod(field, Qv_GetNumericValue)), 0, kMaxAmount); }

// Takes the index of the pop-up list's entry. Index 0, labelled black, and unknown values both
// fall to the default, which is black.
ULONG FillColour(ULONG fill) {
  switch (fill) {
    case Qv_AddSpaceWhite: return 0xFFFFFF;
    // The paint colour is looked up when the step is made, after the requester has closed.
    case Qv_AddSpacePaintColour: return Qv_ReadGlobalColour(Qv_ImageBase);
    default: return 0;
  }
}

}  // namespace

// ---- add space -----------------------------------------------------------------

#define QV_AMOUNT_ROW(text, handle)                                                                        \
  Qv_TokenHGroup, Qv_TokenFreeLabel, (text), Qv_SpaceHFill, Qv_TokenNumericEdit, Qv_SetNumericMin, 0,         \
      Qv_SetNumericMax, kMaxAmount, Qv_SetNumericValue, 0, Qv_TokenStoreHandle, (handle), Qv_TokenEnd,       \
      Qv_TokenEnd

bool Qv__BuildAddSpaceReq(Qv_AddSpaceRequester *r) {
  *r = {};
  // The order of the list's labels is part of the contract: black, white and paint colour sit at
  // 0, 1 and 2, the values of the Qv_AddSpace constants that FillColour tests.
  r->root = Qv_CreateObjects(0,
      Qv_TokenVGroup,
        Qv_TokenHGroup,
          Qv_TokenSpaceSize, 14,
          Qv_TokenVGroup,
            QV_AMOUNT_ROW(Qv_GetCatalogString(kTextLeft), &r->left),
            QV_AMOUNT_ROW(Qv_GetCatalogString(kTextTop), &r->top),
            QV_AMOUNT_ROW(Qv_GetCatalogString(kTextRight), &r->right),
            QV_AMOUNT_ROW(Qv_GetCatalogString(kTextBottom), &r->bottom),
            Qv_SpaceVGap, Spacing(),
            Qv_TokenLabel, Qv_GetCatalogString(kTextColour),
            Qv_TokenChild, "PopUpList", Qv_TokenStoreHandle, &r->fill,
              Qv_TokenLabel, Qv_GetCatalogString(kTextBlack),
              Qv_TokenLabel, Qv_GetCatalogString(kTextWhite),
              Qv_TokenLabel, Qv_GetCatalogString(kTextPaintColour),
            Qv_TokenEnd,
            Qv_TokenSpaceSize, 2,
          Qv_TokenEnd,
          Qv_TokenSpaceSize, 14,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  // A tree that lacks one of its fields is given up as a whole, because Qv__ReadAddSpaceReq asks
  // each handle without testing it.
  if (!r->root || !r->left || !r->top || !r->right || !r->bottom || !r->fill) {
    Qv_DisposeObject(r->root);
    *r = {};
    return false;
  }
  Qv_DoMethod(r->fill, Qv_SetActivePage, 0);
  return true;
}

// The order left, top, right, bottom is the one Qv__AddSpace indexes by; the two must change
// together.
void Qv__ReadAddSpaceReq(const Qv_AddSpaceRequester *r, LONG amounts[4], ULONG *fill) {
  amounts[0] = Amount(r->left);
  amounts[1] = Amount(r->top);
  amounts[2] = Amount(r->right);
  amounts[3] = Amount(r->bottom);
  *fill = ULONG(Qv_DoMethod(r->fill, Qv_GetActivePage));
}

// Adds space by cropping to a rectangle larger than the image, with the area outside the old
// picture given the fill colour.
ULONG Qv__AddSpace(Qv_Image *image, const LONG amounts[4], ULONG fill) {
  // With nothing to add the rectangle would equal the image, so no action is created and the
  // history gets no empty step.
  if (!image || std::all_of(amounts, amounts + 4, [](LONG a) { return a <= 0; })) return 0;
  // For an 800 by 600 image and amounts 10, 20, 30, 40 the rectangle runs from (-10, -20) to (830,
  // 640), which is 840 by 660. A negative amount counts as 0, so a side never moves inwards.
  const LONG left = std::max<LONG>(amounts[0], 0), top = std::max<LONG>(amounts[1], 0);
  const LONG right = LONG(image->width) + std::max<LONG>(amounts[2], 0);
  const LONG bottom = LONG(image->height) + std::max<LONG>(amounts[3], 0);
  const ULONG action = Qv_CreateObject("CropAction", Qv_SetActionImage, image);
  if (!action) return 0;
  Qv_DoMethod(action, Qv_SetCropActionFillColour, FillColour(fill));
  // The corners go round the rectangle from the top left by way of the top right; each is added as
  // a separate point.
  const LONG corners[4][2] = {{-left, -top}, {right, -top}, {right, bottom}, {-left, bottom}};
  for (const auto &c : corners) {
    TagItem point[] = {{Qv_SetActionX, qv::ToWord(c[0])}, {Qv_SetActionY, qv::ToWord(c[1])}, {QvTAG_Done, 0}};
    Qv_DoMethod(action, Qv_AddActionPoint, point);
  }
  Qv_DoMethod(action, Qv_SetActionQualifier, 1);
  return Qv_RecordAndPerformAction(image, action);
}

ULONG Qv_DoAddSpaceReq(Qv_Image *image) {
  if (!image) return 0;
  Qv_AddSpaceRequester r;
  if (!Qv__BuildAddSpaceReq(&r)) return 0;
  const ULONG ok = Show(Qv_GetCatalogString(kTextAddSpace), r.root, 100);
  LONG amounts[4] = {};
  ULONG fill = 0;
  // Read before the tree is disposed, and also after Cancel, where the values are simply dropped.
  Qv__ReadAddSpaceReq(&r, amounts, &fill);
  Qv_DisposeObject(r.root);
  return ok ? Qv__AddSpace(image, amounts, fill) : 0;
}

// ---- rotate ----------------------------------------------------------------------

bool Qv__BuildRotateReq(Qv_RotateRequester *r, ULONG flags) {
  *r = {};
  r->root = Qv_CreateObjects(0,
      Qv_TokenVGroup,
        Qv_TokenVGroup, Qv_SetGroupFrame, kGroupFrameLabelled, Qv_SetGroupBorder, Spacing(),
            Qv_SetLabel, Qv_GetCatalogString(kTextRotate),
          Qv_TokenChild, "Angle", Qv_SetAngle, 0, Qv_TokenStoreHandle, &r->angle, Qv_TokenEnd,
        Qv_TokenEnd,
        Qv_TokenVGroup, Qv_SetGroupFrame, kGroupFrameLabelled, Qv_SetGroupBorder, Spacing(),
            Qv_SetLabel, Qv_GetCatalogString(kTextOptions), Qv_SetGroupSpacing, 2,
          Qv_TokenChild, "CheckBox", Qv_SetLabel, Qv_GetCatalogString(kTextRotateAllLayers),
              Qv_SetCheckBoxState, (flags & Qv_TransformAllLayers) ? 1 : 0, Qv_TokenStoreHandle, &r->all_layers,
          Qv_TokenEnd,
          Qv_TokenChild, "CheckBox", Qv_SetLabel, Qv_GetCatalogString(kTextSmoothRotate),
              Qv_SetCheckBoxState, (flags & Qv_TransformSmooth) ? 1 : 0, Qv_TokenStoreHandle, &r->smooth,
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  // Both check boxes are required even when one is about to be hidden, since Qv__ReadRotateReq
  // asks each for its state.
  if (!r->root || !r->angle || !r->all_layers || !r->smooth) {
    Qv_DisposeObject(r->root);
    *r = {};
    return false;
  }
  // The box is hidden, not left out: it keeps the state given by `flags`, so reading it back
  // returns the all-layers bit as it came in.
  if (flags & Qv_TransformLayerTarget) Qv_DoMethod(r->all_layers, Qv_HideObjectNested);
  return true;
}

// The angle is taken as a signed 16-bit value before it is negated, so a gadget at 90 gives -90
// and one at -45 gives 45.
void Qv__ReadRotateReq(const Qv_RotateRequester *r, LONG *angle, ULONG *flags) {
  // The gadget turns anticlockwise; the image turns by the opposite.
  *angle = -LONG(WORD(Qv_DoMethod(r->angle, Qv_GetAngle)));
  // Setting one smoothing bit clears the other, so exactly one is set afterwards. Bits without a
  // box pass through: flags 9 with smooth off and all layers on become 10, then 14, with the
  // layer-target bit 8 kept.
  if (Qv_DoMethod(r->smooth, Qv_GetCheckBoxState))
    *flags = (*flags | Qv_TransformSmooth) & ~ULONG(Qv_TransformNotSmooth);
  else
    *flags = (*flags | Qv_TransformNotSmooth) & ~ULONG(Qv_TransformSmooth);
  if (Qv_DoMethod(r->all_layers, Qv_GetCheckBoxState))
    *flags |= Qv_TransformAllLayers;
  else
    *flags &= ~ULONG(Qv_TransformAllLayers);
}

// `flags` is input as well as output: it sets the boxes at the start. The unnamed parameters are
// neither read nor written.
ULONG Qv_ShowTransformRequestor(LONG *width, LONG *height, LONG *, LONG *, LONG *angle, LONG *, LONG *,
                                ULONG *flags) {
  Qv_RotateRequester r;
  if (!Qv__BuildRotateReq(&r, *flags)) return 0;
  const ULONG ok = Show(Qv_GetCatalogString(kTextRotate), r.root, 120);
  // The caller's variables are written on OK alone, so after Cancel they still hold what was
  // passed in.
  if (ok) {
    *width = *height = 0;
    Qv__ReadRotateReq(&r, angle, flags);
  }
  Qv_DisposeObject(r.root);
  return ok ? 1 : 0;
}

ULONG Qv__TransformImage(Qv_Image *image, LONG, LONG, LONG, LONG, LONG angle, LONG, LONG, ULONG flags) {
  if (!image) return 0;
  const ULONG action = Qv_CreateObject("TransformAction", Qv_SetActionImage, image);
  if (!action) return 0;
  Qv_DoMethod(action, Qv_SetActionRotation, angle);
  Qv_DoMethod(action, Qv_SetTransformActionFlags, flags);
  // Unlike add space, this goes through the variant that withdraws the step when the turn does not
  // complete.
  return Qv_RecordAndPerformOrWithdraw(image, action);
}

// Each of the eight pointers must be valid and its variable set, because after OK all of them are
// read, including the four the requester leaves untouched.
ULONG Qv_DoTransformRequestor(Qv_Image *image, LONG *width, LONG *height, LONG *x, LONG *y, LONG *angle,
                              LONG *value1, LONG *value2, ULONG *flags) {
  if (!Qv_ShowTransformRequestor(width, height, x, y, angle, value1, value2, flags)) return 0;
  return Qv__TransformImage(image, *width, *height, *x, *y, *angle, *value1, *value2, *flags);
}

// ---- crop -------------------------------------------------------------------------

ULONG Qv_DoCropRequester(Qv_Image *image) {
  if (!image) return 0;
  const ULONG tool = Qv_CreateObject("CropTool");
  if (!tool) return 0;
  // The tool's fields, the magnifier and the unit above the view.
  Qv_DoMethod(tool, Qv_CropToolBuildEdits);
  // The edits belong to the tool and are only lent to the requester. 0 is accepted and gives a
  // requester with the view alone.
  const ULONG edits = ULONG(Qv_DoMethod(tool, Qv_GetToolOptions));
  const ULONG view = Qv_AllocImageViewForRequester(image);
  ULONG frame = 0;
  const ULONG content = view ? Qv_CreateObjects(0, Qv_TokenVGroup, Qv_SetGroupFrame, 2, Qv_TokenStoreHandle,
                                                &frame, Qv_TokenEnd, 0)
                             : 0;
  // Added before the view, which places the fields above it.
  const bool placed = content && (!edits || Qv_DoMethod(frame, Qv_AddTail, edits));
  if (!placed || !Qv_DoMethod(frame, Qv_AddTail, view)) {
    // Reached with `placed` true when adding the view failed; the edits leave the frame first, so
    // that disposing the content does not take the tool's objects with it.
    if (placed && edits) Qv_DoMethod(frame, Qv_Remove, edits);
    Qv_DisposeObject(content);
    Qv_FreeImageViewForRequester(view);
    Qv_DisposeObject(tool);
    return 0;
  }
  // Must be asked before the crop tool is selected, or it would answer with the crop tool itself.
  const ULONG previous = Qv_CurrentTool();
  // Pointer input in the requester's view now drives the crop rectangle.
  Qv_DoMethod(tool, Qv_SelectObject, 0);
  const ULONG ok = Show(Qv_GetCatalogString(kTextCrop), content, 120);
  // Applied while the crop tool is still selected and alive, before the previous tool returns.
  if (ok) Qv_DoMethod(tool, Qv_CropToolApply);
  // The crop tool is disposed below, so it must not stay current: the earlier tool takes its place
  // or, if there was none, it is deselected.
  if (previous)
    Qv_DoMethod(previous, Qv_SelectObject, 0);
  else
    Qv_DoMethod(tool, Qv_DeselectObject, 0);
  // The fields go with the tool, the view with its record.
  if (edits) Qv_DoMethod(frame, Qv_Remove, edits);
  // The view has to leave the frame before the content is disposed, because
  // Qv_FreeImageViewForRequester releases it afterwards.
  Qv_DoMethod(frame, Qv_Remove, view);
  Qv_DisposeObject(content);
  Qv_FreeImageViewForRequester(view);
  Qv_DisposeObject(tool);
  // The image's own views were not current while the requester's was:
  // they take the new size now.
  if (ok) Qv_ModifiedImageFormat(image);
  return ok ? 1 : 0;
}

// ---- spell check ---------------------------------------------------------------------

bool Qv__BuildSpellCheckReq(Qv_SpellCheckRequester *r, ULONG stringEdit, CONST_STRPTR label) {
  *r = {};
  r->root = Qv_CreateObjects(0,
      Qv_TokenVGroup, Qv_SetGroupBorder, 3,
        Qv_TokenLabel, label ? label : "", Qv_TokenStoreHandle, &r->label,
        Qv_TokenStringEdit, Qv_SetStringEditFlags, Qv_StringEditMultiLine,
            Qv_SetStringEditMaxChars, kSpellTextChars, Qv_TokenStoreHandle, &r->text,
        Qv_TokenEnd,
        Qv_TokenSpaceSize, 2,
        Qv_TokenHGroup, Qv_SetGroupSpacing, 4,
          Qv_TokenChild, "Button", Qv_TokenLabel, "Ignore", Qv_TokenStoreHandle, &r->ignore, Qv_TokenEnd,
          Qv_TokenChild, "Button", Qv_TokenLabel, "Ignore All", Qv_TokenStoreHandle, &r->ignore_all, Qv_TokenEnd,
          Qv_TokenChild, "Button", Qv_TokenLabel, "Add", Qv_TokenStoreHandle, &r->add, Qv_TokenEnd,
        Qv_TokenEnd,
        Qv_TokenLabel, "Suggestions",
        Qv_TokenChild, "ListTree", Qv_TokenStoreHandle, &r->suggestions, Qv_TokenEnd,
        Qv_SpaceVFill,
      Qv_TokenEnd, 0);
  // The label and the three buttons are not tested here, so code that comes to use their handles
  // must check them for 0.
  if (!r->root || !r->text || !r->suggestions) {
    Qv_DisposeObject(r->root);
    *r = {};
    return false;
  }
  // Without a string edit, or when it answers with a null text, the field starts empty.
  const auto *text = stringEdit ? Qv_WordToPtr<const char>(Qv_DoMethod(stringEdit, Qv_GetStringEditText)) : nullptr;
  Qv_DoMethod(r->text, Qv_SetStringEditText, text ? text : "");
  return true;
}

ULONG Qv_ShowSpellCheckReq(ULONG, ULONG stringEdit, CONST_STRPTR label) {
  Qv_SpellCheckRequester r;
  if (!Qv__BuildSpellCheckReq(&r, stringEdit, label)) return 0;
  // Qv_RequesterDisposeAfter hands the tree to the requester, so `r` must not be used or disposed
  // after this call. No window id is passed, unlike in Show.
  Qv_ShowRequester("Spell Check...", r.root, 1, RequesterScreen(), Qv_RequesterDisposeAfter, Qv_SetWindowDefaultW, 290,
                   Qv_SetWindowDefaultH, 330, QvTAG_Done);
  return 0;
}
