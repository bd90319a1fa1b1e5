// The thumbnail database of the file requester: small pictures of the image
// files of every folder the requester has shown, kept between runs.
//
// It lives in the per-user cache folder (Qv_GetCachePath "ImageDatabase"):
//
//   <root>/Index          text, CR LF line ends: "Highest: <n>", then one
//                         "<number>,<folder path>" line per folder
//   <root>/<n>/           the thumbnails of folder number n, one JPEG file
//                         under each image file's own name
//   <root>/<n>/_Entries   binary records, little-endian 32-bit words:
//                         "METI", length (20 + name length + 1 rounded up
//                         to 4), picture width, picture height, file size,
//                         thumbnail state, thumbnail file time, then the
//                         name with its NUL and NUL padding
//
// Everything read from these files is outside input: a record whose length
// does not fit ends the reading, and a name that is not one plain file name
// (empty, ".", "..", containing '/') is dropped, so no path built from the
// files leaves its folder. Clearing deletes only inside the root. Folder
// paths with a line break cannot be written to the index: such folders get
// thumbnails for the run only. Index and entry files are written to a new
// file and renamed over the old one.
//
// Loading and saving pictures goes through a Qv_ThumbnailCodec that the
// image side installs; without one the thumbnail pass does nothing. The
// JPEG quality is passed with every save and changes nothing else.
//
// Lock order: a Qv_FileEntryList lock and the database's own lock are both
// leaves and never held together.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Qv/FileListModel.h"
#include "host/exec/types.h"

// A decoded picture: width x height colours 0x00BBGGRR, row after row.
struct Qv_ThumbnailPicture {
  ULONG width = 0, height = 0;
  std::vector<ULONG> pixels;
};

// What loading an image file gave.
struct Qv_LoadedPicture {
  std::shared_ptr<Qv_ThumbnailPicture> picture;
  ULONG fullWidth = 0, fullHeight = 0;  // the full image's size when a preview was read
  bool preview = false;                 // picture is already a small preview
};

enum Qv_LoadOutcome : ULONG {
  Qv_LoadDone = 0,
  Qv_LoadNotImage = 1,  // the file is of no known format
  Qv_LoadFailed = 2,
};

// The thumbnail pass's access to image files.
class Qv_ThumbnailCodec {
 public:
  virtual ~Qv_ThumbnailCodec() = default;
  // Loads an image file (a stored thumbnail or the user's file).
  virtual Qv_LoadOutcome Load(const std::string &path, Qv_LoadedPicture *out) = 0;
  // Saves a thumbnail as JPEG with this quality (1..100). TRUE when saved.
  virtual BOOL SaveJPEG(const Qv_ThumbnailPicture &picture, const std::string &path, LONG quality) = 0;
};

// Installs the codec used by every requester (NULL: no thumbnails). The
// codec must outlive its use; the caller keeps it.
void Qv_SetThumbnailCodec(Qv_ThumbnailCodec *codec);
Qv_ThumbnailCodec *Qv_GetThumbnailCodec();

// One record of an entry file.
struct Qv_ThumbnailEntry {
  ULONG pictureWidth = 0, pictureHeight = 0, fileSize = 0, thumbState = 0, thumbTime = 0;
  std::string name;
};

constexpr ULONG Qv_ThumbnailMagic = 0x4954454D;  // "METI" as a little-endian word
constexpr size_t Qv_ThumbnailRecordHeader = 8;   // magic and length
// The length word of a record for a name of that many bytes.
ULONG Qv_ThumbnailRecordLength(size_t nameLength);
std::vector<UBYTE> Qv_EncodeThumbnailEntries(const std::vector<Qv_ThumbnailEntry> &entries);
// Reads records up to the end or the first word that is not the magic.
// damaged (when given) is set when a record was refused: a length that does
// not fit (then reading stops) or a name that is not a plain file name (the
// record is skipped).
std::vector<Qv_ThumbnailEntry> Qv_DecodeThumbnailEntries(const UBYTE *data, size_t size, bool *damaged = nullptr);
// A single plain file name: not empty, not "." or "..", no '/'.
BOOL Qv_IsPlainFileName(const std::string &name);

// Thumbnail size inside maxWidth x maxHeight keeping the picture's shape.
void Qv_ThumbnailSize(ULONG width, ULONG height, ULONG maxWidth, ULONG maxHeight, ULONG *outWidth, ULONG *outHeight);
// Scales a picture by averaging the pixels each target pixel covers.
std::shared_ptr<Qv_ThumbnailPicture> Qv_ScaleThumbnail(const Qv_ThumbnailPicture &picture, ULONG width, ULONG height);

struct Qv_ThumbnailPassOptions {
  bool create = true;          // make thumbnails of files that have none
  ULONG maxWidth = 160, maxHeight = 120;
  LONG quality = 42;           // JPEG quality of the thumbnails
};

class Qv_ThumbnailDatabase {
 public:
  explicit Qv_ThumbnailDatabase(std::string root);
  const std::string &Root() const { return root_; }

  // Reads the index; TRUE when its "Highest" line was read.
  BOOL ReadIndex();
  // Writes the index (and makes the folder of number when missing).
  BOOL WriteIndex(ULONG number = 0);
  // The number of a known folder, 0 when unknown. A trailing '/' does not
  // count; letter case does.
  ULONG Find(const std::string &folder);
  // The folder's number, handed out when it is new.
  ULONG Add(const std::string &folder);
  ULONG Highest();
  // Deletes everything inside the root (the root stays) and forgets the
  // folders; the highest number is kept. TRUE when all was deleted.
  BOOL Clear();

  std::string FolderPath(ULONG number) const;
  // The thumbnail file of a name in folder number; empty for a name that
  // is not a plain file name.
  std::string ThumbnailPath(ULONG number, const std::string &name) const;

  // Gives the rows the stored words of their names and deletes the
  // thumbnails of names no longer listed. FALSE without an entry file.
  BOOL ReadEntries(ULONG number, Qv_FileEntryList &list);
  BOOL WriteEntries(ULONG number, Qv_FileEntryList &list);

  // The thumbnail pass over the rows of a listed folder. stop is asked
  // before each row; rowChanged is told of each row that got a thumbnail.
  // TRUE when it ran to the end.
  BOOL MakeThumbnails(const std::string &folder, Qv_FileEntryList &list, Qv_ThumbnailCodec &codec,
                      const Qv_ThumbnailPassOptions &options, const std::function<bool()> &stop,
                      const std::function<void(Qv_FileListRecord *)> &rowChanged);

 private:
  struct Drawer {
    std::string path;
    ULONG number = 0;
    ULONG thumbnails = 0;  // nonzero: written to the index
  };
  Drawer *FindLocked(const std::string &folder);
  Drawer *AddLocked(const std::string &folder);
  void CountThumbnail(ULONG number);

  std::string root_;
  std::mutex lock_;
  std::vector<Drawer> drawers_;
  ULONG highest_ = 0;
};

// The database every requester shares (made by the FileRequester class);
// NULL when there is no per-user cache folder.
Qv_ThumbnailDatabase *Qv_GetThumbnailDatabase();
void Qv_SetThumbnailDatabase(Qv_ThumbnailDatabase *database);
