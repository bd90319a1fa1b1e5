// MagnifyTool: zoom and pan drags on the image view (see MagnifyTool.h).
#include "Vls/Tools/MagnifyTool.h"

#include <algorithm>
#include <cstdlib>

#include "Qv/CatalogTexts.h"
#include "Qv/Group.h"
#include "Qv/ToolButton.h"
#include "Qv/Window.h"
#include "Vls/ImageView.h"
#include "Vls/Tools/classes.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/idcmp.h"

namespace {

// Turns pointer events into zooming and scrolling of an image view. HandleInput is the hub: a
// button press over the view makes StartDrag store the starting state, later moves go to ZoomTo or
// PanTo, and EndDrag puts things back. Both kinds of move compute from the stored start values,
// not from the previous move, so rounding does not build up. While a move is applied the image's
// preview_rows is changed for a moment, and it must be back at its saved value before the view is
// drawn.
constexpr LONG kMaxZoom = 800;
constexpr LONG kZoomPerPixel = 3;

enum : ULONG { kNoDrag = 0, kZoomDrag = 1, kPanDrag = 2 };

struct Qv_MagnifyToolObject {
  Qv_Object header;  // header.SuperHandle: the RootTool part
  ULONG button;
  LONG start_x, start_y;      // window position of the press
  ULONG drag;                 // kNoDrag, kZoomDrag, kPanDrag
  ULONG saved_preview_rows;   // the image's word at the start of the drag
  LONG origin_x, origin_y;    // the view's scroll origin at the start
  LONG zoomed_width;          // the view's zoomed width at the start
  LONG point_x, point_y;      // image point under the press
  // start_zoom helps set the lower limit of the zoom; last_zoom lets ZoomTo skip redraws when the
  // percentage has not changed.
  LONG start_zoom, last_zoom;
  ULONG live_redraw;
  ULONG image;                // handle of the image dragged on
};

using Self = Qv_MagnifyToolObject;

// The cast relies on header being the first member and on the class info giving each instance the
// size of this struct.
Self *SelfOf(Qv_Object *object) { return reinterpret_cast<Self *>(object); }

ULONG Top(const Self *self) { return Qv_GetTopMostObject(self->header.Handle); }

// Without an image base or a preferences object, live redraw counts as on.
ULONG LiveRedraw() {
  const ULONG prefs = Qv_ImageBase ? Qv_ImageBase->Prefs : 0;
  return prefs ? ULONG(Qv_DoMethod(prefs, Qv_ToolMagnifyRedrawPrefs)) : 1;
}

// Negative targets are held to 0; no upper limit is applied here. A view without a virtual group
// is left alone.
void ScrollTo(const Qv_ImageView *view, LONG x, LONG y) {
  const ULONG group = Qv_ViewHead(view)->virtual_group;
  if (!group) return;
  Qv_DoMethod(group, Qv_BeginGroupChange);
  Qv_DoMethod(group, Qv_SetVirtualXY, std::max<LONG>(x, 0), std::max<LONG>(y, 0), 0);
  Qv_DoMethod(group, Qv_EndGroupChange);
}

void StartDrag(Self *self, Qv_Image *image, const Qv_ImageView *view, const Qv_InputEvent *event) {
  const Qv_ImageViewHead *head = Qv_ViewHead(view);
  self->drag = event->Code == QvCODE_LeftButtonDown ? kZoomDrag : kPanDrag;
  self->start_x = event->MouseX, self->start_y = event->MouseY;
  self->saved_preview_rows = image->preview_rows;
  self->origin_x = head->scroll_x, self->origin_y = head->scroll_y;
  self->zoomed_width = head->zoomed_width;
  // The handle is kept instead of the pointer, so EndDrag looks the image up again and copes with
  // getting none.
  self->image = Qv_GetImageHandle(image);
  if (self->drag == kZoomDrag) {
    self->point_x = ImageViewToImageX(view, event->MouseX);
    self->point_y = ImageViewToImageY(view, event->MouseY);
    self->start_zoom = self->last_zoom = Qv_WordToLONG(Qv_DoMethod(head->handle, Qv_GetImageViewZoom));
  }
  Qv_DoMethod(Top(self), Qv_GrabToolPointer, image);
}

// Also called with no drag running, when the window goes inactive: then only the pointer is
// released and the fields are cleared.
void EndDrag(Self *self) {
  if (self->drag != kNoDrag) {
    Qv_ImageRef image = Qv_ImageFromHandle(self->image);
    const Qv_ImageView *view = image ? image->current_view.load() : nullptr;
    // Restored before the draw below, which is what shows the result when live redraw is off.
    if (image) image->preview_rows = self->saved_preview_rows;
    if (view) Qv_DoMethod(Qv_ViewHead(view)->handle, Qv_DrawObject);
  }
  self->drag = kNoDrag;
  self->image = 0;
  Qv_DoMethod(Top(self), Qv_ReleaseToolPointer);
}

void ZoomTo(Self *self, Qv_Image *image, const Qv_ImageView *view, const Qv_InputEvent *event) {
  const Qv_ImageViewHead *head = Qv_ViewHead(view);
  const LONG fit = Qv_WordToLONG(Qv_DoMethod(head->handle, Qv_GetImageViewFitZoom));
  const LONG zoom = Qv_MagnifyDragZoom(self->zoomed_width, event->MouseX - self->start_x,
                                       event->MouseY - self->start_y, LONG(image->width), self->start_zoom, fit);
  // Nothing is rendered while the zoom and the scroll change together.
  image->preview_rows = ULONG(-1);
  Qv_DoMethod(head->handle, Qv_SetImageViewZoom, zoom, 1);
  // The start point stays under the middle of the view (at the zoom the
  // view really took).
  const LONG w = head->zoomed_width, h = head->zoomed_height;
  const ULONG group = head->virtual_group;
  const LONG group_w = group ? Qv_WordToLONG(Qv_DoMethod(group, Qv_GetGroupWidth)) : 0;
  const LONG group_h = group ? Qv_WordToLONG(Qv_DoMethod(group, Qv_GetGroupHeight)) : 0;
  // The products are 64-bit because a coordinate times a zoomed size can exceed a LONG. With
  // point_x 500 in an image 1000 wide, zoomed to 2000 in a group 600 wide, the scroll goes to 1000
  // - 300 = 700.
  ScrollTo(view, LONG(int64_t(self->point_x) * w / LONG(image->width)) - group_w / 2,
           LONG(int64_t(self->point_y) * h / LONG(image->height)) - group_h / 2);
  image->preview_rows = self->saved_preview_rows;
  // Several moves can give the same whole percentage: at an image width of 2000, one pointer pixel
  // adds 3 zoomed pixels, only 0.15 %.
  if (self->live_redraw && zoom != self->last_zoom) Qv_DoMethod(head->handle, Qv_DrawObject);
  self->last_zoom = zoom;
}

void PanTo(Self *self, Qv_Image *image, const Qv_ImageView *view, const Qv_InputEvent *event) {
  if (!self->live_redraw) image->preview_rows = 0;
  // The content follows the pointer: with origin 300 and a press at 400, moving to 350 scrolls to
  // 350.
  ScrollTo(view, self->origin_x + self->start_x - event->MouseX, self->origin_y + self->start_y - event->MouseY);
  image->preview_rows = self->saved_preview_rows;
}

IPTR HandleInput(Self *self, Qv_Image *image, const Qv_InputEvent *event) {
  if (!event) return 2;
  // Tested before the image and view are looked up, so a drag can end even when there is no view
  // any more.
  if (Qv_ToolDragEnds(event)) {
    if (event->Class == QvIDCMP_InactiveWindow || self->drag != kNoDrag) EndDrag(self);
    return 2;
  }
  const Qv_ImageView *view = image ? image->current_view.load() : nullptr;
  if (!view) return 2;
  if (event->Class == QvIDCMP_MouseButtons) {
    const bool press = event->Code == QvCODE_LeftButtonDown || event->Code == QvCODE_RightButtonDown;
    self->live_redraw = LiveRedraw();
    // A press during a drag must not start another, since StartDrag would overwrite the saved rows
    // and origin.
    if (press && self->drag == kNoDrag && Qv_IsCoordOverObject(Qv_ViewHead(view)->handle, event->MouseX, event->MouseY))
      StartDrag(self, image, view, event);
  } else if (event->Class == QvIDCMP_MouseMove && Qv_GetImageHandle(image) == self->image) {
    if (self->drag == kZoomDrag) ZoomTo(self, image, view, event);
    else if (self->drag == kPanDrag) PanTo(self, image, view, event);
  }
  return 2;
}

IPTR DoMagnifyTool(Qv_Object *object, ULONG id, IPTR *args) {
  Self *self = SelfOf(object);
  static IPTR zeros[4] = {};
  // A call without arguments then reads as image handle 0 and a null event, which HandleInput
  // answers with 2.
  if (!args) args = zeros;
  switch (id) {
    case Qv_HandleToolInput: {
      Qv_ImageRef image = Qv_ImageFromHandle(ULONG(args[0]));
      return HandleInput(self, image.get(), Qv_WordToPtr<const Qv_InputEvent>(args[1]));
    }
    case Qv_DeselectObject:
      // The drag ends before the superclass handles the deselection, so preview_rows and the
      // pointer are not left in their drag state.
      if (self->drag != kNoDrag) EndDrag(self);
      return Qv_DoMethodA(object->SuperHandle, id, args);
    default: return Qv_DoMethodA(object->SuperHandle, id, args);
  }
}

ULONG MakeToolPart(TagItem *) { return Qv_NewRootToolPart(kTextZoomAndPan, {"Data/Images/ToolBar/Magnify"}); }

bool Setup(Qv_Object *object, TagItem *) {
  Self *self = SelfOf(object);
  self->button = Qv_SetupToolButton(object, false, 0);
  // Without a button, setup reports failure.
  if (!self->button) return false;
  self->live_redraw = 1;
  return true;
}

constexpr qv::ClassInfo kMagnifyToolInfo{.Name = "MagnifyTool",
                                         .Super = "RootTool",
                                         .ClassID = QvClassID_MagnifyTool,
                                         .InstanceSize = sizeof(Qv_MagnifyToolObject),
                                         .Do = DoMagnifyTool,
                                         .Setup = Setup,
                                         .MakeSuper = MakeToolPart,
                                         .Credit = "Vellichrome magnify tool"};
using MagnifyToolClass = qv::ClassOf<kMagnifyToolInfo>;

}  // namespace

// Vertical movement adds to the amount whichever way it goes; only the sign of dx picks the
// direction, and dx 0 counts as zooming in. From width 1000, a move of (20, -10) adds 3 * 30 = 90;
// for an image 2000 wide that is 1090 * 100 / 2000 = 54 %.
LONG Qv_MagnifyDragZoom(LONG start_zoomed_width, LONG dx, LONG dy, LONG image_width, LONG start_zoom, LONG fit_zoom) {
  if (image_width <= 0) return start_zoom;
  const int64_t amount = kZoomPerPixel * (int64_t(std::labs(dx)) + std::labs(dy)) * (dx < 0 ? -1 : 1);
  int64_t width = start_zoomed_width + amount;
  // A long drag to the left can take the width to zero or below; it is held at 1.
  if (width < 2) width = 1;
  width = std::min<int64_t>(width, int64_t(8) * image_width);
  LONG zoom = LONG(width * 100 / image_width);
  // With a start zoom of 50 and a fit zoom of 40, a result of 20 is raised to 40. The final cap
  // still matters, as this lower limit can itself exceed 800.
  zoom = std::max(zoom, std::min(start_zoom, fit_zoom));
  return std::min(zoom, kMaxZoom);
}

ULONG Qv_InitMagnifyToolClass(Qv_GlobalData *gd) { return MagnifyToolClass::Init(gd); }
void Qv_CleanupMagnifyToolClass() { MagnifyToolClass::Cleanup(); }
