// Helpers of the format-class tests: a fixture that starts the library with
// every class, pictures as plain RGB bytes, netpbm files as the expected
// pixels, loads and saves through the drivers, and outside tools.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvio/qvio.h"
#include "tests/support/file_testutil.h"

namespace picturetest {

// A picture as R, G, B bytes, row after row.
struct Picture {
  ULONG width = 0, height = 0;
  std::vector<UBYTE> rgb;
  const UBYTE *At(ULONG x, ULONG y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

// A binary netpbm file (P4, P5 or P6) as a picture; empty when unreadable.
Picture ReadNetpbm(const std::string &path);
// Writes a P6 file.
void WriteP6(const std::string &path, const Picture &picture);

// The buffer's pixels through QVIO_GetBufferData (8-bit buffers).
Picture PictureOf(QVIO_ImageBuffer *buffer);

// A fixture of tests/data/qvio/fmt21/.
std::string Fixture(const std::string &name);
// Runs a shell command line; its exit status.
int Run(const std::string &command);
// The whole file.
using testfiles::ReadBytes;
using testfiles::WriteBytes;

// Starts the object system and the library with every format class, and
// makes a scratch folder.
class FormatFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string Path(const std::string &name) const { return dir_ + "/" + name; }
  // Loads quietly through the load driver; null with *rc the failure.
  static QVIO_ImageBuffer *Load(const std::string &path, ULONG *rc, ULONG flags = 0);
  // Loads through a format object the test made, as the load driver would
  // (identify, buffer memory, load); null with *rc the failure.
  static QVIO_ImageBuffer *LoadWith(ULONG object, const std::string &path, ULONG *rc);
  // Loads and expects the class and the picture.
  static void ExpectLoads(const std::string &path, const char *loader, const Picture &expected, int tolerance = 0);
  // Saves a picture quietly with the class of that label (depth 24, or an
  // 8-bit grey buffer with depth 8 when grey is set).
  static ULONG Save(const Picture &picture, const std::string &path, const char *label, bool grey = false);
  std::string dir_;
};

// Whether two pictures agree within tolerance in every channel; the first
// difference is named.
::testing::AssertionResult SamePicture(const Picture &got, const Picture &expected, int tolerance = 0);

}  // namespace picturetest
