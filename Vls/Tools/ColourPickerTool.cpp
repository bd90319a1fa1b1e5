// ColourPickerTool: the colour under the pointer becomes the paint colour,
// or is reported (see ColourPickerTool.h).
#include "Vls/Tools/ColourPickerTool.h"

#include <array>

#include "Qv/CatalogTexts.h"
#include "Qv/FloatColour.h"
#include "Qv/Window.h"
#include "Vls/Tools/classes.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "host/windows/idcmp.h"

namespace {

// The header must stay the first member, because SelfOf casts the object pointer straight to this
// type. The class info takes its instance size from this struct, so a field added here is
// allocated with it.
struct Qv_ColourPickerToolObject {
  Qv_Object header;  // header.SuperHandle: the RootTool part
  ULONG button;
  ULONG dragging;
  ULONG mode;        // QvPicker_ bits
};

using Self = Qv_ColourPickerToolObject;

Self *SelfOf(Qv_Object *object) { return reinterpret_cast<Self *>(object); }

// Methods and notifications go through the topmost object rather than this part, so a listener
// attached to the whole tool hears them.
ULONG Top(const Self *self) { return Qv_GetTopMostObject(self->header.Handle); }

// The three components at (x, y) of a grey plane or of three colour planes,
// the same for 8-bit and float planes; false without the planes.
template <class T>
bool Sample(T **single, T **r, T **g, T **b, LONG x, LONG y, std::array<T, 3> *out) {
  // A single plane wins over the colour planes and its value fills all three components: a grey 80
  // becomes 80, 80, 80.
  if (single) {
    *out = {single[y][x], single[y][x], single[y][x]};
    return true;
  }
  if (!r || !g || !b) return false;
  *out = {r[y][x], g[y][x], b[y][x]};
  return true;
}

// A colour goes to one place only: to listeners in report mode, otherwise to the root image.
// Without an image base or root image it is dropped silently.
void Deliver(Self *self, ULONG rgb) {
  if (self->mode & QvPicker_Report) Qv_DoNotify(Top(self), Qv_ColourPicked, rgb);
  else if (Qv_ImageBase && Qv_ImageBase->RootImage) Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetGlobalColourRGB, rgb);
}

void Deliver(Self *self, const std::array<float, 3> &c) {
  // A float colour travels as five words, and both branches must pass them all in the same order.
  const Qv_FloatColourWords w = Qv_PackFloatColour(c[0], c[1], c[2]);
  if (self->mode & QvPicker_Report) {
    Qv_DoNotify(Top(self), Qv_ColourPicked, w.word[0], w.word[1], w.word[2], w.word[3], w.word[4]);
  } else if (Qv_ImageBase && Qv_ImageBase->RootImage) {
    Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetGlobalColourFloat, w.word[0], w.word[1], w.word[2], w.word[3],
                     w.word[4]);
  }
}

// Turns the pointer position into image pixels, samples the planes that suit the depth and
// delivers the result. Other depths than 8, 24, 32 and 96 deliver nothing.
void Pick(Self *self, Qv_Image *image, const Qv_InputEvent *event) {
  const LONG x = WindowToImageX(image, event->MouseX), y = WindowToImageY(image, event->MouseY);
  // Keeps the plane indexes in range: at width 100, x may be 0 to 99. The sign is tested before
  // the unsigned sizes are compared as LONG.
  if (x < 0 || y < 0 || x >= LONG(image->width) || y >= LONG(image->height)) return;
  const bool base = self->mode & QvPicker_BasePlanes;
  if (image->depth == 8 || image->depth == 24) {
    std::array<UBYTE, 3> c{};
    const bool grey = image->depth == 8;
    UBYTE **single = grey ? (base ? image->undo_single : image->data_single) : nullptr;
    // Sample takes a null single plane to mean a colour image, so a grey image without its plane
    // has to stop here or the colour planes would be tried.
    if (grey && !single) return;
    if (!Sample(single, base ? image->undo_r : image->data_r, base ? image->undo_g : image->data_g,
                base ? image->undo_b : image->data_b, x, y, &c))
      return;
    // Red sits in the low byte: 0x12, 0x34, 0x56 become 0x00563412.
    Deliver(self, ULONG(c[0]) | ULONG(c[1]) << 8 | ULONG(c[2]) << 16);
  } else if (image->depth == 32 || image->depth == 96) {
    std::array<float, 3> c{};
    const bool grey = image->depth == 32;
    float **single = grey ? (base ? image->fundo_single : image->fdata_single) : nullptr;
    if (grey && !single) return;
    if (!Sample(single, base ? image->fundo_r : image->fdata_r, base ? image->fundo_g : image->fdata_g,
                base ? image->fundo_b : image->fdata_b, x, y, &c))
      return;
    Deliver(self, c);
  }
}

bool OverView(const Qv_Image *image, const Qv_InputEvent *event) {
  // Loaded once into a local, so the null test and the use see the same view.
  const Qv_ImageView *view = image->current_view.load();
  return view && Qv_IsCoordOverObject(Qv_ViewHead(view)->handle, event->MouseX, event->MouseY);
}

void EndDrag(Self *self) {
  self->dragging = 0;
  Qv_DoMethod(Top(self), Qv_ReleaseToolPointer);
}

// Returns 2 on every path, whether or not a colour was picked.
IPTR HandleInput(Self *self, Qv_Image *image, const Qv_InputEvent *event) {
  if (!event) return 2;
  // Tested before the image, so that a drag also ends when no image came with the event.
  if (Qv_ToolDragEnds(event)) {
    EndDrag(self);
    return 2;
  }
  if (!image) return 2;
  // The press must land on the view to start a drag, and it picks at once, so a click without
  // movement is enough.
  if (event->Class == QvIDCMP_MouseButtons && event->Code == QvCODE_LeftButtonDown && OverView(image, event)) {
    self->dragging = 1;
    Qv_DoMethod(Top(self), Qv_GrabToolPointer, image);
    Pick(self, image, event);
  } else if (event->Class == QvIDCMP_MouseMove && self->dragging && OverView(image, event)) {
    Pick(self, image, event);
  }
  return 2;
}

IPTR DoColourPickerTool(Qv_Object *object, ULONG id, IPTR *args) {
  Self *self = SelfOf(object);
  static IPTR zeros[4] = {};
  // A call without arguments reads zeros, which sets mode 0 or gives a null event that HandleInput
  // ignores.
  if (!args) args = zeros;
  switch (id) {
    case Qv_SetColourPickerMode: return self->mode = ULONG(args[0]);
    case Qv_GetColourPickerMode: return self->mode;
    case Qv_GetToolUsesBrush: return 0;
    case Qv_HandleToolInput: {
      // The reference lives until the case ends, so it outlasts the raw pointer handed to
      // HandleInput.
      Qv_ImageRef image = Qv_ImageFromHandle(ULONG(args[0]));
      return HandleInput(self, image.get(), Qv_WordToPtr<const Qv_InputEvent>(args[1]));
    }
    case Qv_SelectObject:
      if (!(self->mode & QvPicker_Report) && Qv_ImageBase && Qv_ImageBase->InspectionPanel)
        Qv_DoMethod(Qv_ImageBase->InspectionPanel, Qv_ToolPanelToFront);
      return Qv_DoMethodA(object->SuperHandle, id, args);
    case Qv_DeselectObject:
      // Moves after the tool is selected again pick nothing until a new press.
      self->dragging = 0;
      return Qv_DoMethodA(object->SuperHandle, id, args);
    default: return Qv_DoMethodA(object->SuperHandle, id, args);
  }
}

ULONG MakeToolPart(TagItem *) { return Qv_NewRootToolPart(kTextPickAColourFromTheImage, {"Data/Images/ToolBar/ColourPicker"}); }

bool Setup(Qv_Object *object, TagItem *) {
  Self *self = SelfOf(object);
  self->button = Qv_SetupToolButton(object, false, QvToolPointer_Crosshair);
  // Setup reports failure when no button could be made.
  return self->button != 0;
}

constexpr qv::ClassInfo kColourPickerToolInfo{.Name = "ColourPickerTool",
                                              .Super = "RootTool",
                                              .ClassID = QvClassID_ColourPickerTool,
                                              .InstanceSize = sizeof(Qv_ColourPickerToolObject),
                                              .Do = DoColourPickerTool,
                                              .Setup = Setup,
                                              .MakeSuper = MakeToolPart,
                                              .Credit = "Vellichrome colour picker"};
using ColourPickerToolClass = qv::ClassOf<kColourPickerToolInfo>;

}  // namespace

ULONG Qv_InitColourPickerToolClass(Qv_GlobalData *gd) { return ColourPickerToolClass::Init(gd); }
void Qv_CleanupColourPickerToolClass() { ColourPickerToolClass::Cleanup(); }
