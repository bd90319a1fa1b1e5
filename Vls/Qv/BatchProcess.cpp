// The batch convert window (see BatchProcess.h).
#include "Vls/Qv/BatchProcess.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/FileRequest.h"
#include "Qv/FileRequester.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/Requester.h"
#include "Qv/Root.h"
#include "Qv/StringEdit.h"
#include "Qv/Text.h"
#include "Qv/Window.h"
#include "Qv/main_class.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/ProgressDisplay.h"
#include "Vls/Qv/QVIOOptions.h"
#include "Vls/Qv/appclasses.h"
#include "Vls/Qv/filelistwindow.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "host/dos/dos.h"

namespace {

// Lets the user list image files, pick a folder and a format, then loads the files and saves them
// again there. Setup builds the file list, the folder edit and the format chooser into the window
// that MakeSuper made, and the dispatcher turns the buttons' methods into changes to that list or
// edit. Run waits for the window, reads list, format and folder back, and hands them to
// Qv__ConvertBatch. There the output names are planned for the whole list first, then the replace
// question is put, and then ConvertOne takes the files in turn. The report becomes the closing
// message.
constexpr char kTitle[] = "Batch Convert";
constexpr ULONG kQuiet = 4;  // the I/O library's quiet load and save

// Header has to stay the first member: BatchOf casts the toolkit's object pointer straight to this
// type. The three handles are filled in while Setup creates the content, and 0 in one of them
// means that part was not made.
struct Qv_BatchProcessObject {
  Qv_Object Header;
  Qv_FileListWindow Frame;
  Qv_FileList Files;
  ULONG OutputEdit, ChooseButton, Formats;
};

// Makes no check of the class, so it is for the object pointers the class's own Setup and
// dispatcher receive.
Qv_BatchProcessObject *BatchOf(Qv_Object *obj) { return reinterpret_cast<Qv_BatchProcessObject *>(obj); }

// For handles that come from outside: a handle without an instance, or of another class, gives
// null, which the functions at the end of the file turn into 0 or an empty list.
Qv_BatchProcessObject *BatchOf(ULONG object) {
  Qv_Object *obj = Qv_GetObjectInstance(object);
  return obj && obj->Class && obj->Class->ClassID == Qv_BatchProcessClassID ? BatchOf(obj) : nullptr;
}

// What a row shows of its path at most, in pixels: the row fits the
// window's width.
constexpr LONG kShownPathWidth = 360;

// A row: the path at the left of a stretching row.
ULONG MakeRow(CONST_STRPTR path) {
  // Stays 0 when the Text child is not created, which the check below relies on.
  ULONG text = 0;
  const ULONG row = Qv_CreateObjects(0,
      Qv_TokenChild, "ListTreeItem", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupFrame, 6,
          Qv_SetGroupSelectedFrame, 8,
        Qv_TokenChild, "Text", Qv_SetObjectWeight, 0, Qv_TokenStoreHandle, &text, Qv_TokenEnd,
        Qv_SpaceHFill,
      Qv_TokenEnd, 0);
  // A row without its text could not show a path, so a half-made row is disposed and the caller
  // gets 0.
  if (!row || !text) {
    Qv_DisposeObject(row);
    return 0;
  }
  Qv__SetRowPathLabel(text, path, kShownPathWidth);
  return row;
}

// The name two paths are compared by: the file they name, as far as it
// can be found out (links and ".." resolved; missing parts kept as given).
std::string SameFileKey(const std::string &path) {
  // The error_code form reports a failure instead of throwing. The fallback tidies the path by its
  // spelling alone: "/a/b/../c.png" becomes "/a/c.png" without a look at the disk, so links are
  // not resolved in that case.
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  return error ? std::filesystem::path(path).lexically_normal().string() : canonical.string();
}

// "name.ext" -> "name-<n>.ext" (the extension of the file part only).
std::string NumberedName(const std::string &path, ULONG n) {
  // Only the last extension is split off: "/out/a.tar.gz" with n = 2 becomes "/out/a.tar-2.gz". A
  // name without an extension gets the number at its end.
  const std::filesystem::path p(path);
  const std::string stem = p.stem().string(), extension = p.extension().string();
  return (p.parent_path() / (stem + "-" + std::to_string(n) + extension)).string();
}

std::string FileName(const std::string &path) { return std::filesystem::path(path).filename().string(); }

// Asked once with the count for the whole run, so the answer holds for all existing outputs
// together. The cast makes the argument match %lu whatever width ULONG has.
bool AskReplace(ULONG existing) {
  char question[200];
  std::snprintf(question, sizeof question,
                existing == 1 ? "%lu file in the output folder already exists. Replace it?"
                              : "%lu files in the output folder already exist. Replace them?",
                static_cast<unsigned long>(existing));
  return Qv_MessageBoxA(kTitle, question, Qv_MessageYesNo) != 0;
}

// One file: loaded bare and quietly, saved quietly; "" or why it failed.
std::string ConvertOne(const std::string &source, const std::string &output, CONST_STRPTR format) {
  // The image belongs to this function from here on and is disposed below whether or not the save
  // worked.
  Qv_Image *image = Qv__LoadImage(source.c_str(), nullptr, 0, Qv_LoadBare | kQuiet);
  if (!image) return "could not be read";
  char destination[QvMAX_PATH];
  std::snprintf(destination, sizeof destination, "%s", output.c_str());
  Qv__SaveImage(image, destination, format, 0, kQuiet);
  // A save that worked leaves the image named after its new file.
  const bool saved = std::strcmp(image->path, destination) == 0;
  Qv_DisposeImageObject(image);
  return saved ? "" : "could not be saved as " + FileName(destination);
}

ULONG MakeSuper(struct TagItem *) { return Qv__MakeFileListFrame(kTitle, Qv_BatchProcessClassID); }

bool BatchProcess_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_BatchProcessObject *self = BatchOf(obj);
  // The shared frame code works on this window handle, so it is set before the frame is filled at
  // the end of Setup or run later.
  self->Frame.window = obj->SuperHandle;
  const Qv_ImageBaseData *base = Qv_ImageBase;
  // Held in a local string so that the pointer passed as the chooser's first format stays valid
  // throughout the creation call.
  const std::string defaultFormat = Qv_GetBaseText(base, &Qv_ImageBaseData::DefaultSaveFormat);
  const ULONG border = Qv_GetGlobalData()->DialogBorder;
  // The list group is made apart from the content tree and joined to it further down. The three
  // method ids are what its add, remove and clear buttons send to this object, where the
  // dispatcher handles them.
  const ULONG list = Qv__MakeFileListGroup(
      &self->Files, obj->Handle,
      {Qv_AddBatchProcessFiles, Qv_RemoveSelectedBatchProcessFiles, Qv_ClearBatchProcessFiles});
  const ULONG content = Qv_CreateObjects(0,
      Qv_TokenVGroup, Qv_SetGroupSpacing, border,
        Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_SetLabel, "Files to Convert", Qv_SetGroupBorder, border,
        Qv_TokenEnd,
        Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_SetLabel, "Output Options", Qv_SetGroupBorder, border,
            Qv_SetObjectWeight, 0,
          Qv_TokenHGroup,
            Qv_TokenFreeLabel, "Path:",
            Qv_TokenStringEdit, Qv_TokenStoreHandle, &self->OutputEdit, Qv_TokenEnd,
            Qv_TokenChild, "Button", Qv_SetObjectWeight, 0, Qv_TokenStoreHandle, &self->ChooseButton,
              Qv_TokenFreeLabel, "Choose", Qv_TokenEnd,
          Qv_TokenEnd,
          Qv_TokenChild, "QVIOOptions", Qv_SetSaveFormat, defaultFormat.c_str(),
              Qv_TokenStoreHandle, &self->Formats,
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  // The "Files to Convert" group is found by position: it must remain the first child of the
  // content, or the list would be put into another group.
  const ULONG filesGroup = content ? ULONG(Qv_DoMethod(content, Qv_GetFirstItem)) : 0;
  // AddTail comes last in the chain, so it runs only when all the parts exist. Until it succeeds
  // the list is not part of the content, which is why the failure path disposes the two
  // separately.
  if (!content || !list || !filesGroup || !self->OutputEdit || !self->ChooseButton || !self->Formats ||
      !Qv_DoMethod(filesGroup, Qv_AddTail, list)) {
    Qv_DisposeObject(content);
    Qv_DisposeObject(list);
    return false;
  }
  // The folder a save starts in: the last one saved to, else the home
  // folder. Left empty, the path would put the files wherever the program
  // happened to be started.
  char folder[QvMAX_PATH];
  const std::string lastFolder = Qv_GetBaseText(base, &Qv_ImageBaseData::SavePath);
  Qv__SaveStartFolder(nullptr, lastFolder.c_str(), std::getenv("HOME"), folder, sizeof folder);
  Qv_DoMethod(self->OutputEdit, Qv_SetStringEditText, folder);
  // The button calls back into this object, whose dispatcher opens the folder requester. The 1
  // counts the words of the message: the method id alone.
  Qv_AddNotify(self->ChooseButton, Qv_ButtonPressed, Qv_EveryValue, obj->Handle, 1, Qv_ChooseBatchProcessOutputDir);
  return Qv__FillFileListFrame(&self->Frame, content);
}

// The edit is synced before it is read, and a null answer becomes an empty string, so callers can
// build on the result without a check.
std::string EditText(ULONG edit) {
  Qv_DoMethod(edit, Qv_SyncStringEditText);
  const char *text = Qv_WordToPtr<const char>(Qv_DoMethod(edit, Qv_GetStringEditText));
  return text ? text : "";
}

void ChooseOutputFolder(Qv_BatchProcessObject *self) {
  // The drawer string is both the requester's starting folder and its result. The file name is
  // only passed in; nothing is done with it afterwards.
  std::string drawer = EditText(self->OutputEdit), file = Qv_GetBaseText(Qv_ImageBase, &Qv_ImageBaseData::SaveName);
  // When the requester is cancelled the edit keeps the text it had.
  if (!Qv_FileRequestPaths("Select Output Directory", &drawer, &file, nullptr, 0,
                           Qv_TagList(Qv_SetFileRequesterDrawersOnly, 1, QvTAG_Done).data()))
    return;
  Qv_DoMethod(self->OutputEdit, Qv_SetStringEditText, drawer.c_str());
}

// OK with files listed and an output folder that is not there is told
// over the window, which stays with its list and the path typed: every file
// would fail to be written, and the list would be gone with the window.
bool OutputFolderReady(Qv_BatchProcessObject *self) {
  const std::string folder = EditText(self->OutputEdit);
  std::error_code error;
  // An empty list passes without a look at the folder, since Run then ends with nothing to
  // convert. With the error_code form, a folder that cannot be examined counts as missing instead
  // of throwing.
  if (Qv__ListedFiles(self->Files).empty() || std::filesystem::is_directory(folder, error)) return true;
  const std::string text = folder.empty() ? std::string("Please choose the folder the files are converted into.")
                                          : "The output folder " + folder +
                                                " does not exist. Please choose another folder.";
  Qv_MessageBoxA(kTitle, text.c_str(), Qv_MessageWarning);
  return false;
}

IPTR Run(Qv_BatchProcessObject *self) {
  // The check is handed over as a callback because it has to run while the window is still open. A
  // false result means the user did not accept, and nothing is converted.
  if (!Qv__RunFileListWindow(self->Frame, [self] { return OutputFolderReady(self); })) return 0;
  const std::vector<std::string> sources = Qv__ListedFiles(self->Files);
  if (sources.empty()) return 0;
  const char *chosen = Qv_WordToPtr<const char>(Qv_DoMethod(self->Formats, Qv_GetSaveFormat));
  // The chooser's answer is copied into a string of its own before the conversion starts; a null
  // answer becomes an empty format.
  const std::string format = chosen ? chosen : "";
  const Qv_BatchReport report = Qv__ConvertBatch(sources, EditText(self->OutputEdit), format.c_str(), AskReplace);
  Qv_MessageBoxA(kTitle, Qv__BatchReportText(report, ULONG(sources.size())).c_str(), Qv_MessageWarning);
  return 0;
}

}  // namespace

// The result has one entry for each source at the same index, which Qv__ConvertBatch depends on.
// For example, with sources /in/a.png and /pics/a.bmp, folder /out and a format with the extension
// .jpg, the outputs are /out/a.jpg and /out/a-2.jpg.
std::vector<std::string> Qv__PlanBatchOutputs(const std::vector<std::string> &sources, const std::string &folder,
                                              CONST_STRPTR format) {
  // All sources are entered before the first output is chosen, so an output cannot take the name
  // of a file that comes later in the list and has yet to be read.
  std::set<std::string> taken;
  for (const std::string &source : sources) taken.insert(SameFileKey(source));
  std::vector<std::string> outputs;
  for (const std::string &source : sources) {
    char path[QvMAX_PATH];
    std::snprintf(path, sizeof path, "%s", folder.c_str());
    if (!AddPart(path, FileName(source).c_str(), sizeof path)) {
      // The empty entry keeps the later outputs lined up with their sources.
      outputs.emplace_back();  // no room: the file is reported, not written
      continue;
    }
    Qv_AutoChangeFileExtension(path, path, format);
    std::string output = path;
    // Each try numbers the original path, not the previous try, so the names run a-2, a-3 and not
    // a-2-3. The names are compared by SameFileKey, so a link to a source counts as taken too.
    for (ULONG n = 2; taken.count(SameFileKey(output)); ++n) output = NumberedName(path, n);
    taken.insert(SameFileKey(output));
    outputs.push_back(output);
  }
  return outputs;
}

Qv_BatchReport Qv__ConvertBatch(const std::vector<std::string> &sources, const std::string &folder,
                                CONST_STRPTR format, bool (*replace)(ULONG existing)) {
  Qv_BatchReport report;
  const std::vector<std::string> outputs = Qv__PlanBatchOutputs(sources, folder, format);
  ULONG existing = 0;
  // Counts the outputs that are on disk before anything is written, so files made by this run do
  // not enter into the question.
  for (const std::string &output : outputs) existing += !output.empty() && Qv_DoesFileExist(output.c_str());
  // Without a callback, existing files are kept. A refusal does not stop the run: outputs that do
  // not exist yet are still converted, and the others are listed as failures.
  const bool mayReplace = existing == 0 || (replace && replace(existing));
  Qv_ProgressDisplay *progress = Qv_BeginProgressDisplay(0, "Converting Files", "Converting File:");
  const LONG total = LONG(sources.size());
  for (LONG i = 0; i < total; ++i) {
    const std::string &source = sources[i], &output = outputs[i];
    char label[QvMAX_PATH + 64];
    std::snprintf(label, sizeof label, "Converting %s (%ld out of %ld)", FileName(source).c_str(), long(i + 1),
                  long(total));
    // A false answer is the user's cancel. It is looked at before a file is begun, so a file in
    // work is finished, and those already converted stay. The files left over count neither as
    // converted nor as failed.
    if (!Qv_SetProgressDisplay(progress, i, total, label)) {
      report.cancelled = true;
      break;
    }
    // An empty reason stands for success, the same convention ConvertOne uses for its result.
    std::string why;
    if (output.empty()) why = "the output path is too long";
    else if (!mayReplace && Qv_DoesFileExist(output.c_str())) why = "not replaced: " + FileName(output) + " exists";
    else why = ConvertOne(source, output, format);
    if (why.empty()) ++report.converted;
    else report.failures.push_back(FileName(source) + ": " + why);
  }
  Qv_EndProgressDisplay(progress);
  return report;
}

// The listed count comes from the caller because a cancelled run leaves files that the report does
// not mention: 2 converted and 1 failed out of 5 gives "Converted 2 of 5 files.", the cancel line
// and one failure.
std::string Qv__BatchReportText(const Qv_BatchReport &report, ULONG listed) {
  std::string text = "Converted " + std::to_string(report.converted) + " of " + std::to_string(listed) +
                     (listed == 1 ? " file." : " files.");
  if (report.cancelled) text += "\nThe batch was cancelled.";
  if (!report.failures.empty()) text += "\n\nNot converted:";
  for (const std::string &failure : report.failures) text += "\n" + failure;
  return text;
}

// Uses the same MakeRow as the add button, so rows added here look and behave alike.
ULONG Qv__AddBatchProcessFile(ULONG object, CONST_STRPTR path) {
  Qv_BatchProcessObject *self = BatchOf(object);
  return self ? Qv__AddFileRow(self->Files, path, MakeRow) : 0;
}

ULONG Qv__BatchProcessOutputEdit(ULONG object) {
  Qv_BatchProcessObject *self = BatchOf(object);
  return self ? self->OutputEdit : 0;
}

ULONG Qv__BatchProcessFormatChooser(ULONG object) {
  Qv_BatchProcessObject *self = BatchOf(object);
  return self ? self->Formats : 0;
}

std::vector<std::string> Qv__BatchProcessFiles(ULONG object) {
  Qv_BatchProcessObject *self = BatchOf(object);
  return self ? Qv__ListedFiles(self->Files) : std::vector<std::string>{};
}

// Titles are kept by the window, not here, so both title methods go to the superclass part. A call
// without arguments sets the title to 0 instead of reading through a null pointer.
static IPTR Qv_DoBatchProcessClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_BatchProcessObject *self = BatchOf(obj);
  switch (id) {
    case Qv_DoBatchProcess: return Run(self);
    case Qv_SetBatchProcessTitle: return Qv_DoMethod(obj->SuperHandle, Qv_SetWindowTitle, args ? args[0] : 0);
    case Qv_GetBatchProcessTitle: return Qv_DoMethod(obj->SuperHandle, Qv_GetWindowTitle);
    case Qv_AddBatchProcessFiles:
      Qv__AddChosenFiles(self->Files, Qv_GetCatalogString(kTextOpenImage), MakeRow);
      return 0;
    case Qv_RemoveSelectedBatchProcessFiles: Qv__RemoveSelectedFiles(self->Files); return 0;
    case Qv_ClearBatchProcessFiles: Qv__ClearFiles(self->Files); return 0;
    case Qv_ChooseBatchProcessOutputDir: ChooseOutputFolder(self); return 0;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

namespace {

// MakeSuper has to have run before Setup, because Setup takes the window handle from the object's
// SuperHandle.
constexpr qv::ClassInfo kBatchProcessInfo{.Name = "BatchProcess",
                                          .Super = "Window",
                                          .ClassID = Qv_BatchProcessClassID,
                                          .InstanceSize = sizeof(Qv_BatchProcessObject),
                                          .Do = Qv_DoBatchProcessClassMethod,
                                          .Setup = BatchProcess_Setup,
                                          .MakeSuper = MakeSuper};
using BatchProcessClass = qv::ClassOf<kBatchProcessInfo>;

}  // namespace

ULONG Qv_InitBatchProcessClass(Qv_GlobalData *gd) { return BatchProcessClass::Init(gd); }
void Qv_CleanupBatchProcessClass() { BatchProcessClass::Cleanup(); }
