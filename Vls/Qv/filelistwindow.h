// What the HDR assembly and batch convert windows share: a list of files
// (one row per file, the row's object name its full path, no file twice),
// the add, remove-selected and clear operations, the window's frame with
// its OK and Cancel row, and the modal run that sleeps until OK, Cancel or
// the close box answers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/exec/types.h"

// The file list of a window: the ListTree (several rows may be selected)
// and the group inside it that holds the rows.
struct Qv_FileList {
  ULONG list = 0, items = 0;
};

// Makes the row for a full path (the object name is set by the caller).
using Qv_FileRowMaker = ULONG (*)(CONST_STRPTR path);

// What a row shows of a path: the whole path when `measure` finds it no
// wider than `width`, else as much of its start and of its end (the larger
// share, which names the file) as fits with "..." between them. Cut on
// character boundaries.
std::string Qv__ShortenPathInTheMiddle(const std::string &path, LONG width,
                                       const std::function<LONG(const std::string &)> &measure);
// Gives a row's Text its path as its label, shortened in the middle to
// `width` pixels of the measuring font (whole when there is none). The
// label is the Text's own copy (a Text keeps its label by pointer), freed
// with it: every row shows its own file, whatever becomes of `path`.
void Qv__SetRowPathLabel(ULONG text, CONST_STRPTR path, LONG width);

// Adds the row for `path` unless a row of that path is listed (exact
// bytes). The row, or 0 when listed already or it could not be made.
ULONG Qv__AddFileRow(const Qv_FileList &files, CONST_STRPTR path, Qv_FileRowMaker makeRow);
// Asks for files with the toolkit's own requester (several may be chosen)
// in the image base's load folder and adds a row for each new one.
void Qv__AddChosenFiles(const Qv_FileList &files, CONST_STRPTR title, Qv_FileRowMaker makeRow);
// Removes and disposes every selected row / every row.
void Qv__RemoveSelectedFiles(const Qv_FileList &files);
void Qv__ClearFiles(const Qv_FileList &files);
// The rows' paths, in list order.
std::vector<std::string> Qv__ListedFiles(const Qv_FileList &files);

// The window's frame: a Window (the classes' superclass part) with its
// standard border, and the OK (Return) and Cancel (Escape) row added below
// the content.
struct Qv_FileListWindow {
  ULONG window = 0, ok = 0, cancel = 0;
};
ULONG Qv__MakeFileListFrame(CONST_STRPTR title, ULONG geometryId);
// Adds the content and the button row to the frame; false when either
// could not be made or added (content is then disposed unless added).
bool Qv__FillFileListFrame(Qv_FileListWindow *w, ULONG content);
// The file list's part of the window: the ListTree with its row group,
// above the add, remove and clear row and the two lines of help. The
// buttons call `owner`'s three methods. The group, or 0.
struct Qv_FileListIds {
  ULONG add, remove, clear;
};
ULONG Qv__MakeFileListGroup(Qv_FileList *files, ULONG owner, Qv_FileListIds ids);
// Shows the window on the image base's screen and sleeps until OK, Cancel,
// the close box or the calling task's stop signal; then closes it. 1 when
// OK was pressed. `accept`, when given, is asked on OK while the window is
// still open: false (it has told the user why) leaves the window open, as
// the user left it, for another answer.
ULONG Qv__RunFileListWindow(const Qv_FileListWindow &w, const std::function<bool()> &accept = {});
