// The command dispatcher; see MenuFunc.h.
#include "shell/MenuFunc.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/Requester.h"
#include "Qv/Screen.h"
#include "Qv/Window.h"
#include "Vls/DepthRequester.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/Actions/actionparts.h"
#include "Vls/ImageView.h"
#include "Vls/UnsavedImages.h"
#include "Vls/Qv/AssembleHDR.h"
#include "Vls/Qv/BatchProcess.h"
#include "Vls/Qv/PageSetup.h"
#include "Vls/Qv/colourmanagement.h"
#include "Vls/Qv/histogramrequester.h"
#include "Vls/Qv/printing.h"
#include "Vls/Qv/scanner.h"
#include "Vls/PlugIns/UndoRedoPlugin.h"
#include "Vls/ScaleRequester.h"
#include "Vls/lib/convert/scale.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imageids.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/compose/below.h"
#include "Vls/lib/compose/blit.h"
#include "shell/ApplyModeReq.h"
#include "shell/FileOpener.h"
#include "shell/ImageInfoReq.h"
#include "shell/SaveForWeb.h"
#include "shell/UpdateCheck.h"
#include "shell/NewImageReq.h"
#include "shell/SmallRequesters.h"
#include "shell/TransformReqs.h"
#include "shell/help.h"
#include "shell/mainmenu.h"

namespace {

void CaptureHDR();

constexpr ULONG kScaleLayer = 8;        // the scale requester works on a layer

// The objects a command may act on, pinned for the command's run.
struct Targets {
  Qv_ImageRef image, layer, paint, target;
};

Qv_ImageRef Pin(const Qv_Image *record) {
  return record ? Qv_ImageFromHandle(Qv_GetImageHandle(record)) : Qv_ImageRef();
}

// Reads A's current and paint layers and the menu's target under A's
// shared lock, pins them and lets the lock go.
Targets FindTargets(Qv_MenuTarget kind) {
  Targets t;
  t.image = Qv_PinActiveImage();
  if (!t.image) return t;
  Qv_ImageLockGuard locked(t.image.get(), QvImageLock_Shared);
  if (!locked) {
    t.image.Reset();
    return t;
  }
  const Qv_Image *a = t.image.get();
  t.layer = Pin(a->current_layer);
  t.paint = Pin(a->paint_layer);
  switch (kind) {
    case Qv_MenuTarget::Image: t.target = Pin(a); break;
    case Qv_MenuTarget::Layer: t.target = Pin(a->current_layer); break;
    case Qv_MenuTarget::Alpha: t.target = Pin(a->paint_layer ? a->paint_layer->alpha_image : nullptr); break;
    case Qv_MenuTarget::Secondary:
      t.target = Pin(a->paint_layer ? a->paint_layer->secondary_image : nullptr);
      break;
  }
  return t;
}

// The "are you sure" question, asked only when the preference is on.
bool Confirmed(const Qv_CatalogText &question) { return Qv__ConfirmCloseImage(nullptr, question); }

void PostToRoot(ULONG method) {
  if (Qv_ImageBase && Qv_ImageBase->RootImage) Qv_DoAsyncImageMethod(Qv_ImageBase->RootImage, method, 0);
}

// Runs a modal window class ("AssembleHDR", "BatchProcess") once.
void RunModalObject(const char *className, ULONG method) {
  if (const ULONG object = Qv_CreateObject(className)) {
    Qv_DoMethod(object, method);
    Qv_DisposeObject(object);
  }
}

void Revert(Qv_ImageRef target) {
  if (!target || !target->path[0]) return;
  if (!Qv__ConfirmRevertImage(target.get())) return;
  char *path = strdup(target->path);
  if (!path) return;
  // The image goes once its file is known to open again: the reopened
  // image replaces it, and a file that no longer opens leaves it.
  Qv_Image *reopened = Qv__LoadImage(path, nullptr, 0, 0);
  if (reopened) {
    Qv_Image *old = target.get();
    target.Reset();
    Qv_DisposeImageObject(old);
  }
  std::free(path);
}

// One question for them all: the images with unsaved changes by name, or
// else the plain question when the preference asks for it; then every
// image goes without another.
void CloseAll() {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return;
  ObtainSemaphore(&base->ListLock);
  const bool any = first_image(base) != nullptr;
  ReleaseSemaphore(&base->ListLock);
  if (!any) return;
  const std::string unsaved = Qv__UnsavedImagesQuestion(Qv_GetCatalogString(kTextCloseAllUnsaved));
  if (unsaved.empty() ? !Confirmed(kTextDoYouReallyWantToCloseAllImages)
                      : Qv_MessageBoxA("Vellichrome", unsaved.c_str(), Qv_MessageOkCancel) != 1)
    return;
  // One image at a time, taken from the list afresh; a pass that closes
  // nothing ends the loop.
  for (;;) {
    ObtainSemaphore(&base->ListLock);
    Qv_ImageRef first = Pin(first_image(base));
    ReleaseSemaphore(&base->ListLock);
    if (!first) break;
    Qv_Image *record = first.get();
    first.Reset();
    Qv_DisposeImageObject(record);
    ObtainSemaphore(&base->ListLock);
    const bool stayed = first_image(base) == record;
    ReleaseSemaphore(&base->ListLock);
    if (stayed) break;
  }
}

void Scale(Qv_Image *target, bool layer, ULONG width, ULONG height, bool ask) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  ULONG flags = base ? base->ScaleFlags : 0;
  if (layer) flags |= kScaleLayer;
  if (ask) {
    Qv_DoScaleRequestor(target, &width, &height, &flags);
    if (base) base->ScaleFlags = flags & ~kScaleLayer;
    return;
  }
  Qv__ScaleImageRecorded(target, width, height, flags);
}

ULONG ScaleFlags() { return Qv_ImageBase ? Qv_ImageBase->ScaleFlags : 0; }

void Transform(Qv_Image *target, bool layer) {
  LONG width = LONG(target->width), height = LONG(target->height), x = 0, y = 0, angle = 0, value1 = 0, value2 = 0;
  ULONG flags = ScaleFlags() | (layer ? kScaleLayer : 0);
  Qv_DoTransformRequestor(target, &width, &height, &x, &y, &angle, &value1, &value2, &flags);
}

// A quarter or half turn moves whole pixels: never smoothed.
void Rotate(Qv_Image *target, LONG angle) {
  Qv__TransformImage(target, 0, 0, 0, 0, angle, 0, 0, (ScaleFlags() & ~ULONG(QvScale_Smooth)) | QvScale_NotSmooth);
}

// A whole image's fill is a step of its history, which undo takes back; a
// layer's is not.
void Fill(const Targets &t, ULONG rgb) {
  Qv_Image *target = t.target.get();
  if (target->kind == QvImageKind_Image) {
    if (const ULONG action = Qv_CreateObject("FillImageAction", Qv_SetFillActionOperand, rgb, QvTAG_Done)) {
      Qv_DoMethod(action, Qv_SetActionLayer, target);
      Qv_DoMethod(action, Qv_SetActionName, Qv_GetCatalogString(kTextClear));
      Qv_RecordAndPerformAction(target, action);
      return;
    }
  }
  Qv_DoImageMethod(target, Qv_FillLayerData, rgb);
  Qv_DoImageMethod(t.layer.get(), Qv_FillLayerData, 0);
}

ULONG GlobalColourBGR() { return Qv_ReadGlobalColour(Qv_ImageBase); }

// Every view of every image drawn again, the images pinned while the list
// lock is held and drawn after it is let go.
void RedrawEveryImage() {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return;
  std::vector<Qv_ImageRef> images;
  ObtainSemaphore(&base->ListLock);
  for (Qv_Image *image = first_image(base); image; image = next_image(image)) images.push_back(Pin(image));
  ReleaseSemaphore(&base->ListLock);
  for (const Qv_ImageRef &image : images) Qv_RedrawImageViews(image.get());
}

// The grid is shown on the views and the tools snap to it.
void ToggleGrid() {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return;
  base->ShowGrid = base->ShowGrid ? 0 : 1;
  Qv_SetMenuCommandChecked(MENU_SHOW_GRID, base->ShowGrid != 0);
  RedrawEveryImage();
}

void ToggleLayerShown(Qv_Image *layer) {
  const bool shown = layer->visible != 0;
  Qv_DoImageMethod(layer, shown ? Qv_HideLayer : Qv_ShowLayer);
  Qv_SetMenuCommandLabel(MENU_SHOW_HIDE_LAYER, shown ? Qv_GetCatalogString(kTextShowLayer)
                                                     : Qv_GetCatalogString(kTextHideLayer));
}

void TogglePreserveTransparency(Qv_Image *layer) {
  const bool on = Qv_DoImageMethod(layer, Qv_GetPreserveTransparency) == 0;
  Qv_DoImageMethod(layer, Qv_SetPreserveTransparency, ULONG(on));
  Qv_SetMenuCommandChecked(MENU_PRESERVE_TRANSPARENCY, on);
}

void ToggleView(Qv_Image *target) {
  Qv_ImageView *view = target->current_view.load();
  if (!view) return;
  const bool open = view->window_open != 0;
  Qv_DoImageMethod(target, open ? Qv_HideImageView : Qv_ActivateImageView);
  Qv_SetMenuCommandLabel(MENU_VIEW_MODE, open ? Qv_GetCatalogString(kTextShowView)
                                              : Qv_GetCatalogString(kTextHideView));
}

bool FileCommand(ULONG id) {
  switch (id) {
    case MENU_NEW: Qv_QueueNewImage(); return true;
    case MENU_OPEN: PostToRoot(Qv_OpenImage); return true;
    case MENU_BROWSE: PostToRoot(Qv_OpenImageBrowse); return true;
    case MENU_OPEN_SEQUENCE: PostToRoot(Qv_OpenImageFlagged); return true;
    case MENU_ASSEMBLE_HDR: RunModalObject("AssembleHDR", Qv_DoAssembleHDR); return true;
    case MENU_BATCH: RunModalObject("BatchProcess", Qv_DoBatchProcess); return true;
    case MENU_SCREEN_GRAB: Qv_QueueScreenGrab(); return true;
    case MENU_CAPTURE_HDR: CaptureHDR(); return true;
    case MENU_PREFERENCES:
      if (Qv_ImageBase && Qv_ImageBase->Prefs) Qv_DoMethod(Qv_ImageBase->Prefs, Qv_OpenWindow);
      return true;
    case MENU_COLOUR_MANAGEMENT: Qv__DoColourManagement(); return true;
    case MENU_QUIT: PostToRoot(Qv_QuitProgram); return true;
    case MENU_CLOSE_ALL: CloseAll(); return true;
    default: return false;
  }
}

bool TargetFileCommand(ULONG id, Targets &t) {
  if (!t.target) return false;
  switch (id) {
    case MENU_SAVE: Qv_DoAsyncImageMethod(t.target.get(), Qv_SaveImage, 0); return true;
    case MENU_SAVE_AS: Qv_DoAsyncImageMethod(t.target.get(), Qv_SaveImageAs, 0); return true;
    case MENU_SAVE_COPY_AS: Qv_DoAsyncImageMethod(t.target.get(), Qv_SaveImageCopyAs, 0); return true;
    case MENU_REVERT: Revert(std::move(t.target)); return true;
    case MENU_CLOSE:
      if (Qv__ConfirmCloseImage(t.target.get(), kTextDoYouReallyWantToCloseThisImage)) {
        Qv_Image *record = t.target.get();
        t = Targets();
        Qv_DisposeImageObject(record);
      }
      return true;
    default: return false;
  }
}

// A pasted picture lives nowhere but in its new image until that is saved
// (the load counts it as changed, as every picture from a source). The load
// is quiet (the clipboard is no file to name), so a clipboard with no
// picture that reads (text, nothing, broken data) is told here.
void PasteImage() {
  const ULONG clip = Qv_CreateObject("ClipboardQVIO");
  if (!clip) return;
  Qv_Image *pasted = Qv__LoadImage(nullptr, nullptr, clip, 4);
  Qv_DisposeObject(clip);
  if (pasted) return;
  Qv_MessageBoxA("Vellichrome", Qv_GetCatalogString(kTextNothingToPaste),
                 Qv_MessageWarning);
}

bool EditCommand(ULONG id, const Targets &t) {
  Qv_Image *a = t.image.get();
  switch (id) {
    case MENU_UNDO: Qv__TellUndoEnd(Qv__UndoOrWhyNot(a, 0)); return true;
    case MENU_REDO: Qv__TellRedoOutcome(Qv__RedoHistoryAction(a)); return true;
    case MENU_COPY_IMAGE:
      if (const ULONG clip = Qv_CreateObject("ClipboardQVIO")) {
        Qv__SaveImage(a, nullptr, nullptr, clip, 0);
        Qv_DisposeObject(clip);
      }
      return true;
    case MENU_PASTE_IMAGE: PasteImage(); return true;
    case MENU_SELECT_ALL: Qv_DoAsyncImageMethod(a, Qv_SelectAll, 0); return true;
    case MENU_SELECT_NONE: Qv_DoAsyncImageMethod(a, Qv_SelectNone, 0); return true;
    case MENU_INVERT_SELECTION: Qv_DoAsyncImageMethod(a, Qv_InvertSelection, 0); return true;
    default: return false;
  }
}

bool ImageCommand(ULONG id, const Targets &t) {
  Qv_Image *target = t.target.get();
  if (!target) return false;
  const bool layer = target->kind != QvImageKind_Image;
  // Halves divide as signed integers, toward zero.
  const ULONG halfW = ULONG(LONG(target->width) / 2), halfH = ULONG(LONG(target->height) / 2);
  switch (id) {
    case MENU_SCALE: Scale(target, layer, target->width, target->height, true); return true;
    case MENU_DOUBLE_SIZE: Scale(target, layer, 2 * target->width, 2 * target->height, false); return true;
    case MENU_HALF_SIZE: Scale(target, layer, halfW, halfH, false); return true;
    case MENU_FILL_BLACK: Fill(t, 0); return true;
    case MENU_FILL_WHITE: Fill(t, 0xFFFFFF); return true;
    case MENU_FILL_COLOUR: Fill(t, GlobalColourBGR()); return true;
    case MENU_TRANSFORM: Transform(target, layer); return true;
    // The items turn as their labels say; a positive angle turns the
    // picture anticlockwise on screen, as in Free Rotate.
    case MENU_ROTATE_270: Rotate(target, 90); return true;
    case MENU_ROTATE_180: Rotate(target, 180); return true;
    case MENU_ROTATE_90: Rotate(target, -90); return true;
    case MENU_INVERT: Qv_DoImageMethod(target, Qv_InvertImage); return true;
    case MENU_DUPLICATE: Qv__CopyImage(target, 0); return true;
    case MENU_NEW_VIEW: Qv_DoImageMethod(target, Qv_NewImageView); return true;
    case MENU_VIEW_MODE: ToggleView(target); return true;
    case MENU_VIEW_COMMAND:
      if (Qv_ImageView *view = target->current_view.load()) Qv_DoImageViewMethod(view, Qv_FitImageViewWindow);
      return true;
    default: return false;
  }
}

bool ActiveImageCommand(ULONG id, const Targets &t) {
  Qv_Image *a = t.image.get();
  switch (id) {
    case MENU_CONVERT_HDR: Qv_DoChangeImageDepthRequestor(a); return true;
    case MENU_IMAGE_INFO: Qv_ShowImageInfoReq(a); return true;
    case MENU_SAVE_FOR_WEB: Qv__SaveImageForTheWeb(a); return true;
    case MENU_PAGE_SETUP: Qv__DoPageSetup(a); return true;
    case MENU_PRINT: Qv__PrintImage(a); return true;
    case MENU_ADD_SPACE: Qv_DoAddSpaceReq(a); return true;
    case MENU_CROP: Qv_DoCropRequester(a); return true;
    case MENU_ADJUST_COLOURS: Qv_DoApplyModeRequester(a, "AdjustMode", "Adjust Colours", 85); return true;
    case MENU_UNSHARP_MASK: Qv_DoApplyModeRequester(a, "UnsharpMaskMode", "Unsharp Mask", 66); return true;
    case MENU_LEVELS: Qv_DoApplyModeRequester(a, "LevelsMode", "Levels", 105); return true;
    case MENU_HISTOGRAM: Qv_OpenHistogramRequester(a); return true;
    case MENU_NEW_PAINT_LAYER: Qv_DoImageMethod(a, Qv_NewLayer, QvImageKind_PaintLayer, a->width, a->height, 8); return true;
    case MENU_NEW_IMAGE_LAYER: Qv_DoImageMethod(a, Qv_NewLayer, QvImageKind_ImageLayer, a->width, a->height, 8); return true;
    // Fill and Clear Layer run on the image's own thread, behind a paint
    // mode the mode selector queued there a moment before: Negative chosen
    // and Fill Layer pressed at once fills in Negative, not in the mode
    // before.
    case MENU_CLEAR_LAYER: Qv_DoAsyncImageMethod(a, Qv_ClearLayer, 0); return true;
    case MENU_INVERT_LAYER: Qv_DoImageMethod(a, Qv_InvertLayer); return true;
    case MENU_FIX: Qv_DoImageMethod(a, Qv_FixLayer, 0); return true;
    case MENU_FIX_2: Qv_DoImageMethod(a, Qv_FixLayer, 1); return true;
    case MENU_FIX_VARIANT: Qv_DoImageMethod(a, Qv_FlattenImage, 0); return true;
    case MENU_FIX_VARIANT_2: Qv_DoImageMethod(a, Qv_FlattenImage, 1); return true;
    case MENU_FILL_LAYER: Qv_DoAsyncImageMethod(a, Qv_FillLayer, 0); return true;
    case MENU_LOAD_LAYER: Qv_DoImageMethod(a, Qv_LoadLayerFromFile, 0); return true;
    default: return false;
  }
}

// A step of the history that made or moved a layer, already done: `below`
// is the layer a moved layer lay on, `flags` added to the step's own.
// Returns the step recorded, or 0.
ULONG RecordLayerStep(Qv_Image *layer, ULONG kind, Qv_Image *below, const Qv_CatalogText &name, ULONG flags) {
  const ULONG action = Qv_CreateObject("DisposeImageAction", Qv_SetActionLayer, layer, Qv_SetDisposeActionKind, kind,
                                       Qv_SetDisposeActionMovedFrom, below, QvTAG_Done);
  if (!action) return 0;
  Qv_DoMethod(action, Qv_SetActionName, Qv_GetCatalogString(name));
  if (flags) Qv_DoMethod(action, Qv_SetActionFlags, ULONG(Qv_DoMethod(action, Qv_GetActionFlags)) | flags);
  if (Qv_AddLayerAction(layer, action, 0)) return action;
  Qv_DisposeObject(action);
  return 0;
}

// Layer > Arrange: a layer that moves is a step of the history, which undo
// takes back, so that undo never takes back an older step while the layer
// stays where it was moved to.
void Arrange(Qv_Image *layer, ULONG method) {
  Qv_Image *below = prev_layer(layer);
  Qv_DoImageMethod(layer, method);
  if (prev_layer(layer) == below) return;  // it was at the end already
  RecordLayerStep(layer, QvLayerStep_Moved, below, kTextArrange, 0);
}

bool LayerCommand(ULONG id, const Targets &t) {
  Qv_Image *l = t.layer.get();
  if (!l) return false;
  switch (id) {
    case MENU_LAYER_SCALE: Scale(l, true, l->width, l->height, true); return true;
    case MENU_LAYER_DOUBLE_SIZE: Scale(l, true, 2 * l->width, 2 * l->height, false); return true;
    case MENU_LAYER_HALF_SIZE: Scale(l, true, ULONG(LONG(l->width) / 2), ULONG(LONG(l->height) / 2), false); return true;
    case MENU_LAYER_TO_TOP: Arrange(l, Qv_LayerToTop); return true;
    case MENU_LAYER_RAISE: Arrange(l, Qv_RaiseLayer); return true;
    case MENU_LAYER_LOWER: Arrange(l, Qv_LowerLayer); return true;
    case MENU_LAYER_TO_BOTTOM: Arrange(l, Qv_LayerToBottom); return true;
    case MENU_SHOW_HIDE_LAYER: ToggleLayerShown(l); return true;
    case MENU_PRESERVE_TRANSPARENCY: TogglePreserveTransparency(l); return true;
    case MENU_DELETE_LAYER: Qv_DoImageMethod(t.image.get(), Qv_DisposeLayer, l); return true;
    case MENU_INVERT_ALPHA:
      if (t.paint) Qv_DoImageMethod(t.paint->alpha_image, Qv_InvertImage);
      return true;
    default: return false;
  }
}

// Places L by a recorded PositionAction, at (x, y) with its placed size.
void PlaceLayer(const Targets &t, LONG x, LONG y) {
  Qv_Image *l = t.layer.get();
  const ULONG action = Qv_CreateObject("PositionAction");
  if (!action) return;
  Qv_DoMethod(action, Qv_SetPositionActionMode, 0);
  Qv_DoMethod(action, Qv_SetActionX, x);
  Qv_DoMethod(action, Qv_SetActionY, y);
  Qv_DoMethod(action, Qv_SetActionWidth, l->pos.width);
  Qv_DoMethod(action, Qv_SetActionHeight, l->pos.height);
  if (!Qv_AddLayerAction(l, action, 0)) {
    Qv_DisposeObject(action);
    return;
  }
  Qv_DoMethod(action, Qv_PerformAction);
}

// A paint layer's image of its own for the alpha or secondary slot: the
// new-image requester, or a file (not listed, no view); null on Cancel.
Qv_Image *AskForImage(bool fromFile) {
  if (!fromFile) return Qv_DoNewImageReq(0);
  return Qv__LoadImage(nullptr, nullptr, 0, 0x200);
}

void SetSlotImage(const Targets &t, bool alpha, bool fromFile) {
  Qv_Image *p = t.paint.get();
  if (!p) return;
  Qv_Image *image = AskForImage(fromFile);
  if (!image) return;
  Qv_DoImageMethod(p, alpha ? Qv_SetAlphaImage : Qv_SetSecondaryImage, image);
  if (fromFile) Qv_DoImageMethod(t.image.get(), Qv_SetCurrentLayer, p);
}

void CloseSlotImage(Qv_ImageRef slot) {
  if (!slot || !Confirmed(kTextDoYouReallyWantToCloseThisImage)) return;
  Qv_Image *record = slot.get();
  slot.Reset();
  Qv_DisposeImageObject(record);
}

// Moves the paint layer's coverage into an alpha image of its own (made
// when it has none) and clears the layer.
void LayerToAlpha(const Targets &t) {
  Qv_Image *a = t.image.get(), *p = t.paint.get();
  if (!p) return;
  Qv_Image *alpha = p->alpha_image;
  if (!alpha) {
    alpha = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
    if (!alpha) return;
    if (!Qv_AllocImage(alpha, p->width, p->height, a->depth, 0) ||
        !Qv_DoImageMethod(alpha, Qv_NewLayer, QvImageKind_PaintLayer, p->width, p->height, p->depth)) {
      Qv_DisposeImageObject(alpha);
      return;
    }
    Qv_DoImageMethod(alpha->paint_layer, Qv_SetLayerMode, "Paint");
    Qv_AddImageToList(alpha);
    Qv_DoImageMethod(p, Qv_SetAlphaImage, alpha);
  }
  Qv_BlitImageToImage(alpha, 0, 0, p, 0, 0, LONG(p->width), LONG(p->height), 255, 0);
  Qv_ModifiedAllImageData(alpha);
  Qv_DoImageMethod(a, Qv_ClearLayer, p);
}

void AlphaToLayer(const Targets &t) {
  Qv_Image *p = t.paint.get();
  if (!p || !p->alpha_image) return;
  Qv_ImageRef alpha = Pin(p->alpha_image);
  if (!alpha) return;
  Qv_BlitImageToImage(p, 0, 0, alpha.get(), 0, 0, LONG(p->width), LONG(p->height), 255, 0);
  Qv_DoImageMethod(p, Qv_SetAlphaImage, 0);
  Qv_Image *record = alpha.get();
  alpha.Reset();
  Qv_DisposeImageObject(record);
  Qv_ModifiedAllImageData(p);
}

// The cut's new layer as a step of the history that goes with the clearing
// of the paint before it: one undo takes the layer out and gives the paint
// back, one redo does both again. The step keeps the layers as the cut
// left them: the rebuild of the new layer after a stroke on it is taken
// back starts from its cut pixels and coverage.
void RecordNewLayer(Qv_Image *layer) {
  const ULONG step = RecordLayerStep(layer, QvLayerStep_Added, nullptr, kTextCutSelectionToLayer,
                                     QvActionFlag_UndoWithNext);
  if (step) Qv_DoMethod(step, Qv_KeepActionLayers);
}

// The painted part of the paint layer becomes an image layer of what the
// paint gives there; the paint is cleared and the picture looks as it did.
// The coverage goes into the new layer's inner paint layer, which weights
// the layer's pixels as it is composited, so its pixels are the paint's
// colours at full strength (over the picture where nothing is painted): the
// picture as it shows has them weighted already, and taken from there the
// rim of the cut would be weighted twice and come out fainter.
// The new layer is only marked hidden while it is filled: hiding it would
// put the picture's committed pixels back over the box where it first
// lies, at the top left. Its pixels are taken and committed before the
// paint is cleared: the clear redraws the picture from the current layer,
// the new one, whose pixels would be drawn again from its committed ones.
void CutToLayer(const Targets &t) {
  Qv_Image *a = t.image.get(), *p = t.paint.get();
  if (!p) return;
  LONG x = 0, y = 0, w = 0, h = 0;
  if (!Qv__GetPaintLayerBoundingBox(p, &x, &y, &w, &h) || w <= 0 || h <= 0) return;
  auto *n = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(a, Qv_NewLayer, QvImageKind_ImageLayer, w, h, 8));
  if (!n) return;
  n->visible = 0;
  if (n->inner_layer) {
    Qv_BlitImageToImage(n->inner_layer, 0, 0, p, x, y, w, h, 255, 0);
    Qv__SetLayerSpans(n->inner_layer, true);  // the coverage is painted: a copy of it is kept
  }
  Qv_TakePaintedPicture(a, p, n, x, y, w, h);
  Qv_CopyImageToUndoData(n, 0, 0, w - 1, h - 1, 0, 0);
  Qv_DoImageMethod(a, Qv_ClearLayer, p);
  Qv_DoImageMethod(n, Qv_MoveLayer, p->pos.x + x, p->pos.y + y, w, h);
  Qv_DoImageMethod(n, Qv_ShowLayer);
  Qv_ModifiedAllImageData(n);
  RecordNewLayer(n);
}

// A new paint layer below L showing L's own pixels; L stays current. The
// new layer holds L's planes (counted shares, so either layer may go
// first) and tells of L's changes as its own, so it follows whatever is
// painted on L. A layer that cannot share them (an image layer, or one of
// another size than the picture) gives a copy taken once.
void LayerFromData(const Targets &t) {
  Qv_Image *a = t.image.get(), *l = t.layer.get();
  if (!l) return;
  const ULONG depth = l->kind == QvImageKind_PaintLayer ? l->depth : 8;
  auto *n = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(a, Qv_NewLayer, QvImageKind_PaintLayer, a->width, a->height, depth));
  if (!n) return;
  if (l->kind == QvImageKind_PaintLayer && Qv_ShareImageDataPlanes(n, l))
    Qv_FollowImageChanges(n, l);
  else
    Qv_BlitImageToImage(n, 0, 0, l, 0, 0, LONG(std::min(n->width, l->width)), LONG(std::min(n->height, l->height)),
                        255, 0);
  Qv_DoImageMethod(n, Qv_LowerLayer);
  Qv_DoImageMethod(a, Qv_SetCurrentLayer, l);
  Qv_ModifiedAllImageData(l);
  Qv_ModifiedAllImageData(n);
}

void ToggleAutoRedo(const Targets &t) {
  if (!Qv_ImageBase) return;
  std::atomic_ref<ULONG> autoRedo(Qv_ImageBase->AutoRedo);
  if (autoRedo.exchange(autoRedo.load() ? 0 : 1) == 0 && t.layer)
    Qv_DoImageMethod(t.target.get(), Qv_RefixLayer, t.layer.get());
}

// The camera plug-in is tried first, so that a missing one is told.
void CaptureHDR() {
  const ULONG plugin = Qv_CreateObject("CanonQVIO");
  if (!plugin) {
    Qv_MessageBoxA("Vellichrome",
                   "The Canon camera plug-in cannot be found. Was it installed with Vellichrome?", 2);
    return;
  }
  Qv_DisposeObject(plugin);
  if (const ULONG capture = Qv_CreateObject("CanonCaptureQVIO")) {
    Qv__LoadImage(nullptr, nullptr, capture, 0);
    Qv_DisposeObject(capture);
  }
}

bool LayerDataCommand(ULONG id, Targets &t) {
  Qv_Image *l = t.layer.get();
  switch (id) {
    case MENU_LAYER_TO_ORIGIN:
      if (l) PlaceLayer(t, 0, 0);
      return true;
    case MENU_LAYER_CENTRE:
      if (l && t.target)
        PlaceLayer(t, (LONG(t.target->width) - l->pos.width) / 2, (LONG(t.target->height) - l->pos.height) / 2);
      return true;
    case MENU_LAYER_TO_ALPHA: LayerToAlpha(t); return true;
    case MENU_ALPHA_TO_LAYER: AlphaToLayer(t); return true;
    case MENU_CUT_TO_LAYER: CutToLayer(t); return true;
    case MENU_LAYER_FROM_DATA: LayerFromData(t); return true;
    case MENU_AUTO_REDO: ToggleAutoRedo(t); return true;
    case MENU_SAVE_PAINT_LAYER: Qv_DoAsyncImageMethod(t.paint.get(), Qv_SaveImageAs, 0); return true;
    case MENU_NEW_ALPHA: SetSlotImage(t, true, false); return true;
    case MENU_LOAD_ALPHA: SetSlotImage(t, true, true); return true;
    case MENU_NEW_SECONDARY: SetSlotImage(t, false, false); return true;
    case MENU_LOAD_SECONDARY: SetSlotImage(t, false, true); return true;
    case MENU_SAVE_ALPHA:
      if (t.paint) Qv_DoAsyncImageMethod(t.paint->alpha_image, Qv_SaveImageAs, 0);
      return true;
    case MENU_SAVE_SECONDARY:
      if (t.paint) Qv_DoAsyncImageMethod(t.paint->secondary_image, Qv_SaveImageAs, 0);
      return true;
    case MENU_CLOSE_ALPHA: CloseSlotImage(Pin(t.paint ? t.paint->alpha_image : nullptr)); return true;
    case MENU_CLOSE_SECONDARY: CloseSlotImage(Pin(t.paint ? t.paint->secondary_image : nullptr)); return true;
    default: return false;
  }
}

// Opened, or brought to the front when it is open already (a second open
// would count once more and need a second close).
void ShowTipOfTheDay() {
  const ULONG tip = Qv_ImageBase ? Qv_ImageBase->TipOfTheDay : 0;
  if (!tip) return;
  if (Qv_WindowHostWindow(tip)) Qv_DoMethod(tip, Qv_WindowToFront);
  else Qv_DoMethod(tip, Qv_ShowObject);
}

bool HelpCommand(ULONG id) {
  switch (id) {
    case MENU_QUICK_TOUR:
    case MENU_HELP_CONTENTS:
    case MENU_HELP_INDEX:
    case MENU_HELP_SEARCH:
    case MENU_TUTORIALS: Qv__ShowHelp(nullptr, id); return true;
    case MENU_TIP_OF_THE_DAY: ShowTipOfTheDay(); return true;
    case MENU_ABOUT: Qv__AboutVellichrome(); return true;
    case MENU_CHECK_UPDATES: Qv__ShowAutoUpdateRequester(); return true;
    case MENU_TWAIN_ACQUIRE: Qv__LaunchTwainHelper(2024, 0, 0); return true;
    case MENU_TWAIN_SELECT: Qv__LaunchTwainHelper(2025, 0, 0); return true;
    case MENU_SNAP_TO_GRID:
      if (Qv_ShowSnapToGridReq() && Qv_ImageBase && Qv_ImageBase->ShowGrid) RedrawEveryImage();
      return true;
    case MENU_SHOW_GRID: ToggleGrid(); return true;
    case MENU_SELECTION_OVERLAY:
      if (Qv_ImageBase) Qv_ImageBase->ShowSelectionOutline = Qv_ImageBase->ShowSelectionOutline ? 0 : 1;
      return true;
    default: return false;
  }
}

void OnScreenMenuPick(IPTR, ULONG, ULONG, IPTR *values) {
  if (values) Qv_MenuFunc(Qv_MenuTarget::Image, Qv_Low32(values[0]));
}

}  // namespace

ULONG Qv_MenuFunc(Qv_MenuTarget kind, ULONG id) {
  if (id < Qv_FirstMenuCommand || id > Qv_LastMenuCommand) return 0;
  // Commands that need no image come first.
  if (FileCommand(id) || HelpCommand(id)) return 1;
  Targets t = FindTargets(kind);
  if (!t.image && Qv_MenuCommandNeeds(id) != Qv_CommandNeeds::Nothing) return 0;
  if (TargetFileCommand(id, t)) return 1;
  return (EditCommand(id, t) || ImageCommand(id, t) || ActiveImageCommand(id, t) || LayerCommand(id, t) ||
          LayerDataCommand(id, t))
             ? 1
             : 0;
}

void Qv_RegisterMenuDispatcher(ULONG screen) {
  Qv_AddCallBackNotify(screen, Qv_ScreenMenuPick, Qv_EveryValue, OnScreenMenuPick, 0);
}
