// The undo and redo panel (see UndoRedoPlugin.h).
#include "Vls/PlugIns/UndoRedoPlugin.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/MenuItem.h"
#include "Qv/PopUp.h"
#include "Qv/Requester.h"
#include "Qv/Root.h"
#include "Qv/Screen.h"
#include "Qv/Space.h"
#include "Qv/VectorImage.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/PlugIns/RootPlugin.h"
#include "Vls/PlugIns/classes.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/undoend.h"

namespace {

// The catalog entries that tell why undo stops, and mark where it ends in
// the undo list, by cause.
struct UndoEndTexts {
  // For the budget cause this text is used as a printf format with one unsigned long argument, so
  // every translation must keep exactly one matching conversion.
  Qv_CatalogText message;
  Qv_CatalogText mark;
};
// A busy image has its own message but shares the general mark, and a cause not listed here gets
// the general pair.
UndoEndTexts TextsOf(ULONG cause) {
  switch (cause) {
    case QvUndoEnd_Budget:
      return {kTextUndoStopsAtBudget, kTextUndoEndsAtBudget};
    case QvUndoEnd_LayersChanged:
      return {kTextUndoStopsAtLayer, kTextUndoEndsAtLayer};
    case QvUndoEnd_Released:
      return {kTextUndoStopsAtRelease, kTextUndoEndsAtRelease};
    case QvUndoEnd_Busy:
      return {kTextUndoBusy, kTextUndoEndsHere};
    default:
      return {kTextUndoStopsHere, kTextUndoEndsHere};
  }
}
// Used when the screen height or the font height is not available to work out a limit.
constexpr ULONG kDefaultMenuLimit = 10;
constexpr ULONG kButtonFrame = 19;

// Header must stay first for the cast in PanelOf. The undo and redo events both write ClearLabel,
// so it holds the text of whichever menu had the last event.
struct Qv_UndoRedoPluginObject {
  Qv_Object Header;
  ULONG UndoButton, RedoButton;
  ULONG UndoPopUp, RedoPopUp;
  ULONG UndoMenu, RedoMenu;  // the menu group shown while a pop-up is open
  char MemoryLabel[256];
  char ClearLabel[256];
};

Qv_UndoRedoPluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_UndoRedoPluginObject *>(obj); }

// A list of 0 gives 0, so loops that start here simply do not run for an image without that list.
ULONG First(ULONG list) { return list ? ULONG(Qv_DoMethod(list, Qv_GetFirstItem)) : 0; }
// The lists are kept newest first, so the next item is the older step.
ULONG Older(ULONG list, ULONG entry) { return ULONG(Qv_DoMethod(list, Qv_GetNextItem, entry)); }

bool Undoable(ULONG entry) { return Qv_UndoableEntry(entry); }

// The history's owner, where the lists live.
Qv_Image *Owner(Qv_Image *image) { return image ? Qv_RootImageOf(image) : nullptr; }

// The exchange reads and clears the request in one step, so one request leads to one replay,
// however many steps asked for it.
void ReplayWhenAsked(Qv_Image *image) {
  if (image->replay_needed.exchange(0) != 0) Qv__RedoUndoneLayerActions(image->current_layer);
}

ULONG MakeMenuGroup() { return Qv_CreateObject("Group", Qv_SetGroupFrame, 1); }

void AddSeparatorAndItem(ULONG group, const char *text, ULONG userWord) {
  Qv_AddObject(group, "Space", Qv_SetObjectHeight, 4, Qv_SetSpaceSeparator, 1);
  Qv_AddObject(group, "MenuItem", Qv_SetMenuItemText, text, Qv_SetUserData, userWord);
}

// The menu group made for an opening goes when the pop-up has closed.
void DisposeMenu(ULONG *menu, IPTR closed) {
  // Only the group that was noted at the opening is disposed of; a closing that names another
  // group leaves the field as it is.
  if (*menu && ULONG(closed) == *menu) Qv_DisposeObject(*menu);
  // Clearing the field keeps UndoRedoPlugin_Release from disposing of the same group again.
  if (ULONG(closed) == *menu) *menu = 0;
}

// Gives 0 both when nothing was chosen and for the row that marks where undo ends, whose user data
// is 0; callers treat both as no choice.
ULONG ChosenWord(IPTR *values) { return values && values[0] ? ULONG(Qv_DoMethod(ULONG(values[0]), Qv_GetUserData)) : 0; }

// Serves the three pop-up events in turn: opening builds the menu, Qv_ClosePopUp carries out the
// choice and Qv_PopUpClosed disposes of the group. The image may be null, and then the menu holds
// only its fixed entries.
void UndoMenuEvent(Qv_UndoRedoPluginObject *self, Qv_Image *image, ULONG attribute, IPTR *values) {
  // These start at 0 so that the labels read 0 KB when there is no image or no history.
  uint64_t stored = 0, held = 0;
  const ULONG history = image ? Owner(image)->history : 0;
  if (history) Qv__GetHistorySizes(history, &stored, &held);
  Qv__FormatMemoryLabel(self->MemoryLabel, sizeof self->MemoryLabel, Qv_GetCatalogString(kTextReleaseMemory),
                        stored, held);
  // Whole kilobytes, rounded down: 1023 stored bytes show as 0 KB and 2048 as 2 KB.
  std::snprintf(self->ClearLabel, sizeof self->ClearLabel, "%s (%" PRIu64 " KB)",
                Qv_GetCatalogString(kTextClearUndoList), stored / 1024);
  if (attribute == Qv_PopUpOpening) {
    // On opening, the first value word is the address where the pop-up expects the handle of the
    // group to show.
    auto *slot = reinterpret_cast<ULONG *>(values ? values[0] : 0);
    const ULONG group = MakeMenuGroup();
    if (!slot || !group) return;
    if (image) Qv__FillHistoryMenu(image, history, group, Qv__HistoryMenuLimit());
    AddSeparatorAndItem(group, self->MemoryLabel, Qv_UndoMenuRelease);
    Qv_AddObject(group, "MenuItem", Qv_SetMenuItemText, self->ClearLabel, Qv_SetUserData, Qv_UndoMenuClear);
    // The pop-up and the panel get the same handle; the panel keeps it because it is the one that
    // disposes of the group later.
    self->UndoMenu = *slot = group;
  } else if (attribute == Qv_ClosePopUp) {
    // The word is read from the chosen item itself, so the group must still exist at this event;
    // that is why it is disposed of only on Qv_PopUpClosed.
    const ULONG word = ChosenWord(values);
    if (!image || !word) return;
    // The fixed words are tested first; whatever is left is the handle of a history entry, and
    // undo goes down to and including it.
    if (word == Qv_UndoMenuClear) Qv__ClearUndoList(Owner(image));
    else if (word == Qv_UndoMenuRelease) Qv__ReleaseHistoryMemory(history, 0);
    else Qv__UndoHistoryTo(image, word);
  } else if (attribute == Qv_PopUpClosed) {
    DisposeMenu(&self->UndoMenu, values ? values[0] : 0);
  }
}

// Follows the same three events as the undo menu, but on history2, the list of undone steps, and
// without an entry to release memory.
void RedoMenuEvent(Qv_UndoRedoPluginObject *self, Qv_Image *image, ULONG attribute, IPTR *values) {
  uint64_t stored = 0;
  const ULONG redo = image ? Owner(image)->history2 : 0;
  // Only the stored size is shown here, so the held size is not asked for.
  if (redo) Qv__GetHistorySizes(redo, &stored, nullptr);
  std::snprintf(self->ClearLabel, sizeof self->ClearLabel, "%s (%" PRIu64 " KB)",
                Qv_GetCatalogString(kTextClearRedoList), stored / 1024);
  if (attribute == Qv_PopUpOpening) {
    auto *slot = reinterpret_cast<ULONG *>(values ? values[0] : 0);
    const ULONG group = MakeMenuGroup();
    if (!slot || !group) return;
    if (image) Qv__FillHistoryMenu(image, redo, group, Qv__HistoryMenuLimit());
    AddSeparatorAndItem(group, self->ClearLabel, Qv_RedoMenuClear);
    self->RedoMenu = *slot = group;
  } else if (attribute == Qv_ClosePopUp) {
    const ULONG word = ChosenWord(values);
    if (!image || !word) return;
    // A clear goes to the history's owner with the redo list named, so the undo list is not the
    // one cleared.
    if (word == Qv_RedoMenuClear) Qv__ClearHistoryList(Owner(image), redo);
    else Qv__RedoHistoryTo(image, word);
  } else if (attribute == Qv_PopUpClosed) {
    DisposeMenu(&self->RedoMenu, values ? values[0] : 0);
  }
}

// Runs `event` on the live panel with the active image held shared.
template <class Event>
void WithPanel(IPTR panel, Event event) {
  // The panel is locked before the image and released after it. A handle that no longer gives an
  // object ends the call quietly.
  Qv_Object *obj = Qv_LockObjectInstance(ULONG(panel));
  if (!obj) return;
  if (obj->Class && obj->Class->ClassID == Qv_UndoRedoPluginClassID) {
    // The image may be null when none is active; the event still runs and has to test for it.
    Qv_Image *image = Qv_LockActiveImageA(QvImageLock_Shared, nullptr);
    event(PanelOf(obj), image);
    if (image) Qv_UnlockImageA(image, QvImageLock_Shared, nullptr);
  }
  Qv_UnlockObjectInstance(obj);
}

// The user word is how the shared press callback tells undo from redo. A result of 0 means the
// button was not made, which Setup checks.
ULONG MakeButton(ULONG row, const Qv_CatalogText &tip, ULONG userWord, const char *picture) {
  const ULONG button = Qv_CreateObjects(0,
      Qv_TokenChild, "Button", Qv_SetGroupFrame, kButtonFrame, Qv_SetToolTip, Qv_GetCatalogString(tip),
          Qv_SetUserData, userWord,
        Qv_TokenPicture, picture,
      Qv_TokenEnd, 0);
  if (button) Qv_DoMethod(row, Qv_AddTail, button);
  return button;
}

// Makes the narrow arrow button beside undo or redo. It has no menu of its own yet: the group is
// built afresh at each opening.
ULONG MakeMenuButton(ULONG row, const Qv_CatalogText &tip) {
  const ULONG popUp = Qv_CreateObjects(0,
      Qv_TokenChild, "PopUp", Qv_SetToolTip, Qv_GetCatalogString(tip), Qv_SetGroupFrame, kButtonFrame,
          Qv_SetPopUpPos, Qv_PopUpBelowButton, Qv_SetPopUpNativeMenu, 1, Qv_SetObjectWeight, 0,
        Qv_TokenVGroup, Qv_SetGroupSpacing, 0,
          Qv_SpaceVGap, 4,
          Qv_TokenChild, "VectorImage", Qv_SetVectorImageType, Qv_VectorArrowDown, Qv_SetObjectWidth, 10, Qv_TokenEnd,
          Qv_SpaceVGap, 4,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  if (popUp) Qv_DoMethod(row, Qv_AddTail, popUp);
  return popUp;
}

ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, "UndoRedo", Qv_SetGroupFrame, 0, Qv_SetObjectWeight, 0);
}

bool UndoRedoPlugin_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_UndoRedoPluginObject *self = PanelOf(obj);
  Qv_DoMethod(obj->SuperHandle, Qv_HidePluginHeader);
  const ULONG row =
      Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetObjectWeight, 0, Qv_SetGroupSpacing, 0);
  // The row joins the panel before it is filled, so each control is added to a group that already
  // has its place.
  if (!row || !Qv_DoMethod(obj->SuperHandle, Qv_AddTail, row)) return false;
  self->UndoButton = MakeButton(row, kTextUndo, Qv_UndoRedoUndoButton, "Data/Images/ToolBar/Undo");
  self->UndoPopUp = MakeMenuButton(row, kTextUndoSeveralSteps);
  self->RedoButton = MakeButton(row, kTextRedo, Qv_UndoRedoRedoButton, "Data/Images/ToolBar/Redo");
  self->RedoPopUp = MakeMenuButton(row, kTextRedoSeveralSteps);
  // All four controls are tested together before a notification is added to any of them.
  if (!self->UndoButton || !self->UndoPopUp || !self->RedoButton || !self->RedoPopUp) return false;
  for (ULONG button : {self->UndoButton, self->RedoButton})
    Qv_AddCallBackNotify(button, Qv_ButtonPressed, Qv_EveryValue, Qv__UndoRedoCallBack, obj->Handle);
  // Each menu needs all three events: one to build the group, one to act on the choice and one to
  // dispose of it.
  for (ULONG attribute : {Qv_PopUpOpening, Qv_ClosePopUp, Qv_PopUpClosed}) {
    Qv_AddCallBackNotify(self->UndoPopUp, attribute, Qv_EveryValue, Qv__UndoPopUpCallBack, obj->Handle);
    Qv_AddCallBackNotify(self->RedoPopUp, attribute, Qv_EveryValue, Qv__RedoPopUpCallBack, obj->Handle);
  }
  return true;
}

}  // namespace

// On a screen 1080 high with a font height of 15, the limit is 540 / 15 = 36, and the menu then
// lists up to 37 entries.
ULONG Qv__HistoryMenuLimit() {
  const Qv_GlobalData *gd = Qv_GetGlobalData();
  const Qv_DrawInfo *measure = gd ? gd->MeasureDrawInfo : nullptr;
  const ULONG screen = Qv_ImageBase ? Qv_ImageBase->Screen : 0;
  const LONG height = screen ? LONG(Qv_DoMethod(screen, Qv_GetScreenHeight)) : 0;
  // A font height of 0 would be a division by zero below, and a height that is not positive gives
  // no useful count.
  if (!measure || measure->fontHeight == 0 || height <= 0) return kDefaultMenuLimit;
  return ULONG(height / 2) / ULONG(measure->fontHeight);
}

ULONG Qv__FillHistoryMenu(Qv_Image *image, ULONG list, ULONG menuGroup, ULONG limit) {
  // The lists belong to the owner, so the owner is held while its entries are walked and their
  // names read.
  Qv_ImageLockGuard locked(Owner(image), QvImageLock_Shared);
  if (!locked) return 0;
  ULONG listed = 0;
  ULONG entry = First(list);
  // Which rules apply is decided by comparing the list with the owner's history; any other list is
  // treated as undone steps.
  const bool undoList = list == Owner(image)->history;
  // The test is <= on purpose: with a limit of 2, entries are added at counts 0, 1 and 2, which
  // makes three. Skipped redo steps do not count.
  for (; entry && listed <= limit; entry = Older(list, entry)) {
    // Leaving the loop here keeps entry on the step that blocks undo, and the cause below is read
    // from it.
    if (undoList && !Undoable(entry)) break;
    // An undone step is redone whatever undo data it kept (a fix lets its
    // go when it is undone), and one that goes with the step before it is
    // redone with that one: it has no row of its own.
    if (!undoList && (Qv_DoMethod(entry, Qv_GetActionFlags) & QvActionFlag_UndoWithNext)) continue;
    // The group and its item both carry the entry as user data, so either one leads back to the
    // step.
    const ULONG group = Qv_AddObject(menuGroup, "Group", Qv_SetUserData, entry);
    if (!group) break;
    const char *name = Qv_WordToPtr<const char>(Qv_DoMethod(entry, Qv_GetActionName));
    Qv_AddObject(group, "MenuItem", Qv_SetMenuItemText, name ? name : "", Qv_SetUserData, entry);
    ++listed;
  }
  // Where undo ends short of the picture as it was opened, and why; the row
  // chooses nothing.
  const ULONG cause = undoList && listed <= limit ? Qv_UndoEndOf(entry) : QvUndoEnd_None;
  // A list cut off by the limit has a count of limit + 1 and gets no mark, since undo may well go
  // on beyond the last row shown.
  if (cause != QvUndoEnd_None) AddSeparatorAndItem(menuGroup, Qv__UndoEndMark(cause), 0);
  return 1;
}

const char *Qv__UndoEndMark(ULONG cause) {
  const UndoEndTexts texts = TextsOf(cause);
  return Qv_GetCatalogString(texts.mark);
}

std::string Qv__UndoEndMessage(ULONG cause) {
  const UndoEndTexts texts = TextsOf(cause);
  const char *text = Qv_GetCatalogString(texts.message);
  // Only the budget text goes through the formatter; the others are returned as they are, so a
  // percent sign in them does no harm.
  if (cause != QvUndoEnd_Budget) return text;
  char message[1024];
  // The budget reads 0 when there is no image base, and a text longer than the buffer is cut at
  // 1023 characters.
  std::snprintf(message, sizeof message, text, static_cast<unsigned long>(Qv_ImageBase ? Qv_ImageBase->UndoBudget : 0));
  return message;
}

// Asks first whether the newest step can be undone, so a blocked undo changes nothing and only
// reports its cause.
ULONG Qv__UndoOrWhyNot(Qv_Image *image, ULONG replay) {
  if (!image) return QvUndoEnd_None;
  const ULONG cause = Qv_HistoryUndoEnd(image);
  // This call decides whether the cause is still to be told, so that the user is not shown the
  // same message at every press.
  if (cause != QvUndoEnd_None) return Qv_TakeUndoEndToTell(image, cause);
  // Only the busy result is passed on; any other outcome of the undo counts as nothing to tell.
  if (Qv__UndoHistoryAction(image, 0, replay) == QvHistoryStep_Busy) return QvUndoEnd_Busy;
  return QvUndoEnd_None;
}

void Qv__TellUndoEnd(ULONG cause) {
  if (cause == QvUndoEnd_None) return;
  Qv_MessageBoxA("Vellichrome", Qv__UndoEndMessage(cause).c_str(), Qv_MessageWarning);
}

void Qv__TellRedoOutcome(ULONG outcome) {
  if (outcome != QvHistoryStep_Busy) return;
  Qv_MessageBoxA("Vellichrome", Qv_GetCatalogString(kTextRedoBusy), Qv_MessageWarning);
}

// With a limit of 100 and entries that free 60, 50 and 40 bytes, the walk stops after the second
// and answers 110.
uint64_t Qv__ReleaseHistoryMemory(ULONG list, uint64_t limit) {
  uint64_t released = 0;
  for (ULONG entry = First(list); entry; entry = Older(list, entry)) {
    // Each entry is given the full limit, not what is left of it, so the total can exceed the
    // limit.
    released += Qv_ReleaseUndoData(entry, limit, QvUndoEnd_Released);
    // A limit of 0 never stops the walk, so every entry in the list is asked.
    if (limit && released >= limit) break;
  }
  return released;
}

// With 5242880 bytes held and 1048576 stored the label shows 4096 KB. The comparison comes first
// because the unsigned difference would wrap when stored is the larger.
void Qv__FormatMemoryLabel(char *out, size_t size, const char *text, uint64_t stored, uint64_t held) {
  const uint64_t undoData = held > stored ? held - stored : 0;
  std::snprintf(out, size, "%s (%" PRIu64 " KB)", text, undoData / 1024);
}

ULONG Qv__UndoHistoryTo(Qv_Image *image, ULONG entry) {
  image = Owner(image);
  Qv_ImageLockGuard locked(image, QvImageLock_Exclusive);
  // The lock is tested first, so the image is not read unless it is held.
  if (!locked || !image->history) return 0;
  ULONG undone = 0;
  // The head of the list is read again on each pass because a step that was undone has left it. An
  // entry that is not met lets the walk run until the list is empty or a step fails.
  while (const ULONG newest = First(image->history)) {
    // Replaying is put off for each single step, so a long walk does not replay the layer again
    // and again.
    if (Qv__UndoHistoryAction(image, newest, QvHistory_NoReplay) != QvHistoryStep_Done) break;
    ++undone;
    // Compared after the undo, so the chosen step is undone too; the handle is only compared here,
    // not used.
    if (newest == entry) break;
  }
  // Runs after a failed step as well, since the steps undone before it may have asked for a
  // replay.
  ReplayWhenAsked(image);
  return undone;
}

ULONG Qv__RedoHistoryTo(Qv_Image *image, ULONG entry) {
  image = Owner(image);
  Qv_ImageLockGuard locked(image, QvImageLock_Exclusive);
  if (!locked || !image->history2) return 0;
  ULONG redone = 0;
  while (const ULONG newest = First(image->history2)) {
    // The redo call picks its own step, the newest undone one; newest is read beforehand only to
    // recognise the chosen entry afterwards.
    if (Qv__RedoHistoryAction(image) != QvHistoryStep_Done) break;
    ++redone;
    if (newest == entry) break;
  }
  return redone;
}

// Both buttons share this callback. The outcome is carried out of the lambda in two variables,
// because WithPanel releases the image and the panel only when the lambda has returned.
void Qv__UndoRedoCallBack(IPTR panel, ULONG source, ULONG, IPTR *) {
  ULONG untold = QvUndoEnd_None, redone = QvHistoryStep_None;
  WithPanel(panel, [source, &untold, &redone](Qv_UndoRedoPluginObject *, Qv_Image *image) {
    if (!image) return;
    if (Qv_DoMethod(source, Qv_GetUserData) == Qv_UndoRedoUndoButton) untold = Qv__UndoOrWhyNot(image, QvHistory_Replay);
    else redone = Qv__RedoHistoryAction(image);
  });
  // Told once the image is no longer held: the message waits for the user.
  Qv__TellUndoEnd(untold);
  // A press sets at most one of the two outcomes; the other keeps its starting value, for which
  // its function shows nothing.
  Qv__TellRedoOutcome(redone);
}

void Qv__UndoPopUpCallBack(IPTR panel, ULONG, ULONG attribute, IPTR *values) {
  // Capturing by reference is sound here because WithPanel runs the lambda before it returns.
  WithPanel(panel, [&](Qv_UndoRedoPluginObject *self, Qv_Image *image) { UndoMenuEvent(self, image, attribute, values); });
}

void Qv__RedoPopUpCallBack(IPTR panel, ULONG, ULONG attribute, IPTR *values) {
  WithPanel(panel, [&](Qv_UndoRedoPluginObject *self, Qv_Image *image) { RedoMenuEvent(self, image, attribute, values); });
}

static IPTR Qv_DoUndoRedoPluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  switch (id) {
    case Qv_StoreChildObjects: return 1;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

namespace {

// If the panel goes while a menu is open, its closing event may no longer reach the panel, so a
// group still noted is disposed of here.
void UndoRedoPlugin_Release(Qv_Object *obj) {
  Qv_UndoRedoPluginObject *self = PanelOf(obj);
  for (ULONG *menu : {&self->UndoMenu, &self->RedoMenu}) {
    if (*menu) Qv_DisposeObject(*menu);
    *menu = 0;
  }
}

constexpr qv::ClassInfo kUndoRedoPluginInfo{.Name = "UndoRedoPlugin",
                                            .Super = "RootPlugin",
                                            .ClassID = Qv_UndoRedoPluginClassID,
                                            .InstanceSize = sizeof(Qv_UndoRedoPluginObject),
                                            .Do = Qv_DoUndoRedoPluginClassMethod,
                                            .Setup = UndoRedoPlugin_Setup,
                                            .Release = UndoRedoPlugin_Release,
                                            .MakeSuper = MakeSuper};
using UndoRedoPluginClass = qv::ClassOf<kUndoRedoPluginInfo>;

}  // namespace

ULONG Qv_InitUndoRedoPluginClass(Qv_GlobalData *gd) { return UndoRedoPluginClass::Init(gd); }
void Qv_CleanupUndoRedoPluginClass() { UndoRedoPluginClass::Cleanup(); }
