// The language catalog reader (interface in Qv/Catalog.h, file layout in
// Qv/CatalogFormat.h).
//
// Opening reads the whole header, the string area and every block once, so
// that the checksum covers the entire file; afterwards the strings stay in
// memory and the file stays open only when it holds blocks, which are read
// again on demand through a one-block cache.
#include "Qv/Catalog.h"

#include "Qv/CatalogFormat.h"
#include "Qv/CatalogTexts.h"
#include "host/dos/dos.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Everything the open catalog holds. Guarded by CatalogLock().
struct CatalogState {
  std::FILE *file = nullptr;               // open only while blocks exist
  uint64_t fileSize = 0;
  std::vector<UBYTE> area;                 // decoded strings, one spare zero at the end
  std::vector<const char *> strings;       // the string table, into area
  std::vector<ULONG> blockOffsets;         // block count + 1 file offsets
  std::vector<UBYTE> blockCache;           // decoded bytes of cachedBlock
  LONG cachedBlock = -1;
  bool open = false;

  void Clear() {
    if (file) std::fclose(file);
    // Labels hold the catalog's texts by address, and a window still
    // opening while the program stops may measure one after the close: the
    // texts stay until the catalog is opened again.
    static std::vector<UBYTE> closed_area;
    closed_area = std::move(area);
    *this = CatalogState();
  }
};

CatalogState &State() {
  static CatalogState state;
  return state;
}

std::mutex &CatalogLock() {
  static std::mutex lock;
  return lock;
}

// Reads exactly count bytes; false on a short read.
bool ReadBytes(std::FILE *file, void *to, size_t count) {
  return count == 0 || std::fread(to, 1, count, file) == count;
}

bool ReadU16(std::FILE *file, UWORD &value) {
  UBYTE bytes[2];
  if (!ReadBytes(file, bytes, 2)) return false;
  value = static_cast<UWORD>(bytes[0] | (bytes[1] << 8));
  return true;
}

bool ReadU32(std::FILE *file, ULONG &value) {
  UBYTE bytes[4];
  if (!ReadBytes(file, bytes, 4)) return false;
  value = static_cast<ULONG>(bytes[0]) | (static_cast<ULONG>(bytes[1]) << 8) | (static_cast<ULONG>(bytes[2]) << 16) |
          (static_cast<ULONG>(bytes[3]) << 24);
  return true;
}

std::string Upper(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The file part of a name: after the last '/' or '\' (a data name of the
// program may still use '\').
const char *NamePart(const std::string &name) {
  size_t cut = name.find_last_of("/\\");
  return name.c_str() + (cut == std::string::npos ? 0 : cut + 1);
}

// The path to open: ".etf" added when the file part has no dot; an absolute
// path is used as it is, anything else is a name in the data folder.
bool ResolveName(const char *name, std::string &path) {
  std::string full(name);
  if (std::strchr(NamePart(full), '.') == nullptr) full += QvCATALOG_EXTENSION;
  if (full.size() >= QvMAX_PATH) return false;
  if (full[0] == '/') {
    path = full;
    return true;
  }
  char resolved[QvMAX_PATH];
  if (!Qv_GetDataPath(full.c_str(), resolved)) return false;
  path = resolved;
  return true;
}

// Loads block n into the cache and decodes it; sum (when not NULL)
// receives its 16-bit sum. The offsets were checked against the file size
// when the catalog was opened.
bool LoadBlock(CatalogState &state, ULONG n, UWORD *sum) {
  if (state.cachedBlock == static_cast<LONG>(n)) {
    if (sum) {
      ULONG total = 0;
      for (UBYTE b : state.blockCache) total += b;
      *sum = static_cast<UWORD>(total & 0xFFFF);
    }
    return true;
  }
  state.cachedBlock = -1;
  ULONG start = state.blockOffsets[n];
  ULONG length = state.blockOffsets[n + 1] - start;
  state.blockCache.resize(length);
  if (std::fseek(state.file, static_cast<long>(start), SEEK_SET) != 0) return false;
  if (!ReadBytes(state.file, state.blockCache.data(), length)) return false;
  UWORD blockSum = Qv_CatalogDecode(state.blockCache.data(), length);
  if (sum) *sum = blockSum;
  state.cachedBlock = static_cast<LONG>(n);
  return true;
}

// The open steps after the file is open; false on anything short, out of
// range or not matching. The caller clears the state on failure.
bool ReadCatalog(CatalogState &state, const std::string &path, const char *identifier) {
  // The two names: as many bytes as the file's own name and the
  // identifier have; only the identifier is compared.
  const size_t baseLength = std::strlen(NamePart(path));
  const std::string wanted = Upper(identifier);
  uint64_t position = baseLength + wanted.size() + QvCATALOG_FIXED_HEADER;
  if (position > state.fileSize) return false;
  std::string names(baseLength + wanted.size(), '\0');
  if (!ReadBytes(state.file, names.data(), names.size())) return false;
  if (Upper(names.substr(baseLength)) != wanted) return false;

  UWORD checksum = 0, stringCount = 0, blockCount = 0;
  ULONG areaSize = 0;
  if (!ReadU16(state.file, checksum) || !ReadU16(state.file, stringCount) || !ReadU16(state.file, blockCount) ||
      !ReadU32(state.file, areaSize))
    return false;

  // Everything the header announces must lie inside the file before any
  // of it is allocated.
  const uint64_t blockEntries = blockCount > 0 ? uint64_t(blockCount) + 1 : 0;
  position += 4 * (uint64_t(stringCount) + blockEntries);
  const uint64_t areaStart = position;
  if (position + areaSize > state.fileSize) return false;

  if (stringCount > 0) {
    state.area.assign(uint64_t(areaSize) + 1, 0);  // the spare zero ends a last unterminated string
    state.strings.resize(stringCount);
    for (UWORD i = 0; i < stringCount; ++i) {
      ULONG offset = 0;
      if (!ReadU32(state.file, offset) || offset >= areaSize) return false;
      state.strings[i] = reinterpret_cast<const char *>(state.area.data() + offset);
    }
  }
  if (blockCount > 0) {
    state.blockOffsets.resize(blockEntries);
    for (ULONG &offset : state.blockOffsets) {
      if (!ReadU32(state.file, offset)) return false;
    }
    for (size_t i = 0; i + 1 < state.blockOffsets.size(); ++i) {
      if (state.blockOffsets[i] < areaStart + areaSize || state.blockOffsets[i] > state.blockOffsets[i + 1])
        return false;
    }
    if (state.blockOffsets.back() > state.fileSize) return false;
  }

  ULONG sum = 0;
  if (stringCount > 0) {
    if (!ReadBytes(state.file, state.area.data(), areaSize)) return false;
    sum += Qv_CatalogDecode(state.area.data(), areaSize);
  } else if (areaSize > 0) {
    // An area without strings still counts towards the checksum.
    std::vector<UBYTE> unused(areaSize);
    if (!ReadBytes(state.file, unused.data(), areaSize)) return false;
    sum += Qv_CatalogDecode(unused.data(), areaSize);
  }
  for (ULONG i = 0; i < blockCount; ++i) {
    UWORD blockSum = 0;
    if (!LoadBlock(state, i, &blockSum)) return false;
    sum += blockSum;
  }
  return checksum == (sum & 0xFFFF);
}

}  // namespace

ULONG Qv__OpenCatalog(const char *name, const char *identifier) {
  if (!name || !name[0]) return 0;
  std::lock_guard<std::mutex> guard(CatalogLock());
  CatalogState &state = State();
  if (state.open) return 0;

  std::string path;
  if (!ResolveName(name, path)) return 0;
  // Only a regular file is read; a FIFO or device at the path fails at once.
  struct stat info;
  int fd = Qv_OpenRegularFile(path.c_str(), &info);
  if (fd < 0) return 0;
  state.file = ::fdopen(fd, "rb");
  if (!state.file) {
    ::close(fd);
    return 0;
  }
  state.fileSize = static_cast<uint64_t>(info.st_size);

  if (!ReadCatalog(state, path, identifier ? identifier : "")) {
    state.Clear();
    return 0;
  }
  if (state.blockOffsets.empty()) {
    std::fclose(state.file);
    state.file = nullptr;
  }
  state.open = true;
  return 1;
}

const UBYTE *Qv__GetCatalogBlock(ULONG n, ULONG *length) {
  if (length) *length = 0;
  std::lock_guard<std::mutex> guard(CatalogLock());
  CatalogState &state = State();
  if (!state.open || state.blockOffsets.empty() || n + 1 >= state.blockOffsets.size()) return nullptr;
  if (!LoadBlock(state, n, nullptr)) return nullptr;
  if (length) *length = static_cast<ULONG>(state.blockCache.size());
  // An empty block still gives a valid pointer.
  static const UBYTE kEmpty = 0;
  return state.blockCache.empty() ? &kEmpty : state.blockCache.data();
}

void Qv__CloseCatalog() {
  std::lock_guard<std::mutex> guard(CatalogLock());
  State().Clear();
}

ULONG Qv_IsCatalogOpen() {
  std::lock_guard<std::mutex> guard(CatalogLock());
  return State().open ? 1 : 0;
}

const char *Qv_GetCatalogString(ULONG n, const char *fallback) {
  std::lock_guard<std::mutex> guard(CatalogLock());
  const CatalogState &state = State();
  if (!state.open || n >= state.strings.size()) return fallback;
  return state.strings[n];
}

const char *Qv_GetCatalogString(const Qv_CatalogText &text) {
  if (!text.english) return "";
  if (text.entry == Qv_CATALOG_NO_ENTRY) return text.english;
  return Qv_GetCatalogString(text.entry, text.english);
}

const char *const *Qv_GetCatalogStrings(ULONG *count) {
  std::lock_guard<std::mutex> guard(CatalogLock());
  const CatalogState &state = State();
  const bool any = state.open && !state.strings.empty();
  if (count) *count = any ? static_cast<ULONG>(state.strings.size()) : 0;
  return any ? state.strings.data() : nullptr;
}
