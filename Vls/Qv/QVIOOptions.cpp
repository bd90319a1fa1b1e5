// QVIOOptions: the save-format chooser and the chosen format's options
// (see QVIOOptions.h).
#include "Vls/Qv/QVIOOptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Qv/CreateObjects.h"
#include "Qv/FileRequester.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/PopUpList.h"
#include "Qv/StringEdit.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/Files/formatobject.h"
#include "Vls/Qv/appclasses.h"
#include "Vls/lib/record/imagebase.h"
#include "host/dos/dos.h"
#include "qvio/RootQVIO.h"
#include "qvio/qvio_buffer.h"

namespace {

constexpr char kFileFormatLabel[] = "File Format";
constexpr LONG kGap = 2;

using Label = char[128];

struct Qv_QVIOOptionsObject {
  Qv_Object Header;         // Header.SuperHandle: the outer vertical group
  ULONG Resize;             // resize the enclosing window after a rebuild
  ULONG FormatObject;       // the I/O object whose options are shown, 0 none
  ULONG FormatList;         // PopUpList of the savers' labels
  ULONG OptionsHolder;      // vertical group holding the options group
  ULONG SaveNameEdit;       // StringEdit whose name follows the format, 0 none
  QVIO_ImageBuffer *Buffer; // handed to every format object made
  Label *Labels;            // the entries' labels (their texts and user words)
  ULONG LabelCount;
  Label Chosen;             // the label the rebuild last made, "" none
};

using QVIOOptionsAttributes = qv::Attributes<Qv_QVIOOptionsMethods>;

Qv_QVIOOptionsObject *OptionsOf(Qv_Object *obj) { return reinterpret_cast<Qv_QVIOOptionsObject *>(obj); }

ULONG SaversList() {
  return Qv_ImageBase && Qv_ImageBase->QVIOGlobal ? Qv_ImageBase->QVIOGlobal->savers_list : 0;
}

void CopyLabel(Label &to, CONST_STRPTR from) { std::snprintf(to, sizeof to, "%s", from ? from : ""); }

// The entries go before the labels they show.
void EmptyFormatList(Qv_QVIOOptionsObject *self) {
  if (self->FormatList) {
    while (ULONG entry = ULONG(Qv_DoMethod(self->FormatList, Qv_GetFirstItem))) {
      Qv_DoMethod(self->FormatList, Qv_Remove, entry);
      Qv_DisposeObject(entry);
    }
  }
  std::free(self->Labels);
  self->Labels = nullptr;
  self->LabelCount = 0;
}

// The options group leaves the holder before its object goes (the object
// disposes its group).
void DropFormatObject(Qv_QVIOOptionsObject *self) {
  if (!self->FormatObject) return;
  if (ULONG group = ULONG(Qv_DoMethod(self->FormatObject, Qv_GetQVIOSaveOptions)))
    Qv_DoMethod(self->OptionsHolder, Qv_Remove, group);
  Qv_DisposeObject(self->FormatObject);
  self->FormatObject = 0;
}

CONST_STRPTR ActiveLabel(Qv_QVIOOptionsObject *self) {
  const ULONG entry = ULONG(Qv_DoMethod(self->FormatList, Qv_GetPopUpListActive));
  return entry ? Qv_WordToPtr<const char>(Qv_DoMethod(entry, Qv_GetUserData)) : nullptr;
}

// The name field takes the new format's extension.
void FollowExtension(Qv_QVIOOptionsObject *self, ULONG object) {
  if (!self->SaveNameEdit || !object) return;
  const char *text = Qv_WordToPtr<const char>(Qv_DoMethod(self->SaveNameEdit, Qv_GetStringEditText));
  const char *extension = Qv_WordToPtr<const char>(Qv_DoMethod(object, Qv_GetQVIOExtension));
  if (!text || !*text) return;
  char name[QvMAX_PATH];
  if (!Qv__ReplaceFileExtension(text, name, extension)) return;
  Qv_DoMethod(self->SaveNameEdit, Qv_SetStringEditText, name);
  Qv_DoMethod(self->SaveNameEdit, Qv_DrawObject);
}

void Rebuild(Qv_QVIOOptionsObject *self) {
  CONST_STRPTR label = ActiveLabel(self);
  if (!label || std::strcmp(label, self->Chosen) == 0) return;
  Qv_DoMethod(self->OptionsHolder, Qv_BeginGroupChange);
  DropFormatObject(self);
  const ULONG object = Qv__CreateFormatObject(label, self->Buffer);
  FollowExtension(self, object);
  const ULONG group = object ? ULONG(Qv_DoMethod(object, Qv_GetQVIOSaveOptions)) : 0;
  if (group && Qv_DoMethod(self->OptionsHolder, Qv_AddTail, group)) {
    self->FormatObject = object;
  } else {
    Qv_DisposeObject(object);
  }
  Qv_DoMethod(self->OptionsHolder, Qv_EndGroupChange);
  CopyLabel(self->Chosen, label);
  // The new options take another place than the old: the window is laid
  // out and drawn again whole, so nothing of the old ones stays on it. A
  // window that follows the options takes the size they need, whatever the
  // last format's needed; it stays on the screen either way.
  if (const ULONG shown = Qv_SearchHierachyForClassId(self->Header.Handle, Qv_WindowClassID))
    Qv_DoMethod(shown, Qv_RelayoutWindow, self->Resize ? 1 : 0);
}

// One entry per saver, in the list's order; the entry whose label equals
// `wanted` is chosen (exact case), else the first.
IPTR SetSaveFormat(Qv_QVIOOptionsObject *self, CONST_STRPTR wanted) {
  EmptyFormatList(self);
  const ULONG savers = SaversList();
  ULONG count = 0;
  for (ULONG item = savers ? ULONG(Qv_DoMethod(savers, Qv_GetFirstItem)) : 0; item;
       item = ULONG(Qv_DoMethod(savers, Qv_GetNextItem, item)))
    ++count;
  self->Labels = count ? static_cast<Label *>(std::calloc(count, sizeof(Label))) : nullptr;
  ULONG first = 0, match = 0;
  for (ULONG item = self->Labels ? ULONG(Qv_DoMethod(savers, Qv_GetFirstItem)) : 0;
       item && self->LabelCount < count; item = ULONG(Qv_DoMethod(savers, Qv_GetNextItem, item))) {
    Label &label = self->Labels[self->LabelCount];
    CopyLabel(label, Qv_WordToPtr<const char>(Qv_DoMethod(item, Qv_GetLabel)));
    const ULONG entry = Qv_CreateObject("Text", Qv_SetLabel, label, Qv_SetUserData, label);
    if (!entry) continue;
    ++self->LabelCount;
    Qv_DoMethod(self->FormatList, Qv_AddTail, entry);
    if (!first) first = entry;
    if (!match && wanted && std::strcmp(label, wanted) == 0) match = entry;
  }
  if (match || first) Qv_DoMethod(self->FormatList, Qv_SetPopUpListActive, match ? match : first);
  Rebuild(self);
  return 0;
}

void Chosen(IPTR options, ULONG, ULONG, IPTR *) {
  Qv_Object *obj = Qv_LockObjectInstance(ULONG(options));
  if (!obj) return;
  if (obj->Class && obj->Class->ClassID == QvClassID_QVIOOptions) Rebuild(OptionsOf(obj));
  Qv_UnlockObjectInstance(obj);
}

ULONG MakeOuterGroup(struct TagItem *) {
  return Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical);
}

// The label, a row with the list and the options holder side by side, a
// small gap below: one group inside the outer one.
bool QVIOOptions_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_QVIOOptionsObject *self = OptionsOf(obj);
  const ULONG content = Qv_CreateObjects(0,
      Qv_TokenVGroup,
        Qv_TokenLabel, kFileFormatLabel,
        Qv_TokenHGroup,
          Qv_SpaceHFill,
          Qv_TokenVGroup,
            Qv_SpaceVGap, kGap,
            Qv_TokenChild, "PopUpList", Qv_TokenStoreHandle, &self->FormatList, Qv_TokenEnd,
            Qv_SpaceHFill,
          Qv_TokenEnd,
          Qv_SpaceHGap, kGap,
          Qv_TokenVGroup, Qv_TokenStoreHandle, &self->OptionsHolder, Qv_TokenEnd,
          Qv_SpaceHFill,
        Qv_TokenEnd,
        Qv_SpaceVGap, kGap,
      Qv_TokenEnd, 0);
  if (!content || !self->FormatList || !self->OptionsHolder ||
      !Qv_DoMethod(obj->SuperHandle, Qv_AddTail, content)) {
    Qv_DisposeObject(content);
    self->FormatList = self->OptionsHolder = 0;
    return false;
  }
  Qv_AddCallBackNotify(self->FormatList, Qv_SetPopUpListActive, Qv_EveryValue, Chosen, obj->Handle);
  return true;
}

void QVIOOptions_Release(Qv_Object *obj) {
  Qv_QVIOOptionsObject *self = OptionsOf(obj);
  DropFormatObject(self);
  EmptyFormatList(self);
}

IPTR SetBuffer(Qv_QVIOOptionsObject *self, IPTR word) {
  self->Buffer = Qv_WordToPtr<QVIO_ImageBuffer>(word);
  if (self->FormatObject) Qv_DoMethod(self->FormatObject, Qv_SetQVIOBuffer, self->Buffer);
  return 0;
}

}  // namespace

void Qv__QVIOOptionsCallBack(IPTR options, ULONG source, ULONG attribute, IPTR *values) {
  Chosen(options, source, attribute, values);
}

static IPTR Qv_DoQVIOOptionsClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_QVIOOptionsObject *self = OptionsOf(obj);
  static IPTR zeros[1] = {};
  if (!args) args = zeros;
  switch (id) {
    case Qv_SetSaveFormat: return SetSaveFormat(self, Qv_WordToPtr<const char>(args[0]));
    case Qv_GetSaveFormat: return reinterpret_cast<IPTR>(ActiveLabel(self));
    case Qv_SetSaveNameGadget: self->SaveNameEdit = ULONG(args[0]); return 0;
    case Qv_GetSaveFormatObject: return self->FormatObject;
    case Qv_SetSaveOptionsResize:
      QVIOOptionsAttributes::Set<Qv_SetSaveOptionsResize>(obj, self->Resize, args[0], Qv_SetQuiet);
      return 0;
    case Qv_SetQVIOBuffer: return SetBuffer(self, args[0]);
    case Qv_GetFileRequesterNameEdit: return reinterpret_cast<IPTR>(&self->SaveNameEdit);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

namespace {

constexpr qv::ClassInfo kQVIOOptionsInfo{.Name = "QVIOOptions",
                                         .Super = "Root",
                                         .ClassID = QvClassID_QVIOOptions,
                                         .InstanceSize = sizeof(Qv_QVIOOptionsObject),
                                         .Do = Qv_DoQVIOOptionsClassMethod,
                                         .Methods = Qv_QVIOOptionsMethods,
                                         .Setup = QVIOOptions_Setup,
                                         .Release = QVIOOptions_Release,
                                         .MakeSuper = MakeOuterGroup};
using QVIOOptionsClass = qv::ClassOf<kQVIOOptionsInfo>;

}  // namespace

ULONG Qv_InitQVIOOptionsClass(Qv_GlobalData *gd) { return QVIOOptionsClass::Init(gd); }
void Qv_CleanupQVIOOptionsClass() { QVIOOptionsClass::Cleanup(); }
