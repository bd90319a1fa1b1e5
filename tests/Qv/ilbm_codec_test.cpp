// The ILBM reader and writer: plane row sizes, ByteRun1, chunk walking,
// files made by netpbm's ppmtoilbm (tests/data/ilbm/make_fixtures.sh),
// damaged files refused, and our writer's files read back by ilbmtoppm.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Qv/ILBMCodec.h"

namespace {

using qv::ilbm::Picture;

std::vector<uint8_t> Fixture(const char *name) {
  const char *root = std::getenv("VC_TEST_DATA");
  std::ifstream in(std::string(root ? root : "tests/data") + "/ilbm/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The palette index of pixel (x, y), from the planes.
unsigned IndexAt(const Picture &p, unsigned x, unsigned y) {
  unsigned index = 0;
  for (unsigned k = 0; k < p.header.planes; ++k) {
    const uint8_t byte = p.planes[(size_t{k} * p.header.height + y) * p.rowBytes + x / 8];
    if (byte & (0x80 >> (x & 7))) index |= 1u << k;
  }
  return index;
}

uint32_t ColourAt(const Picture &p, unsigned x, unsigned y) {
  const unsigned i = IndexAt(p, x, y);
  return uint32_t{p.palette[3 * i]} << 16 | uint32_t{p.palette[3 * i + 1]} << 8 | p.palette[3 * i + 2];
}

TEST(IlbmCodec, PlaneRowsAreWholeWords) {
  const struct { unsigned width; size_t bytes; } cases[] = {{1, 2}, {16, 2}, {17, 4}, {32, 4}, {33, 6}, {48, 6}};
  for (const auto &c : cases) EXPECT_EQ(qv::ilbm::RowBytes(c.width), c.bytes) << c.width;
}

TEST(IlbmCodec, ByteRun1RunsAndLiterals) {
  struct Case {
    std::vector<uint8_t> code;
    size_t count;
    bool ok;
    std::vector<uint8_t> out;
  };
  const Case cases[] = {
      {{0xFF, 0x20}, 2, true, {0x20, 0x20}},             // -1: the next byte twice
      {{0x80, 0x02, 1, 2, 3}, 3, true, {1, 2, 3}},        // -128 skipped, then three literals
      {{0xFE, 7, 0x00, 9}, 4, true, {7, 7, 7, 9}},
      {{0xFD, 7}, 2, false, {}},                          // a run of 4 past a row of 2
      {{0x03, 1, 2}, 4, false, {}},                       // literals cut off by the end
      {{}, 1, false, {}},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> out(c.count, 0xEE);
    const uint8_t *src = c.code.data();
    const bool ok = qv::ilbm::DecodeByteRun1(&src, c.code.data() + c.code.size(), out.data(), c.count);
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(out, c.out);
    }
  }
}

// Every row of bytes comes back from its own encoding, whatever its runs.
TEST(IlbmCodec, ByteRun1EncodingRoundTrips) {
  std::vector<uint8_t> row(300);
  for (size_t i = 0; i < row.size(); ++i) row[i] = i < 140 ? 5 : i < 200 ? static_cast<uint8_t>(i) : (i % 3 ? 1 : 2);
  for (size_t length : {size_t{1}, size_t{2}, size_t{3}, size_t{129}, size_t{300}}) {
    std::vector<uint8_t> code;
    qv::ilbm::EncodeByteRun1(row.data(), length, code);
    std::vector<uint8_t> out(length);
    const uint8_t *src = code.data();
    ASSERT_TRUE(qv::ilbm::DecodeByteRun1(&src, code.data() + code.size(), out.data(), length));
    EXPECT_EQ(src, code.data() + code.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), row.begin())) << length;
  }
}

TEST(IlbmCodec, ReadsPicturesMadeByNetpbm) {
  Picture p;
  std::string error;
  const std::vector<uint8_t> four = Fixture("four_colours_17x3.iff");
  ASSERT_TRUE(qv::ilbm::Read(four.data(), four.size(), p, &error)) << error;
  EXPECT_EQ(p.header.width, 17);
  EXPECT_EQ(p.header.height, 3);
  EXPECT_EQ(p.rowBytes, 4u);
  // The pattern of make_fixtures.sh: colour (x / 4 + y) % 4 of red, green,
  // blue, white.
  const uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  for (unsigned y = 0; y < 3; ++y) {
    for (unsigned x = 0; x < 17; ++x) EXPECT_EQ(ColourAt(p, x, y), colours[(x / 4 + y) % 4]) << x << "," << y;
  }
  const std::vector<uint8_t> plain = Fixture("plain_16x2.iff");
  ASSERT_TRUE(qv::ilbm::Read(plain.data(), plain.size(), p, &error)) << error;
  EXPECT_EQ(p.header.compression, qv::ilbm::kNone);
  for (unsigned y = 0; y < 2; ++y) {
    for (unsigned x = 0; x < 16; ++x) EXPECT_EQ(ColourAt(p, x, y), (x + y) % 3 == 0 ? 0u : 0xFFFFFFu);
  }
}

TEST(IlbmCodec, DamagedFilesAreRefused) {
  for (const char *name : {"bad_truncated.iff", "bad_nine_planes.iff", "bad_body_first.iff", "bad_run_past_row.iff"}) {
    const std::vector<uint8_t> data = Fixture(name);
    ASSERT_FALSE(data.empty()) << name;
    Picture p;
    std::string error;
    EXPECT_FALSE(qv::ilbm::Read(data.data(), data.size(), p, &error)) << name;
    EXPECT_FALSE(error.empty()) << name;
    // Every shorter piece of a damaged file is refused as well, and read
    // within bounds (the address sanitizer watches).
    for (size_t cut = 0; cut < data.size(); cut += 7) EXPECT_FALSE(qv::ilbm::Read(data.data(), cut, p, nullptr));
  }
  const uint8_t notForm[] = {'F', 'O', 'R', 'X', 0, 0, 0, 4, 'I', 'L', 'B', 'M'};
  Picture p;
  EXPECT_FALSE(qv::ilbm::Read(notForm, sizeof notForm, p, nullptr));
}

// A written picture, with an odd unknown chunk slipped in before its body
// (the pad byte after it must be passed over) and a CMAP shorter than the
// planes call for.
TEST(IlbmCodec, WrittenPicturesReadBackWithOddChunks) {
  const unsigned width = 21, height = 5, planes = 3;
  std::vector<uint8_t> pixels(width * height);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 7 / 5) % 8);
  std::vector<uint8_t> palette(3 * 8);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 10);
  std::vector<uint8_t> file = qv::ilbm::Write(width, height, planes, pixels.data(), palette.data(), true);
  // Insert "ANNO" with 3 bytes and its pad byte at the first chunk.
  const uint8_t anno[] = {'A', 'N', 'N', 'O', 0, 0, 0, 3, 'a', 'b', 'c', 0};
  file.insert(file.begin() + 12, anno, anno + sizeof anno);
  Picture p;
  std::string error;
  ASSERT_TRUE(qv::ilbm::Read(file.data(), file.size(), p, &error)) << error;
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) EXPECT_EQ(IndexAt(p, x, y), pixels[y * width + x]);
  }
  EXPECT_EQ(p.palette, palette);
}

// ilbmtoppm, a reader no one here wrote, reads what our writer makes.
TEST(IlbmCodec, NetpbmReadsOurFiles) {
  if (std::system("command -v ilbmtoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "netpbm is not installed";
  const unsigned width = 5, height = 2;
  const uint8_t pixels[] = {0, 1, 2, 3, 0, 3, 2, 1, 0, 3};
  const uint8_t palette[] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 10, 20, 30};
  const std::vector<uint8_t> file = qv::ilbm::Write(width, height, 2, pixels, palette, true);
  char path[] = "/tmp/vc_ilbm_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
  close(fd);
  const std::string command = std::string("ilbmtoppm ") + path + " 2>/dev/null | pnmtoplainpnm 2>/dev/null";
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char magic[3] = {};
  int w = 0, h = 0, maxval = 0;
  ASSERT_EQ(std::fscanf(pipe, "%2s %d %d %d", magic, &w, &h, &maxval), 4);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 2);
  for (unsigned i = 0; i < width * height; ++i) {
    int r = 0, g = 0, b = 0;
    ASSERT_EQ(std::fscanf(pipe, "%d %d %d", &r, &g, &b), 3);
    const uint8_t *c = palette + 3 * pixels[i];
    EXPECT_EQ(r * 255 / maxval, c[0]) << i;
    EXPECT_EQ(g * 255 / maxval, c[1]) << i;
    EXPECT_EQ(b * 255 / maxval, c[2]) << i;
  }
  pclose(pipe);
  unlink(path);
}

}  // namespace
