// Image locks, the image list and layer navigation.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <string>

#include "image_testutil.h"

namespace {

using imgtest::BareRecord;
using imgtest::Eventually;
using imgtest::ImageClassFixture;

using ImageLocks = ImageClassFixture;
using ImageLists = ImageClassFixture;

// Each refusal is checked twice where there is a record to look at: the call answers false, and
// the lock depth stays 0, since a refused lock has no unlock to match it.
TEST_F(ImageLocks, RefusedForRecordsThatAreNotAlive) {
  BareRecord never_added(QvImageKind_PaintLayer);
  EXPECT_FALSE(Qv_LockImageA(never_added.get(), QvImageLock_Shared, nullptr));
  EXPECT_FALSE(Qv_LockImageA(nullptr, QvImageLock_Shared, nullptr));
  EXPECT_FALSE(Qv_UnlockImageA(nullptr, QvImageLock_Shared, nullptr));

  Qv_Image *layer = NewRecord(QvImageKind_PaintLayer);
  ASSERT_NE(layer, nullptr);
  // An invalid mode, and a record whose disposal has begun.
  EXPECT_FALSE(Qv_LockImageA(layer, 3, nullptr));
  // Mode 3 is two of the modes 1, 2 and 4 at once. It is refused as a whole, not granted as either
  // of them.
  EXPECT_EQ(layer->lock_depth.load(), 0u);
  // The mark of a begun disposal is set by hand, so the refusal can be seen without a second
  // thread in the middle of a real disposal.
  layer->flags = 0xFFFFFFFFu;
  for (ULONG mode : {1u, 2u, 4u}) EXPECT_FALSE(Qv_LockImageA(layer, mode, nullptr));
  EXPECT_EQ(layer->lock_depth.load(), 0u);
  // The mark is taken off again so that the real disposal starts from a live record.
  layer->flags = 0;
  Qv_DisposeImageObject(layer);
}

TEST_F(ImageLocks, CountsDepthAndPinsTheObject) {
  Qv_Image *layer = NewRecord(QvImageKind_PaintLayer);
  ASSERT_NE(layer, nullptr);
  // The object's own count is compared with its starting value, as it need not be 0 before the
  // first lock.
  const LONG pins = layer->object.LockCount;
  ASSERT_TRUE(Qv_LockImageA(layer, QvImageLock_Shared, nullptr));
  ASSERT_TRUE(Qv_LockImageA(layer, QvImageLock_SharedInner, nullptr));
  EXPECT_EQ(layer->lock_depth.load(), 2u);
  // Each granted lock pins the object once, nested or not: two locks give a depth of 2 and two
  // more pins.
  EXPECT_EQ(layer->object.LockCount, pins + 2);
  EXPECT_TRUE(Qv_UnlockImageA(layer, QvImageLock_SharedInner, nullptr));
  EXPECT_TRUE(Qv_UnlockImageA(layer, QvImageLock_Shared, nullptr));
  // The exclusive holder may nest its lock.
  ASSERT_TRUE(Qv_LockImageA(layer, QvImageLock_Exclusive, nullptr));
  // The same thread asks again while it holds the lock. Without nesting it would wait for itself
  // here and the test would hang.
  ASSERT_TRUE(Qv_LockImageA(layer, QvImageLock_Exclusive, nullptr));
  EXPECT_EQ(layer->lock_depth.load(), 2u);
  Qv_UnlockImageA(layer, QvImageLock_Exclusive, nullptr);
  Qv_UnlockImageA(layer, QvImageLock_Exclusive, nullptr);
  EXPECT_EQ(layer->lock_depth.load(), 0u);
  // Four locks and four unlocks have passed, so both counts must be back where they began. A pin
  // left over would mean an unlock that lowered only the depth.
  EXPECT_EQ(layer->object.LockCount, pins);
  Qv_DisposeImageObject(layer);
}

TEST_F(ImageLocks, SharedHoldersShareAndExcludeWriters) {
  Qv_Image *layer = NewRecord(QvImageKind_PaintLayer);
  ASSERT_NE(layer, nullptr);
  ASSERT_TRUE(Qv_LockImage(layer, QvImageLock_Shared));

  // A second reader on another thread gets in at once.
  std::atomic<bool> reader_in{false};
  std::thread reader([&] {
    if (Qv_LockImage(layer, QvImageLock_Shared)) {
      reader_in = true;
      Qv_UnlockImage(layer, QvImageLock_Shared);
    }
  });
  // The main thread still holds its shared lock during this join. A reader that had to wait for it
  // would never finish, so that failure shows as a hang and not as a false flag.
  reader.join();
  EXPECT_TRUE(reader_in);

  // A writer waits until the reader lets go.
  std::atomic<int> writer_state{0};  // 1 asking, 2 granted
  std::thread writer([&] {
    // State 1 is set before the call, so it says only that the writer is about to ask, not that it
    // is already waiting.
    writer_state = 1;
    if (Qv_LockImage(layer, QvImageLock_Exclusive)) {
      writer_state = 2;
      Qv_UnlockImage(layer, QvImageLock_Exclusive);
    }
  });
  ASSERT_TRUE(Eventually([&] { return writer_state.load() == 1; }));
  // The pause gives the writer time to reach the lock. Had it been granted beside the reader, the
  // state would be 2 by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(writer_state.load(), 1);
  Qv_UnlockImage(layer, QvImageLock_Shared);
  EXPECT_TRUE(Eventually([&] { return writer_state.load() == 2; }));
  // The writer sets state 2 while it still holds the lock, so it must be joined before the record
  // is disposed of.
  writer.join();
  Qv_DisposeImageObject(layer);
}

TEST_F(ImageLocks, HandleLockNamesTheLiveRecord) {
  Qv_Image *layer = NewRecord(QvImageKind_PaintLayer);
  ASSERT_NE(layer, nullptr);
  const ULONG handle = Qv_GetImageHandle(layer);
  EXPECT_EQ(Qv_LockImageHandle(handle, QvImageLock_Exclusive), layer);
  // A lock taken by handle counts on the record like one taken by pointer, and is given back
  // through the pointer.
  EXPECT_EQ(layer->lock_depth.load(), 1u);
  Qv_UnlockImage(layer, QvImageLock_Exclusive);
  Qv_DisposeImageObject(layer);
  // A new record may reuse the address; the old handle still names nothing.
  Qv_Image *other = NewRecord(QvImageKind_PaintLayer);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Qv_LockImageHandle(handle, QvImageLock_Shared), nullptr);
  EXPECT_NE(Qv_GetImageHandle(other), handle);
  Qv_DisposeImageObject(other);
}

TEST_F(ImageLocks, ActiveImage) {
  EXPECT_EQ(Qv_LockActiveImageA(QvImageLock_Shared, nullptr), nullptr);
  Qv_Image *image = NewRecord(QvImageKind_PaintLayer);
  ASSERT_NE(image, nullptr);
  Qv__SetActiveImage(image);
  // The answer is the image already locked, so the caller owes it one ordinary unlock.
  EXPECT_EQ(Qv_LockActiveImageA(QvImageLock_Shared, nullptr), image);
  Qv_UnlockImage(image, QvImageLock_Shared);
  Qv_DisposeImageObject(image);
  // Disposal clears the slot.
  EXPECT_EQ(Qv__GetActiveImage(), nullptr);
  EXPECT_EQ(Qv_LockActiveImageA(QvImageLock_Shared, nullptr), nullptr);
}

TEST_F(ImageLists, LayersWalkBottomFirst) {
  Qv_Image *image = NewImage(QvImageKind_Image, 16, 16, 24);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(first_layer(image), nullptr);
  EXPECT_EQ(last_layer(image), nullptr);
  Qv_Image *layers[3];
  for (auto &layer : layers) {
    layer = reinterpret_cast<Qv_Image *>(
        Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 16, 16, 8));
    ASSERT_NE(layer, nullptr);
    // Owner and root are the same for a layer directly in the image. They differ one level further
    // down, where the root is still the image.
    EXPECT_EQ(layer->owner, image);
    EXPECT_EQ(layer->root, image);
    EXPECT_EQ(image->current_layer, layer);
  }
  EXPECT_EQ(first_layer(image), layers[0]);
  EXPECT_EQ(last_layer(image), layers[2]);
  EXPECT_EQ(next_layer(layers[0]), layers[1]);
  EXPECT_EQ(next_layer(layers[1]), layers[2]);
  EXPECT_EQ(next_layer(layers[2]), nullptr);
  EXPECT_EQ(prev_layer(layers[2]), layers[1]);
  EXPECT_EQ(prev_layer(layers[0]), nullptr);
  EXPECT_EQ(next_layer(nullptr), nullptr);
  EXPECT_EQ(first_layer(nullptr), nullptr);

  // A removed layer is not linked: its walkers give 0.
  Qv_DoImageMethod(image, Qv_RemoveLayer, layers[1]);
  EXPECT_EQ(next_layer(layers[0]), layers[2]);
  EXPECT_EQ(next_layer(layers[1]), nullptr);
  EXPECT_EQ(prev_layer(layers[1]), nullptr);
  // Once removed, the layer no longer goes with the image, so it is disposed of separately.
  Qv_DisposeImageObject(layers[1]);
  Qv_DisposeImageObject(image);  // takes its layers with it
}

TEST_F(ImageLists, ImageLayerGetsItsInnerAndPaintLayers) {
  Qv_Image *image = NewImage(QvImageKind_Image, 8, 8, 96);
  ASSERT_NE(image, nullptr);
  // The depth asked for is 8, but the image's own format decides: the layer gets 96 bits, and its
  // inner and paint layers 32 each.
  auto *layer = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_ImageLayer, 8, 8, 8));
  ASSERT_NE(layer, nullptr);
  // In a float image an image layer is float colour and its paint layer a
  // float channel.
  EXPECT_EQ(layer->depth, 96u);
  ASSERT_NE(layer->inner_layer, nullptr);
  EXPECT_EQ(layer->inner_layer->depth, 32u);
  ASSERT_NE(first_layer(layer), nullptr);
  EXPECT_EQ(first_layer(layer)->depth, 32u);
  // The root is the image at the top, not the image layer that holds this paint layer.
  EXPECT_EQ(first_layer(layer)->root, image);
  Qv_DisposeImageObject(image);
}

TEST_F(ImageLists, ImagesInOrderOfAddition) {
  EXPECT_EQ(first_image(Qv_ImageBase), nullptr);
  Qv_Image *images[3];
  for (auto &image : images) {
    image = NewRecord(QvImageKind_Image);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(Qv_AddImageToList(image));
  }
  EXPECT_FALSE(Qv_AddImageToList(images[0]));  // already listed
  EXPECT_EQ(first_image(Qv_ImageBase), images[0]);
  EXPECT_EQ(last_image(Qv_ImageBase), images[2]);
  EXPECT_EQ(next_image(images[0]), images[1]);
  EXPECT_EQ(next_image(images[2]), nullptr);
  EXPECT_EQ(prev_image(images[1]), images[0]);
  EXPECT_EQ(prev_image(images[0]), nullptr);
  // Taking out the middle one shows that its neighbours are joined: the first image is now
  // followed by the third.
  Qv_DisposeImageObject(images[1]);  // disposal takes it off the list
  EXPECT_EQ(next_image(images[0]), images[2]);
  Qv_DisposeImageObject(images[0]);
  Qv_DisposeImageObject(images[2]);
  EXPECT_EQ(first_image(Qv_ImageBase), nullptr);
}

}  // namespace

namespace {

using ImageDisposal = imgtest::ImageClassFixture;

TEST_F(ImageDisposal, WaitsForLocksOfOtherThreadsAndRefusesNewOnes) {
  Qv_Image *layer = NewRecord(QvImageKind_PaintLayer);
  ASSERT_NE(layer, nullptr);
  const ULONG handle = Qv_GetImageHandle(layer);
  std::atomic<int> holder_state{0};  // 1 holding, 2 released
  std::atomic<bool> let_go{false};
  std::thread holder([&] {
    if (!Qv_LockImage(layer, QvImageLock_Shared)) return;
    holder_state = 1;
    imgtest::Eventually([&] { return let_go.load(); });
    holder_state = 2;
    Qv_UnlockImage(layer, QvImageLock_Shared);
  });
  ASSERT_TRUE(imgtest::Eventually([&] { return holder_state.load() == 1; }));
  std::atomic<bool> disposed{false};
  // The disposal blocks until the holder lets go, and it is the main thread that tells the holder
  // to, so the disposal needs a thread of its own.
  std::thread disposer([&] {
    Qv_DisposeObject(handle);
    disposed = true;
  });
  // Once disposal has begun, no new lock is granted through the handle.
  ASSERT_TRUE(imgtest::Eventually([&] { return Qv_ImageFromHandle(handle) == nullptr; }));
  EXPECT_EQ(Qv_LockImageHandle(handle, QvImageLock_Shared), nullptr);
  // The flag is set only after the call has returned, so false means the disposal is still under
  // way while the lock is held.
  EXPECT_FALSE(disposed.load());  // still waiting for the holder
  let_go = true;
  holder.join();
  EXPECT_TRUE(imgtest::Eventually([&] { return disposed.load(); }));
  disposer.join();
}

}  // namespace

// The global medium is chosen on one thread (an image's, or the
// preferences') while others read its name: a name read is always whole,
// one chosen name or the other, never the start of one over the end of the
// other.
TEST_F(ImageLists, TheGlobalMediumsNameIsReadWholeWhileAnotherIsChosen) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  // The names differ in both length and letter, so a mixture matches neither: 40 b's written over
  // the long name without their end would read as 40 b's and then 60 a's.
  const std::string long_name(100, 'a'), short_name(40, 'b');
  // A first choice is made before the threads race, so even the earliest read finds one of the two
  // names.
  Qv_SetGlobalMedia(base, 1, short_name.c_str());
  std::atomic<bool> stop{false};
  std::thread chooser([&] {
    // Even turns choose medium 1 with the short name, odd turns medium 2 with the long one, so
    // every turn changes the name's length.
    for (ULONG i = 0; !stop.load(); ++i)
      Qv_SetGlobalMedia(base, 1 + i % 2, (i % 2 ? long_name : short_name).c_str());
  });
  int torn = 0;
  for (int i = 0; i < 20000; ++i) {
    // The copy is as large as the field itself. A smaller one could cut the long name short, and
    // that would be counted as torn.
    char copy[sizeof(base->DefaultMediaName)];
    Qv_CopyDefaultMediaName(base, copy, sizeof copy);
    // The second way of reading is tested in the same round. Its answer is put into a string at
    // once, so the comparison works on text of its own.
    const std::string answered = Qv_DefaultMediaNameOfThread(base);
    for (const std::string &name : {std::string(copy), answered})
      if (name != long_name && name != short_name) ++torn;
  }
  stop = true;
  chooser.join();
  EXPECT_EQ(torn, 0);
  // This waits until the chooser is joined, as one more turn of its loop would replace medium 0
  // before the check below.
  Qv_SetGlobalMedia(base, 0, "AirBrush");
  EXPECT_EQ(Qv_GetGlobalMedia(base), 0u);
}
