// Reading a folder into file-list rows, sorting them and the texts shown
// for them (see FileListModel.h).
#include "Qv/FileListModel.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsDotOrDotDot(const char *name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// XOR gives the same result in whatever order readdir hands out the names. It adds to what the
// signature already holds, so a fresh signature must start as zeros.
void Combine(Qv_NameSignature &signature, const char *name) {
  for (size_t i = 0; name[i] && i < signature.size(); ++i) signature[i] ^= static_cast<UBYTE>(name[i]);
}

// Closes the folder stream when the walk ends, however it ends.
struct FolderStream {
  explicit FolderStream(const std::string &folder) : dir(opendir(folder.c_str())) {}
  ~FolderStream() {
    if (dir) closedir(dir);
  }
  FolderStream(const FolderStream &) = delete;
  FolderStream &operator=(const FolderStream &) = delete;
  DIR *dir;
};

std::string WithThousands(uint64_t value) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(value));
  std::string out;
  const size_t length = std::strlen(digits);
  for (size_t i = 0; i < length; ++i) {
    // A comma goes in wherever a multiple of three digits is left: for 1464 at i = 1, 4 - 1 = 3
    // digits remain, which gives "1,464".
    if (i > 0 && (length - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Division rounds down, so 2047 bytes give 1, and the lower bound turns 0 to 1023 bytes into 1 as
// well.
uint64_t WholeKB(uint64_t bytes) { return std::max<uint64_t>(bytes / 1024, 1); }

}  // namespace

std::string Qv_LowerCaseName(const std::string &name) {
  std::string lower = name;
  for (char &c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

Qv_FolderListing Qv_ReadFolderRows(const std::string &folder, bool readOnlyOnly, const std::function<bool()> &stop) {
  Qv_FolderListing listing;
  FolderStream stream(folder);
  // opened stays false here, which tells an unreadable folder from an empty one.
  if (!stream.dir) return listing;
  listing.opened = true;
  const int dirFd = dirfd(stream.dir);
  while (dirent *entry = readdir(stream.dir)) {
    // Calling an empty std::function throws, so the default stop has to be tested first.
    if (stop && stop()) {
      listing.aborted = true;
      break;
    }
    // Every entry read counts before the filters run, as in Qv_FolderSignature. If the two
    // differed, a later comparison would see a change in an untouched folder.
    Combine(listing.signature, entry->d_name);
    if (IsDotOrDotDot(entry->d_name)) continue;
    // This spares a stat for plain folders. Links and entries of unknown type go on to the S_ISDIR
    // test.
    if (entry->d_type == DT_DIR) continue;
    struct stat info;
    // A link is listed as what it points to; a dangling one is left out.
    if (fstatat(dirFd, entry->d_name, &info, 0) != 0 || S_ISDIR(info.st_mode)) continue;
    if (readOnlyOnly && faccessat(dirFd, entry->d_name, W_OK, AT_EACCESS) == 0) continue;
    auto row = std::make_unique<Qv_FileListRecord>();
    row->name = entry->d_name;
    row->lowerName = Qv_LowerCaseName(row->name);
    row->size = static_cast<uint64_t>(info.st_size);
    row->modified = static_cast<int64_t>(info.st_mtim.tv_sec);
    listing.rows.push_back(std::move(row));
  }
  return listing;
}

BOOL Qv_FolderSignature(const std::string &folder, Qv_NameSignature *signature) {
  FolderStream stream(folder);
  if (!stream.dir) return FALSE;
  // Cleared only once the folder is open, so a failure leaves the caller's signature alone.
  signature->fill(0);
  while (dirent *entry = readdir(stream.dir)) Combine(*signature, entry->d_name);
  return TRUE;
}

BOOL Qv_FolderTime(const std::string &folder, int64_t *time) {
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) return FALSE;
  *time = static_cast<int64_t>(info.st_mtim.tv_sec);
  return TRUE;
}

void Qv_SortFileRows(Qv_FileRows &rows, ULONG order) {
  using Row = std::unique_ptr<Qv_FileListRecord>;
  switch (order) {
    case Qv_SortByDate:
      std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a->modified > b->modified; });
      break;
    case Qv_SortBySize:
      std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a->size > b->size; });
      break;
    default:
      // Any other order value sorts by name too. Bytes are compared, so "a10" comes before "a2".
      std::stable_sort(rows.begin(), rows.end(),
                       [](const Row &a, const Row &b) { return a->lowerName < b->lowerName; });
      break;
  }
}

Qv_FileRows Qv_ReplaceFileRows(Qv_FileEntryList &list, Qv_FileRows rows) {
  // The new rows are not yet shared, so they are numbered before the lock is taken.
  for (size_t i = 0; i < rows.size(); ++i) rows[i]->index = static_cast<ULONG>(i);
  std::lock_guard<std::mutex> guard(list.lock);
  // After the swap the parameter holds the old rows; returning it lets the caller free them once
  // the guard is gone.
  list.rows.swap(rows);
  ++list.generation;
  return rows;
}

std::string Qv_FileSizeText(uint64_t bytes) { return "File Size: " + WithThousands(WholeKB(bytes)) + "KB"; }

std::string Qv_FileSizeShortText(uint64_t bytes) { return std::to_string(WholeKB(bytes)) + "KB"; }

std::string Qv_DimensionText(ULONG width, ULONG height) {
  return std::to_string(width) + "x" + std::to_string(height);
}
