// The load/save panel (see QVIOPlugin.h).
#include "Vls/PlugIns/QVIOPlugin.h"

#include <cstdio>
#include <cstring>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/ListTree.h"
#include "Qv/Pages.h"
#include "Qv/Root.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Qv/BitMap.h"
#include "Vls/Files/formatobject.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehooks.h"
#include "Vls/lib/record/imageids.h"
#include "Qv/DrawInfo.h"
#include "Qv/Window.h"
#include "host/exec/tasks.h"
#include "qvio/RootQVIO.h"
#include "qvio/qvio_buffer.h"

namespace {

// Lets the user pick the file format for loading and for saving, set its options and start either
// operation. Setup builds two pages of the same form, each with a format list, an options holder
// and a button. A chosen row goes through Qv__QVIOPluginCallBack to ChooseFormat, which makes a
// new format object current in the image base and swaps its options group into the page. The page
// only borrows that group, so it has to leave the holder before its object or the panel is
// disposed. Save commands from elsewhere reach the open panel through ShowPanelForSave.
constexpr char kTabPicture[] = "Data/Images/Tabs/QVIO";

// One page's parts: the format rows, the options holder with its
// placeholder, and whether an options group is shown in it.
struct FormatPage {
  ULONG list, holder, placeholder;
  // 1 while an options group is in the holder, 0 while the placeholder is; ShowOptions and Release
  // rely on it to know what to take out.
  ULONG shown;
};

struct Qv_QVIOPluginObject {
  Qv_Object Header;
  ULONG Pages;
  FormatPage Load, Save;
  ULONG OpenButton, SaveButton;
};

Qv_QVIOPluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_QVIOPluginObject *>(obj); }

// The member pointer selects the loaders or the savers list; the result is 0 while the image base
// or its library data is absent, which FillRows treats as an empty list.
ULONG LibraryList(ULONG QVIO_GlobalData::*list) {
  const Qv_ImageBaseData *base = Qv_ImageBase;
  return base && base->QVIOGlobal ? base->QVIOGlobal->*list : 0;
}

// A row per member of the library's list, labelled as the member; the row
// whose label equals `current` is chosen.
void FillRows(ULONG rows, ULONG library, CONST_STRPTR current) {
  ULONG chosen = 0;
  for (ULONG item = library ? ULONG(Qv_DoMethod(library, Qv_GetFirstItem)) : 0; item;
       item = ULONG(Qv_DoMethod(library, Qv_GetNextItem, item))) {
    // A member without a label gets no row, since the label is what ChooseFormat later uses to
    // create the format object.
    const char *label = Qv_WordToPtr<const char>(Qv_DoMethod(item, Qv_GetLabel));
    if (!label) continue;
    const ULONG row = Qv_AddObject(rows, "ListTreeItem");
    if (!row) continue;
    Qv_DoMethod(row, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, label));
    // The comparison is exact, including case, and the first match wins when two members share a
    // label.
    if (!chosen && current && std::strcmp(label, current) == 0) chosen = row;
  }
  Qv_DoMethod(rows, Qv_AddTail, Qv_CreateObject("Space"));
  if (chosen) Qv_DoMethod(rows, Qv_SetListTreeActiveItem, chosen);
}

// The format name a row shows: the label of its first member.
CONST_STRPTR RowLabel(ULONG row) {
  // Relies on FillRows adding the Text as the row's first member; anything put before it would
  // change the name that is read.
  const ULONG text = row ? ULONG(Qv_DoMethod(row, Qv_GetFirstItem)) : 0;
  return text ? Qv_WordToPtr<const char>(Qv_DoMethod(text, Qv_GetLabel)) : nullptr;
}

// The options group of `object` replaces what the holder shows (the
// placeholder comes back when it has none).
void ShowOptions(FormatPage &page, ULONG oldObject, ULONG object, ULONG optionsId) {
  Qv_DoMethod(page.holder, Qv_BeginGroupChange);
  // The old group's handle is not kept but asked for again, so an object must answer with the same
  // group for as long as it is shown.
  if (page.shown && oldObject)
    if (const ULONG old = ULONG(Qv_DoMethod(oldObject, optionsId))) Qv_DoMethod(page.holder, Qv_Remove, old);
  const ULONG group = ULONG(Qv_DoMethod(object, optionsId));
  if (group) {
    // The placeholder is removed, not disposed, so that it can return. Going from a format with
    // options to one without, shown is 1 and group 0: the old group leaves, the placeholder is
    // added and shown becomes 0. Between two formats without options the holder's members stay as
    // they are.
    if (!page.shown) Qv_DoMethod(page.holder, Qv_Remove, page.placeholder);
    Qv_DoMethod(page.holder, Qv_AddTail, group);
  } else if (page.shown) {
    Qv_DoMethod(page.holder, Qv_AddTail, page.placeholder);
  }
  page.shown = group ? 1 : 0;
  Qv_DoMethod(page.holder, Qv_EndGroupChange);
  // Another format's options take other room than the last one's: the
  // window is measured again and grows, on the screen, until they fit, and
  // is drawn again whole so that nothing of the old options stays.
  if (const ULONG window = Qv_SearchHierachyForClassId(page.holder, Qv_WindowClassID))
    Qv_DoMethod(window, Qv_RelayoutWindow);
}

// A row chosen: its format becomes the current one of its kind.
void ChooseFormat(FormatPage &page, Qv_BaseNameField name, ULONG &current, ULONG optionsId) {
  // With no active row, or a row without text, RowLabel gives null and the current format is kept.
  CONST_STRPTR label = RowLabel(ULONG(Qv_DoMethod(page.list, Qv_GetListTreeActiveItem)));
  if (!label) return;
  Qv_SetBaseText(Qv_ImageBase, name, label);
  const ULONG object = Qv__CreateFormatObject(label, nullptr);
  if (!object) return;  // the previous object stays
  // The old object must still exist here, because ShowOptions asks it for the group to remove.
  ShowOptions(page, current, object, optionsId);
  const ULONG previous = current;
  // Current refers to the field in the image base, so the base names the new object before the old
  // one is disposed and is not left holding a dead handle.
  current = object;
  Qv_DisposeObject(previous);
}

void OpenWithLoader() {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (base) Qv__LoadImage(nullptr, Qv_GetBaseText(base, &Qv_ImageBaseData::CurrentLoaderName).c_str(),
                         base->CurrentLoader, 0);
}

void SaveActiveImage() {
  // Without an active image the reference tests false and nothing is sent. Otherwise the save is
  // queued to the image, and the button's callback does not wait for it.
  if (Qv_ImageRef image = Qv_PinActiveImage()) Qv_DoAsyncImageMethod(image.get(), Qv_SaveImageAs, 0);
}

void SavePressed(IPTR, ULONG, ULONG, IPTR *) { SaveActiveImage(); }

FormatPage MakePage(ULONG pages, const Qv_CatalogText &heading, ULONG userWord, const Qv_CatalogText &button,
                    ULONG *buttonHandle) {
  // The creation call writes the handles straight into this local and into buttonHandle, so they
  // are complete before the page is returned by value. A part that was not made leaves its handle
  // 0, which Setup checks.
  FormatPage page{};
  const ULONG content = Qv_CreateObjects(0,
      Qv_TokenVGroup,
        Qv_TokenLabel, Qv_GetCatalogString(heading),
        Qv_TokenChild, "ListTree", Qv_SetUserData, userWord, Qv_TokenStoreHandle, &page.list, Qv_TokenEnd,
        Qv_TokenVGroup, Qv_SetLabel, Qv_GetCatalogString(kTextOptions), Qv_SetGroupFrame, 1,
            Qv_TokenStoreHandle, &page.holder,
          Qv_TokenLabel, Qv_GetCatalogString(kTextNone), Qv_TokenStoreHandle, &page.placeholder,
        Qv_TokenEnd,
        Qv_TokenChild, "Button", Qv_SetObjectWeight, 0, Qv_TokenStoreHandle, buttonHandle,
          Qv_TokenLabel, Qv_GetCatalogString(button), Qv_TokenEnd,
      Qv_TokenEnd, 0);
  Qv_DoMethod(pages, Qv_AddTail, content);
  return page;
}

// The image's save commands: the open panel comes forward on its save page.
// It changes on its window's thread, and the command goes on once it has.
void ShowPanelForSave(CONST_STRPTR) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  const ULONG panel = base ? base->LoadSavePanel : 0;
  if (!panel) return;
  const auto *di = Qv_WordToPtr<const Qv_DrawInfo>(Qv_DoMethod(panel, Qv_GetDrawInfo));
  const ULONG window = di ? ULONG(di->windowObject) : 0;
  // A panel without draw info or a window task counts as being on the right thread. Posting and
  // then waiting is only for a caller on another task; on the window's own task it would wait for
  // itself.
  const bool here = !di || !di->windowTask || di->windowTask == FindTask(nullptr);
  if (window && !here && Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, panel, Qv_ShowLoadSavePanelSave, 0)) {
    Qv_SyncWindowObject(window, 2000);
    return;
  }
  // Reached when the caller is already on the window's task, when there is no window, or when the
  // post was not accepted.
  Qv_DoMethod(panel, Qv_ShowLoadSavePanelSave);
}

ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, Qv_GetCatalogString(kTextFileFormats), Qv_SetPluginTabImage,
                         kTabPicture);
}

bool QVIOPlugin_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_QVIOPluginObject *self = PanelOf(obj);
  Qv_ImageBaseData *base = Qv_ImageBase;
  self->Pages = Qv_CreateObject("Pages");
  if (!self->Pages) return false;
  // The two pictures are added while this is 1, as page labels, and the pages after it is back at
  // 0. Their order must match: Open belongs to the load page, Save to the save page.
  Qv_DoMethod(self->Pages, Qv_AddingPageLabelsTag, 1);
  for (const char *picture : {"Data/Images/ToolBar/Open", "Data/Images/ToolBar/Save"})
    Qv_DoMethod(self->Pages, Qv_AddTail, Qv_CreateObject("BitMap", Qv_SetBitMapFileWide, picture));
  Qv_DoMethod(self->Pages, Qv_AddingPageLabelsTag, 0);
  // The load page is added first and so has index 0, the save page index 1; BringForward depends
  // on this order.
  self->Load = MakePage(self->Pages, kTextLoadFormats, Qv_QVIOPluginLoaders, kTextOpenButton, &self->OpenButton);
  self->Save = MakePage(self->Pages, kTextSaveFormats, Qv_QVIOPluginSavers, kTextSaveButton, &self->SaveButton);
  if (!Qv_DoMethod(obj->SuperHandle, Qv_AddTail, self->Pages) || !self->Load.list || !self->Save.list ||
      !self->OpenButton || !self->SaveButton)
    return false;
  Qv_DoMethod(self->Pages, Qv_SetActivePage, 0);
  // The two lists and this button share one callback, which tells them apart by their user data.
  // The save button has its own callback and needs no such word.
  Qv_DoMethod(self->OpenButton, Qv_SetUserData, Qv_QVIOPluginOpen);
  FillRows(self->Load.list, LibraryList(&QVIO_GlobalData::loaders_list),
           Qv_GetBaseText(base, &Qv_ImageBaseData::CurrentLoaderName).c_str());
  FillRows(self->Save.list, LibraryList(&QVIO_GlobalData::savers_list),
           Qv_GetBaseText(base, &Qv_ImageBaseData::CurrentSaverName).c_str());
  // The current objects' options show from the start.
  if (base && base->CurrentLoader) ShowOptions(self->Load, 0, base->CurrentLoader, Qv_GetQVIOLoadOptions);
  if (base && base->CurrentSaver) ShowOptions(self->Save, 0, base->CurrentSaver, Qv_GetQVIOSaveOptions);
  // Connected only after FillRows has chosen the starting rows; otherwise that choice would run
  // ChooseFormat and replace the current format objects while the panel is being built.
  for (ULONG list : {self->Load.list, self->Save.list})
    Qv_AddCallBackNotify(list, Qv_SetListTreeActiveItem, Qv_EveryValue, Qv__QVIOPluginCallBack, obj->Handle);
  Qv_AddCallBackNotify(self->OpenButton, Qv_DeselectObject, Qv_EveryValue, Qv__QVIOPluginCallBack, obj->Handle);
  Qv_AddCallBackNotify(self->SaveButton, Qv_DeselectObject, Qv_EveryValue, SavePressed, obj->Handle);
  if (base) base->LoadSavePanel = obj->Handle;
  Qv_SetImageHook(&Qv_ImageHooks::RefreshSaveFormats, &ShowPanelForSave);
  return true;
}

// The options groups belong to the I/O objects the image base keeps: they
// leave the holders before the panel goes.
void QVIOPlugin_Release(Qv_Object *obj) {
  Qv_QVIOPluginObject *self = PanelOf(obj);
  Qv_ImageBaseData *base = Qv_ImageBase;
  // A panel opened later overwrites LoadSavePanel, so only the panel still named there clears the
  // entry and the hook.
  if (base && base->LoadSavePanel == obj->Handle) {
    base->LoadSavePanel = 0;
    Qv_ClearImageHook(&Qv_ImageHooks::RefreshSaveFormats, &ShowPanelForSave);
  }
  const auto takeOut = [](FormatPage &page, ULONG object, ULONG optionsId) {
    if (!page.shown || !object) return;
    // The group in the holder is that of the current object, since ChooseFormat changes both
    // together; asking that object therefore finds the right group to remove.
    if (const ULONG group = ULONG(Qv_DoMethod(object, optionsId))) Qv_DoMethod(page.holder, Qv_Remove, group);
    page.shown = 0;
  };
  if (base) {
    takeOut(self->Load, base->CurrentLoader, Qv_GetQVIOLoadOptions);
    takeOut(self->Save, base->CurrentSaver, Qv_GetQVIOSaveOptions);
  }
}

IPTR BringForward(Qv_Object *obj) {
  Qv_DoMethodA(obj->SuperHandle, Qv_BringPluginToFront, nullptr);
  Qv_DoMethod(PanelOf(obj)->Pages, Qv_SetActivePage, 1);
  return 1;
}

}  // namespace

void Qv__QVIOPluginCallBack(IPTR panel, ULONG source, ULONG, IPTR *) {
  // The panel travels as a handle and is looked up on each call, so a notice for a panel that no
  // longer exists ends here.
  Qv_Object *obj = Qv_LockObjectInstance(ULONG(panel));
  if (!obj) return;
  Qv_ImageBaseData *base = Qv_ImageBase;
  // The class is checked before PanelOf casts the instance to this panel's layout.
  if (obj->Class && obj->Class->ClassID == Qv_QVIOPluginClassID && base) {
    Qv_QVIOPluginObject *self = PanelOf(obj);
    switch (ULONG(Qv_DoMethod(source, Qv_GetUserData))) {
      case Qv_QVIOPluginLoaders:
        ChooseFormat(self->Load, &Qv_ImageBaseData::CurrentLoaderName, base->CurrentLoader, Qv_GetQVIOLoadOptions);
        break;
      case Qv_QVIOPluginSavers:
        ChooseFormat(self->Save, &Qv_ImageBaseData::CurrentSaverName, base->CurrentSaver, Qv_GetQVIOSaveOptions);
        break;
      case Qv_QVIOPluginOpen:
        // The lock is released first so that it is not held during the load; the return then skips
        // the unlock at the end, which would be a second one.
        Qv_UnlockObjectInstance(obj);
        OpenWithLoader();
        return;
      default: break;
    }
  }
  Qv_UnlockObjectInstance(obj);
}

static IPTR Qv_DoQVIOPluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  switch (id) {
    // Answers without asking RootPlugin, so the pages and format rows are not stored; Setup builds
    // them anew from the library's lists.
    case Qv_StoreChildObjects: return 1;
    case Qv_ShowLoadSavePanel:
    case Qv_ShowLoadSavePanelSave: return BringForward(obj);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

namespace {

constexpr qv::ClassInfo kQVIOPluginInfo{.Name = "QVIOPlugin",
                                        .Super = "RootPlugin",
                                        .ClassID = Qv_QVIOPluginClassID,
                                        .InstanceSize = sizeof(Qv_QVIOPluginObject),
                                        .Do = Qv_DoQVIOPluginClassMethod,
                                        .Setup = QVIOPlugin_Setup,
                                        .Release = QVIOPlugin_Release,
                                        .MakeSuper = MakeSuper};
using QVIOPluginClass = qv::ClassOf<kQVIOPluginInfo>;

}  // namespace

ULONG Qv_InitQVIOPluginClass(Qv_GlobalData *gd) { return QVIOPluginClass::Init(gd); }
void Qv_CleanupQVIOPluginClass() { QVIOPluginClass::Cleanup(); }
