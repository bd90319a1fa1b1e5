// The file-list windows' shared parts (see filelistwindow.h).
#include "Vls/Qv/filelistwindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/FileRequest.h"
#include "Qv/FileRequester.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/ListTree.h"
#include "Qv/ModalWait.h"
#include "Qv/Requester.h"
#include "Qv/Root.h"
#include "Qv/ShortcutKey.h"
#include "Qv/Window.h"
#include "Qv/WindowThreadCall.h"
#include "Qv/main.h"
#include "Vls/lib/record/imagebase.h"
#include "host/dos/dos.h"
#include "host/graphics/rastport.h"

namespace {

// Keeps a list of files as rows in a toolkit list and runs the window around it as a modal dialog.
// The row's object name is the only record of its path: adding checks it for duplicates and
// Qv__ListedFiles reads it back. A window is made as a frame, given its content and button row by
// Qv__FillFileListFrame, then shown by Qv__RunFileListWindow, which needs the OK and Cancel
// handles stored by that step. Rows are added to and removed from `items`, while the selection is
// kept by `list`.
constexpr LONG kWindowX = 70, kWindowY = 40;
constexpr ULONG kWindowWidth = 450, kWindowHeight = 440;

CONST_STRPTR RowPath(ULONG row) { return Qv_WordToPtr<const char>(Qv_DoMethod(row, Qv_GetObjectName)); }

// Walks every row and compares bytes, so "/a/b.png" and "/a/./b.png" count as two files.
bool Listed(const Qv_FileList &files, CONST_STRPTR path) {
  for (ULONG row = ULONG(Qv_DoMethod(files.items, Qv_GetFirstItem)); row;
       row = ULONG(Qv_DoMethod(files.items, Qv_GetNextItem, row))) {
    CONST_STRPTR listed = RowPath(row);
    if (listed && std::strcmp(listed, path) == 0) return true;
  }
  return false;
}

// The byte offsets at which the characters of UTF-8 text start, and its
// length at the end.
std::vector<size_t> CharacterStarts(const std::string &text) {
  // A byte of the form 10xxxxxx continues a character and starts none: "aé" is 61 C3 A9 and gives
  // 0, 1, 3. The closing length makes the character count starts.size() - 1, and keeps the vector
  // from being empty even for empty text.
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  starts.push_back(text.size());
  return starts;
}

// `kept` characters of the path: a third from its start, the rest from its end.
std::string KeepEnds(const std::string &path, const std::vector<size_t> &starts, size_t kept) {
  // For kept = 10, head is 3 and tail is 7. With kept = 0 both ends are empty and only "..." is
  // left. `kept` must not exceed the character count, or the indexes leave the vector.
  const size_t count = starts.size() - 1, head = kept / 3, tail = kept - head;
  return path.substr(0, starts[head]) + "..." + path.substr(starts[count - tail]);
}

}  // namespace

std::string Qv__ShortenPathInTheMiddle(const std::string &path, LONG width,
                                       const std::function<LONG(const std::string &)> &measure) {
  if (measure(path) <= width) return path;
  const std::vector<size_t> starts = CharacterStarts(path);
  // The most characters that fit; fewer always fit at least as well.
  size_t fits = 0, tooMany = starts.size() - 1;
  // Bisection: `fits` is the largest count known to fit and `tooMany` is a count that does not, as
  // the whole path was already too wide without the dots. With 20 characters of which 11 fit, the
  // pair goes 0/20, 10/20, 10/15, 10/12, 11/12 and stops. Zero is assumed to fit and never
  // measured, so a very narrow width still yields "...".
  while (tooMany - fits > 1) {
    const size_t kept = (fits + tooMany) / 2;
    if (measure(KeepEnds(path, starts, kept)) <= width) {
      fits = kept;
    } else {
      tooMany = kept;
    }
  }
  return KeepEnds(path, starts, fits);
}

void Qv__SetRowPathLabel(ULONG text, CONST_STRPTR path, LONG width) {
  if (!text || !path) return;
  const Qv_DrawInfo *measuring = Qv_GetGlobalData()->MeasureDrawInfo;
  RastPort *rp = measuring ? measuring->rp : nullptr;
  const std::string shown =
      rp ? Qv__ShortenPathInTheMiddle(path, width,
                                      [rp](const std::string &candidate) {
                                        // TextLength takes a 16-bit count. Unclamped, a text of
                                        // 65540 bytes would be measured as 4 bytes and seem to
                                        // fit.
                                        return LONG(TextLength(rp, candidate.c_str(),
                                                               UWORD(std::min<size_t>(candidate.size(), 0xFFFF))));
                                      })
         : std::string(path);
  // The Text keeps the pointer it is given, and `shown` ends with this function, so the label has
  // to be a heap copy. Attaching it to the Text ties its release to that object. When the copy
  // cannot be made the label is left as it was.
  char *copy = ::strdup(shown.c_str());
  if (!copy) return;
  Qv_DoMethod(text, Qv_SetLabel, copy);
  Qv_DoMethod(text, Qv_AttachMemory, copy);
}

ULONG Qv__AddFileRow(const Qv_FileList &files, CONST_STRPTR path, Qv_FileRowMaker makeRow) {
  if (!files.items || !path || !*path || Listed(files, path)) return 0;
  const ULONG row = makeRow(path);
  if (!row) return 0;
  // The name goes on before the row joins the list, since Listed and Qv__ListedFiles know a row
  // only by it.
  Qv_DoMethod(row, Qv_SetObjectName, path);
  if (!Qv_DoMethod(files.items, Qv_AddTail, row)) {
    // A row the group did not take has no parent to dispose it, so it goes here.
    Qv_DisposeObject(row);
    return 0;
  }
  return row;
}

void Qv__AddChosenFiles(const Qv_FileList &files, CONST_STRPTR title, Qv_FileRowMaker makeRow) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return;
  // The requester (the toolkit's own, which chooses several files) works
  // on copies of the load folder and name, which are set whole once chosen.
  char drawer[QvMAX_PATH], file[QvMAX_PATH];
  // Both copies are cut to QvMAX_PATH and stay terminated, however long the stored text is.
  std::snprintf(drawer, sizeof drawer, "%s", Qv_GetBaseText(base, &Qv_ImageBaseData::LoadPath).c_str());
  std::snprintf(file, sizeof file, "%s", Qv_GetBaseText(base, &Qv_ImageBaseData::LoadName).c_str());
  ULONG handle = 0;
  const ULONG ok =
      Qv_FileRequest(title, drawer, file, nullptr, 0, Qv_SetListTreeMultiSelect, 1, Qv_FileRequestHandlePtr, &handle);
  if (ok) {
    // The folder and name are written back only after OK; a cancelled request leaves both as they
    // were.
    Qv_SetLoadFolder(base, drawer);
    Qv_SetBaseText(base, &Qv_ImageBaseData::LoadName, file);
    for (CONST_STRPTR chosen = handle ? Qv_GetFirstFileRequestSelection(handle) : nullptr; chosen;
         chosen = Qv_GetNextFileRequestSelection(handle, chosen)) {
      char path[QvMAX_PATH];
      // AddPart appends in place, so each file starts from a fresh copy of the folder. Otherwise
      // "a.png" and then "b.png" in "/p" would give "/p/a.png/b.png". Both buffers have the same
      // size, which the whole-array copy relies on.
      std::memcpy(path, drawer, sizeof path);
      // A name that would overflow the buffer is skipped, and the remaining choices still go in.
      if (AddPart(path, chosen, sizeof path)) Qv__AddFileRow(files, path, makeRow);
    }
  }
  // Ended only after the loop, which steps through the selection by this handle, and also when the
  // user cancelled but a handle was given.
  if (handle) Qv_EndFileRequest(handle);
}

void Qv__RemoveSelectedFiles(const Qv_FileList &files) {
  // The first selected row is asked for afresh each time, because the previous one has been
  // disposed and cannot serve to find the next.
  while (const ULONG row = ULONG(Qv_DoMethod(files.list, Qv_GetFirstSelected))) {
    // The row leaves the selection, then the group, and only then is disposed, so neither still
    // refers to it afterwards.
    Qv_DoMethod(files.list, Qv_RemoveFromSelection, row);
    Qv_DoMethod(files.items, Qv_Remove, row);
    Qv_DisposeObject(row);
  }
}

void Qv__ClearFiles(const Qv_FileList &files) {
  // The selection is emptied first, so that it holds no row disposed below.
  Qv_DoMethod(files.list, Qv_ClearSelection);
  while (const ULONG row = ULONG(Qv_DoMethod(files.items, Qv_GetFirstItem))) {
    Qv_DoMethod(files.items, Qv_Remove, row);
    Qv_DisposeObject(row);
  }
}

std::vector<std::string> Qv__ListedFiles(const Qv_FileList &files) {
  std::vector<std::string> paths;
  for (ULONG row = files.items ? ULONG(Qv_DoMethod(files.items, Qv_GetFirstItem)) : 0; row;
       row = ULONG(Qv_DoMethod(files.items, Qv_GetNextItem, row)))
    if (CONST_STRPTR path = RowPath(row)) paths.emplace_back(path);
  return paths;
}

ULONG Qv__MakeFileListFrame(CONST_STRPTR title, ULONG geometryId) {
  // One value serves as both margin and spacing, so the gap above the button row equals the border
  // around it.
  const ULONG border = Qv_GetGlobalData()->DialogBorder;
  return Qv_CreateObjects(0,
      Qv_TokenChild, "Window", Qv_SetWindowX, kWindowX, Qv_SetWindowY, kWindowY, Qv_SetWindowDefaultW, kWindowWidth,
          Qv_SetWindowDefaultH, kWindowHeight, Qv_SetWindowID, geometryId, Qv_SetWindowTitle, title,
          Qv_SetWindowType, Qv_WindowTopLevel, Qv_SetGroupFrame, 0, Qv_SetGroupBorder, border,
          Qv_SetGroupSpacing, border,
      Qv_TokenEnd, 0);
}

bool Qv__FillFileListFrame(Qv_FileListWindow *w, ULONG content) {
  const ULONG buttons = Qv_CreateObjects(0,
      Qv_TokenHGroup, Qv_SetObjectWeight, 0,
        Qv_TokenChild, "Button", Qv_SetShortcutKey, Qv_ShortcutReturn, Qv_TokenStoreHandle, &w->ok,
          Qv_TokenLabel, Qv_GetCatalogString(kTextOK), Qv_TokenEnd,
        Qv_SpaceHFill,
        Qv_TokenChild, "Button", Qv_SetShortcutKey, Qv_ShortcutEscape, Qv_TokenStoreHandle, &w->cancel,
          Qv_TokenLabel, Qv_GetCatalogString(kTextCancel), Qv_TokenEnd,
      Qv_TokenEnd, 0);
  // An object belongs to the window once added. Content that was not added is disposed below;
  // content that was added stays with the window even when the buttons then fail. The buttons are
  // tried only after the content is in.
  const bool contentIn = w->window && content && Qv_DoMethod(w->window, Qv_AddTail, content);
  const bool buttonsIn = contentIn && buttons && w->ok && w->cancel && Qv_DoMethod(w->window, Qv_AddTail, buttons);
  if (!contentIn) Qv_DisposeObject(content);
  if (!buttonsIn) Qv_DisposeObject(buttons);
  return buttonsIn;
}

ULONG Qv__MakeFileListGroup(Qv_FileList *files, ULONG owner, Qv_FileListIds ids) {
  ULONG add = 0, remove = 0, clear = 0, bar = 0;
  // The list beside its scroll bar: a list of more rows than it shows is
  // scrolled by the bar as well as by the wheel and the keys.
  const ULONG group = Qv_CreateObjects(0,
      Qv_TokenVGroup,
        Qv_TokenHGroup, Qv_SetGroupSpacing, 0,
          Qv_TokenChild, "ListTree", Qv_SetListTreeMultiSelect, 1, Qv_TokenStoreHandle, &files->list,
            Qv_TokenVGroup, Qv_TokenStoreHandle, &files->items, Qv_TokenEnd,
          Qv_TokenEnd,
          Qv_TokenChild, "Scroller", Qv_SetGroupType, 2, Qv_SetObjectWeight, 0, Qv_TokenStoreHandle, &bar,
          Qv_TokenEnd,
        Qv_TokenEnd,
        Qv_TokenVGroup, Qv_SetGroupFrame, 6, Qv_SetObjectWeight, 0,
          Qv_SpaceVGap, 4,
          Qv_TokenHGroup,
            Qv_TokenChild, "Button", Qv_TokenStoreHandle, &add,
              Qv_TokenLabel, Qv_GetCatalogString(kTextAddFiles), Qv_TokenEnd,
            Qv_SpaceHFill,
            Qv_TokenChild, "Button", Qv_TokenStoreHandle, &remove,
              Qv_TokenLabel, Qv_GetCatalogString(kTextRemove), Qv_TokenEnd,
            Qv_TokenChild, "Button", Qv_TokenStoreHandle, &clear,
              Qv_TokenLabel, Qv_GetCatalogString(kTextClearList), Qv_TokenEnd,
          Qv_TokenEnd,
          Qv_SpaceVGap, 4,
          Qv_TokenLabel, "Press Add Files to select the files you wish to convert.",
          Qv_TokenLabel, "Tip: Use the shift and control keys to select multiple files at once.",
          Qv_SpaceVGap, 4,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  // On failure the handles are reset as well, since those stored during creation would name
  // objects disposed with the group.
  if (!group || !files->list || !files->items || !add || !remove || !clear) {
    Qv_DisposeObject(group);
    *files = Qv_FileList{};
    return 0;
  }
  Qv_WireListScrollBar(files->list, bar);
  // The 1 counts the words sent to `owner`: the method id alone, with no argument.
  Qv_AddNotify(add, Qv_ButtonPressed, Qv_EveryValue, owner, 1, ids.add);
  Qv_AddNotify(remove, Qv_ButtonPressed, Qv_EveryValue, owner, 1, ids.remove);
  Qv_AddNotify(clear, Qv_ButtonPressed, Qv_EveryValue, owner, 1, ids.clear);
  return group;
}

ULONG Qv__RunFileListWindow(const Qv_FileListWindow &w, const std::function<bool()> &accept) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  const ULONG screen = base ? base->Screen : 0;
  Qv_ModalWait wait;
  // Both records answer the same wait, OK with 1 and Cancel with 0. The close box uses the Cancel
  // record.
  Qv_ModalAnswer ok{&wait, 1}, cancel{&wait, 0};
  // The run begins before the window can be seen, so that even the earliest press finds it ready.
  wait.Begin();
  if (screen) Qv_DoMethod(screen, Qv_AddTail, w.window);
  const IPTR okWord = reinterpret_cast<IPTR>(&ok), cancelWord = reinterpret_cast<IPTR>(&cancel);
  const IPTR okNotify = Qv_AddCallBackNotify(w.ok, Qv_ButtonPressed, Qv_EveryValue, Qv_ModalAnswer::OnNotify, okWord);
  const IPTR cancelNotify =
      Qv_AddCallBackNotify(w.cancel, Qv_ButtonPressed, Qv_EveryValue, Qv_ModalAnswer::OnNotify, cancelWord);
  const IPTR closeNotify =
      Qv_AddCallBackNotify(w.window, Qv_CloseWindow, Qv_EveryValue, Qv_ModalAnswer::OnNotify, cancelWord);
  Qv_DoMethod(w.window, Qv_OpenObject);
  // The position is settled between opening the object and opening its window.
  Qv_AlignRequestorPosition(w.window);
  Qv_DoMethod(w.window, Qv_OpenWindow);
  // A wait ended without an answer, as by the stop signal, counts as Cancel.
  ULONG answer = wait.Wait() ? wait.Answer() : 0;
  // The next run begins before `accept` is asked, so that an answer given
  // while it tells the user why it refuses, or just after, is kept.
  while (answer == 1 && accept) {
    wait.Begin();
    const bool accepted = accept();
    // Acceptance finishes the run just begun, so the wait below has an answer already and does not
    // sleep. `answer` is still 1 when the loop breaks.
    if (accepted) wait.Finish(1);
    const bool answered = wait.Wait();
    if (accepted) break;
    // After a refusal the window sleeps on: another OK asks `accept` again, while Cancel, the
    // close box or a stop gives 0 and ends the loop.
    answer = answered ? wait.Answer() : 0;
  }
  Qv_CloseWindowAndWait(w.window);
  // The notifications point at this frame's records: they go before it ends.
  Qv_RemoveNotify(w.ok, okNotify);
  Qv_RemoveNotify(w.cancel, cancelNotify);
  Qv_RemoveNotify(w.window, closeNotify);
  // The window is taken off the screen but not disposed; that is left to the caller.
  if (screen) Qv_DoMethod(screen, Qv_Remove, w.window);
  return answer == 1 ? 1 : 0;
}
