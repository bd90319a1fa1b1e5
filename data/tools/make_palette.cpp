// Writes a swatch file from its readable source: the build turns
// data/Palettes/<name>.palette into data/Palettes/<name>.rgb32f.
//
// Source: '#' starts a comment line, blank lines are skipped; every other
// line is one swatch, either "#RRGGBB" (bytes, divided by 255) or three
// floats "r g b" (linear, 1.0 = full). At most 258 swatches; the file holds
// all 258 slots, and slots the source leaves out are black.
//
// Swatch file (little-endian): "3BGR", "MCF2", u32 version 1, u32 count,
// then count records of three float32 (red, green, blue).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kSlots = 258;

struct Swatch {
  float r = 0, g = 0, b = 0;
};

bool ParseLine(const std::string &line, Swatch *out) {
  if (line.size() == 7 && line[0] == '#') {
    unsigned value = 0;
    if (std::sscanf(line.c_str() + 1, "%6x", &value) != 1) return false;
    out->r = float((value >> 16) & 0xFF) / 255.0f;
    out->g = float((value >> 8) & 0xFF) / 255.0f;
    out->b = float(value & 0xFF) / 255.0f;
    return true;
  }
  std::istringstream in(line);
  std::string rest;
  return bool(in >> out->r >> out->g >> out->b) && !(in >> rest);
}

void PutWord(std::vector<unsigned char> &bytes, uint32_t word) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(word >> (8 * i)));
}

void PutFloat(std::vector<unsigned char> &bytes, float value) {
  uint32_t word = 0;
  std::memcpy(&word, &value, 4);
  PutWord(bytes, word);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_palette source.palette out.rgb32f\n");
    return 2;
  }
  std::ifstream source(argv[1]);
  if (!source) {
    std::fprintf(stderr, "make_palette: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<Swatch> swatches;
  std::string line;
  for (int number = 1; std::getline(source, line); ++number) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    line = line.substr(start, line.find_last_not_of(" \t\r") - start + 1);
    if (line[0] == '#' && line.size() != 7) continue;
    if (line[0] == '#' && line.find(' ') != std::string::npos) continue;
    Swatch swatch;
    if (!ParseLine(line, &swatch) || swatches.size() == kSlots) {
      std::fprintf(stderr, "%s:%d: not a swatch, or more than %zu\n", argv[1], number, kSlots);
      return 1;
    }
    swatches.push_back(swatch);
  }
  swatches.resize(kSlots);
  std::vector<unsigned char> bytes;
  PutWord(bytes, 0x52474233);
  PutWord(bytes, 0x3246434D);
  PutWord(bytes, 1);
  PutWord(bytes, kSlots);
  for (const Swatch &s : swatches) {
    PutFloat(bytes, s.r);
    PutFloat(bytes, s.g);
    PutFloat(bytes, s.b);
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "make_palette: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
