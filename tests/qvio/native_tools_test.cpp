// The native format against tools no one here wrote: files written by
// Pillow load, and every directory of our files is read by libtiff's own
// tools and by libvips (Debian packages libtiff-tools, libvips-tools,
// python3-pil; tests/data/qvio/make_fixtures.py made the fixtures).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "qvio/native_testutil.h"

namespace {

using nativetest::NativeFixture;
using nativetest::Pattern;
using NativeTools = NativeFixture;

// Needs VC_TEST_DATA to be set to the test data folder.
std::string Fixture(const char *name) { return std::string(std::getenv("VC_TEST_DATA")) + "/qvio/native/" + name; }

QVIO_ImageBuffer *LayerAt(const QVIO_ImageBuffer *parent, int index) {
  // The list ends in a tail node whose ln_Succ is null, so a node counts as a layer only while it
  // has a successor. With three layers, index 3 stops on the tail and gives null. The cast relies
  // on the node standing at the start of the buffer.
  Node *n = parent->layers.lh_Head;
  for (int i = 0; n && n->ln_Succ && i < index; ++i) n = n->ln_Succ;
  return n && n->ln_Succ ? reinterpret_cast<QVIO_ImageBuffer *>(n) : nullptr;
}

// Runs a command line; its standard output, and its exit status in *status.
std::string RunTool(const std::string &command, int *status) {
  std::string out;
  // The command goes through the shell, so callers quote their paths. The status is the raw one
  // from pclose, where 0 means a normal exit with code 0; -1 here means the command never started.
  FILE *p = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char chunk[256];
  while (size_t n = std::fread(chunk, 1, sizeof chunk, p)) out.append(chunk, n);
  *status = ::pclose(p);
  return out;
}

bool HaveTools() {
  int status;
  // The chain stops at the first tool not found, so status 0 needs all three.
  RunTool("command -v tiffinfo && command -v tiffdump && command -v vips", &status);
  return status == 0;
}

TEST_F(NativeTools, PillowFilesOfMixedSampleLayoutsLoad) {
  ULONG rc = 0;
  QVIO_ImageBuffer *b = QVIO_AutoLoadBufferA(Fixture("pillow_mixed.vls").c_str(), QVIO_LOAD_QUIET, &rc, nullptr);
  ASSERT_NE(b, nullptr) << rc;
  ASSERT_EQ(b->type, QVIO_BUF_RGB8PLANAR);
  // Row 3, column 5 must hold red 65 + 3 = 68 and green 51 + 5 = 56.
  EXPECT_EQ(b->red[3 * b->bytes_per_row + 5], (5 * 13 + 3) % 256);  // interleaved samples, planar buffer
  EXPECT_EQ(b->green[3 * b->bytes_per_row + 5], (3 * 17 + 5) % 256);
  QVIO_ImageBuffer *floatLayer = LayerAt(b, 0), *wordLayer = LayerAt(b, 1), *imageLayer = LayerAt(b, 2);
  ASSERT_TRUE(floatLayer && wordLayer && imageLayer);
  EXPECT_EQ(LayerAt(b, 3), nullptr) << "the page of an unknown kind is skipped";
  ASSERT_EQ(floatLayer->type, QVIO_BUF_FLOAT);
  // bytes_per_row counts bytes while fsingle is indexed in floats, hence the division by 4. The
  // expected 0.875 + 2 = 2.875 is exact in binary, so plain equality works, and being above 1 it
  // also shows that float samples aren't clamped.
  EXPECT_EQ(floatLayer->fsingle[2 * floatLayer->bytes_per_row / 4 + 7], 7 * 0.125f + 2);
  ASSERT_EQ(wordLayer->type, QVIO_BUF_FLOAT);  // 16-bit coverage: linear, 65535 is full
  // Row 1, column 3 was stored as 12001, which is about 0.1831 of full.
  EXPECT_NEAR(wordLayer->fsingle[wordLayer->bytes_per_row / 4 + 3], (3 * 4000 + 1) / 65535.0, 1e-6);
  EXPECT_EQ(imageLayer->layer_kind, 2u);
  EXPECT_EQ(imageLayer->width, 8u);
  EXPECT_EQ(imageLayer->blue[imageLayer->bytes_per_row + 2], 7);
  EXPECT_EQ(imageLayer->mask->grey[4], 4 * 30);
  EXPECT_EQ(imageLayer->descriptor.words[QVIO_LD_Colour + 2], 0x003264C8u);
  QVIO_FreeBuffer(b);

  b = QVIO_AutoLoadBufferA(Fixture("pillow_16bit_base.vls").c_str(), QVIO_LOAD_QUIET, &rc, nullptr);
  ASSERT_NE(b, nullptr) << rc;
  ASSERT_EQ(b->type, QVIO_BUF_RGBFLOAT);
  // Unlike the 16-bit coverage above, 16-bit colour is decoded with a 2.2 power: 6 / 15 = 0.4
  // becomes about 0.133.
  EXPECT_NEAR(b->fred[6], std::pow(6 / 15.0, 2.2), 1e-6);
  EXPECT_EQ(b->fblue[6], b->fred[6]);
  QVIO_FreeBuffer(b);

  b = QVIO_AutoLoadBufferA(Fixture("plain.tif").c_str(), QVIO_LOAD_QUIET, &rc, nullptr);
  ASSERT_NE(b, nullptr) << rc;
  EXPECT_STREQ(b->header->loader_name, "TIFF") << "a TIFF without the layer record is not native";
  QVIO_FreeBuffer(b);
}

TEST_F(NativeTools, EveryDirectoryOfOurFilesIsReadByOutsideTools) {
  if (!HaveTools()) GTEST_SKIP() << "tiffinfo, tiffdump or vips missing (setup.sh test installs them)";
  for (bool isFloat : {false, true}) {
    nativetest::Scene scene = nativetest::BuildScene(isFloat, 37, 23);
    ASSERT_TRUE(scene.image);
    const std::string path = Path(isFloat ? "float.vls" : "eight.vls");
    ASSERT_EQ(nativetest::SaveNative(scene.image, path), QVIO_OK);
    // The scene is gone before the tools run, so what they report comes from the file alone.
    nativetest::DisposeScene(scene);
    int status;
    const std::string info = RunTool("tiffinfo '" + path + "'", &status);
    EXPECT_EQ(status, 0);
    size_t directories = 0;
    // Counts the heading that tiffinfo prints for each directory; starting at + 1 moves the search
    // past the last hit.
    for (size_t at = info.find("TIFF Directory at"); at != std::string::npos; at = info.find("TIFF Directory at", at + 1))
      ++directories;
    EXPECT_EQ(directories, 8u) << "base, preview, paint layer, image layer, its alpha, mask, nested layer, secondary";
    RunTool("tiffdump '" + path + "'", &status);
    EXPECT_EQ(status, 0);
    for (size_t page = 0; page < directories; ++page) {
      const std::string copy = Path("page" + std::to_string(page) + ".v");
      // Copying makes libvips decode the page's pixels, not just its tags. The single quotes keep
      // the shell from treating the brackets as a file name pattern.
      RunTool("vips copy '" + path + "[page=" + std::to_string(page) + "]' '" + copy + "'", &status);
      EXPECT_EQ(status, 0) << "page " << page;
    }
    // The base's pixel (5, 3), read back by libvips.
    const std::string point = RunTool("vips getpoint '" + path + "[page=0]' 5 3", &status);
    ASSERT_EQ(status, 0);
    double r = -1, g = -1, bl = -1;
    ASSERT_EQ(std::sscanf(point.c_str(), "%lf %lf %lf", &r, &g, &bl), 3) << point;
    // Plane 0 is the base's fill, so 8-bit red must be 36; the image's data planes, filled as
    // plane 1, would give 72 here.
    EXPECT_NEAR(r, Pattern(0, 0, 5, 3, isFloat), 1e-5);
    EXPECT_NEAR(bl, Pattern(0, 2, 5, 3, isFloat), 1e-5);
  }
}

}  // namespace
