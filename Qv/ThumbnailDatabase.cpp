// The thumbnail database (see ThumbnailDatabase.h).
#include "Qv/ThumbnailDatabase.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Qv/FolderTreeModel.h"
#include "host/dos/dos.h"
#include "host/dos/replacement.h"

namespace {

// Atomic, so that one thread can set the pointer while another reads it. The functions below just
// store the pointers and hand them back; whoever sets an object keeps it alive and disposes of it.
std::atomic<Qv_ThumbnailCodec *> gCodec{nullptr};
std::atomic<Qv_ThumbnailDatabase *> gDatabase{nullptr};

constexpr size_t kRecordWords = 5;           // the words after the length
constexpr size_t kFixedPart = kRecordWords * 4;  // 20 bytes before the name
constexpr ULONG kMaxRecordLength = 4096;     // a name has at most 255 bytes
// This file sits in the numbered folder beside the thumbnails, so ThumbnailPath refuses a picture
// of the same name, whose thumbnail would otherwise overwrite it.
constexpr const char *kEntriesName = "_Entries";

// Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void PutWord(std::vector<UBYTE> &out, ULONG word) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<UBYTE>(word >> (8 * i)));
}

// The counterpart of PutWord. Going byte by byte needs no alignment, and the casts come before the
// shifts so that a high top byte is not shifted into the sign of an int.
ULONG GetWord(const UBYTE *p) {
  return static_cast<ULONG>(p[0]) | static_cast<ULONG>(p[1]) << 8 | static_cast<ULONG>(p[2]) << 16 |
         static_cast<ULONG>(p[3]) << 24;
}

// A folder path without one trailing '/'.
std::string Trimmed(const std::string &path) {
  // Just one slash goes, so "/a/b/" becomes "/a/b" while "/" becomes the empty string, which as a
  // root ReadIndex and WriteIndex refuse.
  if (!path.empty() && path.back() == '/') return path.substr(0, path.size() - 1);
  return path;
}

// An empty file is a success with no bytes. False means that the file could not be opened or that
// reading it failed.
bool ReadWhole(const std::string &path, std::vector<UBYTE> *out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes a new file beside the target and renames it over the target; the
// database is the user's own (0600).
bool WriteReplacing(const std::string &target, const void *data, size_t size) {
  return Qv_WriteBytesReplacing(target.c_str(), 0600, data, size) != 0;
}

// The index holds one folder per line, so a path with a line break in it would read back as two
// broken lines; WriteIndex leaves such a folder out.
bool HasLineBreak(const std::string &text) { return text.find_first_of("\r\n") != std::string::npos; }

}  // namespace

void Qv_SetThumbnailCodec(Qv_ThumbnailCodec *codec) { gCodec.store(codec); }
Qv_ThumbnailCodec *Qv_GetThumbnailCodec() { return gCodec.load(); }
Qv_ThumbnailDatabase *Qv_GetThumbnailDatabase() { return gDatabase.load(); }
void Qv_SetThumbnailDatabase(Qv_ThumbnailDatabase *database) { gDatabase.store(database); }

// The fixed part, the name and its terminating zero, rounded up to a multiple of 4: a name of 5
// bytes needs 26 and gets 28. The smallest result is 24, which is also the least the decoder
// accepts.
ULONG Qv_ThumbnailRecordLength(size_t nameLength) {
  return static_cast<ULONG>((kFixedPart + nameLength + 1 + 3) & ~size_t{3});
}

// Guards names that become the last part of a path, including those read from an entry file: a
// slash or ".." could lead out of the folder, and an embedded zero would cut the name short in the
// system calls.
BOOL Qv_IsPlainFileName(const std::string &name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Writes for each entry the magic word, the length, five words and the zero-padded name. The
// length does not count the magic or itself. The order of the words must match the offsets read in
// Qv_DecodeThumbnailEntries.
std::vector<UBYTE> Qv_EncodeThumbnailEntries(const std::vector<Qv_ThumbnailEntry> &entries) {
  std::vector<UBYTE> out;
  for (const Qv_ThumbnailEntry &e : entries) {
    const ULONG length = Qv_ThumbnailRecordLength(e.name.size());
    PutWord(out, Qv_ThumbnailMagic);
    PutWord(out, length);
    for (ULONG word : {e.pictureWidth, e.pictureHeight, e.fileSize, e.thumbState, e.thumbTime}) PutWord(out, word);
    out.insert(out.end(), e.name.begin(), e.name.end());
    // The record length has room for the terminator, so at least one zero is added here, and the
    // decoder depends on it to find the end of the name.
    out.resize(out.size() + (length - kFixedPart - e.name.size()), 0);
  }
  return out;
}

// Returns the entries that could be read, even from a damaged file. A bad length ends the reading,
// while a bad name loses that one record. Both set the flag, if the caller passed one.
std::vector<Qv_ThumbnailEntry> Qv_DecodeThumbnailEntries(const UBYTE *data, size_t size, bool *damaged) {
  std::vector<Qv_ThumbnailEntry> entries;
  if (damaged) *damaged = false;
  size_t at = 0;
  // The length check below keeps at from passing size, so the unsigned subtraction cannot wrap.
  // Bytes that do not start with the magic word end the loop without counting as damage.
  while (size - at >= Qv_ThumbnailRecordHeader && GetWord(data + at) == Qv_ThumbnailMagic) {
    const ULONG length = GetWord(data + at + 4);
    const size_t left = size - at - Qv_ThumbnailRecordHeader;
    if (length < kFixedPart + 4 || length % 4 != 0 || length > kMaxRecordLength || length > left) {
      if (damaged) *damaged = true;
      break;  // nothing after a record of unknown length can be trusted
    }
    const UBYTE *record = data + at + Qv_ThumbnailRecordHeader;
    // Moves on before the name is checked, so that the continue below goes to the next record and
    // not round the same one again.
    at += Qv_ThumbnailRecordHeader + length;
    const char *name = reinterpret_cast<const char *>(record + kFixedPart);
    const size_t nameRoom = length - kFixedPart;
    const size_t nameLength = strnlen(name, nameRoom);
    Qv_ThumbnailEntry e;
    e.name.assign(name, nameLength);
    // A name that fills its whole room has no terminating zero, so its record is not as the
    // encoder writes it.
    if (nameLength == nameRoom || !Qv_IsPlainFileName(e.name)) {
      if (damaged) *damaged = true;
      continue;
    }
    e.pictureWidth = GetWord(record);
    e.pictureHeight = GetWord(record + 4);
    e.fileSize = GetWord(record + 8);
    e.thumbState = GetWord(record + 12);
    e.thumbTime = GetWord(record + 16);
    // A state above the last known one is treated as no thumbnail yet, so a pass that may create
    // thumbnails makes it again.
    if (e.thumbState > Qv_ThumbNotImage) e.thumbState = Qv_ThumbNone;
    entries.push_back(std::move(e));
  }
  return entries;
}

void Qv_ThumbnailSize(ULONG width, ULONG height, ULONG maxWidth, ULONG maxHeight, ULONG *outWidth,
                      ULONG *outHeight) {
  // The products below are taken in 64 bits, because two 32-bit sizes can overflow 32. Raising
  // zeros to 1 keeps the divisions defined.
  const uint64_t w = std::max<ULONG>(width, 1), h = std::max<ULONG>(height, 1);
  const uint64_t mw = std::max<ULONG>(maxWidth, 1), mh = std::max<ULONG>(maxHeight, 1);
  uint64_t tw, th;
  // Fits the picture into the limits with its proportions kept: 300 x 200 into 160 x 80 first
  // gives a height of 106, which is cut to 80, and the width then follows from that height as 300
  // * 80 / 200 = 120. Taking the second side from the already clamped one is what keeps the shape.
  // Small pictures are enlarged in the same way.
  if (w > h) {
    th = std::clamp<uint64_t>(h * mw / w, 1, mh);
    tw = std::clamp<uint64_t>(w * th / h, 1, mw);
  } else {
    tw = std::clamp<uint64_t>(w * mh / h, 1, mw);
    th = std::clamp<uint64_t>(h * tw / w, 1, mh);
  }
  *outWidth = static_cast<ULONG>(tw);
  *outHeight = static_cast<ULONG>(th);
}

std::shared_ptr<Qv_ThumbnailPicture> Qv_ScaleThumbnail(const Qv_ThumbnailPicture &picture, ULONG width,
                                                       ULONG height) {
  auto out = std::make_shared<Qv_ThumbnailPicture>();
  // Without a size or with too few pixels the result is an empty picture, not a null pointer. The
  // pixel count check also keeps the reads below inside the vector.
  if (!picture.width || !picture.height || !width || !height ||
      picture.pixels.size() < static_cast<size_t>(picture.width) * picture.height)
    return out;
  out->width = width;
  out->height = height;
  out->pixels.resize(static_cast<size_t>(width) * height);
  for (ULONG y = 0; y < height; ++y) {
    // Each target row averages the source rows from y0 up to but not including y1: 3 rows onto 2
    // give 0 to 1 and 1 to 3. When enlarging, the range can come out empty, so y1 is made at least
    // y0 + 1 and a source row is used again. The columns work alike.
    const ULONG y0 = static_cast<ULONG>(uint64_t{y} * picture.height / height);
    const ULONG y1 = std::max<ULONG>(static_cast<ULONG>(uint64_t{y + 1} * picture.height / height), y0 + 1);
    for (ULONG x = 0; x < width; ++x) {
      const ULONG x0 = static_cast<ULONG>(uint64_t{x} * picture.width / width);
      const ULONG x1 = std::max<ULONG>(static_cast<ULONG>(uint64_t{x + 1} * picture.width / width), x0 + 1);
      uint64_t sum[3] = {0, 0, 0}, count = 0;
      for (ULONG sy = y0; sy < y1; ++sy) {
        for (ULONG sx = x0; sx < x1; ++sx) {
          const ULONG c = picture.pixels[static_cast<size_t>(sy) * picture.width + sx];
          sum[0] += c & 0xFF, sum[1] += (c >> 8) & 0xFF, sum[2] += (c >> 16) & 0xFF;
          ++count;
        }
      }
      // Adding half the count rounds to the nearest value: a sum of 5 over 2 pixels gives 3. The
      // count is at least 1 here, and the top byte of the result is 0.
      out->pixels[static_cast<size_t>(y) * width + x] = static_cast<ULONG>(
          (sum[0] + count / 2) / count | ((sum[1] + count / 2) / count) << 8 | ((sum[2] + count / 2) / count) << 16);
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Folders and the index

Qv_ThumbnailDatabase::Qv_ThumbnailDatabase(std::string root) : root_(Trimmed(root)) {}

// The caller must hold lock_; std::mutex cannot be locked twice by one thread, which is why the
// Locked helpers do not take it themselves. The pointer leads into drawers_, so use it before the
// lock is let go.
Qv_ThumbnailDatabase::Drawer *Qv_ThumbnailDatabase::FindLocked(const std::string &folder) {
  const std::string wanted = Trimmed(folder);
  for (Drawer &d : drawers_) {
    if (Trimmed(d.path) == wanted) return &d;
  }
  return nullptr;
}

Qv_ThumbnailDatabase::Drawer *Qv_ThumbnailDatabase::AddLocked(const std::string &folder) {
  if (Drawer *d = FindLocked(folder)) return d;
  Drawer d;
  d.path = folder;
  // Numbers are handed out upwards and name the folders on disk. Two folders with the same number
  // would share their thumbnails.
  d.number = ++highest_;
  drawers_.push_back(d);
  return &drawers_.back();
}

ULONG Qv_ThumbnailDatabase::Find(const std::string &folder) {
  std::lock_guard<std::mutex> guard(lock_);
  // 0 stands for an unknown folder, and ReadEntries and WriteEntries refuse that number.
  const Drawer *d = FindLocked(folder);
  return d ? d->number : 0;
}

ULONG Qv_ThumbnailDatabase::Add(const std::string &folder) {
  std::lock_guard<std::mutex> guard(lock_);
  return AddLocked(folder)->number;
}

ULONG Qv_ThumbnailDatabase::Highest() {
  std::lock_guard<std::mutex> guard(lock_);
  return highest_;
}

// Merges the index file into drawers_: a "Highest: " line, then lines of number, comma and path.
// The file is read before the lock is taken. A missing file or a bad first line returns FALSE with
// nothing changed, while a bad line further down is just passed over.
BOOL Qv_ThumbnailDatabase::ReadIndex() {
  std::vector<UBYTE> data;
  if (root_.empty() || !ReadWhole(root_ + "/Index", &data)) return FALSE;
  const std::string text(data.begin(), data.end());
  std::lock_guard<std::mutex> guard(lock_);
  size_t at = 0;
  auto nextLine = [&](std::string *line) {
    // After a last line without a newline at stands one past the end, hence >= and not ==.
    if (at >= text.size()) return false;
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    *line = text.substr(at, end - at);
    if (!line->empty() && line->back() == '\r') line->pop_back();
    at = end + 1;
    return true;
  };
  std::string line;
  if (!nextLine(&line) || line.compare(0, 9, "Highest: ") != 0) return FALSE;
  char *end = nullptr;
  const unsigned long highest = std::strtoul(line.c_str() + 9, &end, 10);
  // end still at the start means that no digit was found. The upper limit matters where unsigned
  // long has 64 bits.
  if (end == line.c_str() + 9 || highest > 0xFFFFFFFFul) return FALSE;
  ULONG top = static_cast<ULONG>(highest);
  while (nextLine(&line)) {
    if (line.empty() || line[0] < '1' || line[0] > '9') continue;  // 0 or no number: skipped
    const unsigned long number = std::strtoul(line.c_str(), &end, 10);
    if (*end != ',' || number > 0xFFFFFFFFul) continue;
    // Everything after the first comma belongs to the path, so "7,/a,b" is folder 7 with the path
    // "/a,b".
    const std::string path = end + 1;
    if (path.empty()) continue;
    Drawer *d = FindLocked(path);
    if (!d) {
      drawers_.push_back(Drawer{path, 0, 0});
      d = &drawers_.back();
    }
    d->number = static_cast<ULONG>(number);
    // The index lists just folders that have thumbnails and does not store how many. 1 marks the
    // folder as known, so CountThumbnail does not write the index again for it.
    d->thumbnails = 1;
    top = std::max(top, d->number);  // a damaged highest never hands a number out twice
  }
  highest_ = top;
  return TRUE;
}

// Creates the root, and the folder of a number other than 0, before it writes the index. It takes
// lock_ itself, so the caller must not hold it.
BOOL Qv_ThumbnailDatabase::WriteIndex(ULONG number) {
  if (root_.empty()) return FALSE;
  if (!Qv_CreateDir(root_.c_str())) return FALSE;
  if (number && !Qv_CreateDir(FolderPath(number).c_str())) return FALSE;
  std::string text;
  {
    // The text is put together under the lock and written after it is released, so other threads
    // do not wait for the disk.
    std::lock_guard<std::mutex> guard(lock_);
    text = "Highest: " + std::to_string(highest_) + "\r\n";
    for (const Drawer &d : drawers_) {
      if (d.thumbnails && !HasLineBreak(d.path)) text += std::to_string(d.number) + "," + d.path + "\r\n";
    }
  }
  return WriteReplacing(root_ + "/Index", text.data(), text.size());
}

BOOL Qv_ThumbnailDatabase::Clear() {
  // Only a root the database made itself is emptied: never "/" or a relative path.
  if (root_.size() < 2 || root_[0] != '/') return FALSE;
  // A root that does not exist counts as already cleared.
  const BOOL deleted = Qv_DoesFileExist(root_.c_str()) ? Qv_DeleteDir((root_ + "/").c_str()) : TRUE;
  std::lock_guard<std::mutex> guard(lock_);
  // The folders are forgotten even when the deletion failed. highest_ stays, so folders added
  // later get new numbers.
  drawers_.clear();
  return deleted;
}

std::string Qv_ThumbnailDatabase::FolderPath(ULONG number) const { return root_ + "/" + std::to_string(number); }

std::string Qv_ThumbnailDatabase::ThumbnailPath(ULONG number, const std::string &name) const {
  // The empty string means that there is no place for this thumbnail; callers test for it before
  // they load, save or delete.
  if (!Qv_IsPlainFileName(name) || name == kEntriesName) return {};
  return FolderPath(number) + "/" + name;
}

void Qv_ThumbnailDatabase::CountThumbnail(ULONG number) {
  bool first = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (Drawer &d : drawers_) {
      // True just for the step from 0 to 1, the moment at which the folder belongs in the index.
      if (d.number == number) first = ++d.thumbnails == 1;
    }
  }
  // Called once the lock is released, because WriteIndex takes it again. It also creates the
  // numbered folder into which the first thumbnail is saved.
  if (first) WriteIndex(number);
}

// ---------------------------------------------------------------------------
// Entry files

// A row takes what the record knows of the picture and its thumbnail. The
// row's file size and time stay the folder listing's, the file as it is
// now: the stored size is the listing's of the last write and is not read
// back (the stored thumbnail time, compared with the file's, decides
// whether the thumbnail is still the file's).
BOOL Qv_ThumbnailDatabase::ReadEntries(ULONG number, Qv_FileEntryList &list) {
  std::vector<UBYTE> data;
  if (!number || !ReadWhole(FolderPath(number) + "/" + kEntriesName, &data)) return FALSE;
  const std::vector<Qv_ThumbnailEntry> entries = Qv_DecodeThumbnailEntries(data.data(), data.size());
  // Collected under the list's lock and deleted after it, so a thread waiting to draw the rows is
  // not held up by the disk. The pointers lead into entries, which does not change any more.
  std::vector<const Qv_ThumbnailEntry *> gone;
  {
    std::lock_guard<std::mutex> guard(list.lock);
    for (const Qv_ThumbnailEntry &e : entries) {
      auto row = std::find_if(list.rows.begin(), list.rows.end(), [&](const auto &r) { return r->name == e.name; });
      if (row == list.rows.end()) {
        gone.push_back(&e);
        continue;
      }
      Qv_FileListRecord &r = **row;
      r.pictureWidth = e.pictureWidth;
      r.pictureHeight = e.pictureHeight;
      r.thumbState = e.thumbState;
      r.thumbTime = e.thumbTime;
      r.matched = true;
    }
  }
  // The file has left the folder: so does its thumbnail.
  for (const Qv_ThumbnailEntry *e : gone) {
    const std::string path = ThumbnailPath(number, e->name);
    // The path is empty for a record with the name of the entry file, which therefore is not
    // deleted.
    if (!path.empty()) unlink(path.c_str());
  }
  return TRUE;
}

BOOL Qv_ThumbnailDatabase::WriteEntries(ULONG number, Qv_FileEntryList &list) {
  if (!number) return FALSE;
  std::vector<Qv_ThumbnailEntry> entries;
  {
    // The rows are copied under the lock; encoding, comparing and writing then work on the copy.
    std::lock_guard<std::mutex> guard(list.lock);
    for (const auto &r : list.rows) {
      // The decoder would reject such a name and report the file as damaged.
      if (!Qv_IsPlainFileName(r->name)) continue;
      Qv_ThumbnailEntry e;
      e.pictureWidth = r->pictureWidth;
      e.pictureHeight = r->pictureHeight;
      // The listing's size (the format has 32 bits for it).
      e.fileSize = static_cast<ULONG>(std::min<uint64_t>(r->size, 0xFFFFFFFFu));
      e.thumbState = r->thumbState;
      e.thumbTime = r->thumbTime;
      e.name = r->name;
      entries.push_back(std::move(e));
    }
  }
  const std::vector<UBYTE> data = Qv_EncodeThumbnailEntries(entries);
  const std::string target = FolderPath(number) + "/" + kEntriesName;
  // A record that would not change is not written again: a pass over a
  // folder whose thumbnails are all known (the texture panels' at every
  // start) does not wait for the disk.
  std::vector<UBYTE> stored;
  if (ReadWhole(target, &stored) && stored == data) return TRUE;
  // Reached only when the record is new or has changed, so an unchanged folder costs one read.
  if (!Qv_CreateDir(FolderPath(number).c_str())) return FALSE;
  return WriteReplacing(target, data.data(), data.size());
}

// ---------------------------------------------------------------------------
// The pass

BOOL Qv_ThumbnailDatabase::MakeThumbnails(const std::string &folder, Qv_FileEntryList &list,
                                          Qv_ThumbnailCodec &codec, const Qv_ThumbnailPassOptions &options,
                                          const std::function<bool()> &stop,
                                          const std::function<void(Qv_FileListRecord *)> &rowChanged) {
  // A folder seen for the first time gets its number here, but it enters the index only with its
  // first thumbnail.
  const ULONG number = Add(folder);
  bool known;
  {
    std::lock_guard<std::mutex> guard(lock_);
    const Drawer *d = FindLocked(folder);
    known = d && d->thumbnails;
  }
  if (known) ReadEntries(number, list);

  // The rows stay while the pass runs: only this thread replaces them. Their
  // names and times do not change; the thumbnail fields are written under
  // the list's lock because the window's thread reads them to draw.
  std::vector<Qv_FileListRecord *> rows;
  {
    std::lock_guard<std::mutex> guard(list.lock);
    for (const auto &r : list.rows) rows.push_back(r.get());
  }
  bool stopped = false;
  for (Qv_FileListRecord *row : rows) {
    // Asked before each row, so a pass can be ended between pictures; the rows done so far are
    // still recorded at the end.
    if (stop && stop()) {
      stopped = true;
      break;
    }
    ULONG state, thumbTime;
    bool hasThumbnail;
    {
      std::lock_guard<std::mutex> guard(list.lock);
      // Takes a copy of the fields, so that the slow loading below runs without the list's lock.
      state = row->thumbState, thumbTime = row->thumbTime, hasThumbnail = row->thumbnail != nullptr;
    }
    if (hasThumbnail) continue;
    // Cut to 32 bits like the stored thumbnail time, so that the two can be compared.
    const ULONG fileTime = static_cast<ULONG>(row->modified);
    const std::string stored = ThumbnailPath(number, row->name);
    std::shared_ptr<Qv_ThumbnailPicture> picture;
    // The stored thumbnail is used if it was made from the file as it is now. If it cannot be
    // loaded, the state falls back to none and the code below makes it again, unless a stop was
    // asked for: then the pass ends and this row keeps its old fields.
    if (state == Qv_ThumbMade && thumbTime == fileTime && !stored.empty()) {
      Qv_LoadedPicture loaded;
      if (codec.Load(stored, &loaded) == Qv_LoadDone && loaded.picture) picture = loaded.picture;
      else if (stop && stop()) {
        stopped = true;
        break;
      } else state = Qv_ThumbNone;
    } else if (state == Qv_ThumbMade) {
      // Made for another file time, or with no path to load it from: it has to be made from the
      // picture again.
      state = Qv_ThumbNone;
    }
    ULONG width = 0, height = 0;
    // Without options.create the pass uses stored thumbnails alone and leaves the others in the
    // none state.
    if (!picture && state == Qv_ThumbNone && options.create) {
      Qv_LoadedPicture loaded;
      const Qv_LoadOutcome outcome = codec.Load(Qv_JoinPath(folder, row->name), &loaded);
      if (outcome == Qv_LoadNotImage) {
        // Kept in the record, so a later pass does not open the file again. Other failures leave
        // the state at none and are tried again.
        state = Qv_ThumbNotImage;
      } else if (outcome == Qv_LoadDone && loaded.picture) {
        // The codec may deliver a reduced picture together with the full size; the row should show
        // the full size.
        width = loaded.fullWidth ? loaded.fullWidth : loaded.picture->width;
        height = loaded.fullHeight ? loaded.fullHeight : loaded.picture->height;
        state = Qv_ThumbMade;
        // Has to come before SaveJPEG, since for the first thumbnail it creates the folder that
        // the file goes into.
        CountThumbnail(number);
        picture = loaded.picture;
        // A preview is taken in the size it came in; a full picture is scaled down or up to the
        // limits.
        if (!loaded.preview) {
          ULONG tw, th;
          Qv_ThumbnailSize(picture->width, picture->height, options.maxWidth, options.maxHeight, &tw, &th);
          picture = Qv_ScaleThumbnail(*picture, tw, th);
        }
        if (!stored.empty()) codec.SaveJPEG(*picture, stored, options.quality);
      }
      thumbTime = fileTime;
    }
    {
      std::lock_guard<std::mutex> guard(list.lock);
      row->thumbState = state;
      row->thumbTime = thumbTime;
      // width is still 0 when the original was not decoded in this pass, and then the size from
      // the record stays.
      if (width) row->pictureWidth = width, row->pictureHeight = height;
      row->thumbnail = picture;
    }
    // Called without the list's lock, so the callback may take it, and just for rows that now have
    // a picture.
    if (picture && rowChanged) rowChanged(row);
  }
  {
    // Looked up again, because CountThumbnail may have made the folder known during the pass.
    std::lock_guard<std::mutex> guard(lock_);
    const Drawer *d = FindLocked(folder);
    known = d && d->thumbnails;
  }
  // Also runs after a stop, so the thumbnails already made are found by the next pass.
  if (known) WriteEntries(number, list);
  return stopped ? FALSE : TRUE;
}
