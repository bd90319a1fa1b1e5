// Fuzz targets whose parser opens a file by name: each input is written to
// one file in a private memory-backed folder (a disk is some forty times
// slower), removed at exit.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzfile {

inline std::string &Path() {
  static std::string path;
  return path;
}

inline void Remove() {
  if (Path().empty()) return;
  std::remove(Path().c_str());
  rmdir(Path().substr(0, Path().rfind('/')).c_str());
}

// Makes the folder and the file's name (fileName inside it).
inline void Prepare(const char *tag, const char *fileName) {
  const char *tmp = std::getenv("TMPDIR");
  for (std::string base : {std::string("/dev/shm"), std::string(tmp && tmp[0] == '/' ? tmp : "/tmp")}) {
    std::string folder = base + "/vc-" + tag + "-fuzz-XXXXXX";
    if (access(base.c_str(), W_OK) == 0 && mkdtemp(folder.data())) {
      Path() = folder + "/" + fileName;
      std::atexit(Remove);
      return;
    }
  }
  std::abort();
}

inline bool Write(const uint8_t *data, size_t size) {
  std::FILE *file = std::fopen(Path().c_str(), "wb");
  if (!file) return false;
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

}  // namespace fuzzfile
