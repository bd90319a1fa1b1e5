// The default font's memo (FontMemo.h).
#include "shell/FontMemo.h"

#include "host/dos/dos.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// A memo is one line; anything longer is not ours.
constexpr size_t kLongestMemo = 4096;

bool IsRegularFile(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string Qv_ReadFontMemo(const char *memoPath) {
  if (!memoPath || !memoPath[0]) return {};
  std::ifstream memo(memoPath);
  std::string file;
  if (!memo || !std::getline(memo, file) || file.size() > kLongestMemo) return {};
  // Only an absolute path to a regular file: a folder or a pipe would not
  // open as a font, or would make the start wait.
  if (file.empty() || file[0] != '/' || !IsRegularFile(file)) return {};
  return file;
}

bool Qv_WriteFontMemo(const char *memoPath, const std::string &fontFile) {
  if (!memoPath || !memoPath[0] || fontFile.empty() || fontFile.size() > kLongestMemo) return false;
  const std::string memo = fontFile + '\n';
  return Qv_ReplaceFileContents(memoPath, memo.data(), memo.size()) != 0;
}
