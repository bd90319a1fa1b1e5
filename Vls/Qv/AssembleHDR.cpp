// The HDR assembly window (see AssembleHDR.h).
#include "Vls/Qv/AssembleHDR.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/Requester.h"
#include "Qv/Root.h"
#include "Qv/StringEdit.h"
#include "Qv/Text.h"
#include "Qv/Window.h"
#include "Qv/main_class.h"
#include "Vls/Files/hdrassembly.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/Qv/appclasses.h"
#include "Vls/Qv/filelistwindow.h"

namespace {

// Lets the user list image files, each with an editable exposure value, set a usable pixel range,
// and start the HDR assembly from them. Setup builds the window's content around a shared file
// list, and the dispatcher answers that list's add, remove and clear ids. Running the window
// gathers the rows and the range into a request, checks it for missing exposures, and either opens
// the window again or passes the request to Qv_CreateHDRImageFromSequence. The range is kept in a
// static, so the next window starts with the last values gathered.
constexpr char kTitle[] = "Assemble HDR Image from Multiple Exposures...";
// Wide enough for what "%f" writes of the longest exposures ("0.000125").
constexpr ULONG kExposureChars = 16;
constexpr ULONG kRowGap = 4;
// What a row shows of its path at most, in pixels: with the exposure field
// beside it the row fits the window's width, so the field stays in view
// for any path.
constexpr LONG kShownPathWidth = 260;

// The usable range in percent, for the run of the program.
struct UsableRange {
  // Whole percentages as the edits show them; Qv__GatherAssembleHDR scales them to fractions.
  LONG low = 10, high = 95;
};
UsableRange &LastRange() {
  static UsableRange range;
  return range;
}

struct Qv_AssembleHDRObject {
  // Must stay first, because HDROf casts the object pointer to this struct.
  Qv_Object Header;
  Qv_FileListWindow Frame;
  Qv_FileList Files;
  // The range edits' handles, which Setup requires to be non-zero.
  ULONG LowEdit, HighEdit;
};

Qv_AssembleHDRObject *HDROf(Qv_Object *obj) { return reinterpret_cast<Qv_AssembleHDRObject *>(obj); }

// The instance behind a handle, or null when it is no AssembleHDR.
Qv_AssembleHDRObject *HDROf(ULONG object) {
  Qv_Object *obj = Qv_GetObjectInstance(object);
  // The class is checked before the cast, since an object of another class would be read with the
  // wrong layout.
  return obj && obj->Class && obj->Class->ClassID == Qv_AssembleHDRClassID ? HDROf(obj) : nullptr;
}

// A row: the path and the exposure edit (its handle is the row's user data).
ULONG MakeRow(CONST_STRPTR path) {
  // Both start at 0 so that a child that was not made shows in the test below.
  ULONG text = 0, edit = 0;
  const ULONG row = Qv_CreateObjects(0,
      Qv_TokenChild, "ListTreeItem", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupFrame, 6,
          Qv_SetGroupSelectedFrame, 8,
        Qv_SpaceHGap, kRowGap,
        Qv_TokenChild, "Text", Qv_SetTextMode, 8, Qv_TokenStoreHandle, &text, Qv_TokenEnd,
        Qv_TokenStringEditAlt, Qv_SetStringEditMaxChars, kExposureChars, Qv_SetObjectWeight, 0,
          Qv_TokenStoreHandle, &edit, Qv_TokenEnd,
        Qv_SpaceHGap, kRowGap,
      Qv_TokenEnd, 0);
  if (!row || !text || !edit) {
    Qv_DisposeObject(row);
    return 0;
  }
  Qv_DoMethod(row, Qv_SetUserData, edit);
  Qv__SetRowPathLabel(text, path, kShownPathWidth);
  const double value = Qv_GetExposureValueFromFile(path);
  // Without a known exposure the field stays blank; gathering reads that as 0 and the file is
  // reported as missing.
  if (value > 0) {
    char shown[64];
    // Writes six decimals, so 0.004 shows as "0.004000", and a value that rounds to "0.000000"
    // later counts as missing.
    std::snprintf(shown, sizeof shown, "%f", value);
    Qv_DoMethod(edit, Qv_SetStringEditText, shown);
  }
  return row;
}

ULONG MakeSuper(struct TagItem *) { return Qv__MakeFileListFrame(kTitle, Qv_AssembleHDRClassID); }

ULONG MakeRangeEdit(LONG value, ULONG *handle) {
  const ULONG edit = Qv_CreateObject("StringEdit", Qv_SetStringEditFlags, Qv_StringEditNumeric);
  // Set before Setup attaches the edit to the range row; a failed creation leaves 0 in the handle,
  // which Setup tests at its end.
  Qv_DoMethod(edit, Qv_SetNumericValue, value);
  *handle = edit;
  return edit;
}

bool AssembleHDR_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_AssembleHDRObject *self = HDROf(obj);
  // The superclass part is the window MakeSuper made; Run needs it in Frame to show it.
  self->Frame.window = obj->SuperHandle;
  const ULONG list = Qv__MakeFileListGroup(
      &self->Files, obj->Handle, {Qv_AddAssembleHDRFiles, Qv_RemoveSelectedAssembleHDRFiles, Qv_ClearAssembleHDRFiles});
  const ULONG border = Qv_GetGlobalData()->DialogBorder;
  const UsableRange &range = LastRange();
  const ULONG content = Qv_CreateObjects(0,
      Qv_TokenVGroup,
        Qv_TokenHGroup, Qv_SetObjectWeight, 0,
          Qv_TokenLabel, "Files to Assemble", Qv_SpaceHFill, Qv_TokenFreeLabel, "1/Shutter Speed",
        Qv_TokenEnd,
        Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_SetLabel, "Options", Qv_SetGroupBorder, border, Qv_SetObjectWeight, 0,
          Qv_TokenLabel, "Usable Range of Pixels (%)",
          Qv_TokenHGroup,
            Qv_TokenFreeLabel, Qv_GetCatalogString(kTextMinimum),
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  // The two trees are not joined yet, so each is disposed on its own.
  if (!content || !list) {
    Qv_DisposeObject(content);
    Qv_DisposeObject(list);
    return false;
  }
  // The list goes between the header and the options; the range row gets
  // its edits.
  const ULONG header = ULONG(Qv_DoMethod(content, Qv_GetFirstItem));
  Qv_DoMethod(content, Qv_InsertMember, list, header);
  // Relies on the list having gone in directly after the header, which makes the options group its
  // next sibling.
  const ULONG options = ULONG(Qv_DoMethod(content, Qv_GetNextItem, list));
  // The range row is the second child of the options, after their label; a change to the layout
  // above must keep this walk in step.
  const ULONG rangeRow = ULONG(Qv_DoMethod(options, Qv_GetNextItem, ULONG(Qv_DoMethod(options, Qv_GetFirstItem))));
  Qv_DoMethod(rangeRow, Qv_AddTail, MakeRangeEdit(range.low, &self->LowEdit));
  Qv_DoMethod(rangeRow, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel,
                                                      Qv_GetCatalogString(kTextMaximum),
                                                      Qv_SetObjectWeight, 0));
  Qv_DoMethod(rangeRow, Qv_AddTail, MakeRangeEdit(range.high, &self->HighEdit));
  // The content goes into the window only when both edits exist, as the test stops at the first
  // zero handle.
  return self->LowEdit && self->HighEdit && Qv__FillFileListFrame(&self->Frame, content);
}

// Runs the window until OK with every exposure known, or a cancel: a file
// without one would be left out of the assembly, or, as the first, leave a
// plain image, so the user is told and the window opens again.
IPTR Run(Qv_Object *obj) {
  // The result is 0 on each way out, so the caller cannot tell an assembly from a cancel.
  Qv_AssembleHDRObject *self = HDROf(obj);
  Qv_HDRAssemblyRequest request;
  for (;;) {
    if (!Qv__RunFileListWindow(self->Frame)) return 0;
    request = Qv__GatherAssembleHDR(obj->Handle);
    // OK on an empty list ends the run just as a cancel does.
    if (request.names.empty()) return 0;
    const std::string missing = Qv__MissingExposuresText(request);
    if (missing.empty()) break;
    // The rows are not rebuilt before the next round, so exposures already typed are still there.
    Qv_MessageBoxA(kTitle, missing.c_str(), Qv_MessageWarning);
  }
  std::vector<char *> names;
  // These pointers lead into the strings of request.names, so the request must stay unchanged
  // until the call below returns.
  for (std::string &name : request.names) names.push_back(name.data());
  Qv_CreateHDRImageFromSequence(names.data(), request.values.data(), ULONG(names.size()), request.low, request.high);
  return 0;
}

}  // namespace

Qv_HDRAssemblyRequest Qv__GatherAssembleHDR(ULONG object) {
  Qv_HDRAssemblyRequest request;
  Qv_AssembleHDRObject *self = HDROf(object);
  // A handle of another class gives an empty request, and the remembered range is left alone.
  if (!self) return request;
  UsableRange &range = LastRange();
  // Stored before the list or the exposures are looked at, so the range is remembered even when no
  // assembly follows.
  range.low = Qv_WordToLONG(Qv_DoMethod(self->LowEdit, Qv_GetNumericValue));
  range.high = Qv_WordToLONG(Qv_DoMethod(self->HighEdit, Qv_GetNumericValue));
  // The default 10 and 95 percent become 0.1 and 0.95.
  request.low = float(range.low * 0.01);
  request.high = float(range.high * 0.01);
  request.names = Qv__ListedFiles(self->Files);
  // Values are matched to names by index alone, so this walk has to follow the order in which
  // Qv__ListedFiles gives the names.
  for (ULONG row = ULONG(Qv_DoMethod(self->Files.items, Qv_GetFirstItem)); row;
       row = ULONG(Qv_DoMethod(self->Files.items, Qv_GetNextItem, row))) {
    Qv_DoMethod(Qv__AssembleHDRRowEdit(row), Qv_SyncStringEditText);
    const char *text = Qv_WordToPtr<const char>(Qv_DoMethod(Qv__AssembleHDRRowEdit(row), Qv_GetStringEditText));
    // Reads the leading number: "250" gives 250, while blank text or "abc" gives 0 and so counts
    // as missing.
    request.values.push_back(text ? std::strtod(text, nullptr) : 0.0);
  }
  return request;
}

std::string Qv__MissingExposuresText(const Qv_HDRAssemblyRequest &request) {
  std::string unknown;
  for (size_t i = 0; i < request.names.size(); ++i) {
    // A name with no value at its index is treated as 0, and so as missing.
    const double value = i < request.values.size() ? request.values[i] : 0.0;
    // Written as a negated test so that a NaN, which strtod returns for "nan", is caught as well
    // as zero and negative values.
    if (!(value > 0.0)) unknown += "\n" + std::filesystem::path(request.names[i]).filename().string();
  }
  if (unknown.empty()) return "";
  return "The exposure time of these files is not known (they hold no Exif exposure time). "
         "Type each one's 1/Shutter Speed value before assembling:\n" + unknown;
}

ULONG Qv__AddAssembleHDRFile(ULONG object, CONST_STRPTR path) {
  Qv_AssembleHDRObject *self = HDROf(object);
  // Uses the same row maker as the add command, so both kinds of row carry the edit handle that
  // gathering needs.
  return self ? Qv__AddFileRow(self->Files, path, MakeRow) : 0;
}

// Holds only for rows from MakeRow, which stores the edit's handle as user data.
ULONG Qv__AssembleHDRRowEdit(ULONG row) { return ULONG(Qv_DoMethod(row, Qv_GetUserData)); }

// Writes both results even for a handle of another class, so neither pointer may be null.
void Qv__AssembleHDRRangeEdits(ULONG object, ULONG *low, ULONG *high) {
  Qv_AssembleHDRObject *self = HDROf(object);
  *low = self ? self->LowEdit : 0;
  *high = self ? self->HighEdit : 0;
}

static IPTR Qv_DoAssembleHDRClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_AssembleHDRObject *self = HDROf(obj);
  switch (id) {
    case Qv_DoAssembleHDR: return Run(obj);
    case Qv_SetAssembleHDRTitle: return Qv_DoMethod(obj->SuperHandle, Qv_SetWindowTitle, args ? args[0] : 0);
    case Qv_GetAssembleHDRTitle: return Qv_DoMethod(obj->SuperHandle, Qv_GetWindowTitle);
    case Qv_AddAssembleHDRFiles:
      Qv__AddChosenFiles(self->Files, Qv_GetCatalogString(kTextOpenImage), MakeRow);
      return 0;
    case Qv_RemoveSelectedAssembleHDRFiles: Qv__RemoveSelectedFiles(self->Files); return 0;
    case Qv_ClearAssembleHDRFiles: Qv__ClearFiles(self->Files); return 0;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

namespace {

// MakeSuper supplies the window that Setup then finds in obj->SuperHandle.
constexpr qv::ClassInfo kAssembleHDRInfo{.Name = "AssembleHDR",
                                         .Super = "Window",
                                         .ClassID = Qv_AssembleHDRClassID,
                                         .InstanceSize = sizeof(Qv_AssembleHDRObject),
                                         .Do = Qv_DoAssembleHDRClassMethod,
                                         .Setup = AssembleHDR_Setup,
                                         .MakeSuper = MakeSuper};
using AssembleHDRClass = qv::ClassOf<kAssembleHDRInfo>;

}  // namespace

ULONG Qv_InitAssembleHDRClass(Qv_GlobalData *gd) { return AssembleHDRClass::Init(gd); }
void Qv_CleanupAssembleHDRClass() { AssembleHDRClass::Cleanup(); }
