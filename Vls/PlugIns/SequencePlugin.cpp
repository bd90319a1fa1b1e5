// The image sequence panel (see SequencePlugin.h).
#include "Vls/PlugIns/SequencePlugin.h"

#include <array>

#include "Qv/Button.h"
#include "Qv/CheckBox.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/NumericEdit.h"
#include "Qv/Pages.h"
#include "Qv/Space.h"
#include "Qv/VectorImage.h"
#include "Qv/main_class.h"
#include "Vls/PlugIns/PanelThread.h"
#include "Vls/PlugIns/panelvalues.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"

namespace {

// Builds and runs the panel that steps through, plays and locks image sequences. Setup stacks the
// pages, wires each gadget to send a method back to the panel and subscribes to events of the root
// image, so one dispatcher serves both the user and the image. Requests go out to the active
// image, while its events return through the callback and the panel's thread to refresh the
// gadgets. Both directions share EchoGuard: it is nonzero while the panel writes its own gadgets,
// so that those writes are not taken for user input.
constexpr char kTabPicture[] = "Data/Images/Tabs/Sequence";
// Masks within the image base's FrameActionFlags. ControlsPage reads them to preset two check
// boxes and SetFlag changes them.
constexpr ULONG kFixEachFrame = 1, kWriteChanges = 2;

struct Transport {
  ULONG glyph;
  LONG width;
  ULONG method;
};
// Buttons appear from left to right in this order.
constexpr std::array<Transport, 6> kTransport{{
    {Qv_VectorFirst, 13, Qv_SequenceFirstFrame},
    {Qv_VectorArrowLeft, 14, Qv_SequencePreviousFrame},
    {Qv_VectorArrowRightSmall, 16, Qv_SequencePlay},
    {Qv_VectorFilledBox, 16, Qv_SequenceStop},
    {Qv_VectorArrowRight, 14, Qv_SequenceNextFrame},
    {Qv_VectorLast, 13, Qv_SequenceLastFrame},
}};

// The root image's events the panel follows.
constexpr std::array<ULONG, 5> kRootEvents{Qv_SetActiveImage, Qv_SetImageFrame, Qv_SequenceBuffering,
                                           Qv_SequenceBuffered, Qv_SetCurrentLayer};

// Indexes into Boxes, with kBoxes as their number. The table in ControlsPage must keep the same
// order, because its rows are stored by this index.
enum { kFix, kWrite, kLockSecondary, kLockAlpha, kBoxes };

// The header has to stay the first member, since PanelOf turns the object pointer straight into
// this type.
struct Qv_SequencePluginObject {
  Qv_Object Header;
  ULONG FrameField;
  std::array<ULONG, kBoxes> Boxes;
  ULONG Pages;
  // Copies of the active image's frame and range, refreshed by ShowImage. The transport methods
  // work from these and do not lock the image to read them; Last equal to 0 stands for no
  // sequence.
  ULONG Current, First, Last;
  // A counter raised and lowered around gadget writes. GoToFrame and LockLayer do nothing while it
  // is nonzero.
  ULONG EchoGuard;
  std::array<IPTR, kRootEvents.size()> Notify;
};

Qv_SequencePluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_SequencePluginObject *>(obj); }

ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, "Frames", Qv_SetPluginTabLabel, "Frames",
                         Qv_SetPluginTabImage, kTabPicture);
}

// If a button cannot be made, the row comes back with the buttons added before it; the result is 0
// if the group itself could not be made.
ULONG TransportRow(ULONG panel) {
  const ULONG row = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupHorizontal);
  for (const Transport &t : kTransport) {
    const ULONG button = Qv_CreateObject("Button");
    if (!row || !button) return row;
    Qv_AddObject(button, "VectorImage", Qv_SetVectorImageType, t.glyph, Qv_SetObjectWidth, t.width,
                 Qv_SetObjectHeight, 16);
    // The count of 1 covers the method id alone, as a press has no value to pass on. The check
    // boxes and the frame field use 2 and add Qv_TriggerValue, which the dispatcher reads as its
    // first argument.
    Qv_AddNotify(button, Qv_ButtonPressed, Qv_EveryValue, panel, 1, t.method);
    Qv_DoMethod(row, Qv_AddTail, button);
  }
  return row;
}

// Makes the frame field and the check boxes, stores their handles in the panel and returns the
// page holding them, or 0 when one of these gadgets or groups is missing. Starting values are set
// before the notifications are added, so filling the page sends nothing to the panel.
ULONG ControlsPage(Qv_SequencePluginObject *self, ULONG panel) {
  const ULONG flags = Qv_ImageBase ? Qv_ImageBase->FrameActionFlags : 0;
  // The range up to 1023 is only a starting one; ShowImage replaces it with the range of the
  // sequence.
  self->FrameField = Qv_CreateObject("NumericEdit", Qv_SetNumericMin, 0, Qv_SetNumericMax, 1023, Qv_SetNumericFormat,
                                     "%ld", Qv_SetNumericNotifyAlways, 1);
  const std::pair<const char *, ULONG> boxes[] = {{"Fix Each Frame", Qv_SequenceSetFixEachFrame},
                                                  {"Write Changes", Qv_SequenceSetWriteChanges},
                                                  {"Lock Secondary", Qv_SequenceLockSecondary},
                                                  {"Lock Alpha", Qv_SequenceLockAlpha}};
  const ULONG page = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenEnd, 0);
  const ULONG options = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenEnd, 0);
  if (!self->FrameField || !page || !options) return 0;
  Qv_DoMethod(self->FrameField, Qv_SetNumericValue, 0);
  for (int i = 0; i < kBoxes; ++i) {
    const ULONG box = Qv_CreateObject("CheckBox", Qv_SetLabel, boxes[i].first);
    if (!box) return 0;
    // Only the first two boxes mirror a flag. With flags at 2, Fix Each Frame starts at 0 and
    // Write Changes at 1; the lock boxes have bit 0 here, so they start cleared until ShowImage
    // reads a layer.
    const ULONG bit = i == kFix ? kFixEachFrame : (i == kWrite ? kWriteChanges : 0);
    Qv_DoMethod(box, Qv_SetCheckBoxState, bit && (flags & bit) ? 1 : 0);
    Qv_AddNotify(box, Qv_SetCheckBoxState, Qv_EveryValue, panel, 2, boxes[i].second, Qv_TriggerValue);
    self->Boxes[size_t(i)] = box;
    Qv_DoMethod(options, Qv_AddTail, box);
  }
  Qv_AddNotify(self->FrameField, Qv_SetNumericValue, Qv_EveryValue, panel, 2, Qv_SequenceGoToFrame, Qv_TriggerValue);
  Qv_DoMethod(page, Qv_AddTail, self->FrameField);
  Qv_DoMethod(page, Qv_AddTail, Qv_CreateObject("Space", Qv_SetSpaceMinHeight, 4));
  Qv_DoMethod(page, Qv_AddTail, options);
  return page;
}

bool SequencePlugin_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_SequencePluginObject *self = PanelOf(obj);
  const ULONG panel = obj->Handle;
  const ULONG content = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenEnd, 0);
  self->Pages = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupStacked);
  const ULONG controls = ControlsPage(self, panel);
  if (!content || !self->Pages || !controls) return false;
  Qv_DoMethod(content, Qv_AddTail, TransportRow(panel));
  // The three pages are added in the order of the Qv_SequencePage numbers: none 0, controls 1,
  // buffering 2. ShowPage selects by that number, so a new page or another order must change the
  // enum too.
  Qv_DoMethod(self->Pages, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, "No Sequence Loaded"));
  Qv_DoMethod(self->Pages, Qv_AddTail, controls);
  Qv_DoMethod(self->Pages, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, "Buffering to RAM..."));
  Qv_DoMethod(self->Pages, Qv_SetActivePage, Qv_SequencePageNone);
  Qv_DoMethod(content, Qv_AddTail, self->Pages);
  Qv_DoMethod(content, Qv_AddTail, Qv_CreateObject("Space"));
  // Subscribing comes after the gadgets exist, because an event may write to them. The panel's
  // handle travels as the callback's user value, and the returned values are kept for Release.
  if (const ULONG root = Qv_RootImageHandle())
    for (size_t i = 0; i < kRootEvents.size(); ++i)
      self->Notify[i] = Qv_AddCallBackNotify(root, kRootEvents[i], Qv_EveryValue, Qv__SequenceCallBack, panel);
  return Qv_DoMethod(obj->SuperHandle, Qv_AddTail, content) != 0;
}

// The subscriptions sit on the root image and carry this panel's handle, so they have to end with
// the panel.
void SequencePlugin_Release(Qv_Object *obj) {
  Qv_SequencePluginObject *self = PanelOf(obj);
  Qv_RemoveRootNotifies(self->Notify.data(), self->Notify.size());
}

void ShowPage(Qv_SequencePluginObject *self, ULONG page) { Qv_DoMethod(self->Pages, Qv_SetActivePage, page); }

// Limits the request to the known range, shows it in the field and then asks the image to follow.
// At the last frame of 1 to 10, "next" requests 11, which is limited to 10; the image is already
// there, so nothing is queued.
IPTR GoToFrame(Qv_SequencePluginObject *self, ULONG requested) {
  if (self->EchoGuard) return 0;
  const ULONG frame = Qv__SequenceFrame(requested, self->First, self->Last);
  self->Current = frame;
  // Writing the field triggers its own notification, which comes back as Qv_SequenceGoToFrame. The
  // guard ends that second call at the top of this method.
  ++self->EchoGuard;
  Qv_DoMethod(self->FrameField, Qv_SetNumericValue, frame);
  --self->EchoGuard;
  Qv_ImageRef image = Qv_PinActiveImage();
  if (image && Qv_LockImage(image.get(), QvImageLock_Shared)) {
    // The lock is held just long enough to compare. An image whose last frame is 0 has no sequence
    // and gets no request.
    const bool differs = image->frame != frame && image->last_frame != 0;
    Qv_UnlockImage(image.get(), QvImageLock_Shared);
    if (differs) Qv_DoAsyncImageMethod(image.get(), Qv_SetImageFrame, frame);
  }
  return 1;
}

// Changes a single bit and keeps the others: flags 1 with bit 2 switched on become 3, and
// switching it off gives 1 again.
void SetFlag(ULONG bit, IPTR state) {
  if (!Qv_ImageBase) return;
  if (state) Qv_ImageBase->FrameActionFlags |= bit;
  else Qv_ImageBase->FrameActionFlags &= ~bit;
}

// Locks the current layer's secondary or alpha image at its present offset.
void LockLayer(Qv_SequencePluginObject *self, bool alpha, IPTR state) {
  // ShowImage sets the lock boxes to mirror a layer. Without this test that would count as a click
  // and replace the stored offset.
  if (self->EchoGuard) return;
  Qv_ImageRef image = Qv_PinActiveImage();
  if (!image || !Qv_LockImage(image.get(), QvImageLock_Shared)) return;
  if (Qv_Image *layer = image->current_layer) {
    (alpha ? layer->lock_alpha_frame : layer->lock_secondary_frame) = state ? 1 : 0;
    // The offset is signed: a secondary image at frame 3 under an image at frame 5 gives -2. It is
    // taken anew whether the box is switched on or off, and stays as it was if the layer has no
    // such image.
    if (const Qv_Image *other = alpha ? layer->alpha_image : layer->secondary_image)
      (alpha ? layer->alpha_frame_offset : layer->secondary_frame_offset) = LONG(other->frame) - LONG(image->frame);
  }
  Qv_UnlockImage(image.get(), QvImageLock_Shared);
}

// The range, frame and locks follow the active image.
void ShowImage(Qv_SequencePluginObject *self) {
  Qv_ImageRef image = Qv_PinActiveImage();
  if (!image || !Qv_LockImage(image.get(), QvImageLock_Shared)) return;
  // Everything needed is copied under the lock, so the gadget calls below run without holding it.
  // With no active image the method has already returned and the panel keeps what it showed.
  self->Current = image->frame, self->First = image->first_frame, self->Last = image->last_frame;
  const Qv_Image *layer = image->current_layer;
  const ULONG lockSecondary = layer && layer->lock_secondary_frame, lockAlpha = layer && layer->lock_alpha_frame;
  Qv_UnlockImage(image.get(), QvImageLock_Shared);
  if (self->Last == 0) {
    ShowPage(self, Qv_SequencePageNone);
    return;
  }
  // The guard spans all five writes, since the field and both lock boxes would otherwise report
  // their new values as user input.
  ++self->EchoGuard;
  Qv_DoMethod(self->FrameField, Qv_SetNumericMin, self->First);
  Qv_DoMethod(self->FrameField, Qv_SetNumericMax, self->Last < 1 ? 1 : self->Last);
  Qv_DoMethod(self->FrameField, Qv_SetNumericValue, self->Current);
  Qv_DoMethod(self->Boxes[kLockSecondary], Qv_SetCheckBoxState, lockSecondary);
  Qv_DoMethod(self->Boxes[kLockAlpha], Qv_SetCheckBoxState, lockAlpha);
  --self->EchoGuard;
  ShowPage(self, Qv_SequencePageControls);
}

// Pins the active image for the length of the call; without one the request is dropped.
void QueueToActiveImage(ULONG id) {
  if (Qv_ImageRef image = Qv_PinActiveImage()) Qv_DoAsyncImageMethod(image.get(), id);
}

// Reads one handle through a member pointer, so both getters share the class check and the
// fallback of 0.
ULONG Part(ULONG panel, ULONG Qv_SequencePluginObject::*field) {
  return Qv__ReadPanel<Qv_SequencePluginObject>(panel, Qv_SequencePluginClassID, ULONG(0),
                                              [field](const Qv_SequencePluginObject *self) { return self->*field; });
}

}  // namespace

ULONG Qv_GetSequenceFrameField(ULONG panel) { return Part(panel, &Qv_SequencePluginObject::FrameField); }
ULONG Qv_GetSequencePages(ULONG panel) { return Part(panel, &Qv_SequencePluginObject::Pages); }

// Everything the root image tells runs on the panel's thread.
void Qv__SequenceCallBack(IPTR panel, ULONG, ULONG attribute, IPTR *values) {
  // Only the first value is forwarded, or 0 without values. The attribute arrives at the
  // dispatcher as a method id, which is why the root events have cases there.
  Qv_CallOnPanelThread(ULONG(panel), attribute, values ? values[0] : 0, 0);
}

static IPTR Qv_DoSequencePluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_SequencePluginObject *self = PanelOf(obj);
  const IPTR value = args ? args[0] : 0;
  switch (id) {
    case Qv_SequenceFirstFrame: return GoToFrame(self, self->First);
    case Qv_SequencePreviousFrame: return GoToFrame(self, self->Current - 1);
    case Qv_SequenceNextFrame: return GoToFrame(self, self->Current + 1);
    case Qv_SequenceLastFrame: return GoToFrame(self, self->Last);
    case Qv_SequenceGoToFrame: return GoToFrame(self, ULONG(value));
    case Qv_SequencePlay: QueueToActiveImage(Qv_PlaySequence); return 0;
    case Qv_SequenceStop: QueueToActiveImage(Qv_SequenceStopped); return 0;
    case Qv_SequenceSetFixEachFrame: SetFlag(kFixEachFrame, value); return 0;
    case Qv_SequenceSetWriteChanges: SetFlag(kWriteChanges, value); return 0;
    case Qv_SequenceLockSecondary: LockLayer(self, false, value); return 0;
    case Qv_SequenceLockAlpha: LockLayer(self, true, value); return 0;
    // The lock boxes belong to the layer, so a change of layer needs the same refresh as a change
    // of image.
    case Qv_SetActiveImage:
    case Qv_SetCurrentLayer: ShowImage(self); return 0;
    case Qv_SetImageFrame:
      // The image has already moved, so the field is written under the guard and no new frame
      // request goes out.
      self->Current = ULONG(value);
      ++self->EchoGuard;
      Qv_DoMethod(self->FrameField, Qv_SetNumericValue, value);
      --self->EchoGuard;
      return 0;
    case Qv_SequenceBuffering: ShowPage(self, Qv_SequencePageBuffering); return 0;
    case Qv_SequenceBuffered:
      // The range known from ShowImage decides which page replaces the buffering notice.
      ShowPage(self, self->Last ? Qv_SequencePageControls : Qv_SequencePageNone);
      return 0;
    case Qv_StoreChildObjects: return 1;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

namespace {

constexpr qv::ClassInfo kSequencePluginInfo{.Name = "SequencePlugin",
                                            .Super = "RootPlugin",
                                            .ClassID = Qv_SequencePluginClassID,
                                            .InstanceSize = sizeof(Qv_SequencePluginObject),
                                            .Do = Qv_DoSequencePluginClassMethod,
                                            .Setup = SequencePlugin_Setup,
                                            .Release = SequencePlugin_Release,
                                            .MakeSuper = MakeSuper};
using SequencePluginClass = qv::ClassOf<kSequencePluginInfo>;

}  // namespace

ULONG Qv_InitSequencePluginClass(Qv_GlobalData *gd) { return SequencePluginClass::Init(gd); }
void Qv_CleanupSequencePluginClass() { SequencePluginClass::Cleanup(); }
