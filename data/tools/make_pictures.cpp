// Turns the readable picture sources of data/pictures/ into the IFF ILBM
// files the toolkit reads (data/Images/...).
//
//   make_pictures <source.pic> <output file>
//
// A source is a text file:
//
//   # comment
//   size 16 16
//   colour . c8d0d4      one line per palette entry, in palette order:
//   colour k 000000      the character that stands for it and its RRGGBB
//   pixels
//   ....kkkk........     one line of `width` characters per row
//
// Colour 0 is the background (the toolkit draws it in the window's colour
// unless the picture is 48 x 48). The picture gets the fewest planes that
// hold its colours and is written ByteRun1-coded.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Qv/ILBMCodec.h"

namespace {

[[noreturn]] void Die(const std::string &source, int line, const std::string &reason) {
  std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), line, reason.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_pictures <source.pic> <output>\n");
    return 2;
  }
  const std::string source = argv[1];
  std::ifstream in(source);
  if (!in) Die(source, 0, "cannot be read");
  unsigned width = 0, height = 0;
  std::map<char, unsigned> index;
  std::vector<uint8_t> palette;
  std::vector<uint8_t> pixels;
  bool inPixels = false;
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (inPixels) {
      if (text.empty()) continue;
      if (text.size() != width) Die(source, line, "a row must have exactly `width` characters");
      for (char c : text) {
        auto found = index.find(c);
        if (found == index.end()) Die(source, line, std::string("no colour for '") + c + "'");
        pixels.push_back(static_cast<uint8_t>(found->second));
      }
      continue;
    }
    if (text.empty() || text[0] == '#') continue;
    std::istringstream words(text);
    std::string keyword;
    words >> keyword;
    if (keyword == "size") {
      words >> width >> height;
      if (!words || width == 0 || height == 0 || width > 1024 || height > 1024) Die(source, line, "bad size");
    } else if (keyword == "colour") {
      std::string symbol, hex;
      words >> symbol >> hex;
      if (symbol.size() != 1 || hex.size() != 6 || index.count(symbol[0])) Die(source, line, "bad colour line");
      const unsigned long rgb = std::strtoul(hex.c_str(), nullptr, 16);
      index[symbol[0]] = static_cast<unsigned>(palette.size() / 3);
      palette.push_back(static_cast<uint8_t>(rgb >> 16));
      palette.push_back(static_cast<uint8_t>(rgb >> 8));
      palette.push_back(static_cast<uint8_t>(rgb));
    } else if (keyword == "pixels") {
      inPixels = true;
    } else {
      Die(source, line, "unknown keyword " + keyword);
    }
  }
  const unsigned colours = static_cast<unsigned>(palette.size() / 3);
  if (!width || colours == 0 || colours > 256) Die(source, 0, "needs a size and 1 to 256 colours");
  if (pixels.size() != size_t{width} * height) Die(source, 0, "needs `height` rows of pixels");
  unsigned planes = 1;
  while ((1u << planes) < colours) ++planes;
  palette.resize(3 * (size_t{1} << planes), 0);
  const std::vector<uint8_t> file = qv::ilbm::Write(width, height, planes, pixels.data(), palette.data(), true);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char *>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out) Die(argv[2], 0, "cannot be written");
  return 0;
}
