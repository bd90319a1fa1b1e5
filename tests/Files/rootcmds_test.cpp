// The root image's open command and image sequences through the real file
// code: a file posted to the root image opens on its thread; a numbered
// series of files opens as a sequence when the user says so, and plays
// frame after frame from the files.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Files/files_testutil.h"
#include "tests/support/thread_mark.h"
#include "Vls/Actions/framecache.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"

namespace {

// How long a test waits for an image's thread to run what was posted to it.
constexpr int kDrainMs = 10000;

using filestest::FilesFixture;
using filestest::ListedImages;
using filestest::PixelOf;

// A w x h binary PPM whose every pixel is (r, g, b). The format is simple
// enough to write by hand; what is tested here is the sequence, not PPM.
void WritePPM(const std::string &path, ULONG w, ULONG h, UBYTE r, UBYTE g, UBYTE b) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << w << " " << h << "\n255\n";
  for (ULONG i = 0; i < w * h; ++i) out.put(char(r)).put(char(g)).put(char(b));
}

template <class F>
bool Eventually(F condition, int ms = 4000) {
  for (int i = 0; i < ms / 5; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

class RootCommandsFiles : public FilesFixture {
 protected:
  void SetUp() override {
    FilesFixture::SetUp();
    root = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
    ASSERT_NE(root, nullptr);
    ASSERT_NE(Qv_AllocImage(root, 8, 8, 24, 0), nullptr);
    Qv_ImageBase->RootImage = root;
  }
  void TearDown() override {
    // The opened images' threads tell the root image what they do: they
    // end (disposal joins them) before the root image goes.
    for (Qv_Image *image : ListedImages()) Qv_DisposeImageObject(image);
    Qv_ImageBase->RootImage = nullptr;
    Qv_DisposeImageObject(root);
    FilesFixture::TearDown();
  }
  // Presses Return in the requester titled so, once it shows.
  static void Confirm(const char *title) {
    Window *w = nullptr;
    ASSERT_TRUE(Eventually([&] {
      Forbid();
      Window *active = IntuitionBase->ActiveWindow;
      w = active && active->Title && std::strcmp(active->Title, title) == 0 ? active : nullptr;
      Permit();
      return w != nullptr;
    }));
    Qv_InjectKey(w, XK_Return, '\r', TRUE, 0);
    Qv_InjectKey(w, XK_Return, 0, FALSE, 0);
    Qv_SyncWindow(w);
  }

  Qv_Image *root = nullptr;
};

TEST_F(RootCommandsFiles, PostedOpenRunsOnTheRootImagesThread) {
  const std::string path = Path("picture.ppm");
  WritePPM(path, 3, 2, 10, 20, 30);
  // Posted with a path that does not exist: nothing opens, the library says why.
  ASSERT_EQ(Qv_DoAsyncImageMethod(root, Qv_OpenImage, "/nonexistent/none.ppm"), 1u);
  ASSERT_EQ(Qv_DoAsyncImageMethod(root, Qv_OpenImage, path.c_str()), 1u);
  ASSERT_TRUE(testutil::ImageThreadReached(root, kDrainMs));
  // Listed and made active.
  ASSERT_EQ(ListedImages().size(), 1u);
  EXPECT_FALSE(Messages().empty());
  Qv_Image *image = ListedImages()[0];
  // What the new image's thread was given meanwhile has run too.
  ASSERT_TRUE(testutil::ImageThreadReached(image, kDrainMs));
  EXPECT_STREQ(image->path, path.c_str());
  EXPECT_EQ(image->width, 3u);
  EXPECT_EQ(PixelOf(image, 0, 2, 1), 10.0f);
  EXPECT_EQ(PixelOf(image, 2, 2, 1), 30.0f);
  EXPECT_EQ(Qv__GetActiveImage(), image);

  // A file loaded as a layer of the image lands on top, current.
  const std::string mask = Path("mask.ppm");
  WritePPM(mask, 3, 2, 200, 200, 200);
  auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_LoadLayerFromFile, mask.c_str()));
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(image->current_layer, layer);
  EXPECT_EQ(layer->root, image);
  EXPECT_EQ(layer->width, 3u);
  EXPECT_EQ(layer->pos.width, 3);
  EXPECT_EQ(Qv_DoImageMethod(image, Qv_LoadLayerFromFile, Path("none.ppm").c_str()), 0u);
  EXPECT_EQ(image->current_layer, layer);
}

TEST_F(RootCommandsFiles, SequencePlaysFramesFromFiles) {
  // frame0001 .. frame0003, each of its own colour; frame0000 is absent.
  const UBYTE reds[] = {0, 40, 80, 120};
  for (LONG f = 1; f <= 3; ++f) WritePPM(Path("frame000" + std::to_string(f) + ".ppm"), 4, 4, reds[f], 7, 9);

  std::thread answer([] { Confirm("Image Sequence"); });
  auto *image = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(root, Qv_OpenImageFlagged, Path("frame0001.ppm").c_str()));
  answer.join();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->frame, 1u);
  EXPECT_EQ(image->first_frame, 1u);
  EXPECT_EQ(image->last_frame, 3u);
  EXPECT_FLOAT_EQ(image->fps, 30.0f);

  static std::vector<IPTR> shown;
  static std::atomic<bool> stopped;
  shown.clear();
  stopped = false;
  const ULONG handle = Qv_GetImageHandle(image);
  Qv_AddCallBackNotify(handle, Qv_SetImageFrame, Qv_EveryValue, [](IPTR, ULONG, ULONG, IPTR *v) { shown.push_back(v[0]); }, 0);
  Qv_AddCallBackNotify(handle, Qv_SequenceStopped, Qv_EveryValue, [](IPTR, ULONG, ULONG, IPTR *) { stopped = true; }, 0);
  Qv__SetFrameCacheLimit(Qv_ImageBase->FrameCache, 16);

  ASSERT_EQ(Qv_DoAsyncImageMethod(image, Qv_PlaySequence), 1u);
  // A call posted while the sequence plays would stop it: the image's
  // thread is drained only once the sequence has said it stopped.
  ASSERT_TRUE(Eventually([] { return stopped.load(); }));
  ASSERT_TRUE(testutil::ImageThreadReached(image, kDrainMs));
  EXPECT_EQ(shown, (std::vector<IPTR>{2, 3}));  // frame 1 was shown already
  EXPECT_EQ(image->frame, 3u);
  EXPECT_EQ(std::string(image->path), Path("frame0003.ppm"));
  EXPECT_EQ(PixelOf(image, 0, 1, 1, true), reds[3]);  // the frame's pixels in the base planes
  EXPECT_EQ(PixelOf(image, 0, 1, 1), reds[3]);        // and composited

  // Stepping through frames made one history entry; undoing it goes back.
  const ULONG step = Qv_NewestAction(image);
  ASSERT_NE(step, 0u);
  EXPECT_EQ(Qv_GetObjectInstance(step)->Class->ClassID, QvClassID_FrameAction);
  EXPECT_EQ(Qv_DoMethod(step, Qv_GetActionUndoable), 1u);
  Qv_DoImageMethod(image, Qv_SetImageFrame, 3);  // the frame shown: nothing happens
  EXPECT_EQ(Qv_NewestAction(image), step);
  EXPECT_EQ(Qv_DoMethod(step, Qv_UndoAction), 1u);
  EXPECT_EQ(image->frame, 2u);
  EXPECT_EQ(PixelOf(image, 0, 0, 0), reds[2]);

  // Played from the last frame it starts again at the first.
  Qv_DoMethod(step, Qv_RedoAction);
  shown.clear();
  stopped = false;
  ASSERT_EQ(Qv_DoAsyncImageMethod(image, Qv_PlaySequence), 1u);
  ASSERT_TRUE(Eventually([] { return stopped.load(); }));
  ASSERT_TRUE(testutil::ImageThreadReached(image, kDrainMs));
  EXPECT_EQ(shown, (std::vector<IPTR>{1, 2, 3}));
}

}  // namespace
