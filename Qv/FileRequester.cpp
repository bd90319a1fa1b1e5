// FileRequester: the toolkit's file requester (see FileRequester.h).
//
// Threads: the window's thread handles input, drawing and the fields; the
// requester's worker reads the drawer and makes thumbnails. The requester
// lock (RequesterState::lock) guards the drawer path, the scan state and
// the worker's requests; the worker never holds it while it reads. The rows
// change only on the worker, and only under their list's own lock (order:
// requester lock -> entry-list lock, never the other way).
//
// The tool row's buttons are drawn by the requester itself (framed labels
// whose presses it takes), as are the Ok and Cancel buttons.
#include "Qv/FileRequester.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/DirTree.h"
#include "Qv/DirTreeNode.h"
#include "Qv/DrawInfo.h"
#include "Qv/FileListEntry.h"
#include "Qv/FileListModel.h"
#include "Qv/FileRequest.h"
#include "Qv/FolderTreeModel.h"
#include "Qv/Group.h"
#include "Qv/ListTree.h"
#include "Qv/Scroller.h"
#include "Qv/ModalWait.h"
#include "Qv/Requester.h"
#include "Qv/StringEdit.h"
#include "Qv/ThumbnailDatabase.h"
#include "Qv/Window.h"
#include "Qv/WindowThreadCall.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/dos/dos.h"
#include "host/exec/signals.h"
#include "host/exec/tasks.h"
#include "host/windows/idcmp.h"
#include "host/windows/windows.h"

namespace {

constexpr UBYTE kButtonFrame = 10, kChosenFrame = 18;
constexpr LONG kThumbnailQuality = 42;
constexpr WORD kTreeWeight = 70, kListWeight = 130;

struct Button {
  ULONG object;
  ULONG choice;
};

struct RequesterState {
  std::mutex lock;  // the requester lock: drawer, scan state, worker requests
  std::condition_variable wake;
  std::string drawer;
  ULONG scanState = 0;  // 0 not listed, 1 listed, 2 thumbnails done
  bool haveTime = false;
  int64_t folderTime = 0;
  Qv_NameSignature signature{};
  std::atomic<bool> listAsked{false}, stopping{false}, working{false};
  std::thread worker;
  Qv_ModalWait modal;       // the running request and its result
  ULONG window = 0;          // the window while the requester runs
  std::vector<std::string> chosen;
  std::vector<Button> buttons;
  std::string noName;
  std::string placedName;  // the name a pressed row put into the field
};

struct Qv_FileRequesterObject {
  Qv_Object Header;
  ULONG ToolRow, BrowserRow, NameRows, NameRow, ExtraArea, ButtonRow;
  ULONG DirTree, ListTree, FileList;
  ULONG ListColumn, ScrollBar;  // the file list beside its scroll bar
  ULONG TreeColumn, TreeBar;    // the folder tree beside its own
  ULONG PathEdit, NameEdit;
  ULONG SortButtons[3], ModeButtons[3];
  ULONG Extra;
  ULONG DrawersOnly, TaggedOnly, Flags, MultiSelect;
  CONST_STRPTR Title, Pattern;
  RequesterState *State;  // owned
};

using FileRequesterAttributes = qv::Attributes<Qv_FileRequesterMethods>;
std::mutex gDatabaseLock;
Qv_ThumbnailDatabase *gDatabase;  // made on first need, freed with the class

Qv_FileRequesterObject *RequesterOf(Qv_Object *obj) { return reinterpret_cast<Qv_FileRequesterObject *>(obj); }

Qv_FileEntryList *EntriesOf(Qv_FileRequesterObject *self) {
  return Qv_WordToPtr<Qv_FileEntryList>(Qv_DoMethod(self->FileList, Qv_GetFileListEntries));
}

Qv_ThumbnailDatabase *Database() {
  std::lock_guard<std::mutex> guard(gDatabaseLock);
  if (!gDatabase) {
    char root[QvMAX_PATH];
    if (!Qv_GetCachePath("ImageDatabase", root)) return nullptr;
    gDatabase = new (std::nothrow) Qv_ThumbnailDatabase(root);
    if (!gDatabase) return nullptr;
    gDatabase->ReadIndex();
    Qv_SetThumbnailDatabase(gDatabase);
  }
  return gDatabase;
}

// Runs on the window's thread when there is one, else here: the worker
// hands every change of the window's objects over this way.
void OnWindowThread(Qv_FileRequesterObject *self, ULONG target, ULONG id, IPTR value = 0) {
  Qv_DoOnWindowThread(self->State->window, target, id, value);
}

// ---------------------------------------------------------------------------
// Reading the drawer (the worker, or the caller in browser mode)

bool Interrupted(RequesterState *state) { return state->listAsked.load() || state->stopping.load(); }

void MakeThumbnails(Qv_FileRequesterObject *self, const std::string &folder) {
  RequesterState *state = self->State;
  Qv_ThumbnailCodec *codec = Qv_GetThumbnailCodec();
  Qv_ThumbnailDatabase *db = codec ? Database() : nullptr;
  bool done = true;
  if (codec && db) {
    Qv_FileEntryList *list = EntriesOf(self);
    ULONG generation;
    {
      std::lock_guard<std::mutex> guard(list->lock);
      generation = list->generation;
    }
    const Qv_FileRequesterSettings &settings = Qv_GetFileRequesterSettings();
    Qv_ThumbnailPassOptions options;
    options.create = settings.createThumbnails.load() != 0;
    options.maxWidth = settings.thumbWidth.load();
    options.maxHeight = settings.thumbHeight.load();
    options.quality = kThumbnailQuality;
    const ULONG fileList = self->FileList;
    done = db->MakeThumbnails(
        folder, *list, *codec, options, [state] { return Interrupted(state); },
        [fileList, generation](Qv_FileListRecord *row) {
          Qv_DoMethod(fileList, Qv_RedrawFileListEntry, row, generation);
        });
  }
  if (done) {
    std::lock_guard<std::mutex> guard(state->lock);
    if (state->drawer == folder && state->scanState == 1) state->scanState = 2;
  }
}

// Clears the rows' selected flags; true when one was set.
bool Unselect(Qv_FileEntryList *list) {
  bool changed = false;
  std::lock_guard<std::mutex> guard(list->lock);
  for (auto &row : list->rows) {
    changed |= row->selected;
    row->selected = false;
  }
  return changed;
}

void ListDrawer(Qv_FileRequesterObject *self, const std::string &folder) {
  RequesterState *state = self->State;
  if (folder.empty()) return;
  OnWindowThread(self, self->ListTree, Qv_ClearSelection);
  ULONG scanState;
  {
    std::lock_guard<std::mutex> guard(state->lock);
    scanState = state->scanState;
  }
  Qv_FileEntryList *list = EntriesOf(self);
  if (scanState != 0 && Unselect(list)) Qv_DoMethod(self->FileList, Qv_DrawObject);
  int64_t time = 0;
  Qv_NameSignature signature{};
  const bool timeRead = Qv_FolderTime(folder, &time);
  if (scanState != 0 && (!timeRead || !state->haveTime || time != state->folderTime)) scanState = 0;
  // A rename that kept the folder's time still changes the names.
  if (scanState != 0 && (!Qv_FolderSignature(folder, &signature) || signature != state->signature)) scanState = 0;
  state->haveTime = timeRead;
  state->folderTime = time;
  if (scanState == 2) return;
  if (scanState == 1) return MakeThumbnails(self, folder);

  if (state->window) OnWindowThread(self, state->window, Qv_SetWindowCursor, QvPOINTER_Busy);
  Qv_FolderListing listing = Qv_ReadFolderRows(folder, self->TaggedOnly != 0, [state] { return Interrupted(state); });
  if (!listing.aborted) {
    Qv_SortFileRows(listing.rows, Qv_GetFileRequesterSettings().sortMode.load());
    Qv_FileRows old = Qv_ReplaceFileRows(*list, std::move(listing.rows));
    old.clear();  // freed outside the list's lock
    state->signature = listing.signature;
    {
      std::lock_guard<std::mutex> guard(state->lock);
      if (state->drawer == folder) state->scanState = 1;
    }
    OnWindowThread(self, self->FileList, Qv_FileListRowsChanged);
  }
  if (state->window) OnWindowThread(self, state->window, Qv_SetWindowCursor, 0);
  if (!listing.aborted) MakeThumbnails(self, folder);
}

void WorkerLoop(Qv_FileRequesterObject *self) {
  RequesterState *state = self->State;
  std::unique_lock<std::mutex> guard(state->lock);
  for (;;) {
    state->wake.wait(guard, [state] { return state->stopping.load() || state->listAsked.load(); });
    if (state->stopping) return;
    state->listAsked = false;
    state->working = true;
    const std::string folder = state->drawer;
    guard.unlock();
    ListDrawer(self, folder);
    guard.lock();
    state->working = false;
  }
}

void StartWorker(Qv_FileRequesterObject *self) {
  RequesterState *state = self->State;
  if (state->worker.joinable()) return;
  state->stopping = false;
  state->worker = std::thread(WorkerLoop, self);
}

void StopWorker(Qv_FileRequesterObject *self) {
  RequesterState *state = self->State;
  {
    std::lock_guard<std::mutex> guard(state->lock);
    state->stopping = true;
    state->wake.notify_all();
  }
  if (state->worker.joinable()) state->worker.join();
  state->stopping = false;
}

// The drawer is read again: by the worker when it runs, else here.
void AskList(Qv_FileRequesterObject *self, bool forget) {
  RequesterState *state = self->State;
  std::string folder;
  {
    std::lock_guard<std::mutex> guard(state->lock);
    if (forget) state->scanState = 0;
    if (state->worker.joinable()) {
      state->listAsked = true;
      state->wake.notify_all();
      return;
    }
    folder = state->drawer;
  }
  if (self->Flags & Qv_FileRequestBrowser) ListDrawer(self, folder);
}

// ---------------------------------------------------------------------------
// Fields and choices

// The name field's text as a whole path: "~" at its start stands for the
// home folder, and a name that does not start at the root is taken from
// the drawer shown. "." and ".." steps are resolved.
std::string TypedPath(const std::string &typed, const std::string &drawer) {
  std::string path = typed;
  const char *home = std::getenv("HOME");
  if (home && *home && (path == "~" || path.rfind("~/", 0) == 0)) path = home + path.substr(1);
  if (path.empty() || path[0] != '/') path = Qv_JoinPath(drawer, path);
  std::string normal = std::filesystem::path(path).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

bool IsFolder(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

IPTR SetDrawer(Qv_FileRequesterObject *self, const char *path) {
  if (!path) return 0;
  RequesterState *state = self->State;
  {
    std::lock_guard<std::mutex> guard(state->lock);
    if (state->drawer == path) return 0;
    state->drawer = path;
    state->scanState = 0;
  }
  Qv_DoMethod(self->DirTree, Qv_ShowDirTreePath, path);
  const char *shown = Qv_WordToPtr<const char>(Qv_DoMethod(self->PathEdit, Qv_GetStringEditText));
  if (!shown || std::strcmp(shown, path) != 0) Qv_DoMethod(self->PathEdit, Qv_SetStringEditText, path);
  AskList(self, true);
  return 1;
}

// A folder typed into the path field. A path that names no folder is not
// taken: the field shows the drawer again.
IPTR PathTyped(Qv_FileRequesterObject *self, const char *typed) {
  if (!typed) return 0;
  std::string drawer;
  {
    std::lock_guard<std::mutex> guard(self->State->lock);
    drawer = self->State->drawer;
  }
  if (typed == drawer) return 0;
  const std::string path = TypedPath(typed, drawer);
  if (IsFolder(path)) return SetDrawer(self, path.c_str());
  Qv_DoMethod(self->PathEdit, Qv_SetStringEditText, drawer.c_str());
  return 0;
}

const char *NameText(Qv_FileRequesterObject *self) {
  const char *text = Qv_WordToPtr<const char>(Qv_DoMethod(self->NameEdit, Qv_GetStringEditText));
  return text ? text : "";
}

IPTR SetFile(Qv_FileRequesterObject *self, const char *name) {
  Qv_DoMethod(self->NameEdit, Qv_SetStringEditText, name ? name : "");
  Qv_DoNotify(self->Header.Handle, Qv_SetFileRequesterFile, NameText(self));
  return 1;
}

// A pressed row: a folder becomes the drawer, a file's name the name.
IPTR EntryChosen(Qv_FileRequesterObject *self, const Qv_FileListRecord *record) {
  Qv_FileEntryList *list = EntriesOf(self);
  std::string name;
  ULONG kind = 0;
  {
    std::lock_guard<std::mutex> guard(list->lock);
    // The row may be of a listing replaced meanwhile: only a listed one counts.
    for (const auto &row : list->rows) {
      if (row.get() == record) name = row->name, kind = row->kind;
    }
  }
  if (name.empty()) return 0;
  if (kind == Qv_FileRowFolder) {
    std::string drawer;
    {
      std::lock_guard<std::mutex> guard(self->State->lock);
      drawer = self->State->drawer;
    }
    return SetDrawer(self, Qv_JoinPath(drawer, name).c_str());
  }
  self->State->placedName = name;
  return SetFile(self, name.c_str());
}

IPTR TreeChoice(Qv_FileRequesterObject *self, ULONG node) {
  if (!node) return 0;
  const char *path = Qv_WordToPtr<const char>(Qv_DoMethod(node, Qv_GetDirTreeNodePath));
  return path && *path ? SetDrawer(self, path) : 0;
}

void ShowChosen(ULONG *buttons, ULONG chosen) {
  for (ULONG i = 0; i < 3; ++i) {
    Qv_DoMethod(buttons[i], Qv_SetGroupFrame, i == chosen ? kChosenFrame : kButtonFrame);
    Qv_DoMethod(buttons[i], Qv_DrawObject);
  }
}

IPTR SetSortMode(Qv_FileRequesterObject *self, ULONG mode) {
  mode = std::min<ULONG>(mode, Qv_SortBySize);
  Qv_GetFileRequesterSettings().sortMode = mode;
  ShowChosen(self->SortButtons, mode);
  AskList(self, true);
  return mode;
}

void SetDisplayMode(Qv_FileRequesterObject *self, ULONG mode) {
  Qv_GetFileRequesterSettings().displayMode = mode;
  Qv_DoMethod(self->FileList, Qv_SetFileListMode, mode);
  ShowChosen(self->ModeButtons, mode == Qv_FileListNone ? 0 : mode == Qv_FileListSmall ? 1 : 2);
  Qv_RelayoutAndRedrawObject(self->ListTree);
}

// The names chosen: the selected rows in list order.
void TakeChosen(Qv_FileRequesterObject *self) {
  std::vector<std::string> names;
  Qv_FileEntryList *list = EntriesOf(self);
  {
    std::lock_guard<std::mutex> guard(list->lock);
    for (const auto &row : list->rows) {
      if (row->selected && row->kind == Qv_FileRowFile) names.push_back(row->name);
    }
  }
  self->State->chosen.swap(names);
}

// A press on a row puts its name into the field; a name typed over it
// afterwards is the user's last word, so the rows chosen before no longer
// stand for the answer. An empty field leaves them standing.
bool TypedOverChosen(Qv_FileRequesterObject *self) {
  const std::string typed = NameText(self);
  const auto &chosen = self->State->chosen;
  return !typed.empty() && !chosen.empty() && std::find(chosen.begin(), chosen.end(), typed) == chosen.end();
}

// Tells the user why the request was not answered: the folder on a line of
// its own, then what is wrong with it. The requester stays open with the
// name as typed.
void TellAboutFolder(Qv_FileRequesterObject *self, const std::string &folder, const Qv_CatalogText &problem) {
  const std::string text = folder + "\n" + Qv_GetCatalogString(problem);
  Qv_MessageBoxA(self->Title && *self->Title ? self->Title : "Vellichrome", text.c_str(), Qv_MessageWarning);
}

// A name typed into the name field may be a path ("/photos/a.png",
// "trips/b.jpg", "~/c.png", or a folder): the drawer becomes the folder it
// names and the field its file, so that every caller joining the two finds
// the file the user named. False when the request is not answered yet: the
// typed path named a folder, which is now shown, or lies in a folder that
// does not exist (or is a file), which is not taken as the drawer and is
// told to the user.
bool TakeTypedPath(Qv_FileRequesterObject *self) {
  std::string typed = NameText(self);
  // A path typed after the name a pressed row left in the field (the
  // caret lands at its end) is the path the user meant.
  const std::string &placed = self->State->placedName;
  if (!placed.empty() && typed.size() > placed.size() && typed.compare(0, placed.size(), placed) == 0 &&
      (typed[placed.size()] == '/' || typed[placed.size()] == '~'))
    typed.erase(0, placed.size());
  if (typed.empty() || self->DrawersOnly) return true;
  const bool pathLike = typed.find('/') != std::string::npos || typed[0] == '~' || typed == "." || typed == "..";
  std::string drawer;
  {
    std::lock_guard<std::mutex> guard(self->State->lock);
    drawer = self->State->drawer;
  }
  const std::string path = TypedPath(typed, drawer);
  if (IsFolder(path)) {
    SetDrawer(self, path.c_str());
    SetFile(self, "");
    return false;
  }
  if (!pathLike) return true;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  if (!IsFolder(folder)) {
    TellAboutFolder(self, folder, kTextTheFolderDoesNotExist);
    return false;
  }
  SetDrawer(self, folder.c_str());
  SetFile(self, path.substr(slash + 1).c_str());
  return true;
}

// A save goes into the drawer: one the user may not write to is told now,
// while the name can still be changed, rather than after the requester has
// gone and the save has failed.
bool SaveFolderWritable(Qv_FileRequesterObject *self) {
  if (!(self->Flags & Qv_FileRequestSave) || self->DrawersOnly) return true;
  std::string drawer;
  {
    std::lock_guard<std::mutex> guard(self->State->lock);
    drawer = self->State->drawer;
  }
  if (drawer.empty() || access(drawer.c_str(), W_OK | X_OK) == 0) return true;
  TellAboutFolder(self, drawer, IsFolder(drawer) ? kTextYouDoNotHavePermissionToSaveHere : kTextTheFolderDoesNotExist);
  return false;
}

IPTR Choice(Qv_FileRequesterObject *self, ULONG choice) {
  RequesterState *state = self->State;
  switch (choice) {
    case Qv_ChoiceNoThumbnails: SetDisplayMode(self, Qv_FileListNone); break;
    case Qv_ChoiceSmallThumbnails: SetDisplayMode(self, Qv_FileListSmall); break;
    case Qv_ChoiceLargeThumbnails: SetDisplayMode(self, Qv_FileListLarge); break;
    case Qv_ChoiceTaggedOnly:
      self->TaggedOnly = !self->TaggedOnly;
      AskList(self, true);
      break;
    case Qv_ChoiceCreateThumbnails: {
      std::atomic<ULONG> &create = Qv_GetFileRequesterSettings().createThumbnails;
      create = !create.load();
      if (create) AskList(self, false);
      break;
    }
    case Qv_ChoiceClearDatabase:
      if (Qv_ThumbnailDatabase *db = Database()) db->Clear();
      break;
    case Qv_ChoiceRefresh:
      Qv_DoMethod(self->DirTree, Qv_RefreshDirTree);
      AskList(self, true);
      break;
    case Qv_ChoiceOk:
      Qv_DoMethod(self->NameEdit, Qv_SyncStringEditText);
      TakeChosen(self);
      if (TypedOverChosen(self)) {
        Unselect(EntriesOf(self));
        state->chosen.clear();
      }
      if (state->chosen.empty() && !TakeTypedPath(self)) break;
      if (!SaveFolderWritable(self)) break;
      state->modal.Finish(1);
      break;
    case Qv_ChoiceCancel: state->modal.Finish(0); break;
    default: return 0;
  }
  return 1;
}

IPTR HandleInput(Qv_FileRequesterObject *self, IPTR *args) {
  const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[0]);
  if (event && event->Class == QvIDCMP_MouseButtons && event->Code == QvCODE_LeftButtonDown) {
    for (const Button &b : self->State->buttons) {
      if (Qv_IsCoordOverObject(b.object, event->MouseX, event->MouseY)) {
        if (b.choice >= 0x100) SetSortMode(self, b.choice - 0x100);
        else Choice(self, b.choice);
        return 1;
      }
    }
  }
  const IPTR used = Qv_DoMethodA(self->Header.SuperHandle, Qv_HandleIDCMP, args);
  if (used == 1 || !event || event->Class != QvIDCMP_VanillaKey || !self->State->modal.Running()) return used;
  // Return in the name field (which confirmed the name and left the key)
  // answers Ok, as a dialog's default button does; Escape answers Cancel
  // wherever it is typed.
  if (event->Code == Qv_ShortcutReturn && Qv_DoMethod(self->NameEdit, Qv_GetStringEditFocused))
    return Choice(self, Qv_ChoiceOk);
  if (event->Code == Qv_ShortcutEscape) return Choice(self, Qv_ChoiceCancel);
  return used;
}

IPTR FirstSelected(Qv_FileRequesterObject *self) {
  TakeChosen(self);
  if (!self->State->chosen.empty()) return reinterpret_cast<IPTR>(self->State->chosen.front().c_str());
  self->State->noName = NameText(self);
  return self->State->noName.empty() ? 0 : reinterpret_cast<IPTR>(self->State->noName.c_str());
}

IPTR NextSelected(Qv_FileRequesterObject *self, const char *previous) {
  const auto &chosen = self->State->chosen;
  for (size_t i = 0; i + 1 < chosen.size(); ++i) {
    if (chosen[i].c_str() == previous) return reinterpret_cast<IPTR>(chosen[i + 1].c_str());
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Modes

void ApplyModes(Qv_FileRequesterObject *self) {
  const bool browser = self->Flags & Qv_FileRequestBrowser;
  const bool drawersOnly = self->DrawersOnly != 0;
  auto show = [](ULONG object, bool on) { Qv_DoMethod(object, on ? Qv_ShowObject : Qv_HideObject); };
  show(self->ToolRow, !browser);
  show(self->TreeColumn, !browser);
  show(self->NameRows, !browser);
  show(self->ButtonRow, !browser);
  show(self->NameRow, !drawersOnly);
  show(self->ListColumn, !drawersOnly);
  Qv_DoMethod(self->TreeColumn, Qv_SetObjectWeight, drawersOnly ? 200 : kTreeWeight);
  if (browser) Qv_DoMethod(self->FileList, Qv_SetFileListMode, Qv_FileListBrowser);
}

IPTR SetExtra(Qv_FileRequesterObject *self, ULONG extra) {
  if (self->Extra) Qv_DoMethod(self->ExtraArea, Qv_Remove, self->Extra);
  self->Extra = extra;
  if (extra) Qv_DoMethod(self->ExtraArea, Qv_AddTail, extra);
  return extra;
}

// ---------------------------------------------------------------------------
// Running

ULONG MakeWindow(Qv_FileRequesterObject *self) {
  ULONG window = 0, content = 0;
  Qv_CreateObjects(0,
      Qv_TokenChild, "Window", Qv_SetWindowTitle, self->Title ? self->Title : "",
          Qv_SetWindowType, Qv_WindowTopLevel, Qv_SetWindowHostFlags, QvWFLG_Modal,
          Qv_SetWindowX, 70, Qv_SetWindowY, 40, Qv_SetWindowDefaultW, 490, Qv_SetWindowDefaultH, 440,
          Qv_SetWindowID, Qv_FileRequesterClassID, Qv_TokenStoreHandle, &window,
        Qv_TokenVGroup, Qv_SetGroupBorder, 6, Qv_TokenStoreHandle, &content,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  if (!window || !content || !Qv_DoMethod(content, Qv_AddHead, self->Header.Handle)) {
    Qv_DisposeObject(window);
    return 0;
  }
  return window;
}

void OnActivated(IPTR user, ULONG, ULONG, IPTR *) {
  auto *self = reinterpret_cast<Qv_FileRequesterObject *>(user);
  Choice(self, Qv_ChoiceOk);
}

IPTR DoRequest(Qv_FileRequesterObject *self) {
  RequesterState *state = self->State;
  if (state->modal.Running()) return 0;
  Qv_DoMethod(self->DirTree, Qv_RefreshDirTree);
  const ULONG window = MakeWindow(self);
  if (!window) return 0;
  // Bringing the window to the front is no answer: only Ok, a confirmed
  // row, Cancel or closing the window end the request.
  const IPTR closeNote = Qv_AddCallBackNotify(window, Qv_CloseWindow, Qv_EveryValue, Qv_ModalWait::OnNotify,
                                              reinterpret_cast<IPTR>(&state->modal));
  const IPTR activateNote = Qv_AddCallBackNotify(self->FileList, Qv_ActivateObject, Qv_EveryValue, OnActivated,
                                                 reinterpret_cast<IPTR>(self));
  state->modal.Begin();
  state->window = window;
  state->placedName.clear();
  StartWorker(self);
  AskList(self, false);  // a kept requester reads again only what changed
  Qv_DoMethod(window, Qv_OpenObject);
  Qv_DoMethod(window, Qv_OpenWindow);
  state->modal.Wait();  // until an answer or the calling task's stop signal

  Qv_DoMethod(window, Qv_CloseWindow);
  StopWorker(self);
  // The requester leaves the window on the window's thread, then the window goes.
  Qv_TakeBackFromWindow(window, self->Header.Handle);
  Qv_RemoveNotify(self->FileList, activateNote);
  Qv_RemoveNotify(window, closeNote);
  state->window = 0;
  Qv_DisposeObject(window);
  return state->modal.Answer();
}

// ---------------------------------------------------------------------------
// Construction

ULONG MakeButton(Qv_FileRequesterObject *self, const char *label, ULONG choice) {
  ULONG button = 0;
  Qv_CreateObjects(0,
      Qv_TokenHGroup, Qv_SetGroupFrame, kButtonFrame, Qv_SetGroupBorder, 3, Qv_TokenStoreHandle, &button,
        Qv_TokenFreeLabel, label,
      Qv_TokenEnd, 0);
  if (button) self->State->buttons.push_back({button, choice});
  return button;
}

ULONG Row(std::initializer_list<ULONG> members, LONG spacing) {
  const ULONG row = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupSpacing, spacing);
  for (ULONG m : members) {
    if (row && m && !Qv_DoMethod(row, Qv_AddTail, m)) Qv_DisposeObject(m);
  }
  return row;
}

// A vertical scroll bar that takes no more width than its own.
ULONG ScrollBar() {
  const ULONG bar = Qv_CreateObject("Scroller", Qv_SetGroupType, 2);
  if (bar) Qv_DoMethod(bar, Qv_SetObjectWeight, 0);
  return bar;
}

ULONG Label(const char *text) {
  ULONG label = 0;
  Qv_CreateObjects(0, Qv_TokenHGroup, Qv_TokenStoreHandle, &label, Qv_TokenFreeLabel, text, Qv_TokenEnd, 0);
  if (label) Qv_DoMethod(label, Qv_SetObjectWeight, 0);
  return label;
}

bool Build(Qv_FileRequesterObject *self) {
  const ULONG part = self->Header.SuperHandle;
  const ULONG none = MakeButton(self, "No Thumbnails", Qv_ChoiceNoThumbnails);
  const ULONG small = MakeButton(self, "Small", Qv_ChoiceSmallThumbnails);
  const ULONG large = MakeButton(self, "Large", Qv_ChoiceLargeThumbnails);
  self->ModeButtons[0] = none, self->ModeButtons[1] = small, self->ModeButtons[2] = large;
  const ULONG refresh = MakeButton(self, "Refresh", Qv_ChoiceRefresh);
  const ULONG clear = MakeButton(self, "Clear Thumbnails", Qv_ChoiceClearDatabase);
  const char *const sortNames[3] = {"Name", "Date", "Size"};
  for (ULONG i = 0; i < 3; ++i) self->SortButtons[i] = MakeButton(self, sortNames[i], 0x100 + i);
  self->ToolRow = Row({none, small, large, refresh, clear, Label("Sort by"), self->SortButtons[0],
                       self->SortButtons[1], self->SortButtons[2]},
                      4);

  self->DirTree = Qv_CreateObject("DirTree");
  self->ListTree = Qv_CreateObject("ListTree", Qv_SetListTreeMultiSelect, self->MultiSelect);
  self->FileList = Qv_CreateObject("FileListEntry");
  if (!self->DirTree || !self->ListTree || !self->FileList || !Qv_DoMethod(self->ListTree, Qv_AddTail, self->FileList)) {
    Qv_DisposeObject(self->FileList);
    Qv_DisposeObject(self->ListTree);
    Qv_DisposeObject(self->DirTree);
    return false;
  }
  // The weights of a row add up to 100 for each member that grows. The
  // tree and the list each have a scroll bar: an opened folder of many
  // folders is as long as a long listing.
  self->TreeBar = ScrollBar();
  self->TreeColumn = Row({self->DirTree, self->TreeBar}, 0);
  Qv_DoMethod(self->TreeColumn, Qv_SetObjectWeight, kTreeWeight);
  self->ScrollBar = ScrollBar();
  self->ListColumn = Row({self->ListTree, self->ScrollBar}, 0);
  Qv_DoMethod(self->ListColumn, Qv_SetObjectWeight, kListWeight);
  self->BrowserRow = Row({self->TreeColumn, self->ListColumn}, 4);

  Qv_CreateObjects(0,
      Qv_TokenHGroup, Qv_SetGroupSpacing, 4, Qv_TokenStoreHandle, &self->NameRows,
        Qv_TokenVGroup, Qv_SetGroupSpacing, 4, Qv_SetObjectWeight, 0,
          Qv_TokenFreeLabel, " Path:",
          Qv_TokenFreeLabel, " File:",
        Qv_TokenEnd,
        Qv_TokenVGroup, Qv_SetGroupSpacing, 4,
          Qv_TokenStringEdit, Qv_SetStringEditMaxChars, 4095, Qv_TokenStoreHandle, &self->PathEdit, Qv_TokenEnd,
          Qv_TokenStringEdit, Qv_SetStringEditMaxChars, 255, Qv_TokenStoreHandle, &self->NameEdit, Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  self->NameRow = self->NameEdit;
  self->ExtraArea = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical);
  const ULONG ok = MakeButton(self, "    Ok    ", Qv_ChoiceOk);
  const ULONG cancel = MakeButton(self, "  Cancel  ", Qv_ChoiceCancel);
  ULONG fill = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupHorizontal);
  self->ButtonRow = Row({ok, fill, cancel}, 4);
  for (ULONG member : {self->ToolRow, self->BrowserRow, self->NameRows, self->ExtraArea, self->ButtonRow}) {
    if (!member || !Qv_DoMethod(part, Qv_AddTail, member)) {
      Qv_DisposeObject(member);
      return false;
    }
  }
  for (ULONG member : {self->ToolRow, self->NameRows, self->ExtraArea, self->ButtonRow}) {
    Qv_DoMethod(member, Qv_SetObjectWeight, 0);
  }
  return self->PathEdit && self->NameEdit;
}

void Wire(Qv_FileRequesterObject *self) {
  const ULONG me = self->Header.Handle;
  Qv_AddNotify(self->PathEdit, Qv_SetStringEditText, Qv_EveryValue, me, 2, Qv_FileRequesterPathTyped,
               Qv_TriggerValue);
  Qv_AddNotify(self->DirTree, Qv_SetListTreeActiveNode, Qv_EveryValue, me, 2, Qv_FileRequesterTreeChoice,
               Qv_TriggerValue);
  Qv_AddNotify(self->FileList, Qv_SelectObject, Qv_EveryValue, me, 2, Qv_FileRequesterEntryChosen, Qv_TriggerValue);
  Qv_WireListScrollBar(self->ListTree, self->ScrollBar);
  Qv_WireListScrollBar(self->DirTree, self->TreeBar);
}

ULONG MakeFileRequesterPart(TagItem *) {
  return Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupSpacing, 4);
}

bool FileRequester_Setup(Qv_Object *obj, TagItem *) {
  Qv_FileRequesterObject *self = RequesterOf(obj);
  self->State = new (std::nothrow) RequesterState;
  if (!self->State || !Build(self)) return false;
  Wire(self);
  const Qv_FileRequesterSettings &settings = Qv_GetFileRequesterSettings();
  SetDisplayMode(self, settings.displayMode.load());
  ShowChosen(self->SortButtons, settings.sortMode.load());
  return true;
}

// The worker stops before anything goes; the extra object stays the caller's.
void FileRequester_Release(Qv_Object *obj) {
  Qv_FileRequesterObject *self = RequesterOf(obj);
  if (!self->State) return;
  StopWorker(self);
  SetExtra(self, 0);
  Qv_DoMethod(self->ListTree, Qv_ClearSelection);
  delete self->State;
  self->State = nullptr;
}

IPTR Qv_DoFileRequesterClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_FileRequesterObject *self = RequesterOf(obj);
  RequesterState *state = self->State;
  switch (id) {
    case Qv_SetFileRequesterDrawer: return SetDrawer(self, Qv_WordToPtr<const char>(args[0]));
    case Qv_GetFileRequesterDrawer: {
      thread_local std::string copy;
      std::lock_guard<std::mutex> guard(state->lock);
      copy = state->drawer;
      return reinterpret_cast<IPTR>(copy.c_str());
    }
    case Qv_SetFileRequesterFile: return SetFile(self, Qv_WordToPtr<const char>(args[0]));
    case Qv_GetFileRequesterFile: return reinterpret_cast<IPTR>(NameText(self));
    case Qv_DoFileRequest: return DoRequest(self);
    case Qv_SetFileRequesterTitle:
      self->Title = Qv_WordToPtr<const char>(args[0]);
      if (state->window) Qv_DoMethod(state->window, Qv_SetWindowTitle, self->Title);
      return args[0];
    case Qv_GetFileRequesterTitle: return reinterpret_cast<IPTR>(self->Title);
    case Qv_SetFileRequesterFlags:
      FileRequesterAttributes::Set<Qv_SetFileRequesterFlags>(obj, self->Flags, args[0], 0,
                                                             [self] { ApplyModes(self); });
      return self->Flags;
    case Qv_GetFileRequesterFlags: return self->Flags;
    case Qv_FileRequesterEntryChosen: return EntryChosen(self, Qv_WordToPtr<const Qv_FileListRecord>(args[0]));
    case Qv_SetFileRequesterExtra: return SetExtra(self, static_cast<ULONG>(args[0]));
    case Qv_GetFileRequesterNameEdit: return self->NameEdit;
    case Qv_SetFileRequesterDrawersOnly:
      FileRequesterAttributes::Set<Qv_SetFileRequesterDrawersOnly>(obj, self->DrawersOnly, args[0] ? 1 : 0, 0,
                                                                   [self] { ApplyModes(self); });
      return self->DrawersOnly;
    case Qv_GetFileRequesterDrawersOnly: return self->DrawersOnly;
    case Qv_SetFileRequesterPattern: self->Pattern = Qv_WordToPtr<const char>(args[0]); return args[0];
    case Qv_GetFileRequesterPattern: return reinterpret_cast<IPTR>(self->Pattern);
    case Qv_FileRequesterTreeChoice: return TreeChoice(self, static_cast<ULONG>(args[0]));
    case Qv_FileRequesterChoice: return Choice(self, static_cast<ULONG>(args[0]));
    case Qv_FileRequesterIdle: {
      std::lock_guard<std::mutex> guard(state->lock);
      return !state->listAsked && !state->working && Qv_DoMethod(self->DirTree, Qv_DirTreeIdle) ? 1 : 0;
    }
    case Qv_GetFileRequesterScanState: {
      std::lock_guard<std::mutex> guard(state->lock);
      return state->scanState;
    }
    case Qv_ListFileRequesterDrawer: {
      std::string folder;
      {
        std::lock_guard<std::mutex> guard(state->lock);
        folder = state->drawer;
      }
      ListDrawer(self, folder);
      return 1;
    }
    case Qv_FileRequesterPathTyped: return PathTyped(self, Qv_WordToPtr<const char>(args[0]));
    case Qv_SetFileRequesterSortMode: return SetSortMode(self, static_cast<ULONG>(args[0]));
    case Qv_SetListTreeMultiSelect:
      Qv_DoMethod(self->ListTree, Qv_ClearSelection);
      Unselect(EntriesOf(self));
      self->MultiSelect = static_cast<ULONG>(args[0]);
      return Qv_DoMethodA(self->ListTree, id, args);
    case Qv_GetListTreeMultiSelect: return Qv_DoMethodA(self->ListTree, id, args);
    case Qv_GetFirstSelected: return FirstSelected(self);
    case Qv_GetNextSelected: return NextSelected(self, Qv_WordToPtr<const char>(args[0]));
    case Qv_HandleIDCMP: return HandleInput(self, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

namespace {
constexpr qv::ClassInfo kFileRequesterInfo{.Name = "FileRequester",
                                           .Super = "Group",
                                           .ClassID = Qv_FileRequesterClassID,
                                           .InstanceSize = sizeof(Qv_FileRequesterObject),
                                           .Do = Qv_DoFileRequesterClassMethod,
                                           .Methods = Qv_FileRequesterMethods,
                                           .Setup = FileRequester_Setup,
                                           .Release = FileRequester_Release,
                                           .MakeSuper = MakeFileRequesterPart};
using FileRequesterClass = qv::ClassOf<kFileRequesterInfo>;
}  // namespace

ULONG Qv_InitFileRequesterClass(Qv_GlobalData *gd) { return FileRequesterClass::Init(gd); }

void Qv_CleanupFileRequesterClass() {
  Qv_CleanupFileRequests();
  FileRequesterClass::Cleanup();
  std::lock_guard<std::mutex> guard(gDatabaseLock);
  if (Qv_GetThumbnailDatabase() == gDatabase) Qv_SetThumbnailDatabase(nullptr);
  delete gDatabase;
  gDatabase = nullptr;
}
