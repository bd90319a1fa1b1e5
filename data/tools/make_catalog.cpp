// make_catalog: turns the readable catalog source into the scrambled
// catalog file the program reads.
//
//   make_catalog <source.txt> <output.etf> [identifier]
//
// The source format is described with Qv_ParseCatalogSource and the file
// layout and byte step with Qv/CatalogFormat.h, whose code this tool shares
// with the program's reader so that both always agree. The base name stored
// in the header is the output's own file name, as the reader expects.
//
// The file is written beside the output under a temporary name and renamed
// over it, so two builds writing the same catalog at once never leave a
// half-written file behind.
#include "Qv/CatalogFormat.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool ReadWholeFile(const std::string &path, std::string &text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteReplacing(const std::string &path, const std::vector<unsigned char> &bytes) {
  std::string temporary = path + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

std::string BaseName(const std::string &path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: make_catalog <source.txt> <output.etf> [identifier]\n";
    return 2;
  }
  const std::string source = argv[1];
  const std::string output = argv[2];
  const char *identifier = argc == 4 ? argv[3] : "";

  std::string text;
  if (!ReadWholeFile(source, text)) {
    std::cerr << source << ": cannot be read\n";
    return 1;
  }
  Qv_CatalogContents contents;
  std::string error;
  if (!Qv_ParseCatalogSource(text, contents.strings, &error)) {
    std::cerr << source << ": " << error << "\n";
    return 1;
  }
  std::vector<UBYTE> file;
  if (!Qv_BuildCatalogFile(BaseName(output).c_str(), identifier, contents, file, &error)) {
    std::cerr << output << ": " << error << "\n";
    return 1;
  }
  if (!WriteReplacing(output, file)) {
    std::cerr << output << ": cannot be written\n";
    return 1;
  }
  return 0;
}
