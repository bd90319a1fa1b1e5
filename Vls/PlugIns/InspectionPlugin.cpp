// The inspection panel (see InspectionPlugin.h).
#include "Vls/PlugIns/InspectionPlugin.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/ColourBox.h"
#include "Qv/DrawInfo.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/NumericEdit.h"
#include "Qv/Pages.h"
#include "Qv/Space.h"
#include "Qv/StringEdit.h"
#include "Qv/Text.h"
#include "Qv/ValueProtocol.h"
#include "Qv/Window.h"
#include "Qv/main_class.h"
#include "Vls/ImageView.h"
#include "Vls/PlugIns/PanelThread.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "Vls/lib/record/pixellock.h"
#include "host/windows/windows.h"

namespace {

constexpr char kTabPicture[] = "Data/Images/Tabs/Magnify";
constexpr char kInitialHtml[] = "#000000";

// The user data of the two edits.
enum : ULONG { kExposureEdit = 1, kGammaEdit = 2 };

enum { kNotifyPointer, kNotifyDragging, kNotifyActive, kNotifyZoom, kNotifyEdited, kNotifyCount };

// The magnifier's factors: 6 while the image's own view shows it below
// 300 %, else 1 (that view is a magnifier already).
constexpr ULONG kCloseFactor = 6, kFarFactor = 1;
// The least height the magnifier keeps when it makes room for the gamma and
// exposure edits.
constexpr LONG kLeastMagnifier = 40;
constexpr LONG kFarZoomPercent = 300;
constexpr ULONG kGroupVirtualColumn = Qv_GroupVirtual | Qv_GroupVertical;
// The marker's pens: straight colours, whatever the pixels under them.
constexpr ULONG kMarkerInner = QvPEN_Direct | 0x000000;
constexpr ULONG kMarkerOuter = QvPEN_Direct | 0xFFFFFF;
// Lines at 100 % leave this many pixels free on each side of the pixel.
constexpr LONG kLineGap = 2;

struct Qv_InspectionPluginObject {
  Qv_Object Header;
  ULONG RedText, GreenText, BlueText, HueText, SaturationText, ValueText, HtmlText;
  ULONG ColourBox, GammaEdit, ExposureEdit, FloatGroup, FloatSlot, RGBPage, HSVPage, HTMLPage;
  Qv_PixelReadout Readout;
  ULONG Dragging;
  ULONG EchoGuard;
  ULONG FloatShown;
  LONG LastX, LastY;
  bool Reported;          // a pointer report was taken: LastX, LastY hold it
  std::array<IPTR, kNotifyCount> Notify;
  char GammaText[64];
  ULONG MagnifierGroup, MagnifierView;
  ULONG MagnifierHeight;  // the gap that holds the magnifier's height
  Qv_ImageView *Magnifier;
  IPTR FormatNotify;      // on the magnified image: its size changed
  ULONG FormatSource;     // the image that notification is on
  ULONG Factor;
  LONG MarkerX, MarkerY;  // image pixel the marker is on
  bool MarkerShown;
};

Qv_InspectionPluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_InspectionPluginObject *>(obj); }

LONG ClampByte(LONG v) { return std::clamp<LONG>(v, 0, 255); }

// trunc(f x 255) kept to a byte; NaN reads 0.
LONG FloatByte(float f) {
  const float scaled = f * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  return scaled >= 255.0f ? 255 : LONG(scaled);
}

ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, "Inspection", Qv_SetPluginTabImage, kTabPicture);
}

ULONG MakeNumberText(const char *format) {
  return Qv_CreateObject("Text", Qv_SetLabel, format, Qv_SetTextNumber, 0);
}

bool BuildPages(Qv_InspectionPluginObject *self, ULONG content) {
  const ULONG pages = Qv_CreateObject("Pages");
  if (!pages) return false;
  Qv_DoMethod(pages, Qv_AddingPageLabelsTag, 1);
  for (const char *label : {"RGB", "HSV", "HTML"}) Qv_DoMethod(pages, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, label));
  Qv_DoMethod(pages, Qv_AddingPageLabelsTag, 0);
  self->RedText = Qv_CreateObject("Text", Qv_SetLabel, self->Readout.red);
  self->GreenText = Qv_CreateObject("Text", Qv_SetLabel, self->Readout.green);
  self->BlueText = Qv_CreateObject("Text", Qv_SetLabel, self->Readout.blue);
  self->HueText = MakeNumberText("H %ld");
  self->SaturationText = MakeNumberText("S %ld");
  self->ValueText = MakeNumberText("V %ld");
  self->HtmlText = Qv_CreateObject("Text", Qv_SetLabel, self->Readout.html);
  self->RGBPage = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenEnd, 0);
  self->HSVPage = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenEnd, 0);
  self->HTMLPage = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenEnd, 0);
  if (!self->RedText || !self->GreenText || !self->BlueText || !self->HueText || !self->SaturationText ||
      !self->ValueText || !self->HtmlText || !self->RGBPage || !self->HSVPage || !self->HTMLPage)
    return false;
  for (ULONG t : {self->RedText, self->GreenText, self->BlueText}) Qv_DoMethod(self->RGBPage, Qv_AddTail, t);
  for (ULONG t : {self->HueText, self->SaturationText, self->ValueText}) Qv_DoMethod(self->HSVPage, Qv_AddTail, t);
  Qv_DoMethod(self->HTMLPage, Qv_AddTail, self->HtmlText);
  for (ULONG page : {self->RGBPage, self->HSVPage, self->HTMLPage}) Qv_DoMethod(pages, Qv_AddTail, page);
  Qv_DoMethod(pages, Qv_SetActivePage, 0);
  return Qv_DoMethod(content, Qv_AddTail, pages) != 0;
}

// The gamma and exposure edits, kept apart until a float image is active.
bool BuildFloatGroup(Qv_InspectionPluginObject *self) {
  self->FloatGroup = Qv_CreateObjects(0,
      Qv_TokenVGroup,
        Qv_TokenVGroup,
          Qv_TokenLabel, Qv_GetCatalogString(kTextGamma),
          Qv_TokenStringEdit, Qv_SetUserData, kGammaEdit, Qv_TokenStoreHandle, &self->GammaEdit, Qv_TokenEnd,
        Qv_TokenEnd,
        Qv_TokenLabel, "Exposure",
        Qv_TokenChild, "NumericEdit", Qv_SetUserData, kExposureEdit, Qv_SetNumericFlags, Qv_NumericFloat,
            Qv_SetNumericFormat, "%g", Qv_SetContinuousNotify, 1, Qv_TokenStoreHandle, &self->ExposureEdit,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  return self->FloatGroup && self->GammaEdit && self->ExposureEdit;
}

// The magnifier: the view in a scrolled column, held open at a fixed
// square by two gaps (a scrolled group asks for its whole content).
ULONG BuildMagnifier(Qv_InspectionPluginObject *self) {
  self->MagnifierView = Qv_CreateObject("ImageView");
  self->Magnifier = Qv_ImageViewFromHandle(self->MagnifierView);
  const ULONG frame = Qv_CreateObjects(0,
      Qv_TokenVGroup, Qv_SetGroupFrame, 2,
        Qv_TokenHGroup, Qv_SetGroupSpacing, 0,
          Qv_TokenChild, "Space", Qv_SetObjectWidth, 1, Qv_SetObjectHeight, Qv_InspectionMagnifierSide,
              Qv_TokenStoreHandle, &self->MagnifierHeight, Qv_TokenEnd,
          Qv_TokenVGroup, Qv_SetGroupSpacing, 0,
            Qv_SpaceHGap, Qv_InspectionMagnifierSide,
            Qv_TokenChild, "Group", Qv_SetGroupType, kGroupVirtualColumn, Qv_SetGroupSpacing, 0,
                Qv_TokenStoreHandle, &self->MagnifierGroup,
            Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  if (!frame || !self->Magnifier || !self->MagnifierGroup || !self->MagnifierHeight) {
    Qv_DisposeObject(frame);
    Qv_DisposeObject(self->MagnifierView);
    self->MagnifierView = 0, self->Magnifier = nullptr;
    return 0;
  }
  Qv_DoMethod(self->MagnifierGroup, Qv_AddTail, self->MagnifierView);
  self->Magnifier->head.virtual_group = self->MagnifierGroup;
  // The panel sets the magnifier's zoom, also when the image turns.
  self->Magnifier->size_held = 1;
  self->Factor = kCloseFactor;
  return frame;
}

bool BuildContent(Qv_Object *obj, Qv_InspectionPluginObject *self) {
  const ULONG content = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenEnd, 0);
  const ULONG magnifier = BuildMagnifier(self);
  if (!content || !magnifier) return false;
  Qv_DoMethod(content, Qv_AddTail, magnifier);
  self->ColourBox = Qv_CreateObject("ColourBox", Qv_SetColourBoxHeight, 20);
  self->FloatSlot = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenEnd, 0);
  if (!content || !self->ColourBox || !self->FloatSlot) return false;
  Qv_DoMethod(content, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, Qv_GetCatalogString(kTextColour)));
  const ULONG boxFrame = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_SetGroupFrame, 2, Qv_TokenEnd, 0);
  if (!boxFrame) return false;
  Qv_DoMethod(boxFrame, Qv_AddTail, self->ColourBox);
  Qv_DoMethod(content, Qv_AddTail, boxFrame);
  if (!BuildPages(self, content)) return false;
  Qv_DoMethod(content, Qv_AddTail, self->FloatSlot);
  return BuildFloatGroup(self) && Qv_DoMethod(obj->SuperHandle, Qv_AddTail, content) != 0;
}

// The open Inspection panels, oldest first. The image base records the
// newest; when it closes, the newest one still open takes its place, so a
// closed copy does not leave the tools without the panel they bring forward.
std::mutex openPanelsLock;
std::vector<ULONG> openPanels;

void RecordOpened(ULONG panel) {
  std::lock_guard<std::mutex> hold(openPanelsLock);
  openPanels.push_back(panel);
  if (Qv_ImageBase) Qv_ImageBase->InspectionPanel = panel;
}

void RecordClosed(ULONG panel) {
  std::lock_guard<std::mutex> hold(openPanelsLock);
  std::erase(openPanels, panel);
  if (Qv_ImageBase && Qv_ImageBase->InspectionPanel == panel)
    Qv_ImageBase->InspectionPanel = openPanels.empty() ? 0 : openPanels.back();
}

bool InspectionPlugin_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_InspectionPluginObject *self = PanelOf(obj);
  std::snprintf(self->Readout.red, sizeof self->Readout.red, "R");
  std::snprintf(self->Readout.green, sizeof self->Readout.green, "G ");
  std::snprintf(self->Readout.blue, sizeof self->Readout.blue, "B ");
  std::snprintf(self->Readout.html, sizeof self->Readout.html, "%s", kInitialHtml);
  if (!BuildContent(obj, self)) return false;
  const IPTR panel = obj->Handle;
  if (const ULONG root = Qv_RootImageHandle()) {
    self->Notify[kNotifyPointer] =
        Qv_AddCallBackNotify(root, Qv_ImageCursorPosition, Qv_EveryValue, Qv__InspectionCallBack, panel);
    self->Notify[kNotifyDragging] =
        Qv_AddCallBackNotify(root, Qv_ToolDragging, Qv_EveryValue, Qv__InspectionCallBack, panel);
    self->Notify[kNotifyActive] =
        Qv_AddCallBackNotify(root, Qv_SetActiveImage, Qv_EveryValue, Qv__InspectionCallBack, panel);
    self->Notify[kNotifyZoom] =
        Qv_AddCallBackNotify(root, Qv_SetImageViewZoom, Qv_EveryValue, Qv__InspectionCallBack, panel);
    self->Notify[kNotifyEdited] =
        Qv_AddCallBackNotify(root, Qv_LayerEdited, Qv_EveryValue, Qv__InspectionCallBack, panel);
  }
  Qv_AddCallBackNotify(self->GammaEdit, Qv_SetStringEditText, Qv_EveryValue, Qv__InspectionCallBack, panel);
  Qv_AddCallBackNotify(self->ExposureEdit, Qv_SetSliderValue, Qv_EveryValue, Qv__InspectionCallBack, panel);
  RecordOpened(obj->Handle);
  return true;
}

void DropFormatNotify(Qv_InspectionPluginObject *self) {
  if (self->FormatNotify) Qv_RemoveNotify(self->FormatSource, self->FormatNotify);
  self->FormatNotify = 0;
  self->FormatSource = 0;
}

void InspectionPlugin_Release(Qv_Object *obj) {
  Qv_InspectionPluginObject *self = PanelOf(obj);
  RecordClosed(obj->Handle);
  if (!self->FloatShown) Qv_DisposeObject(self->FloatGroup);
  self->FloatGroup = 0;
  Qv_RemoveRootNotifies(self->Notify.data(), self->Notify.size());
  DropFormatNotify(self);
  // The view lets go of the image before the tree disposes it.
  if (self->MagnifierView) Qv_DoMethod(self->MagnifierView, Qv_ImageViewImage, 0);
}

void ShowReadout(Qv_InspectionPluginObject *self) {
  const Qv_PixelReadout &r = self->Readout;
  Qv_DoMethod(self->RedText, Qv_SetLabel, r.red);
  Qv_DoMethod(self->GreenText, Qv_SetLabel, r.green);
  Qv_DoMethod(self->BlueText, Qv_SetLabel, r.blue);
  Qv_DoMethod(self->RGBPage, Qv_DrawObject);
  Qv_DoMethod(self->HueText, Qv_SetTextNumber, r.hue);
  Qv_DoMethod(self->SaturationText, Qv_SetTextNumber, r.saturation);
  Qv_DoMethod(self->ValueText, Qv_SetTextNumber, r.value);
  Qv_DoMethod(self->HtmlText, Qv_SetLabel, r.html);
  Qv_DoMethod(self->HTMLPage, Qv_DrawObject);  // a new label is not drawn by itself
  Qv_DoMethod(self->ColourBox, Qv_SetColourBoxRGB, r.colourBox);
}

// The image the magnifier shows, pinned; empty when it shows none or the
// image is no longer the active one.
Qv_ImageRef MagnifiedImage(Qv_InspectionPluginObject *self) {
  Qv_ImageRef image = Qv_PinActiveImage();
  if (!image || !self->Magnifier || self->Magnifier->head.image != image.get()) return {};
  return image;
}

// The visible part of the magnifier, in window coordinates.
struct Visible {
  LONG x1, y1, x2, y2;
};

bool VisibleBox(Qv_InspectionPluginObject *self, Visible *v) {
  const auto *box = Qv_WordToPtr<const Qv_ObjectBox>(Qv_DoMethod(self->MagnifierGroup, Qv_GetObjectBox));
  if (!box || box->Width <= 0 || box->Height <= 0) return false;
  *v = {box->X, box->Y, box->X + box->Width - 1, box->Y + box->Height - 1};
  return true;
}

void FillClipped(RastPort *rp, const Visible &v, LONG x1, LONG y1, LONG x2, LONG y2) {
  x1 = std::max(x1, v.x1), y1 = std::max(y1, v.y1);
  x2 = std::min(x2, v.x2), y2 = std::min(y2, v.y2);
  if (x1 <= x2 && y1 <= y2) RectFill(rp, WORD(x1), WORD(y1), WORD(x2), WORD(y2));
}

// A one-pixel outline of the rectangle.
void Outline(RastPort *rp, const Visible &v, LONG x1, LONG y1, LONG x2, LONG y2) {
  FillClipped(rp, v, x1, y1, x2, y1);
  FillClipped(rp, v, x1, y2, x2, y2);
  FillClipped(rp, v, x1, y1, x1, y2);
  FillClipped(rp, v, x2, y1, x2, y2);
}

// The pixels under the marker drawn again, which takes the marker away.
void EraseMarker(Qv_InspectionPluginObject *self, const Qv_Image *image) {
  if (!self->MarkerShown) return;
  self->MarkerShown = false;
  const LONG x = self->MarkerX, y = self->MarkerY;
  const LONG w = LONG(image->width) - 1, h = LONG(image->height) - 1;
  if (self->Factor == kFarFactor) {
    Qv_RedrawImageView(self->Magnifier, std::max<LONG>(x - 1, 0), 0, std::min(x + 1, w), h);
    Qv_RedrawImageView(self->Magnifier, 0, std::max<LONG>(y - 1, 0), w, std::min(y + 1, h));
  } else {
    // The white outline reaches one pixel of the screen past the cell.
    Qv_RedrawImageView(self->Magnifier, std::max<LONG>(x - 1, 0), std::max<LONG>(y - 1, 0), std::min(x + 1, w),
                       std::min(y + 1, h));
  }
}

// The marker on the image's pixel (x, y), over the pixels just drawn.
void DrawMarker(Qv_InspectionPluginObject *self, LONG x, LONG y) {
  Visible v;
  if (!VisibleBox(self, &v)) return;
  const Qv_ImageView *view = self->Magnifier;
  const LONG x1 = ImageToImageViewX(view, x), x2 = ImageToImageViewX(view, x + 1) - 1;
  const LONG y1 = ImageToImageViewY(view, y), y2 = ImageToImageViewY(view, y + 1) - 1;
  Qv_DrawInfo *di = Qv_LockDrawInfo(self->MagnifierView);
  if (!di) return;
  RastPort *rp = di->rp;
  const ULONG mode = GetDrMd(rp);
  SetDrMd(rp, JAM1);
  if (self->Factor == kFarFactor) {
    SetAPen(rp, kMarkerInner);
    FillClipped(rp, v, v.x1, y1, x1 - kLineGap - 1, y2);
    FillClipped(rp, v, x2 + kLineGap + 1, y1, v.x2, y2);
    FillClipped(rp, v, x1, v.y1, x2, y1 - kLineGap - 1);
    FillClipped(rp, v, x1, y2 + kLineGap + 1, x2, v.y2);
  } else {
    SetAPen(rp, kMarkerInner);
    Outline(rp, v, x1, y1, x2, y2);
    SetAPen(rp, kMarkerOuter);
    Outline(rp, v, x1 - 1, y1 - 1, x2 + 1, y2 + 1);
  }
  SetDrMd(rp, mode);
  Qv_UnlockDrawInfo(self->MagnifierView);
  self->MarkerX = x, self->MarkerY = y;
  self->MarkerShown = true;
}

// Scrolls the magnifier so that the pixel (x, y) sits in its middle, then
// moves the marker there.
void Magnify(Qv_InspectionPluginObject *self, Qv_Image *image, LONG x, LONG y) {
  Qv_ImageView *view = self->Magnifier;
  const LONG visibleW = Qv_WordToLONG(Qv_DoMethod(self->MagnifierGroup, Qv_GetGroupWidth));
  const LONG visibleH = Qv_WordToLONG(Qv_DoMethod(self->MagnifierGroup, Qv_GetGroupHeight));
  const LONG factor = LONG(self->Factor);
  const LONG sx = std::clamp<LONG>(factor * x - visibleW / 2, 0, std::max<LONG>(view->head.zoomed_width - visibleW, 0));
  const LONG sy =
      std::clamp<LONG>(factor * y - visibleH / 2, 0, std::max<LONG>(view->head.zoomed_height - visibleH, 0));
  EraseMarker(self, image);
  view->head.scroll_x = sx, view->head.scroll_y = sy;
  // A changed scroll draws the group (and the view in it) anew.
  Qv_DoMethod(self->MagnifierGroup, Qv_SetVirtualXY, sx, sy);
  DrawMarker(self, std::clamp<LONG>(x, 0, LONG(image->width) - 1), std::clamp<LONG>(y, 0, LONG(image->height) - 1));
}

// Reads the active image's pixel (x, y) out; (x, y) becomes the pixel
// read, clamped into the image.
void ReadOut(Qv_InspectionPluginObject *self, LONG &x, LONG &y) {
  Qv_ImageRef image = Qv_PinActiveImage();
  if (!image || !Qv_LockImage(image.get(), QvImageLock_SharedInner)) return;
  const bool read = Qv__ReadPixel(image.get(), x, y, &self->Readout);
  if (image->width && image->height) {
    x = std::clamp<LONG>(x, 0, LONG(image->width) - 1);
    y = std::clamp<LONG>(y, 0, LONG(image->height) - 1);
  }
  Qv_UnlockImage(image.get(), QvImageLock_SharedInner);
  if (read) ShowReadout(self);
}

IPTR Inspect(Qv_InspectionPluginObject *self, LONG x, LONG y) {
  self->LastX = x, self->LastY = y;
  self->Reported = true;
  if (!Qv_PinActiveImage()) return 0;
  ReadOut(self, x, y);
  if (Qv_ImageRef shown = MagnifiedImage(self)) Magnify(self, shown.get(), x, y);
  return 0;
}

// The pixels changed under a pointer that stays: the values are read again
// where it was last reported, and the panel is drawn once.
IPTR PixelsChanged(Qv_InspectionPluginObject *self) {
  LONG x = self->LastX, y = self->LastY;
  if (self->Reported) ReadOut(self, x, y);
  return Qv_DoMethod(self->Header.Handle, Qv_DrawObject);
}

// The magnifier's zoom: close unless the image's own view is zoomed far in.
IPTR ViewZoomed(Qv_InspectionPluginObject *self) {
  Qv_ImageRef image = MagnifiedImage(self);
  if (!image) return 0;
  const Qv_ImageView *current = image->current_view.load();
  if (!current) return 0;
  const LONG shownPercent = image->width ? LONG(int64_t(current->head.zoomed_width) * 100 / image->width) : 100;
  const ULONG factor = shownPercent < kFarZoomPercent ? kCloseFactor : kFarFactor;
  if (factor == self->Factor) return 0;
  self->Factor = factor;
  self->MarkerShown = false;  // the whole view is drawn anew
  Qv_DoMethod(self->MagnifierView, Qv_SetImageViewZoom, LONG(factor * 100), 1);
  Qv_DoMethod(self->MagnifierGroup, Qv_SetVirtualXY, 0, 0);
  Qv_RelayoutAndRedrawObject(self->MagnifierGroup);
  return 0;
}

// A new size of the magnified image (a quarter turn) is shown as a new
// active image is: at the close factor, the window laid out again. A change
// of the whole image (its exposure, a filter) is read out again and drawn
// once, the marker on top. Every change of the pixels fires the notice too (a notice's trigger
// value is not compared): a stroke's must leave the magnifier where it is,
// and is left to the pointer's next report.
void FormatChanged(IPTR panel, ULONG, ULONG, IPTR *values) {
  if (!values) return;
  if (values[0] == QvModified_Format) Qv_CallOnPanelThread(ULONG(panel), Qv_SetActiveImage, values[1], 0);
  else if (values[0] == QvModified_All) Qv_CallOnPanelThread(ULONG(panel), Qv_LayerEdited, 0, 0);
}

// The magnifier shows the new active image at the close factor.
void MagnifyImage(Qv_InspectionPluginObject *self, Qv_Image *image) {
  if (!self->Magnifier) return;
  DropFormatNotify(self);
  if (image) {
    self->FormatSource = Qv_GetImageHandle(image);
    self->FormatNotify = Qv_AddCallBackNotify(self->FormatSource, Qv_ImageDataModified, QvModified_Format,
                                              FormatChanged, self->Header.Handle);
  }
  self->MarkerShown = false;
  self->Factor = kCloseFactor;
  Qv_DoMethod(self->MagnifierView, Qv_ImageViewImage, image);
  if (image) Qv_DoMethod(self->MagnifierView, Qv_SetImageViewZoom, LONG(kCloseFactor * 100), 1);
  Qv_DoMethod(self->MagnifierGroup, Qv_SetVirtualXY, 0, 0);
}

// How far the window, laid out as its members now ask, would reach past the
// screen's foot where it stands (a window that does not fit is moved up,
// over the panel above it), at most what the magnifier can give up. Run on
// the window's thread.
LONG Overflow(ULONG window) {
  const Window *host = Qv_WindowHostWindow(window);
  Qv_DoMethod(window, Qv_AskObjectSize);
  const auto *box = Qv_WordToPtr<const Qv_ObjectBox>(Qv_DoMethod(window, Qv_GetObjectBox));
  if (!host || !host->WScreen || !box) return 0;
  const LONG borders = host->BorderTop + host->BorderBottom;
  const LONG bottom = host->TopEdge + borders + std::max<LONG>(box->MinHeight, host->Height - borders);
  const LONG foot = host->WScreen->Height;
  return std::clamp<LONG>(bottom - foot, 0, Qv_InspectionMagnifierSide - kLeastMagnifier);
}

// The float group follows the depth of the active image.
void ActiveImageChanged(Qv_InspectionPluginObject *self, Qv_Image *image) {
  if (!image) return;
  ++self->EchoGuard;
  std::snprintf(self->GammaText, sizeof self->GammaText, "%f", image->inv_gamma > 0 ? 1.0 / image->inv_gamma : 1.0);
  Qv_DoMethod(self->GammaEdit, Qv_SetStringEditText, self->GammaText);
  const bool isFloat = image->depth > 24;
  if (isFloat)
    Qv_DoMethod(self->ExposureEdit, Qv_SetNumericValue, Qv_FloatToULONG(Qv__ExposureToEdit(image->exposure)));
  --self->EchoGuard;
  if (isFloat == (self->FloatShown != 0)) return;
  Qv_DoMethod(self->FloatSlot, Qv_BeginGroupChange);
  if (isFloat) Qv_DoMethod(self->FloatSlot, Qv_AddTail, self->FloatGroup);
  else Qv_DoMethod(self->FloatSlot, Qv_Remove, self->FloatGroup);
  self->FloatShown = isFloat ? 1 : 0;
  Qv_DoMethod(self->FloatSlot, Qv_EndGroupChange);
  // The window is measured again and grows until the gamma and exposure
  // edits fit (else they are cut off below its frame): down, as far as the
  // screen allows, with the magnifier giving up the rest.
  const ULONG window = Qv_SearchHierachyForClassId(self->FloatSlot, Qv_WindowClassID);
  Qv_DoMethod(self->MagnifierHeight, Qv_SetObjectHeight, Qv_InspectionMagnifierSide);
  if (!window) return;
  if (isFloat) Qv_DoMethod(self->MagnifierHeight, Qv_SetObjectHeight, Qv_InspectionMagnifierSide - Overflow(window));
  Qv_DoMethod(window, Qv_RelayoutWindow);
}

// The edits report through their inner parts: the attribute tells which.
void EditChanged(Qv_InspectionPluginObject *self, ULONG attribute, const IPTR *values) {
  if (self->EchoGuard) return;
  Qv_ImageRef image = Qv_PinActiveImage();
  if (!image) return;
  if (attribute == Qv_SetSliderValue) {
    const float v = Qv_ULONGToFloat(values[0]);
    Qv_DoImageMethod(image.get(), Qv_SetImageExposure, Qv_FloatToULONG(Qv__EditToExposure(v)));
  } else if (attribute == Qv_SetStringEditText) {
    const float g = Qv__GammaFromText(Qv_WordToPtr<const char>(values[0]));
    if (g > 0) Qv_DoImageMethod(image.get(), Qv_SetImageGamma, Qv_FloatToULONG(1.0f / g));
  }
}

// The panel's size with the magnifier held to its square: while the panel
// is measured the view asks for the square (without an image it is left
// out, and two gaps keep the square), then it asks for the zoomed image
// again, which the scrolled group takes as its content.
IPTR AskSize(Qv_InspectionPluginObject *self, Qv_Object *obj, IPTR *args) {
  Qv_ImageView *view = self->Magnifier;
  auto *viewBox = view ? Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(self->MagnifierView, Qv_GetObjectBox)) : nullptr;
  if (!viewBox) return Qv_DoMethodA(obj->SuperHandle, Qv_AskObjectSize, args);
  // Only this window's thread lays the view out or draws it (it has no
  // window of its own that other threads would redraw). The zoomed size
  // changes under the redraw semaphore all the same: a change notice of the
  // image reads it on the thread that changed the image.
  const bool shown = view->head.image != nullptr;
  Qv__ObtainRedrawLock();
  const LONG zoomedW = view->head.zoomed_width, zoomedH = view->head.zoomed_height;
  if (shown) view->head.zoomed_width = view->head.zoomed_height = Qv_InspectionMagnifierSide;
  Qv__ReleaseRedrawLock();
  const ULONG hidden = viewBox->Flags & Qv_BoxHidden;
  if (!shown) viewBox->Flags |= Qv_BoxHidden;
  const IPTR result = Qv_DoMethodA(obj->SuperHandle, Qv_AskObjectSize, args);
  Qv__ObtainRedrawLock();
  view->head.zoomed_width = zoomedW, view->head.zoomed_height = zoomedH;
  Qv__ReleaseRedrawLock();
  viewBox->Flags = (viewBox->Flags & ~ULONG(Qv_BoxHidden)) | hidden;
  Qv_DoMethod(self->MagnifierView, Qv_AskObjectSize);
  if (shown) {
    Qv_DoMethod(self->MagnifierGroup, Qv_SetVirtualWidth, zoomedW);
    Qv_DoMethod(self->MagnifierGroup, Qv_SetVirtualHeight, zoomedH);
  }
  return result;
}

}  // namespace

ULONG Qv_GetInspectionMagnifierGroup(ULONG panel) {
  return Qv__ReadPanel<Qv_InspectionPluginObject>(panel, Qv_InspectionPluginClassID, ULONG(0),
                                                  [](auto *self) { return self->MagnifierGroup; });
}

Qv_ImageView *Qv_GetInspectionMagnifierView(ULONG panel) {
  return Qv__ReadPanel<Qv_InspectionPluginObject>(panel, Qv_InspectionPluginClassID,
                                                  static_cast<Qv_ImageView *>(nullptr),
                                                  [](auto *self) { return self->Magnifier; });
}

void Qv__InspectionCallBack(IPTR panel, ULONG, ULONG attribute, IPTR *values) {
  if (!values) return;
  switch (attribute) {
    case Qv_ImageCursorPosition:
    case Qv_ToolDragging:
    case Qv_SetActiveImage:
    case Qv_SetImageViewZoom:
      Qv_CallOnPanelThread(ULONG(panel), attribute, values[0], values[1]);
      return;
    // A finished edit (a stroke let go, a layer hidden or deleted, a step
    // undone) is read out and drawn once, as the thumbnails draw it.
    case Qv_LayerEdited: Qv_CallOnPanelThread(ULONG(panel), Qv_LayerEdited, 0, 0); return;
    default: break;
  }
  Qv_Object *obj = Qv_LockObjectInstance(ULONG(panel));
  if (!obj) return;
  if (obj->Class && obj->Class->ClassID == Qv_InspectionPluginClassID) EditChanged(PanelOf(obj), attribute, values);
  Qv_UnlockObjectInstance(obj);
}

namespace {

// A new panel shows the image that is active already.
bool InspectionPlugin_Ready(Qv_Object *obj, struct TagItem *tags) {
  if (!InspectionPlugin_Setup(obj, tags)) return false;
  if (Qv_ImageRef image = Qv_PinActiveImage()) {
    MagnifyImage(PanelOf(obj), image.get());
    ActiveImageChanged(PanelOf(obj), image.get());
  }
  return true;
}

}  // namespace

static IPTR Qv_DoInspectionPluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_InspectionPluginObject *self = PanelOf(obj);
  switch (id) {
    case Qv_ImageCursorPosition: return Inspect(self, Qv_WordToLONG(args[0]), Qv_WordToLONG(args[1]));
    case Qv_ToolDragging:
      self->Dragging = ULONG(args[0]);
      Inspect(self, self->LastX, self->LastY);
      return self->Dragging;
    case Qv_GetInspectionDragging: return self->Dragging;
    case Qv_SetActiveImage: {
      Qv_ImageRef image = Qv_PinActiveImage();
      const bool current = image && image.get() == Qv_WordToPtr<Qv_Image>(args[0]);
      MagnifyImage(self, current ? image.get() : nullptr);
      if (current) ActiveImageChanged(self, image.get());
      // The magnifier's content changed size: the window lays out anew, in
      // its own inner size, and grows when the content no longer fits. Its
      // box may hold a width the content asked for and the window never
      // took (a tool's options wider than the window): laid out in that
      // box, the content would run past the window's right edge.
      if (const ULONG window = Qv_SearchHierachyForClassId(obj->Handle, Qv_WindowClassID))
        Qv_DoMethod(window, Qv_RelayoutWindow);
      return 0;
    }
    case Qv_SetImageViewZoom: return ViewZoomed(self);
    case Qv_LayerEdited: return PixelsChanged(self);
    case Qv_DrawObject: {
      // Drawn whole, the view has covered the marker: it goes on top again.
      const IPTR result = Qv_DoMethodA(obj->SuperHandle, id, args);
      if (self->MarkerShown && MagnifiedImage(self)) DrawMarker(self, self->MarkerX, self->MarkerY);
      return result;
    }
    case Qv_AskObjectSize: return AskSize(self, obj, args);
    case Qv_StoreChildObjects: return 1;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

void Qv__HSVOfRGB(LONG r, LONG g, LONG b, LONG *hue, LONG *saturation, LONG *value) {
  const int mx = int(std::max({r, g, b})), mn = int(std::min({r, g, b}));
  const int delta = mx - mn;
  int h = 0, s = mx ? delta * 255 / mx : 0;
  if (s) {
    if (mx == r) h = 60 * int(g - b) / delta;
    else if (mx == g) h = 120 + 60 * int(b - r) / delta;
    else h = 240 + 60 * int(r - g) / delta;
    if (h < 0) h += 360;
  }
  *hue = h, *saturation = s, *value = mx;
}

bool Qv__ReadPixel(const Qv_Image *image, LONG x, LONG y, Qv_PixelReadout *out) {
  if (!image || !out || image->width == 0 || image->height == 0) return false;
  x = std::clamp<LONG>(x, 0, LONG(image->width) - 1);
  y = std::clamp<LONG>(y, 0, LONG(image->height) - 1);
  Qv_PixelReadout &o = *out;
  switch (image->depth) {
    case 8:
      if (!image->data_single) return false;
      {
        const Qv_PixelHold reading(image, Qv_PixelAccess::Read);
        o.r = image->data_single[y][x];
      }
      o.g = o.b = o.r;
      std::snprintf(o.red, sizeof o.red, "R %ld", long(o.r));
      std::snprintf(o.green, sizeof o.green, "G %ld", long(o.g));
      std::snprintf(o.blue, sizeof o.blue, "B %ld", long(o.b));
      o.hasHtml = false;
      break;
    case 24:
      if (!image->data_r || !image->data_g || !image->data_b) return false;
      {
        const Qv_PixelHold reading(image, Qv_PixelAccess::Read);
        o.r = image->data_r[y][x], o.g = image->data_g[y][x], o.b = image->data_b[y][x];
      }
      std::snprintf(o.red, sizeof o.red, "R %ld", long(o.r));
      std::snprintf(o.green, sizeof o.green, "G %ld", long(o.g));
      std::snprintf(o.blue, sizeof o.blue, "B %ld", long(o.b));
      std::snprintf(o.html, sizeof o.html, "#%02lX%02lX%02lX", long(o.r), long(o.g), long(o.b));
      o.hasHtml = true;
      break;
    case 96: {
      if (!image->fdata_r || !image->fdata_g || !image->fdata_b) return false;
      float fr, fg, fb;
      {
        const Qv_PixelHold reading(image, Qv_PixelAccess::Read);
        fr = image->fdata_r[y][x], fg = image->fdata_g[y][x], fb = image->fdata_b[y][x];
      }
      std::snprintf(o.red, sizeof o.red, "R %f", double(fr));
      std::snprintf(o.green, sizeof o.green, "G %f", double(fg));
      std::snprintf(o.blue, sizeof o.blue, "B %f", double(fb));
      o.r = FloatByte(fr), o.g = FloatByte(fg), o.b = FloatByte(fb);
      o.hasHtml = false;
      break;
    }
    default: return false;
  }
  o.r = ClampByte(o.r), o.g = ClampByte(o.g), o.b = ClampByte(o.b);
  Qv__HSVOfRGB(o.r, o.g, o.b, &o.hue, &o.saturation, &o.value);
  o.colourBox = ULONG(o.b) << 16 | ULONG(o.g) << 8 | ULONG(o.r);
  return true;
}

float Qv__ExposureToEdit(float exposure) {
  if (exposure == 1.0f) return 0.0f;
  if (exposure >= 1.0f) return exposure - 1.0f;
  return exposure > 0.0f ? 1.0f - 1.0f / exposure : 0.0f;
}

float Qv__EditToExposure(float edit) {
  if (edit == 0.0f) return 1.0f;
  return edit > 0.0f ? std::fabs(edit + 1.0f) : 1.0f / std::fabs(edit - 1.0f);
}

float Qv__GammaFromText(const char *text) {
  if (!text) return 0.0f;
  char *end = nullptr;
  const float g = std::strtof(text, &end);
  if (end == text || !std::isfinite(g) || g <= 0.0f) return 0.0f;
  return g;
}

namespace {

constexpr qv::ClassInfo kInspectionPluginInfo{.Name = "InspectionPlugin",
                                              .Super = "RootPlugin",
                                              .ClassID = Qv_InspectionPluginClassID,
                                              .InstanceSize = sizeof(Qv_InspectionPluginObject),
                                              .Do = Qv_DoInspectionPluginClassMethod,
                                              .Setup = InspectionPlugin_Ready,
                                              .Release = InspectionPlugin_Release,
                                              .MakeSuper = MakeSuper};
using InspectionPluginClass = qv::ClassOf<kInspectionPluginInfo>;

}  // namespace

ULONG Qv_InitInspectionPluginClass(Qv_GlobalData *gd) { return InspectionPluginClass::Init(gd); }
void Qv_CleanupInspectionPluginClass() { InspectionPluginClass::Cleanup(); }
