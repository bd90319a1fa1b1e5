// Whole files as byte strings, for tests that compare or damage files.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace testfiles {

// The whole file; empty when it cannot be read.
inline std::string ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace testfiles
