// FLXQVIO and the FLX codec. No outside program writes FLX: the files here
// are built byte by byte from the format's description and decoded by hand.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Qv/main.h"
#include "format_testutil.h"
#include "qvio/flx_codec.h"

namespace {

using namespace formattest;
using Bytes = std::vector<UBYTE>;

class FLX : public FormatFixture {};

TEST(FLXLines, PackIntoRunsAndLiteralsAndBack) {
  const struct {
    const char *what;
    Bytes line, packed;
  } cases[] = {
      {"130 equal bytes", Bytes(130, 7), {0x80, 7, 0x00, 7}},
      {"A A B B B", {1, 1, 2, 2, 2}, {0x01, 1, 1, 0xFE, 2}},
      {"one equal pair", {1, 2, 2, 3}, {0x03, 1, 2, 2, 3}},
      {"a single byte", {9}, {0x00, 9}},
  };
  for (const auto &c : cases) {
    Bytes out(c.line.size() * 2 + 2);
    out.resize(FlxEncodeLine(out.data(), c.line.data(), c.line.size(), 1));
    EXPECT_EQ(out, c.packed) << c.what;
    Bytes back(c.line.size());
    EXPECT_EQ(FlxDecodeLine(c.packed.data(), c.packed.size(), back.data(), back.size(), 1, false), c.packed.size());
    EXPECT_EQ(back, c.line) << c.what;
  }
  // A run of two (-1) is read although never written; a packet past the
  // line's end fails it; a zero run leaves a difference line alone.
  Bytes line(3, 5);
  const Bytes twoAndOne = {0xFF, 4, 0x00, 6};
  EXPECT_EQ(FlxDecodeLine(twoAndOne.data(), 4, line.data(), 3, 1, false), 4u);
  EXPECT_EQ(line, (Bytes{4, 4, 6}));
  const Bytes tooLong = {0xFD, 1};
  EXPECT_EQ(FlxDecodeLine(tooLong.data(), 2, line.data(), 3, 1, false), 0u);
  const Bytes zeroRun = {0xFE, 0};
  EXPECT_EQ(FlxDecodeLine(zeroRun.data(), 2, line.data(), 3, 1, true), 2u);
  EXPECT_EQ(line, (Bytes{4, 4, 6}));
}

void Be(Bytes &b, ULONG v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(UBYTE(v >> (8 * i)));
}
void Chunk(Bytes &b, const char *id, const Bytes &data) {
  b.insert(b.end(), id, id + 4);
  Be(b, ULONG(data.size()), 4);
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) b.push_back(0);
}
Bytes Layer(ULONG slot, ULONG method, ULONG bytesPerSample) {
  Bytes lyhd;
  Be(lyhd, bytesPerSample == 1 ? 0 : 1, 2), Be(lyhd, slot, 2), Be(lyhd, bytesPerSample, 2), Be(lyhd, method, 2);
  Be(lyhd, 0, 4), Be(lyhd, 0x3F800000, 4), Be(lyhd, 0x3F800000, 4);
  return lyhd;
}
// A file of one frame with the 28-byte header (16-bit width and height).
// Layers are (slot, packed data); data of the plane's full size is raw,
// anything else packed by rows.
Bytes File(ULONG w, ULONG h, ULONG bytesPerSample, const std::vector<std::pair<ULONG, Bytes>> &rawLayers,
           bool junk = false) {
  Bytes fphd, body;
  Be(fphd, w, 2), Be(fphd, h, 2), Be(fphd, ULONG(rawLayers.size()), 2), Be(fphd, 1, 2), Be(fphd, 2, 2);
  Be(fphd, bytesPerSample == 1 ? 0 : 1, 2), Be(fphd, bytesPerSample, 2), Be(fphd, 10, 2);
  Be(fphd, 0x3F800000, 4), Be(fphd, 0, 4), Be(fphd, 0x41F00000, 4);
  body.insert(body.end(), {'F', 'P', 'B', 'M'});
  Chunk(body, "FPHD", fphd);
  if (junk) Chunk(body, "JUNK", {1, 2, 3});
  Bytes count;
  Be(count, ULONG(rawLayers.size()), 2);
  Chunk(body, "FLEX", count);
  for (const auto &[slot, data] : rawLayers) {
    Chunk(body, "LYHD", Layer(slot, data.size() == w * h * bytesPerSample ? 0 : 1, bytesPerSample));
    Chunk(body, "LAYR", data);
  }
  Bytes file = {'F', 'O', 'R', 'M'};
  Be(file, ULONG(body.size()), 4);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

void Write(const std::string &path, const Bytes &b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
}

TEST_F(FLX, AGreyFrameWithAShortHeaderLoadsIntoAllThreeChannels) {
  // 4 x 2, slot 0 packed by rows: a run of four 10s, then the literal
  // 1 2 3 4; an odd-sized chunk of another kind stands before the frame.
  Write(Path("grey.flx"), File(4, 2, 1, {{0, {0xFD, 10, 0x03, 1, 2, 3, 4}}}, true));
  ULONG rc = 0;
  BufferPtr b = Load(Path("grey.flx"), &rc);
  ASSERT_NE(b, nullptr) << rc;
  EXPECT_STREQ(b->header->loader_name, "FLX");
  const int grey[2][4] = {{10, 10, 10, 10}, {1, 2, 3, 4}};
  ExpectPixels(b.get(), 4, 2, [&](int x, int y) { return RGB{grey[y][x], grey[y][x], grey[y][x]}; });
}

TEST_F(FLX, FloatFilesNeedAllThreeColours) {
  Write(Path("two.flx"), File(1, 1, 4, {{1, {0x3F, 0x80, 0, 0}}, {3, {0x3F, 0x80, 0, 0}}}));
  ULONG rc = 0;
  EXPECT_EQ(Load(Path("two.flx"), &rc), nullptr);
  EXPECT_EQ(rc, QVIO_UNKNOWNFORMAT);
  // Another chunk before the header: not an FLX file.
  Bytes moved = File(1, 1, 1, {{0, {5}}});
  moved[12] = 'X';
  Write(Path("moved.flx"), moved);
  EXPECT_EQ(Load(Path("moved.flx"), &rc), nullptr);
}

// A plane can be no larger than its file could fill (a run packet of two
// bytes makes at most 129): a small file declaring huge planes is refused
// before anything is allocated, while a plane packed as tightly as the
// format allows still loads.
TEST_F(FLX, PlanesLargerThanTheFileCouldFillAreRefused) {
  const Bytes runs = [] {
    Bytes b;
    for (int i = 0; i < 60; ++i) b.insert(b.end(), {0x80, 7});  // 60 runs of 129
    return b;
  }();
  Write(Path("tight.flx"), File(60 * 129, 1, 1, {{0, runs}}));
  ULONG rc = 0;
  BufferPtr tight = Load(Path("tight.flx"), &rc);
  ASSERT_NE(tight, nullptr) << rc;
  EXPECT_EQ(PixelAt(tight.get(), 60 * 129 - 1, 0), (RGB{7, 7, 7}));

  // 16384 x 11300 floats: a 740 MB plane from a 114-byte file.
  Write(Path("huge.flx"), File(16384, 11300, 4, {{1, Bytes(16, 0x80)}}));
  EXPECT_EQ(FlxOpenReader(Path("huge.flx").c_str()), nullptr);
  EXPECT_EQ(Load(Path("huge.flx"), &rc), nullptr);
  EXPECT_EQ(rc, QVIO_UNKNOWNFORMAT);
}

// A replacement file that cannot be made is a write error.
TEST_F(FLX, SavingWhereNoFileCanBeMadeIsAWriteError) {
  BufferPtr image = MakeImage(2, 2, [](int x, int y) { return RGB{x, y, 0}; });
  EXPECT_EQ(Save(image.get(), Path("no such folder/s.flx"), "FLX"), QVIO_WRITEERROR);
}

// The layer records of a saved file: slot and method, in file order.
std::vector<std::pair<int, int>> Records(const std::string &bytes) {
  std::vector<std::pair<int, int>> out;
  for (size_t at = bytes.find("LYHD"); at != std::string::npos; at = bytes.find("LYHD", at + 4))
    out.push_back({UBYTE(bytes[at + 8 + 2]) << 8 | UBYTE(bytes[at + 8 + 3]),
                   UBYTE(bytes[at + 8 + 6]) << 8 | UBYTE(bytes[at + 8 + 7])});
  return out;
}

TEST_F(FLX, SavedImagesLoadAgainAndPickTheSmallestPacking) {
  // Red: each row one value (rows pack best); green: vertical stripes
  // (columns pack best); blue: no two neighbours alike (raw).
  auto pixel = [](int x, int y) { return RGB{y * 8, x % 2 ? 200 : 0, (x * 7 + y * 13) % 251}; };
  BufferPtr image = MakeImage(40, 30, [&](int x, int y) {
    const RGB p = pixel(x, y);
    return RGB{p[0], p[1], (p[2] * 97) % 256};
  });
  ASSERT_EQ(Save(image.get(), Path("s.flx"), "FLX"), QVIO_OK);
  std::ifstream in(Path("s.flx"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(UBYTE(bytes[28]) << 8 | UBYTE(bytes[29]), 3);  // layers
  EXPECT_EQ(UBYTE(bytes[30]) << 8 | UBYTE(bytes[31]), 1);  // frames
  EXPECT_EQ(Records(bytes), (std::vector<std::pair<int, int>>{{1, 1}, {2, 3}, {3, 0}}));
  ULONG rc = 0;
  BufferPtr back = Load(Path("s.flx"), &rc);
  ExpectPixels(back.get(), 40, 30, [&](int x, int y) {
    const RGB p = pixel(x, y);
    return RGB{p[0], p[1], (p[2] * 97) % 256};
  });
}

TEST_F(FLX, FloatImagesKeepTheirValuesMostSignificantByteFirst) {
  auto value = [](int x, int y) {
    return std::array<float, 3>{x * 1.5f - y * 0.25f + 0.1f, -3.0f + x, 1e6f * y + x};
  };
  BufferPtr image = MakeFloatImage(5, 4, value);
  ASSERT_EQ(Save(image.get(), Path("f.flx"), "FLX"), QVIO_OK);
  // A one-pixel image is stored raw: its red sample's bits, most
  // significant byte first.
  BufferPtr one = MakeFloatImage(1, 1, value);
  ASSERT_EQ(Save(one.get(), Path("one.flx"), "FLX"), QVIO_OK);
  std::ifstream in(Path("one.flx"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t red = bytes.find("LAYR") + 8;
  const float first = value(0, 0)[0];
  ULONG bits;
  std::memcpy(&bits, &first, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(UBYTE(bytes[red + i]), UBYTE(bits >> (24 - 8 * i))) << i;
  ULONG rc = 0;
  BufferPtr back = Load(Path("f.flx"), &rc);
  ASSERT_NE(back, nullptr) << rc;
  EXPECT_EQ(back->type, QVIO_BUF_RGBFLOAT);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(FloatAt(back.get(), x, y), value(x, y)) << x << "," << y;
}

// Frames through the codec itself: 12 frames of a 2 x 1 plane whose value
// is the frame number, except that frames 3 to 5 repeat frame 2 (unchanged
// layers are left out) - read forwards, backwards and out of range.
TEST_F(FLX, FramesReadInAnyOrder) {
  FlxHeader h{};
  h.width = 2, h.height = 1, h.referenceDistance = 2, h.bytesPerSample = 1, h.keyInterval = 5;
  FlxWriter *w = FlxOpenWriter(Path("anim.flx").c_str(), &h);
  ASSERT_NE(w, nullptr);
  auto valueOf = [](int frame) { return UBYTE(frame >= 3 && frame <= 5 ? 2 : frame * 9); };
  for (int f = 0; f < 12; ++f) {
    const UBYTE row[2] = {valueOf(f), UBYTE(valueOf(f) + 1)};
    const UBYTE *rows[kFlxSlots] = {nullptr, row};
    ASSERT_EQ(w->WriteFrame(w, rows), 1);
  }
  ASSERT_EQ(w->Close(w), 1);
  FlxReader *r = FlxOpenReader(Path("anim.flx").c_str());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->header.frameCount, 12);
  const struct {
    LONG asked;
    int shown;
  } reads[] = {{0, 0}, {4, 4}, {11, 11}, {3, 3}, {20, 11}, {-1, 0}, {7, 7}, {5, 5}};
  for (const auto &read : reads) {
    UBYTE *planes[kFlxSlots] = {};
    ASSERT_EQ(r->ReadFrame(r, planes, read.asked), 1) << read.asked;
    ASSERT_NE(planes[1], nullptr);
    EXPECT_EQ(planes[0], nullptr);
    EXPECT_EQ(planes[1][0], valueOf(read.shown)) << read.asked;
    EXPECT_EQ(planes[1][1], UBYTE(valueOf(read.shown) + 1)) << read.asked;
  }
  EXPECT_EQ(r->Close(r), 1);
}

}  // namespace
