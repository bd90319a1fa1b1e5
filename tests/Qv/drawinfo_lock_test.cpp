// Locking a window's drawing context: from the window's thread, from other
// threads (queued redraws), for hidden objects, with clip regions and with
// a refused lock; background erasing and frames that read the lock holder.
#include <atomic>
#include <thread>

#include "Qv/DrawInfo.h"
#include "Qv/main.h"
#include "host/exec/exec.h"
#include "tests/host/draw_canvas.h"

namespace {

// The clip and erase tests take a pixel that still has this colour as one that no drawing reached.
constexpr ULONG kWhite = Rgb(255, 255, 255);

// Builds one drawing context by hand over a small canvas, with a single Root object in it. The
// test's own thread plays the window's thread, so a lock taken directly is granted, while one
// taken through OnOtherThread is turned into a redraw request.
class DrawLock : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_Init();
    Qv_InitDrawInfo(&di);
    layer.rp = canvas.rp();
    canvas.rp()->Layer = &layer;
    di.rp = canvas.rp();
    // Frames are drawn only while this pointer is set, as FramesDrawTheirStyles shows by clearing
    // it, so plain zeroed bytes take the place of a host window.
    di.window = reinterpret_cast<Window *>(fakeWindow);
    di.lock = Qv_AllocSemaphore();
    // FindTask(nullptr) gives the calling task, which makes the test thread the owner of the
    // window.
    di.windowTask = FindTask(nullptr);
    di.fontHeight = 12;
    di.frameWidth = di.frameHeight = 2;
    di.backgroundPen = QvPEN_Direct | 0x00FF00;  // green
    object = Qv_NewObjectA("Root", nullptr);
    ASSERT_NE(object, 0u);
    Qv_DoMethod(object, Qv_SetDrawInfo, &di);
    Qv_DoMethod(object, Qv_SetObjectBox, 4, 5, 20, 10);
    box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox));
    box->MaxWidth = box->MaxHeight = 1000;
    // The box is set again once its maxima are raised. The erase test counts on the result: 20 x
    // 10 at (4, 5) covers x 4 to 23 and y 5 to 14.
    Qv_DoMethod(object, Qv_SetObjectBox, 4, 5, 20, 10);
  }
  void TearDown() override {
    Qv_DisposeObject(object);
    Qv_FreeSemaphore(di.lock);
    Qv_CleanupDrawInfo(&di);
    Qv_CleanUp();
  }
  // Calls `call` on a thread of its own and waits for it.
  template <class F>
  static void OnOtherThread(F call) {
    std::thread other(call);
    // Joining before the return lets a test pass locals by reference and read them straight
    // afterwards.
    other.join();
  }

  Canvas canvas{40, 30};
  Layer layer{};
  alignas(8) char fakeWindow[64] = {};
  Qv_DrawInfo di;
  ULONG object = 0;
  Qv_ObjectBox *box = nullptr;
};

TEST_F(DrawLock, WindowThreadLocksAndUnlocks) {
  Qv_DrawInfo *locked = Qv_LockDrawInfo(object);
  ASSERT_EQ(locked, &di);
  EXPECT_EQ(di.holder, box);
  Qv_SemaphoreState state;
  Qv_GetSemaphoreState(di.lock, &state);
  EXPECT_TRUE(state.OwnedByCaller);
  // Drawing is flushed at the unlock.
  static int flushed;
  flushed = 0;  // statics outlive one run of a repeated test
  // The hook captures nothing, so its count has to live in a static.
  canvas.rp()->Flush = [](RastPort *) { ++flushed; };
  RectFill(canvas.rp(), 0, 0, 3, 3);
  Qv_UnlockDrawInfo(object);
  Qv_GetSemaphoreState(di.lock, &state);
  EXPECT_FALSE(state.Owned);
  // The fill and the unlock together make a single flush.
  EXPECT_EQ(flushed, 1);
  EXPECT_TRUE(Qv_TakeRedrawRequests(&di).empty());
}

TEST_F(DrawLock, OtherThreadQueuesOneRedraw) {
  // Starts out non-null, so that the null checked below must have come from the call.
  Qv_DrawInfo *result = &di;
  OnOtherThread([&] { result = Qv_LockDrawInfo(object); });
  EXPECT_EQ(result, nullptr);
  auto requests = Qv_TakeRedrawRequests(&di);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].object, object);  // its own top-most object
  EXPECT_EQ(requests[0].method, QvREDRAW_Object);

  OnOtherThread([&] { result = Qv_LockDrawInfoArea(object, 3, 4, 5, 6); });
  EXPECT_EQ(result, nullptr);
  // Taking the requests also empties the queue: the whole-object request from above does not turn
  // up again.
  requests = Qv_TakeRedrawRequests(&di);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, QvREDRAW_Area);
  EXPECT_EQ(requests[0].x, 3);
  EXPECT_EQ(requests[0].y, 4);
  EXPECT_EQ(requests[0].width, 5);
  EXPECT_EQ(requests[0].height, 6);
  Qv_SemaphoreState state;
  Qv_GetSemaphoreState(di.lock, &state);
  // A lock refused to another thread leaves the semaphore free.
  EXPECT_FALSE(state.Owned);
}

TEST_F(DrawLock, RedrawHookIsToldAndEqualRequestsMerge) {
  static std::atomic<int> told{0};
  told = 0;
  // The hook runs on the thread that asked for the lock, hence the atomic. It adds what its data
  // points to, so a total of 3 also shows that redrawHookData was handed through.
  di.redrawHook = [](Qv_DrawInfo *, void *data) { told += *static_cast<int *>(data); };
  int step = 1;
  di.redrawHookData = &step;
  OnOtherThread([&] {
    Qv_LockDrawInfo(object);
    Qv_LockDrawInfo(object);
    Qv_LockDrawInfoArea(object, 1, 1, 2, 2);
  });
  EXPECT_EQ(told.load(), 3);
  // The hook is told of each of the three calls, but the two equal whole-object requests are kept
  // as one. With the area request that leaves two.
  EXPECT_EQ(Qv_TakeRedrawRequests(&di).size(), 2u);
}

TEST_F(DrawLock, RedrawIsPostedToTheWindowObject) {
  const ULONG window = Qv_NewObjectA("Root", nullptr);
  MsgPort *port = CreateMsgPort();
  ASSERT_NE(port, nullptr);
  Qv_DoMethod(window, Qv_SetAsyncPort, port);
  // With a window object set, the request goes to that object's port as a message and the queue
  // stays empty.
  di.windowObject = window;
  OnOtherThread([&] { Qv_LockDrawInfoArea(object, 7, 8, 9, 10); });
  auto *message = reinterpret_cast<Qv_AsyncMessage *>(GetMsg(port));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->MethodID, Qv_PostAsyncMethod);
  // The area travels as pairs after the object, the method and a 0: x 7 and width 9 each follow
  // 0x10118, y 8 and height 10 each follow 0x10122, and a 0 ends the list.
  const IPTR expected[] = {object, Qv_DrawObjectArea, 0, 0x10118, 7, 0x10122, 8, 0x10118, 9, 0x10122, 10, 0};
  ASSERT_EQ(message->WordCount, std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(message->Words[i], expected[i]) << i;
  Qv_FreeAsyncMsg(message);
  EXPECT_EQ(GetMsg(port), nullptr);
  EXPECT_TRUE(Qv_TakeRedrawRequests(&di).empty());
  // The port is taken from the object before it is deleted, so the object never holds a dead port.
  Qv_DoMethod(window, Qv_SetAsyncPort, nullptr);
  DeleteMsgPort(port);
  Qv_DisposeObject(window);
}

TEST_F(DrawLock, HiddenObjectsAndObjectsOutsideWindowsDoNotLock) {
  Qv_DoMethod(object, Qv_HideObject);
  EXPECT_EQ(Qv_LockDrawInfo(object), nullptr);
  // A hidden object does not even queue a redraw when another thread asks.
  OnOtherThread([&] { Qv_LockDrawInfo(object); });
  EXPECT_TRUE(Qv_TakeRedrawRequests(&di).empty());
  Qv_DoMethod(object, Qv_ShowObject);
  ASSERT_EQ(Qv_LockDrawInfo(object), &di);
  Qv_UnlockDrawInfo(object);

  Qv_DoMethod(object, Qv_SetDrawInfo, nullptr);
  EXPECT_EQ(Qv_LockDrawInfo(object), nullptr);
  EXPECT_EQ(Qv_LockDrawInfoForInspection(object), nullptr);
  Qv_DoMethod(object, Qv_SetDrawInfo, &di);
  EXPECT_EQ(Qv_LockDrawInfo(0), nullptr);
}

TEST_F(DrawLock, InspectionGivesTheMeasuringDrawInfo) {
  Qv_DrawInfo measuring{};
  Qv_GetGlobalData()->MeasureDrawInfo = &measuring;
  EXPECT_EQ(Qv_LockDrawInfoForInspection(object), &measuring);
  Qv_UnlockDrawInfoForInspection(object);
  // The global must not keep pointing at a local of this test.
  Qv_GetGlobalData()->MeasureDrawInfo = nullptr;
}

TEST_F(DrawLock, ObjectClipRegionHoldsWhileLocked) {
  Region *region = NewRegion();
  ClearRegion(region);
  // The far edges are outside the region: 10 to 20 lets pixels 10 to 19 through, so (19, 19) is
  // filled and (20, 19) is not.
  Rectangle r{10, 10, 20, 20};
  OrRectRegion(region, &r);
  Qv_DoMethod(object, Qv_SetClipRegion, region);
  ASSERT_EQ(Qv_LockDrawInfo(object), &di);
  SetAPen(canvas.rp(), 1);
  RectFill(canvas.rp(), 0, 0, 39, 29);
  Qv_UnlockDrawInfo(object);
  EXPECT_EQ(canvas.At(9, 15), kWhite);
  EXPECT_EQ(canvas.At(10, 10), 0u);
  EXPECT_EQ(canvas.At(19, 19), 0u);
  EXPECT_EQ(canvas.At(20, 19), kWhite);
  // After the unlock the clip is gone.
  RectFill(canvas.rp(), 0, 0, 39, 29);
  EXPECT_EQ(canvas.At(30, 25), 0u);
  Qv_DoMethod(object, Qv_SetClipRegion, nullptr);
  DisposeRegion(region);
}

// The window's lock is held by another thread that waits for a lock the
// window thread holds: waiting would deadlock, so the drawing is refused
// and counted.
TEST_F(DrawLock, DeadlockedLockIsRefusedAndCounted) {
  Qv_Semaphore *other = Qv_AllocSemaphore();
  // The window thread must hold this one before the drawer starts, or the drawer would get it and
  // no deadlock would form.
  ASSERT_TRUE(Qv_ObtainSemaphore(other, 0));
  std::atomic<bool> holding{false};
  std::thread drawer([&] {
    Qv_ObtainSemaphore(di.lock, 0);
    holding = true;
    Qv_ObtainSemaphore(other, Qv_SemaphoreForever);  // waits for the window thread
    Qv_ReleaseSemaphore(other);
    Qv_ReleaseSemaphore(di.lock);
  });
  Qv_SemaphoreState state{};
  // Waits, for 5000 rounds of at least a millisecond, until the count shows the drawer queued
  // behind this thread's own hold. Trying the window's lock earlier could meet a drawer that is
  // not blocked yet, which is no deadlock.
  for (int i = 0; i < 5000 && state.ExclusiveCount < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (holding) Qv_GetSemaphoreState(other, &state);
  }
  ASSERT_EQ(state.ExclusiveCount, 2u);
  EXPECT_EQ(Qv_LockDrawInfo(object), nullptr);
  EXPECT_EQ(di.refusedLocks, 1u);
  // Lets the drawer finish and give back both semaphores. It has to be joined before `other` is
  // freed.
  Qv_ReleaseSemaphore(other);
  drawer.join();
  Qv_FreeSemaphore(other);
  ASSERT_EQ(Qv_LockDrawInfo(object), &di);
  Qv_UnlockDrawInfo(object);
}

TEST_F(DrawLock, EraseTakesTheFirstColourThatApplies) {
  ASSERT_EQ(Qv_LockDrawInfo(object), &di);
  // Without RGB fills: the window's background pen.
  Qv_EraseObjectBackground(object, &di);
  EXPECT_EQ(canvas.At(4, 5), Rgb(0, 255, 0));
  EXPECT_EQ(canvas.At(23, 14), Rgb(0, 255, 0));
  EXPECT_EQ(canvas.At(24, 14), kWhite);
  EXPECT_EQ(canvas.At(23, 15), kWhite);

  // With RGB fills: the nearest ancestor's colour, then the holder's own.
  di.rgbFill = 1;
  const ULONG parent = Qv_NewObjectA("Root", nullptr);
  // Red is the low byte of a colour: 0x00332211 is read back as Rgb(0x11, 0x22, 0x33).
  Qv_DoMethod(parent, Qv_SetBackgroundColour, 0x00332211);
  box->Parent = parent;
  // This call erases the rectangle it is given, not the object's box: 2 x 2 at the origin covers
  // pixels 0 and 1 each way and leaves (2, 2) alone.
  Qv_EraseBackground(object, &di, 0, 0, 2, 2);
  EXPECT_EQ(canvas.At(1, 1), Rgb(0x11, 0x22, 0x33));
  Qv_DoMethod(object, Qv_SetBackgroundColour, 0x00030201);
  Qv_EraseBackground(object, &di, 0, 0, 2, 2);
  EXPECT_EQ(canvas.At(1, 1), Rgb(1, 2, 3));
  EXPECT_EQ(canvas.At(2, 2), kWhite);
  Qv_UnlockDrawInfo(object);
  // The link was made by hand, so it is cut by hand before the parent goes.
  box->Parent = 0;
  Qv_DisposeObject(parent);
}

TEST_F(DrawLock, FramesDrawTheirStyles) {
  di.bevelPen1 = QvPEN_Direct | 0x0000FF;
  di.bevelPen2 = QvPEN_Direct | 0x00FF00;
  ASSERT_EQ(Qv_LockDrawInfo(object), &di);
  // Style 1 is a bevel: white top-left, black bottom-right.
  Qv_DrawFrame(object, &di, 2, 2, 10, 8, nullptr, 0, 1 | 0x80);
  EXPECT_EQ(canvas.At(5, 2), kWhite);
  // The right edge of a frame 10 wide at x 2 is 2 + 10 - 1 = 11.
  EXPECT_EQ(canvas.At(11, 5), 0u);
  EXPECT_EQ(canvas.At(5, 3), Rgb(0, 255, 0));
  // Style 2 is an indent: first bevel pen top-left.
  Qv_DrawFrame(object, &di, 2, 2, 10, 8, "", 0, 2);
  EXPECT_EQ(canvas.At(5, 2), Rgb(255, 0, 0));
  // Style 12: a raised round button whose middle is pen 0.
  Qv_DrawFrame(object, &di, 20, 10, 15, 15, nullptr, 0, 12);
  EXPECT_EQ(canvas.At(20 + 2 + 6, 10 + 2 + 6), Qv_ColorToPixel(Qv_HostColorTable()[0]));
  // Styles 16, 17 and 19 draw nothing; nothing without a host window.
  canvas.Clear(kWhite);
  for (ULONG style : {16u, 17u, 19u}) Qv_DrawFrame(object, &di, 0, 0, 40, 30, "Title", 0, style);
  di.window = nullptr;
  Qv_DrawFrame(object, &di, 0, 0, 40, 30, nullptr, 0, 1);
  EXPECT_EQ(canvas.CountNot(kWhite), 0);
  di.window = reinterpret_cast<Window *>(fakeWindow);
  Qv_UnlockDrawInfo(object);
}

TEST_F(DrawLock, TitledFrameShowsItsTitleAboveTheBorder) {
  Qv_Font *font = Qv_OpenFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12, FALSE);
  ASSERT_NE(font, nullptr);
  Qv_SetRastPortFont(canvas.rp(), font);
  // Taken from the font just set, because the title's height decides where the border starts.
  di.fontHeight = canvas.rp()->TxHeight;
  ASSERT_EQ(Qv_LockDrawInfo(object), &di);
  const LONG titleWidth = TextLength(canvas.rp(), "Ab", 2);
  Qv_DrawFrame(object, &di, 0, 0, 40, 30, "Ab", 0, 1);
  // The title is centred: one 16 pixels wide would start at (40 - 16) / 2 = 12.
  const LONG titleX = (40 - titleWidth) / 2;
  const LONG top = static_cast<LONG>(di.fontHeight) * 2 / 3;
  // The border starts lower and one pixel in; the title sits on pen 0.
  EXPECT_EQ(canvas.At(1, top + 5), kWhite);
  EXPECT_EQ(canvas.At(titleX, 0), Qv_ColorToPixel(Qv_HostColorTable()[0]));
  // Only fully black pixels above the border count as ink, so softened glyph edges are left out
  // and the bound below is kept low.
  int ink = canvas.Count([&](LONG x, LONG y, ULONG p) { return p == 0 && y < top && x >= titleX; });
  EXPECT_GT(ink, 3);
  Qv_UnlockDrawInfo(object);
  Qv_CloseFont(font);
}

TEST_F(DrawLock, WidestCharIsTheWidthOfW) {
  // Measured with the font of the context's own RastPort, and without the lock being held.
  EXPECT_EQ(Qv_GetWidestCharWidth(&di), TextLength(canvas.rp(), "W", 1));
  EXPECT_GT(Qv_GetWidestCharWidth(&di), TextLength(canvas.rp(), "i", 1));
  EXPECT_EQ(Qv_GetWidestCharWidth(nullptr), 0);
}

}  // namespace
