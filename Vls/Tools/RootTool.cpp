// RootTool: selection, the options panel and a drag's pointer grab, shared
// by every tool (see RootTool.h).
#include "Vls/Tools/RootTool.h"

#include <vector>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/Slider.h"
#include "Qv/ValueProtocol.h"
#include "Qv/ToolButton.h"
#include "Qv/Window.h"
#include "Qv/WindowThreadCall.h"
#include "Vls/Actions/RootAction.h"
#include "Vls/Tools/classes.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/record/currenttool.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "host/windows/idcmp.h"
#include "host/windows/vkeys.h"
#include "host/windows/windows.h"

namespace {

using Self = Qv_RootToolObject;

Self *SelfOf(Qv_Object *object) { return reinterpret_cast<Self *>(object); }

ULONG Top(const Self *self) { return Qv_GetTopMostObject(self->header.Handle); }

IPTR Forward(Self *self, ULONG id, IPTR *args) { return Qv_DoMethodA(self->header.SuperHandle, id, args); }

// ---- the options panel -----------------------------------------------------------------

// The tool-options container's window, 0 while it shows in none.
ULONG ContainerWindow() {
  const ULONG container = Qv_ImageBase ? Qv_ImageBase->ToolOptionsGroup : 0;
  const auto *di = container ? Qv_WordToPtr<const Qv_DrawInfo>(Qv_DoMethod(container, Qv_GetDrawInfo)) : nullptr;
  return di ? ULONG(di->windowObject) : 0;
}

// On the container's window thread: the options go in or out, and the
// window lays itself out again, so that what came in is given its room and
// drawn. The whole window, not the panel in its old box: options wider than
// the page would run past the window's edge, and the window grows to take
// them; it is cleared first, so that nothing of the former layout (the page
// tabs where they stood) stays on screen.
IPTR PlaceOptionsNow(ULONG options, bool in) {
  const ULONG container = Qv_ImageBase ? Qv_ImageBase->ToolOptionsGroup : 0;
  if (!options || !container) return 0;
  const ULONG parent = Qv_GetParentObject(options);
  if (!in && parent) Qv_DoMethod(Qv_GetTopMostObject(parent), Qv_Remove, options);
  if (in && !parent) Qv_DoMethod(container, Qv_AddHead, options);
  if (const ULONG window = ContainerWindow()) Qv_DoMethod(window, Qv_RelayoutWindow, 0);
  return 0;
}

// The options live in the tool-options panel's window, whose tree only its
// own thread changes, while a tool is chosen on the toolbar's: they go in
// and out on that thread, in the order asked (at once while the container
// shows in no window).
void PlaceOptions(Self *self, bool in) {
  if (const ULONG window = ContainerWindow()) {
    const IPTR words[] = {Qv_PostAsyncMethod, self->header.Handle, Qv__PlaceToolOptions, self->options, in ? 1u : 0u};
    if (Qv_DoAsyncMethodN(window, words, 5)) return;
  }
  PlaceOptionsNow(self->options, in);
}

IPTR ShowOptions(Self *self) {
  if (!self->options) return IPTR(SIPTR(self->show_counter));
  --self->show_counter;
  if (self->show_counter == -1) PlaceOptions(self, true);
  if (Qv_ImageBase && Qv_ImageBase->ToolOptionsPanel)
    Qv_DoOnItsWindowThread(Qv_ImageBase->ToolOptionsPanel, Qv_ToolPanelToFront);
  return IPTR(SIPTR(self->show_counter));
}

IPTR HideOptions(Self *self) {
  if (!self->options) return IPTR(SIPTR(self->show_counter));
  ++self->show_counter;
  if (self->show_counter == 0) PlaceOptions(self, false);
  return IPTR(SIPTR(self->show_counter));
}

}  // namespace

// Behind what the window's thread was asked before (the options may be on
// their way in or out), out of the container and freed.
void Qv_DisposeToolOptions(ULONG options) {
  const ULONG parent = options ? Qv_GetParentObject(options) : 0;
  const ULONG container = Qv_ImageBase ? Qv_ImageBase->ToolOptionsGroup : 0;
  Qv_DisposeMemberOnWindowThread(ContainerWindow(), parent ? Qv_GetTopMostObject(parent) : container, options);
}

namespace {

// ---- the drag's grab -------------------------------------------------------------------

void NotifyRoot(ULONG id, IPTR value) {
  if (Qv_ImageBase && Qv_ImageBase->RootImage) Qv_DoImageNotify(Qv_ImageBase->RootImage, id, value);
}

IPTR Release(Self *self) {
  const ULONG window = self->grab_window;
  if (!window) return 0;
  self->grab_window = 0;
  // A closed window took its grab with it: its host window is gone.
  if (struct Window *host = Qv_WindowHostWindow(window)) Qv_UngrabMousePointer(host);
  NotifyRoot(Qv_ToolDragging, 0);
  return 1;
}

IPTR Grab(Self *self, Qv_Image *image) {
  if (self->grab_window) {
    if (Qv_WindowHostWindow(self->grab_window)) return 1;
    Release(self);  // its window closed under the drag
  }
  const Qv_ImageView *view = image ? image->current_view.load() : nullptr;
  const ULONG window = view ? Qv_ViewHead(view)->window : 0;
  if (!window) return 0;
  // Another client holding the pointer refuses the grab; the drag goes on
  // without it (the window system's own grab of the pressed button holds).
  if (!Qv_GrabMousePointer(Qv_WindowHostWindow(window))) return 0;
  self->grab_window = window;
  NotifyRoot(Qv_ToolDragging, 1);
  return 1;
}

// ---- selection -------------------------------------------------------------------------

IPTR Select(Self *self, ULONG id, IPTR *args) {
  // The button's own select echoes back here through its notification.
  if (self->selecting) return 0;
  self->selecting = 1;
  const ULONG top = Top(self);
  if (!self->active) {
    self->active = 1;
    if (const ULONG previous = Qv_CurrentTool(); previous != top) {
      if (previous) Qv_DoMethod(previous, Qv_DeselectObject, 0);
      Qv_SetCurrentTool(top);
    }
    self->show_counter = 0;
    Qv_DoMethod(top, Qv_ShowToolOptions);
  }
  if (Qv_ImageBase) NotifyRoot(Qv_CurrentToolChanged, Qv_CurrentTool());
  const IPTR result = Forward(self, id, args);
  self->selecting = 0;
  return result;
}

IPTR Deselect(Self *self, ULONG id, IPTR *args) {
  if (self->active) {
    self->active = 0;
    Release(self);
    self->show_counter = -1;
    Qv_DoMethod(Top(self), Qv_HideToolOptions);
  }
  return Forward(self, id, args);
}

// A tool keeps a single member (its button).
IPTR AddMember(Self *self, IPTR *args) {
  if (const ULONG first = ULONG(Qv_DoMethod(self->header.SuperHandle, Qv_GetFirstItem))) {
    Qv_DoMethod(self->header.SuperHandle, Qv_Remove, first);
    Qv_DisposeObject(first);
  }
  return Forward(self, Qv_AddTail, args);
}

IPTR DoRootTool(Qv_Object *object, ULONG id, IPTR *args) {
  Self *self = SelfOf(object);
  static IPTR zeros[4] = {};
  if (!args) args = zeros;
  switch (id) {
    case Qv_GetToolUsesBrush: return self->uses_brush;
    case Qv_SetToolUsesBrush: return self->uses_brush = ULONG(args[0]);
    case Qv_SetToolOptions: return self->options = ULONG(args[0]);
    case Qv_GetToolOptions: return self->options;
    case Qv_ShowToolOptions: return ShowOptions(self);
    case Qv_HideToolOptions: return HideOptions(self);
    case Qv_SetToolPointer: return self->pointer = ULONG(args[0]);
    case Qv_GetToolPointer: return self->pointer;
    case Qv_GrabToolPointer: return Grab(self, Qv_WordToPtr<Qv_Image>(args[0]));
    case Qv_ReleaseToolPointer: return Release(self);
    case Qv_SelectObject: return Select(self, id, args);
    case Qv_DeselectObject: return Deselect(self, id, args);
    case Qv_AddTail: return AddMember(self, args);
    case Qv_ActionSelected: return 0;
    case Qv__PlaceToolOptions: return PlaceOptionsNow(ULONG(args[0]), args[1] != 0);
    default: return Forward(self, id, args);
  }
}

ULONG MakeRow(TagItem *) { return Qv_CreateSubClassObjects(0, Qv_TokenHGroup, Qv_TokenEnd); }

bool Setup(Qv_Object *object, TagItem *) {
  SelfOf(object)->show_counter = 0;
  return true;
}

// The panel leaves the container and is freed with the tool; a current
// tool that goes is no longer current.
void ReleaseTool(Qv_Object *object) {
  Self *self = SelfOf(object);
  Release(self);
  if (self->options) {
    self->show_counter = -1;
    HideOptions(self);
    Qv_DisposeToolOptions(self->options);
    self->options = 0;
  }
  Qv_ForgetCurrentTool(Top(self));
}

constexpr qv::ClassInfo kRootToolInfo{.Name = "RootTool",
                                      .Super = "Group",
                                      .ClassID = QvClassID_RootTool,
                                      .InstanceSize = sizeof(Qv_RootToolObject),
                                      .Do = DoRootTool,
                                      .Setup = Setup,
                                      .Release = ReleaseTool,
                                      .MakeSuper = MakeRow,
                                      .Credit = "Vellichrome tool"};
using RootToolClass = qv::ClassOf<kRootToolInfo>;

}  // namespace

ULONG Qv_NewRootToolPart(const Qv_CatalogText &tooltip, std::initializer_list<CONST_STRPTR> pictures) {
  std::vector<IPTR> words = {Qv_TokenChild, qv::ToWord("RootTool"), Qv_TokenChild, qv::ToWord("ToolButton"),
                             Qv_SetToolTip, qv::ToWord(Qv_GetCatalogString(tooltip))};
  for (CONST_STRPTR picture : pictures) words.push_back(Qv_TokenPicture), words.push_back(qv::ToWord(picture));
  words.insert(words.end(), {Qv_TokenEnd, Qv_TokenEnd, 0, 0});
  return Qv_CreateObjectsA(words.data(), Qv_CreateSubClassMode);
}

ULONG Qv_ToolButtonOf(const Qv_Object *tool) {
  if (!tool || !tool->SuperHandle) return 0;
  const ULONG first = ULONG(Qv_DoMethod(tool->SuperHandle, Qv_GetFirstItem));
  return first && Qv_GetObjectClassID(first) == Qv_ToolButtonClassID ? first : 0;
}

void Qv_ConnectToolButton(ULONG tool, ULONG button, bool states) {
  // The button fires on the outermost object of its composition, the tool.
  const ULONG source = Qv_GetTopMostObject(button);
  Qv_AddNotify(source, Qv_SelectObject, Qv_EveryValue, tool, 2, Qv_SelectObject, 0);
  if (states) Qv_AddNotify(source, Qv_SetToolButtonState, Qv_EveryValue, tool, 2, Qv_SetToolButtonState, Qv_TriggerValue);
}

ULONG Qv_SetupToolButton(Qv_Object *tool, bool states, ULONG pointer) {
  const ULONG button = Qv_ToolButtonOf(tool);
  if (!button) return 0;
  Qv_ConnectToolButton(tool->Handle, button, states);
  if (pointer) Qv_DoMethod(tool->SuperHandle, Qv_SetToolPointer, pointer);
  return button;
}

ULONG Qv_ToolSliderGroup(ULONG tool, CONST_STRPTR label, LONG min, LONG max, LONG value, ULONG setter,
                         ULONG *slider) {
  const ULONG group = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenLabel, label, Qv_TokenChild, "CompactSlider",
                                       Qv_TokenStoreHandle, slider, Qv_TokenEnd, Qv_TokenEnd, 0);
  if (!*slider) return group;
  Qv_DoMethod(*slider, Qv_SetSliderMin, min);
  Qv_DoMethod(*slider, Qv_SetSliderMax, max);
  Qv_DoMethod(*slider, Qv_SetSliderFormat, "%ld");
  {
    Qv_QuietSets quiet;
    Qv_DoMethod(*slider, Qv_SetSliderValue, value);
  }
  Qv_AddNotify(*slider, Qv_SetSliderValue, Qv_EveryValue, tool, 2, setter, Qv_TriggerValue);
  return group;
}

ULONG Qv_ToolNewestStroke(const Qv_Image *image) {
  const ULONG newest = image ? Qv_NewestAction(image) : 0;
  return newest && Qv_GetObjectClassID(newest) == QvClassID_RootAction ? newest : 0;
}

ULONG Qv_NewToolStroke(ULONG tool, ULONG button, ULONG style) {
  return Qv_CreateObject("RootAction", Qv_SetActionQualifier, button, Qv_SetActionTool, tool, Qv_SetActionFlags, style,
                         QvTAG_Done);
}

void Qv_AddToolPoint(ULONG action, ULONG method, LONG x, LONG y, ULONG pressure) {
  TagItem tags[] = {{Qv_SetActionX, qv::ToWord(x)},
                    {Qv_SetActionY, qv::ToWord(y)},
                    {Qv_SetActionPressure, pressure},
                    {QvTAG_Done, 0}};
  Qv_DoMethod(action, method, tags);
}

ULONG Qv_ToolPressureWord(const Qv_InputEvent *event) {
  if (!event || !event->Tablet) return 0;
  return Qv_ActionPressureWord(LONG((ULONG(event->Tablet->Pressure) >> 24) & 0xFF));
}

bool Qv_ToolEscape(const Qv_InputEvent *event) {
  return event && event->Class == QvIDCMP_KeyDown && event->Code == QvVK_Escape;
}

bool Qv_ToolDragEnds(const Qv_InputEvent *event) {
  if (!event) return false;
  if (event->Class == QvIDCMP_InactiveWindow || Qv_ToolEscape(event)) return true;
  return event->Class == QvIDCMP_MouseButtons && (event->Code & 0x80);
}

IPTR Qv_SetFilledToolState(Qv_FilledToolState *state, ULONG part, ULONG button, LONG value) {
  if (state->in_state) return IPTR(SIPTR(value));
  state->in_state = 1;
  if (value == 2) {
    if (!state->options_shown) {
      Qv_DoMethod(part, Qv_SetToolOptions, Qv_ImageBase ? Qv_ImageBase->TransGradientPanel : 0);
      Qv_DoMethod(part, Qv_ShowToolOptions);
      state->options_shown = 1;
    }
  } else {
    Qv_ReleaseFilledToolState(state, part);
  }
  const IPTR result = Qv_DoMethod(button, Qv_SetToolButtonState, value);
  state->in_state = 0;
  return result;
}

void Qv_ReleaseFilledToolState(Qv_FilledToolState *state, ULONG part) {
  if (!state->options_shown) return;
  Qv_DoMethod(part, Qv_HideToolOptions);
  Qv_DoMethod(part, Qv_SetToolOptions, 0);
  state->options_shown = 0;
}

ULONG Qv_InitRootToolClass(Qv_GlobalData *gd) { return RootToolClass::Init(gd); }
void Qv_CleanupRootToolClass() { RootToolClass::Cleanup(); }

ULONG Qv_ToolSliderGroup(ULONG tool, const Qv_CatalogText &label, LONG min, LONG max, LONG value, ULONG setter,
                         ULONG *slider) {
  return Qv_ToolSliderGroup(tool, Qv_GetCatalogString(label), min, max, value, setter, slider);
}
