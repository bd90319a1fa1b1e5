// Helpers of the save tests: a fixture that starts the object system, the
// Image class, the I/O library with its format classes, the image base and
// the save-format chooser (and, for the requester tests, a headless screen);
// test images with known pixels; reading files back through Pillow; and
// answering the modal windows a save opens.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Vls/lib/record/image.h"
#include "tests/support/file_testutil.h"

namespace savetest {

// The 8-bit value of channel c at (x, y) in every test image: a smooth
// ramp (JPEG keeps it within a few steps) with few colours (GIF keeps it).
UBYTE Pattern(int c, ULONG x, ULONG y);

// A top-level image of depth 8, 24 or 96 filled with the pattern (floats
// hold pattern / 255). Null when it cannot be made.
Qv_Image *NewPatternImage(ULONG width, ULONG height, ULONG depth);
void DisposeImage(Qv_Image *image);

// What Pillow reads from a file: its format name, size and RGB pixels
// (row by row); format empty when Pillow cannot read it.
struct Picture {
  std::string format;
  ULONG width = 0, height = 0;
  std::vector<std::array<int, 3>> pixels;
};
Picture ReadWithPillow(const std::string &path);

using testfiles::ReadBytes;
using testfiles::WriteBytes;

// The library's messages, as the fixture's message hook heard them.
std::vector<std::string> &LibraryMessages();

class SaveFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string Path(const std::string &name) const { return dir_ + "/" + name; }
  std::string dir_;
};

// The same with a screen, for the requesters a save opens: headless, or
// on the backend $VELLICHROME_BACKEND names (the Xvfb runs).
class RequesterFixture : public SaveFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  ULONG screen_ = 0;
};

// The toolkit Window of the next active window other than `previous` (0:
// any), waited for; 0 when none opens in time.
ULONG WaitForWindow(ULONG previous);
// The first object below `root` (members of groups, depth first) whose
// class id is classId, or 0.
ULONG FindDescendant(ULONG root, ULONG classId);
// Sends `method` with `value` to `target` on the window's own thread and
// waits until it ran.
void PostToWindow(ULONG window, ULONG target, ULONG method, IPTR value);
// Presses Return (confirm) or Escape (cancel) in the window.
void PressKey(ULONG window, bool confirm);

}  // namespace savetest
