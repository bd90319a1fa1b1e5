// The image thread: it exists once a top-level image is sized, runs posted
// calls in posting order, refreshes the preview once for a run of refixes,
// runs a refix that gave way once the calls behind it are done, and drops calls queued behind a stop.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "image_testutil.h"

namespace {

using imgtest::Eventually;
using imgtest::ImageClassFixture;

// A small class whose object logs the calls made on it, and can hold the
// calling thread until released.
enum : ULONG {
  kRecorderClassID = 0x7E50000,
  kRecord = 0x7E5000A,  // value -> 1: appends the value to the log
  kBlock = 0x7E50014,   // -> 1: waits until released
};

std::mutex g_log_mutex;
std::vector<IPTR> g_log;
std::atomic<bool> g_blocked{false}, g_release{false};

std::vector<IPTR> Log() {
  std::lock_guard<std::mutex> hold(g_log_mutex);
  return g_log;
}

IPTR RecorderDo(Qv_Object *object, ULONG id, IPTR *args) {
  switch (id) {
    case kRecord: {
      std::lock_guard<std::mutex> hold(g_log_mutex);
      g_log.push_back(args[0]);
      return 1;
    }
    case kBlock:
      g_blocked = true;
      Eventually([] { return g_release.load(); });
      return 1;
    default:
      return Qv_DoMethodA(object->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kRecorderInfo{.Name = "ThreadTestRecorder",
                                      .Super = "Root",
                                      .ClassID = kRecorderClassID,
                                      .InstanceSize = sizeof(Qv_Object),
                                      .Do = RecorderDo};
using RecorderClass = qv::ClassOf<kRecorderInfo>;

std::atomic<int> g_previews{0};
void CountPreview(Qv_Image *) { ++g_previews; }

class ImageThread : public ImageClassFixture {
 protected:
  void SetUp() override {
    ImageClassFixture::SetUp();
    ASSERT_EQ(RecorderClass::Init(), 1u);
    recorder_ = Qv_CreateObject("ThreadTestRecorder");
    ASSERT_NE(recorder_, 0u);
    g_log.clear();
    g_blocked = false;
    g_release = false;
    g_previews = 0;
    saved_hook_ = Qv__ImagePreviewHook;
    Qv__ImagePreviewHook = CountPreview;
  }
  void TearDown() override {
    Qv__ImagePreviewHook = saved_hook_;
    Qv_DisposeObject(recorder_);
    RecorderClass::Cleanup();
    ImageClassFixture::TearDown();
  }
  // Posts a call of the recorder to the image's thread.
  bool PostRecord(Qv_Image *image, IPTR value) {
    const IPTR words[] = {Qv_PostAsyncMethod, recorder_, kRecord, value};
    return Qv_DoAsyncMethodN(Qv_GetImageHandle(image), words, 4) != 0;
  }
  bool PostBlock(Qv_Image *image) {
    const IPTR words[] = {Qv_PostAsyncMethod, recorder_, kBlock};
    return Qv_DoAsyncMethodN(Qv_GetImageHandle(image), words, 3) != 0;
  }
  ULONG recorder_ = 0;
  void (*saved_hook_)(Qv_Image *) = nullptr;
};

TEST_F(ImageThread, PortExistsWhenAllocationReturns) {
  Qv_Image *image = NewImage(QvImageKind_Image, 8, 8, 24);
  ASSERT_NE(image, nullptr);
  EXPECT_NE(image->port.load(), nullptr);
  // Layers have no thread of their own.
  Qv_Image *layer = NewImage(QvImageKind_PaintLayer, 8, 8, 8);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->port.load(), nullptr);
  Qv_DisposeImageObject(layer);
  Qv_DisposeImageObject(image);
}

TEST_F(ImageThread, RunsPostedCallsInPostingOrder) {
  Qv_Image *image = NewImage(QvImageKind_Image, 8, 8, 24);
  ASSERT_NE(image, nullptr);
  // Hold the thread so that every call is queued before the first runs.
  ASSERT_TRUE(PostBlock(image));
  ASSERT_TRUE(Eventually([] { return g_blocked.load(); }));
  const IPTR count = 40;
  for (IPTR i = 0; i < count; ++i) ASSERT_TRUE(PostRecord(image, i * 3 + 1));
  // Image methods posted to the image run there too, in the same order.
  ASSERT_TRUE(Qv_DoAsyncImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 8, 8, 8));
  ASSERT_TRUE(PostRecord(image, 999));
  g_release = true;
  ASSERT_TRUE(Eventually([] { return Log().size() == 41; }));
  const std::vector<IPTR> log = Log();
  for (IPTR i = 0; i < count; ++i) EXPECT_EQ(log[i], i * 3 + 1);
  EXPECT_EQ(log[40], 999u);
  EXPECT_NE(first_layer(image), nullptr);  // the posted layer came before 999
  Qv_DisposeImageObject(image);
}

TEST_F(ImageThread, PreviewOnceForARunOfRefixes) {
  Qv_Image *image = NewImage(QvImageKind_Image, 8, 8, 24);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 8, 8, 8), 0u);
  ASSERT_TRUE(PostBlock(image));
  ASSERT_TRUE(Eventually([] { return g_blocked.load(); }));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Qv_DoAsyncImageMethod(image, Qv_RefixLayer, 0));
  g_release = true;
  ASSERT_TRUE(Eventually([] { return g_previews.load() == 1; }));
  // The queue is empty now: a single refix brings its own preview.
  ASSERT_TRUE(PostRecord(image, 1));
  ASSERT_TRUE(Eventually([] { return Log().size() == 1; }));
  EXPECT_EQ(g_previews.load(), 1);
  ASSERT_TRUE(Qv_DoAsyncImageMethod(image, Qv_RefixLayer, 0));
  EXPECT_TRUE(Eventually([] { return g_previews.load() == 2; }));
  Qv_DisposeImageObject(image);
}

// A refix that gave way to a call waiting behind it runs again once that
// call is done, though the call asks for no redraw of its own (a colour
// set twice): the picture is brought up to date all the same.
TEST_F(ImageThread, ARefixThatGaveWayRunsOnceTheCallsBehindItAreDone) {
  Qv_Image *image = NewImage(QvImageKind_Image, 8, 8, 24);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 8, 8, 8), 0u);
  ASSERT_TRUE(PostBlock(image));
  ASSERT_TRUE(Eventually([] { return g_blocked.load(); }));
  ASSERT_TRUE(Qv_DoAsyncImageMethod(image, Qv_RefixLayer, 0));
  ASSERT_TRUE(PostRecord(image, 1));
  g_release = true;
  ASSERT_TRUE(Eventually([] { return Log().size() == 1; }));
  EXPECT_TRUE(Eventually([] { return g_previews.load() == 1; })) << "the refix that gave way never ran again";
  // Run to its end, it is owed no more.
  ASSERT_TRUE(PostRecord(image, 2));
  ASSERT_TRUE(Eventually([] { return Log().size() == 2; }));
  EXPECT_EQ(g_previews.load(), 1);
  Qv_DisposeImageObject(image);
}

TEST_F(ImageThread, CallsQueuedBehindAStopAreNotRun) {
  Qv_Image *image = NewImage(QvImageKind_Image, 8, 8, 24);
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(PostBlock(image));
  ASSERT_TRUE(Eventually([] { return g_blocked.load(); }));
  ASSERT_TRUE(PostRecord(image, 7));
  // Ask the thread to stop while it is busy, then let it go on.
  Task *task = FindTask("Image Thread");
  ASSERT_NE(task, nullptr);
  std::thread stopper([&] { Qv__StopImageThread(image); });
  ASSERT_TRUE(Eventually([&] {
    Forbid();
    const bool stopped = (task->tc_SigRecvd & QvSIGF_Stop) != 0;
    Permit();
    return stopped;
  }));
  g_release = true;
  stopper.join();
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(image->port.load(), nullptr);
  // Without a thread, nothing more can be posted to the image.
  EXPECT_FALSE(PostRecord(image, 8));
  Qv_DisposeImageObject(image);
}

}  // namespace
