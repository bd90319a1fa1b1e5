// The file requester's listing of one folder: the rows of the file list,
// how a folder is read into them, their order and the texts shown for them.
//
// A row is a Qv_FileListRecord; the rows of the list shown live in a
// Qv_FileEntryList, which the FileListEntry object owns and which its lock
// guards. The requester's worker thread reads a folder into a fresh vector
// without holding that lock and swaps it in under the lock, so the window's
// thread (drawing, clicks) never waits for the file system.
//
// Sizes are 64-bit and times are the file system's seconds, so files above
// 4 GB and dates after 2038 show right. Names are kept whole.
//
// Lock order: the requester lock -> a Qv_FileEntryList lock (a leaf; nothing
// is called while it is held but plain record work).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/exec/types.h"

struct Qv_ThumbnailPicture;

// Thumbnail states of a row (also stored in the thumbnail database).
enum : ULONG {
  Qv_ThumbNone = 0,      // none yet, or out of date
  Qv_ThumbMade = 1,
  Qv_ThumbNotImage = 2,  // loading said the file is no image: not tried again
};

// Row kinds.
enum : ULONG {
  Qv_FileRowFile = 1,
  Qv_FileRowFolder = 2,
};

struct Qv_FileListRecord {
  std::string name;
  std::string lowerName;       // ASCII letters lowered, for sorting
  uint64_t size = 0;           // bytes, from the folder listing (never the thumbnail database)
  int64_t modified = 0;        // seconds
  ULONG kind = Qv_FileRowFile;
  // What the thumbnail database stores per file.
  ULONG pictureWidth = 0, pictureHeight = 0;
  ULONG thumbState = Qv_ThumbNone;
  ULONG thumbTime = 0;         // the file time the thumbnail was made from
  bool selected = false;
  bool matched = false;        // found in the folder's entry file (thumbnail pass only)
  ULONG index = 0;             // place in the list shown
  std::shared_ptr<Qv_ThumbnailPicture> thumbnail;
};

using Qv_FileRows = std::vector<std::unique_ptr<Qv_FileListRecord>>;

// The rows a FileListEntry shows and the lock that guards them. Every new
// set of rows counts up the generation, so a redraw asked for a row of an
// older listing is recognised and dropped.
struct Qv_FileEntryList {
  std::mutex lock;
  Qv_FileRows rows;
  ULONG generation = 0;
};

// Puts new rows in (numbering them) and hands the old ones back, to be
// freed outside the lock.
Qv_FileRows Qv_ReplaceFileRows(Qv_FileEntryList &list, Qv_FileRows rows);

// Sort orders (the requester's sort chooser).
enum : ULONG {
  Qv_SortByName = 0,   // lower-cased names, byte order
  Qv_SortByDate = 1,   // newest first
  Qv_SortBySize = 2,   // largest first
};

// XOR of the names of a folder's entries, byte i of every name into byte i:
// a rename shows even when the folder's time did not change.
using Qv_NameSignature = std::array<UBYTE, 260>;

struct Qv_FolderListing {
  Qv_FileRows rows;
  Qv_NameSignature signature{};
  bool opened = false;   // the folder could be read
  bool aborted = false;  // stop() answered true before the end
};

// Reads the files of a folder (not its sub-folders, not "." and ".."). With
// readOnlyOnly only files the user cannot write are taken. stop is asked
// between entries; when it answers true the walk ends as aborted.
Qv_FolderListing Qv_ReadFolderRows(const std::string &folder, bool readOnlyOnly,
                                   const std::function<bool()> &stop = {});
// Only the name signature of a folder (FALSE when it cannot be read).
BOOL Qv_FolderSignature(const std::string &folder, Qv_NameSignature *signature);
// The folder's modification time; FALSE when it cannot be read.
BOOL Qv_FolderTime(const std::string &folder, int64_t *time);

// Stable: rows with equal keys keep their order.
void Qv_SortFileRows(Qv_FileRows &rows, ULONG order);

// ASCII letters lowered; other bytes (UTF-8 included) as they are.
std::string Qv_LowerCaseName(const std::string &name);

// "File Size: 1,464KB": the size in whole KB (at least 1), thousands
// separated by ','.
std::string Qv_FileSizeText(uint64_t bytes);
// "1464KB": the short form of the list without thumbnails.
std::string Qv_FileSizeShortText(uint64_t bytes);
// "640x480".
std::string Qv_DimensionText(ULONG width, ULONG height);
