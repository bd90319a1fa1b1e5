// The native layered format: layered 8-bit and float images survive a save
// and a reload exactly, with every kind of directory, the layer settings
// and the mode's stored setting.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "Qv/main.h"
#include "Vls/lib/record/image.h"
#include "qvio/VellichromeQVIO.h"
#include "qvio/native_testutil.h"
#include "qvio/vls_format.h"
#include "qvio/vls_record.h"
#include "modes/PosterizeMode.h"

namespace {

using nativetest::NativeFixture;
using nativetest::Pattern;
using nativetest::Scene;
using Native = NativeFixture;

// The list ends in a node without a successor, which is no layer. A node counts only while ln_Succ
// is set, so an empty list or an index past the end gives nullptr. The cast relies on the list
// node lying at the start of the buffer.
QVIO_ImageBuffer *LayerAt(const QVIO_ImageBuffer *parent, int index) {
  Node *n = parent->layers.lh_Head;
  for (int i = 0; n && n->ln_Succ && i < index; ++i) n = n->ln_Succ;
  return n && n->ln_Succ ? reinterpret_cast<QVIO_ImageBuffer *>(n) : nullptr;
}

// Channel c of pixel (x, y) of a loaded buffer, as a float.
float At(const QVIO_ImageBuffer *b, int c, ULONG x, ULONG y) {
  // bytes_per_row counts bytes, so the float planes divide the offset by 4 to get an index. A type
  // not listed here falls through to -1.
  const uint64_t at = uint64_t(y) * b->bytes_per_row;
  switch (b->type) {
    case QVIO_BUF_GREY8: return b->grey[at + x];
    case QVIO_BUF_RGB8PLANAR: return (c == 0 ? b->red : c == 1 ? b->green : b->blue)[at + x];
    case QVIO_BUF_FLOAT: return b->fsingle[at / 4 + x];
    case QVIO_BUF_RGBFLOAT: return (c == 0 ? b->fred : c == 1 ? b->fgreen : b->fblue)[at / 4 + x];
  }
  return -1;
}

// Every pixel of the buffer equals plane number `plane`'s pattern.
void ExpectPattern(const QVIO_ImageBuffer *b, int plane, ULONG w, ULONG h, int channels, bool isFloat,
                   const char *what) {
  // A failed ASSERT leaves this helper only; the calling test goes on. A missing mask or attached
  // image is reported here under its name.
  ASSERT_NE(b, nullptr) << what;
  ASSERT_EQ(b->width, w) << what;
  ASSERT_EQ(b->height, h) << what;
  // Mismatches are counted and reported once, as a 37 x 23 image of three channels alone has 2553
  // values to compare.
  int wrong = 0;
  for (int c = 0; c < channels; ++c)
    for (ULONG y = 0; y < h; ++y)
      for (ULONG x = 0; x < w; ++x) wrong += At(b, c, x, y) != Pattern(plane, c, x, y, isFloat);
  EXPECT_EQ(wrong, 0) << what;
}

// The parameter is true for float images and false for 8-bit ones.
class NativeRoundTrip : public NativeFixture, public ::testing::WithParamInterface<bool> {};

// Each plane has a pattern number of its own (0 for the base, 2 to 7 for the rest), and the parts
// differ in size, so a directory attached to the wrong parent or in the wrong role fails by size
// or by content.
TEST_P(NativeRoundTrip, LayeredImageSurvivesExactly) {
  const bool isFloat = GetParam();
  Scene scene = nativetest::BuildScene(isFloat, 37, 23);
  ASSERT_TRUE(scene.image && scene.paint && scene.imageLayer && scene.nested && scene.alpha && scene.secondary);
  const std::string path = Path("layered.vls");
  ASSERT_EQ(nativetest::SaveNative(scene.image, path), QVIO_OK);
  // The scene is gone before the file is read, so what is checked below can come only from the
  // file.
  nativetest::DisposeScene(scene);

  ULONG rc = 0;
  QVIO_ImageBuffer *b = QVIO_AutoLoadBufferA(path.c_str(), QVIO_LOAD_QUIET, &rc, nullptr);
  ASSERT_NE(b, nullptr) << rc;
  EXPECT_STREQ(b->header->loader_name, "Vellichrome");
  EXPECT_EQ(b->type, isFloat ? QVIO_BUF_RGBFLOAT : QVIO_BUF_RGB8PLANAR);
  ExpectPattern(b, 0, 37, 23, 3, isFloat, "base: the planes beneath the layers");

  QVIO_ImageBuffer *paint = LayerAt(b, 0);
  QVIO_ImageBuffer *imageLayer = LayerAt(b, 1);
  ASSERT_TRUE(paint && imageLayer);
  // The image has exactly two layers of its own; the nested one must appear under the image layer
  // and not in this list.
  EXPECT_EQ(LayerAt(b, 2), nullptr);
  EXPECT_EQ(paint->layer_kind, 1u);
  ExpectPattern(paint, 2, 37, 23, 1, isFloat, "paint layer coverage");
  EXPECT_EQ(imageLayer->layer_kind, 2u);
  ExpectPattern(imageLayer, 3, 19, 13, 3, isFloat, "image layer pixels");
  ExpectPattern(imageLayer->mask, 4, 19, 13, 1, isFloat, "image layer mask");
  ExpectPattern(imageLayer->attached, 6, 6, 5, 3, isFloat, "image layer's alpha image");
  QVIO_ImageBuffer *nested = LayerAt(imageLayer, 0);
  ExpectPattern(nested, 5, 19, 13, 1, isFloat, "nested paint layer");
  ExpectPattern(nested->attached2, 7, 4, 7, 3, isFloat, "nested layer's secondary image");

  // The paint layer's settings, each at its descriptor word.
  const ULONG *d = paint->descriptor.words;
  EXPECT_EQ(d[QVIO_LD_Type1 + 2], qvio::vls::kKindPaintLayer);
  EXPECT_EQ(d[QVIO_LD_Type1 + 3], 0u);
  EXPECT_EQ(d[QVIO_LD_Colour + 2], 0x001E140Au);
  // The word holds the float's bits, and 1.25 has an exact binary form, so plain equality is
  // right.
  EXPECT_EQ(Qv_ULONGToFloat(d[QVIO_LD_FColour + 3]), 1.25f);
  // Two 16-bit settings share each opacity word. Here the low half is 256 and the high half 100,
  // so the whole word is 0x00640100.
  EXPECT_EQ(d[QVIO_LD_OpacityData] & 0xFFFF, 256u);          // overall opacity untouched
  EXPECT_EQ(d[QVIO_LD_OpacityData] >> 16, 100u);             // red
  EXPECT_EQ(d[QVIO_LD_OpacityData + 4] >> 16, 7u);           // shadows
  EXPECT_EQ(d[QVIO_LD_Vignette + 1], 40u);
  Qv_ImagePos pos;
  UBYTE stored[QV_IMAGEPOS_STORED_SIZE];
  // The position lies in the descriptor in its stored byte form, so it is copied out and parsed
  // instead of being read as words.
  std::memcpy(stored, &d[QVIO_LD_Placements + 2], sizeof stored);
  ASSERT_TRUE(Qv_ReadImagePos(stored, sizeof stored, &pos));
  EXPECT_EQ(pos.x, 5);
  EXPECT_EQ(pos.y, -3);
  const ULONG mode = d[QVIO_LD_ModeObject];
  // The word is the handle of an object made during the load, with 0 for no mode. The calls below
  // need a real one, so the test stops here without it.
  ASSERT_NE(mode, 0u);
  EXPECT_EQ(Qv_GetObjectClassID(mode), 0x803u);  // PosterizeMode
  EXPECT_EQ(Qv_DoMethod(mode, Qv_GetPosterizeShift), ULONG(nativetest::kSceneShift));
  EXPECT_EQ(imageLayer->descriptor.words[QVIO_LD_Type1 + 2], qvio::vls::kKindImageLayer);
  QVIO_FreeBuffer(b);
}

// The names make the two runs appear as EightBit and Float in place of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Depths, NativeRoundTrip, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Float" : "EightBit"; });

TEST_F(Native, CompressionsPreviewAndConcurrentLoads) {
  Scene scene = nativetest::BuildScene(false, 200, 100);
  ASSERT_TRUE(scene.image);
  const ULONG saver = Qv_CreateObject("VellichromeQVIO");
  for (ULONG compression : {QVIO_VLS_COMPRESS_PACKBITS, QVIO_VLS_COMPRESS_DEFLATE}) {
    // The setter answers with the value it kept, which shows that the object accepted this
    // compression.
    EXPECT_EQ(Qv_DoMethod(saver, Qv_SetQVIOFlags, compression), compression);
    // The file name carries the constant's value. The preview and the threaded loads below open
    // c2.vls, so one of the two constants has to be 2.
    const std::string path = Path("c" + std::to_string(compression) + ".vls");
    QVIO_ImageBuffer buffer{};
    QVIO_Header header{};
    header.buffer = &buffer;
    // The buffer is only a carrier: its own planes stay null, and the pixels come from
    // source_image. Both structures live on the stack and are not passed to QVIO_FreeBuffer.
    buffer.source_image = scene.image;
    buffer.height = 100;
    ASSERT_EQ(QVIO_SaveBufferA(&header, path.c_str(), "Vellichrome", saver, nullptr), QVIO_OK);
    ULONG rc = 0;
    QVIO_ImageBuffer *b = QVIO_AutoLoadBufferA(path.c_str(), QVIO_LOAD_QUIET, &rc, nullptr);
    ASSERT_NE(b, nullptr);
    ExpectPattern(b, 0, 200, 100, 3, false, "compressed base");
    ExpectPattern(LayerAt(b, 0), 2, 200, 100, 1, false, "compressed paint layer");
    QVIO_FreeBuffer(b);
  }
  // A new object starts with the compression chosen last.
  const ULONG next = Qv_CreateObject("VellichromeQVIO");
  EXPECT_EQ(Qv_DoMethod(next, Qv_SetQVIOFlags, 9), 0u);  // out of range: none
  Qv_DisposeObject(next);
  Qv_DisposeObject(saver);

  // The preview of a 200 x 100 image is 64 x 32.
  const std::string path = Path("c2.vls");
  ULONG rc = 0, fullW = 0;
  const TagItem tags[] = {{QVIOA_FullWidth, reinterpret_cast<IPTR>(&fullW)}, {QvTAG_Done, 0}};
  QVIO_ImageBuffer *preview = QVIO_AutoLoadBufferA(path.c_str(), QVIO_LOAD_QUIET | QVIO_LOAD_PREVIEW, &rc, tags);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->width, 64u);
  EXPECT_EQ(preview->height, 32u);
  EXPECT_EQ(fullW, 200u);
  QVIO_FreeBuffer(preview);

  // Loads on several threads at once keep to their own buffers.
  std::vector<std::thread> threads;
  // One int for each thread: the elements of a vector<bool> share words, so threads writing
  // neighbouring ones would race.
  std::vector<int> ok(4, 0);
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop changes it while the threads run; path and ok are
    // shared by reference and outlive them.
    threads.emplace_back([&, t] {
      ULONG result = 0;
      QVIO_ImageBuffer *b = QVIO_AutoLoadBufferA(path.c_str(), QVIO_LOAD_QUIET, &result, nullptr);
      ok[t] = b && b->width == 200 && LayerAt(b, 1) && b->red[5] == UBYTE(Pattern(0, 0, 5, 0, false));
      QVIO_FreeBuffer(b);
    });
  }
  // The results may be read only after every thread has ended, and the checking is left to this
  // thread.
  for (auto &t : threads) t.join();
  EXPECT_EQ(ok, std::vector<int>(4, 1));
  nativetest::DisposeScene(scene);
}

TEST_F(Native, PreviewFitsTheThumbnailKeepingTheAspect) {
  // The smaller of 64 / w and 48 / h scales both sides. For 100 x 400 these are 0.64 and 0.12,
  // giving 12 x 48. For 1000 x 1 the height would come to 0.064 and is held at 1.
  const struct {
    ULONG w, h, tw, th;
  } cases[] = {{200, 100, 64, 32}, {100, 400, 12, 48}, {64, 48, 64, 48}, {1000, 1, 64, 1}, {1, 1000, 1, 48}};
  for (const auto &c : cases) {
    ULONG w = 0, h = 0;
    qvio::vls::PreviewSize(c.w, c.h, 64, 48, &w, &h);
    EXPECT_EQ(w, c.tw) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.th) << c.w << "x" << c.h;
  }
}

TEST_F(Native, RecordsAreBoundedAndModesMustBeRegistered) {
  const std::vector<UBYTE> shortRecord = qvio::vls::ShortRecord(qvio::vls::kKindAlpha, 3);
  ASSERT_EQ(shortRecord.size(), qvio::vls::kShortRecordSize);
  EXPECT_EQ(std::vector<UBYTE>(shortRecord.end() - 8, shortRecord.end()), std::vector<UBYTE>(8, 0));  // the end entry
  qvio::vls::LayerSettings settings;
  settings.opacity[0] = 256;
  settings.mode_text = "PosterizeMode\n{\n\tQv_SetPosterizeShift,\t2,\n}\n";
  const std::vector<UBYTE> full = qvio::vls::FullRecord(qvio::vls::kKindPaintLayer, 4, settings);
  // Every prefix parses without reading past its end (checked by the sanitizer).
  for (size_t n = 0; n <= full.size(); ++n) {
    // The copy makes the memory end at exactly n bytes. Parsing a part of `full` in place would
    // hide an overrun, since the bytes behind it are valid too.
    std::vector<UBYTE> prefix(full.begin(), full.begin() + n);
    QVIOLayerDescriptor d;
    qvio::vls::ParsedRecord parsed;
    const bool ok = qvio::vls::ParseLayerRecord(prefix.data(), prefix.size(), &d, &parsed);
    // The fixed head is all that parsing requires: a record cut among its later entries still
    // returns true, so success alone does not mean that the record was complete.
    EXPECT_EQ(ok, n >= qvio::vls::kHeadSize) << n;
    if (n == full.size()) {
      EXPECT_EQ(parsed.kind, qvio::vls::kKindPaintLayer);
      EXPECT_EQ(parsed.index, 4u);
      EXPECT_EQ(parsed.mode_text, settings.mode_text);
      EXPECT_EQ(d.words[QVIO_LD_OpacityData] & 0xFFFF, 256u);
    }
  }
  // Only a registered mode class is made; nothing is loaded from a library.
  const struct {
    // The refused texts name an unknown class, name a class that is no mode, hold two objects, use
    // a method that is not taken from a file, or end inside a quoted string.
    const char *text;
    bool made;
  } modes[] = {
      {"PosterizeMode\n{\n\tQv_SetPosterizeShift,\t2,\n}\n", true},
      {"UnheardOfMode\n{\n}\n", false},
      {"Text\n{\n}\n", false},
      {"PosterizeMode\n{\n}\nPosterizeMode\n{\n}\n", false},
      {"PosterizeMode\n{\n\tQv_Text,\thello,\n}\n", false},
      {"PosterizeMode\n{\n\tQv_SetPosterizeShift,\t\"12\n", false},
  };
  for (const auto &m : modes) {
    // A refused text gives 0. An object that is made belongs to the caller, who disposes of it
    // below.
    const ULONG object = qvio::vls::CreateModeObject(m.text);
    EXPECT_EQ(object != 0, m.made) << m.text;
    if (object) {
      EXPECT_EQ(Qv_DoMethod(object, Qv_GetPosterizeShift), 2u);
    }
    Qv_DisposeObject(object);
  }
}

// A layered file cut short is never a whole, good load: it is refused, or
// what could be read comes with the word that the file is damaged. The
// cuts that end inside the last directory's record left its layer out
// without a word, and a save then lost the layer for good.
TEST_F(Native, AFileCutShortIsNeverAWholeGoodLoad) {
  Scene scene = nativetest::BuildScene(false, 37, 23);
  ASSERT_TRUE(scene.image);
  const std::string path = Path("layered.vls");
  ASSERT_EQ(nativetest::SaveNative(scene.image, path), QVIO_OK);
  nativetest::DisposeScene(scene);
  std::ifstream in(path, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With more than 1024 bytes, taking off up to 512 leaves over half the file, so no cut length
  // wraps below zero or comes out empty.
  ASSERT_GT(whole.size(), 1024u);
  std::vector<size_t> cuts{whole.size() / 2, whole.size() * 3 / 4};
  // Every length from 1 to 512 bytes short is tried, so the cuts fall at each byte of the file's
  // end and not just between its parts.
  for (size_t missing = 1; missing <= 512; ++missing) cuts.push_back(whole.size() - missing);
  const std::string cut = Path("cut.vls");
  for (size_t kept : cuts) {
    // The stream is a temporary that closes at the end of this statement, so the shortened file is
    // complete on disk before it is loaded.
    std::ofstream(cut, std::ios::binary | std::ios::trunc).write(whole.data(), std::streamsize(kept));
    ULONG rc = 0;
    QVIO_ImageBuffer *b = QVIO_AutoLoadBufferA(cut.c_str(), QVIO_LOAD_QUIET, &rc, nullptr);
    // Two outcomes pass: no buffer with any error code, or a buffer with QVIO_DAMAGED. A buffer
    // with another error code fails on the next line.
    EXPECT_NE(rc, ULONG(QVIO_OK)) << "cut to " << kept << " of " << whole.size() << " bytes";
    if (b) EXPECT_EQ(rc, ULONG(QVIO_DAMAGED)) << "cut to " << kept;
    QVIO_FreeBuffer(b);
  }
}

TEST_F(Native, SaveFailuresLeaveNothingBehind) {
  Scene scene = nativetest::BuildScene(false, 8, 8);
  ASSERT_TRUE(scene.image);
  // The parent folder does not exist; the save has to report that and must not create it.
  EXPECT_EQ(nativetest::SaveNative(scene.image, Path("missing/folder/x.vls")), QVIO_CANTOPEN);
  const std::string path = Path("keep.vls");
  {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    std::fputs("precious", f);
    std::fclose(f);
  }
  // A file of other contents already stands at this path, so the save must replace it and still
  // succeed.
  ASSERT_EQ(nativetest::SaveNative(scene.image, path), QVIO_OK);
  // Only keep.vls may be in the folder: a leftover temporary file, or a folder made by the failed
  // save, would raise the count above 1.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
  nativetest::DisposeScene(scene);
}

}  // namespace
