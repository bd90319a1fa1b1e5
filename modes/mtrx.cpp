// Convolution matrix files (mtrx.h).
#include "modes/mtrx.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/dos/dos.h"

namespace qv::modes {

// Reads and writes convolution matrices as MTRX text and finds the folders that hold them. Loading
// passes a size-limited read to ParseMtrx, which takes numbers one by one from a bounded cursor;
// saving passes the text of FormatMtrx to a file replacement. UserMatrixFolder builds the user's
// folder below the data home and fills it from the shipped one only when it has just made it.
LONG ConvolveMatrix::SumDivisor() const {
  int64_t sum = 0;
  for (LONG r = 0; r < size; ++r)
    for (LONG c = 0; c < size; ++c) sum += e[r][c];
  // Weights that sum to zero or less, as in many edge filters, give 1, so the divisor can never
  // cause a division by zero.
  return LONG(std::clamp<int64_t>(sum, 1, std::numeric_limits<LONG>::max()));
}

namespace {

// Decimal integers one after another, each after optional white space and
// a sign; values beyond 64 bits stick at the limit. Stops at the end of the
// bytes or at anything else.
class Numbers {
 public:
  Numbers(const unsigned char *p, const unsigned char *end) : p_(p), end_(end) {}
  // On failure *value is left alone, which lets callers preset a default. For "12x" the first call
  // gives 12 and the next fails at the x.
  bool Next(int64_t *value) {
    while (p_ < end_ && (*p_ == ' ' || (*p_ >= '\t' && *p_ <= '\r'))) ++p_;
    bool negative = false;
    if (p_ < end_ && (*p_ == '-' || *p_ == '+')) negative = *p_++ == '-';
    if (p_ >= end_ || *p_ < '0' || *p_ > '9') return false;
    int64_t v = 0;
    for (; p_ < end_ && *p_ >= '0' && *p_ <= '9'; ++p_)
      v = v > (INT64_MAX - 9) / 10 ? INT64_MAX : v * 10 + (*p_ - '0');
    *value = negative ? -v : v;
    return true;
  }

 private:
  const unsigned char *p_, *end_;
};

}  // namespace

bool ParseMtrx(const unsigned char *bytes, size_t length, ConvolveMatrix *m, LONG max_size) {
  // "MTRX" and the byte after it (the line break).
  if (!bytes || length < 5 || std::string_view(reinterpret_cast<const char *>(bytes), 4) != "MTRX")
    return false;
  Numbers numbers(bytes + 5, bytes + length);
  int64_t rows = 0, columns = 0, divisor = 0, unused = 0;
  if (!numbers.Next(&rows) || !numbers.Next(&columns)) return false;
  // The limit is capped at kMatrixMaxSize whatever the caller passes, since the sides index the
  // fixed array e.
  if (rows != columns || rows < 1 || rows > std::min(max_size, kMatrixMaxSize)) return false;
  // Filled separately so that *m changes only on success.
  ConvolveMatrix read;
  read.size = LONG(rows);
  // The number after the divisor is read only to step over it; otherwise it would become the first
  // element.
  if (numbers.Next(&divisor)) numbers.Next(&unused);
  read.divisor = LONG(std::clamp<int64_t>(divisor, 1, std::numeric_limits<LONG>::max()));
  // Elements missing at the end stay 0.
  int64_t v = 0;
  // Elements run row by row: with size 3, i = 5 is row 1, column 2. A value of 40000 is stored as
  // -25536.
  for (LONG i = 0; i < read.size * read.size && numbers.Next(&v); ++i)
    read.e[i / read.size][i % read.size] = WORD(UWORD(uint64_t(v)));
  *m = read;
  return true;
}

std::string FormatMtrx(const ConvolveMatrix &m) {
  std::string text = "MTRX\n";
  // The header line is the longest use: three numbers of up to 20 characters, 7 fixed characters
  // and the terminator make 68.
  char number[80];
  std::snprintf(number, sizeof number, "\t%ld\t%ld\n\t%ld\t0\n", long(m.size), long(m.size),
                long(m.divisor));
  text += number;
  for (LONG r = 0; r < m.size; ++r) {
    for (LONG c = 0; c < m.size; ++c) {
      std::snprintf(number, sizeof number, "\t%ld", long(m.e[r][c]));
      text += number;
    }
    text += '\n';
  }
  return text;
}

bool LoadMtrxFile(const char *path, ConvolveMatrix *m) {
  std::vector<unsigned char> bytes;
  if (!path || !Qv_ReadRegularFile(path, kMtrxMaxBytes, &bytes)) return false;
  return ParseMtrx(bytes.data(), bytes.size(), m);
}

bool SaveMtrxFile(const char *path, const ConvolveMatrix &m) {
  if (!path || !*path || m.size < 1) return false;
  const std::string text = FormatMtrx(m);
  return Qv_ReplaceFileContents(path, text.data(), text.size()) != 0;
}

std::string ShippedMatrixFolder() {
  char path[QvMAX_PATH];
  return Qv_GetDataPath("Matrix", path) ? std::string(path) : std::string();
}

namespace {

std::string DataHome() {
  const char *xdg = std::getenv("XDG_DATA_HOME");
  // A relative path is ignored, as the XDG base directory rules require.
  if (xdg && xdg[0] == '/') return xdg;
  const char *home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share";
  return {};
}

// Copies the shipped matrices into a folder just made.
void CopyShippedMatrices(const std::string &to) {
  const std::string from = ShippedMatrixFolder();
  if (from.empty()) return;
  Qv_DirectoryEntry *entry = Qv_OpenDirectory(from.c_str());
  if (!entry) return;
  while (Qv_ScanDirectory(entry)) {
    // Only plain file entries are copied; subfolders are skipped.
    if ((entry->type & 3) != QvDIRENT_File) continue;
    const std::string target = to + "/" + entry->name;
    if (!Qv_DoesFileExist(target.c_str())) Qv_CopyFile((from + "/" + entry->name).c_str(), target.c_str());
  }
  Qv_CloseDirectory(entry);
}

}  // namespace

std::string UserMatrixFolder() {
  const std::string home = DataHome();
  if (home.empty()) return {};
  std::string path = home;
  for (const char *part : {"/Ostrel", "/Vellichrome"}) {
    path += part;
    Qv_CreateDir(path.c_str());
  }
  path += "/Matrix";
  // An existing folder is returned as it is, so a shipped matrix the user has deleted is not
  // copied back.
  if (Qv_DoesFileExist(path.c_str())) return path;
  if (!Qv_CreateDir(path.c_str())) return {};
  CopyShippedMatrices(path);
  return path;
}

}  // namespace qv::modes
