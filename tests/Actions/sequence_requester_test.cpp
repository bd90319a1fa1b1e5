// The question that turns a numbered file into a sequence: the range it
// finds around the file, and what an answer stores (headless window
// system; the test presses the keys).
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Vls/Actions/framesequence.h"
#include "Vls/image_testutil.h"
#include "host/windows/windows_inject.h"

namespace {

// Each test works on its own temporary directory of small numbered files, made in SetUp and
// removed in TearDown. One test asks the range search directly. The other opens the requester on
// an image record whose path and frame name file 4, while a second thread waits for the window and
// presses a key in it, and then reads the record's fields.
class SequenceRequester : public imgtest::ImageScreenFixture {
 protected:
  void SetUp() override {
    ImageScreenFixture::SetUp();
    // mkdtemp writes the unique name over the X's, so the pattern has to be a writable array.
    char pattern[] = "/tmp/vc_sequence-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    // Frames 3 to 5 and a stray 7 (6 is missing, so 7 is not part of it).
    for (int f : {3, 4, 5, 7}) std::ofstream(Name(f)) << "frame";
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    ImageScreenFixture::TearDown();
  }
  std::string Name(int f) const { return dir + "/take00" + std::to_string(f) + ".png"; }
  std::string dir;
};

TEST_F(SequenceRequester, RangeIsTheRunOfExistingFramesAroundTheFile) {
  struct Case {
    int frame;
    LONG first, last;
  };
  // Frame 7 has no neighbour at 6 or 8, so its range is 7 to 7.
  for (const Case c : {Case{4, 3, 5}, Case{3, 3, 5}, Case{7, 7, 7}}) {
    // No case expects -1, so a bound left unwritten fails.
    LONG first = -1, last = -1;
    Qv__FindSequenceRange(Name(c.frame).c_str(), c.frame, &first, &last);
    EXPECT_EQ(first, c.first) << c.frame;
    EXPECT_EQ(last, c.last) << c.frame;
  }
}

TEST_F(SequenceRequester, OnlyAConfirmedSequenceIsStored) {
  struct Case {
    ULONG keysym, character;
    bool stored;
  };
  for (const Case c : {Case{XK_Escape, 27, false}, Case{XK_Return, '\r', true}}) {
    Qv_Image *image = NewRecord(QvImageKind_PaintLayer);
    ASSERT_NE(image, nullptr);
    std::snprintf(image->path, sizeof(image->path), "%s", Name(4).c_str());
    image->frame = 4;
    // The requester holds this thread until it is answered, so the key has to come from another
    // one, started first.
    std::thread answer([&] {
      Window *w = nullptr;
      ASSERT_TRUE(imgtest::Eventually([&] {
        // The window and its title are read under one Forbid, so the window can't go away between
        // the two.
        Forbid();
        w = IntuitionBase->ActiveWindow;
        const bool ours = w && w->Title && std::strcmp(w->Title, "Image Sequence") == 0;
        Permit();
        return ours;
      }));
      Qv_InjectKey(w, c.keysym, c.character, TRUE, 0);
      Qv_InjectKey(w, c.keysym, 0, FALSE, 0);
      Qv_SyncWindow(w);
    });
    Qv__ImageSequenceRequester(image);
    answer.join();
    // Escape has to leave the record's zeros; Return stores 3 to 5, the run around frame 4.
    EXPECT_EQ(image->first_frame, c.stored ? 3u : 0u) << c.keysym;
    EXPECT_EQ(image->last_frame, c.stored ? 5u : 0u) << c.keysym;
    EXPECT_FLOAT_EQ(image->fps, c.stored ? 30.0f : 0.0f) << c.keysym;
    Qv_DisposeImageObject(image);
  }
}

}  // namespace
