// Helpers of the tests of opening and saving files (Vls/Files): a fixture
// that starts what the program starts for it - the object system on the
// headless window system with a screen, the application's classes, the
// stand-in paint mode, the I/O library and the file hooks - and answers the
// library's messages; the fixture files; pixels of a record.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Vls/lib/record/image.h"

namespace filestest {

// A fixture file of tests/data/Files.
std::string DataFile(const std::string &name);

// Channel c (0 red, 1 green, 2 blue) of pixel (x, y) of a colour record, or
// of the single plane (c ignored), as a float: from the image data planes,
// or from the undo planes when undo is set. -1 where the plane is missing.
float PixelOf(const Qv_Image *record, int c, ULONG x, ULONG y, bool undo = false);

// The top-level images listed in the image base, in order.
std::vector<Qv_Image *> ListedImages();

class FilesFixture : public ::testing::Test {
 public:
  // The messages the I/O library showed since the test began.
  static std::vector<std::string> &Messages();

 protected:
  void SetUp() override;
  void TearDown() override;
  // A path in the test's own scratch folder.
  std::string Path(const std::string &name) const { return dir_ + "/" + name; }
  // Image objects alive now.
  static LONG LiveImages();

  std::string dir_;
  ULONG screen_ = 0;
};

}  // namespace filestest
