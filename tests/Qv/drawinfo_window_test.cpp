// The drawing context on a real host window of the headless backend:
// border sizes, drawing through the lock, and the start of drag and drop.
#include <chrono>
#include <thread>
#include <vector>

#include "Qv/DrawInfo.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"

#include <gtest/gtest.h>

namespace {

// A Root-derived class that records the drags it is asked to start.
std::vector<std::vector<IPTR>> gDrags;

// Copies the three argument words, since args belongs to the caller, and answers 1 for a started
// drag. Other methods go on to the superclass, so creating and disposing the object work as for
// Root.
IPTR DoRecorder(Qv_Object *obj, ULONG id, IPTR *args) {
  if (id == Qv_StartDrag) {
    gDrags.push_back({args[0], args[1], args[2]});
    return 1;
  }
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

// The instance is a plain Qv_Object with no fields of its own, which is why the drags are kept in
// gDrags.
constexpr qv::ClassInfo kRecorderInfo{.Name = "DrawTestWindow",
                                      .Super = "Root",
                                      .ClassID = 0x7F80000,
                                      .InstanceSize = sizeof(Qv_Object),
                                      .Do = DoRecorder};

class DrawWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_Init();
    ASSERT_TRUE(qv::ClassOf<kRecorderInfo>::Init());
    ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
    window = OpenWindowTags(nullptr, QvWA_Left, 10, QvWA_Top, 10, QvWA_InnerWidth, 120, QvWA_InnerHeight, 90,
                            QvWA_Title, "Drawing", QvTAG_Done);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Qv_SyncWindow(window));  // the first paint is done before the test draws
    // The context is filled by hand: it borrows the window's RPort, gets a lock of its own and
    // names the test's thread as the window task. The recorder object stands as window object to
    // receive drags, and the Root object is the one that draws.
    Qv_InitDrawInfo(&di);
    di.window = window;
    di.rp = window->RPort;
    di.lock = Qv_AllocSemaphore();
    di.windowTask = FindTask(nullptr);
    windowObject = Qv_CreateObject("DrawTestWindow");
    di.windowObject = windowObject;
    object = Qv_CreateObject("Root");
    Qv_DoMethod(object, Qv_SetDrawInfo, &di);
  }
  // Undoes SetUp from the users down: the objects go before the lock and context they were given,
  // and the window closes before the graphics backend ends.
  void TearDown() override {
    Qv_DisposeObject(object);
    Qv_DisposeObject(windowObject);
    Qv_FreeSemaphore(di.lock);
    Qv_CleanupDrawInfo(&di);
    if (window) CloseWindow(window);
    cleanup_graphics();
    Qv_CleanUp();
  }
  Window *window = nullptr;
  Qv_DrawInfo di;
  ULONG windowObject = 0, object = 0;
};

TEST_F(DrawWindow, LayoutInfoGivesTheFrameOfTheLastWindow) {
  Qv_WindowLayoutInfo info{};
  // A null window asks for the borders of the last window, here the one SetUp opened.
  EXPECT_EQ(Qv_GetWindowLayoutInfo(nullptr, &info), 1u);
  EXPECT_EQ(info.borderLeft, window->BorderLeft);
  EXPECT_EQ(info.borderTop, window->BorderTop);
  EXPECT_EQ(info.borderRight, window->BorderRight);
  EXPECT_EQ(info.borderBottom, window->BorderBottom);
  // The title bar makes the top border larger than 0, so the comparisons above cannot all pass on
  // a structure left at zero.
  EXPECT_GT(info.borderTop, 0);
}

TEST_F(DrawWindow, DrawingGoesIntoTheWindowsFrameBuffer) {
  ASSERT_EQ(Qv_LockDrawInfo(object), &di);
  SetAPen(di.rp, QvPEN_Direct | 0x0000FF);
  // RPort coordinates count from the outer corner of the window, so the borders are added to reach
  // the inner area.
  const WORD x = window->BorderLeft + 3, y = window->BorderTop + 4;
  WritePixel(di.rp, x, y);
  EXPECT_EQ(ReadRGBPixel(di.rp, x, y), 0x0000FFu);
  Qv_UnlockDrawInfo(object);
  Rectangle damage;
  EXPECT_FALSE(Qv_TakeDamage(di.rp, &damage));  // handed to the window at the unlock
  // The window's thread puts it on the screen soon after.
  for (int i = 0; i < 200 && Qv_ShownPixel(window, x, y) != 0x00FF0000u; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Qv_ShownPixel(window, x, y), 0x00FF0000u);
}

TEST_F(DrawWindow, DragStartsWithTheMousePosition) {
  // Both coordinates change under Forbid, so the window's thread cannot come between them.
  Forbid();
  window->MouseX = 33;
  window->MouseY = 44;
  Permit();
  gDrags.clear();
  EXPECT_EQ(Qv_BeginDragAndDrop(object), 1u);
  ASSERT_EQ(gDrags.size(), 1u);
  EXPECT_EQ(gDrags[0], (std::vector<IPTR>{object, 33, 44}));
  Qv_SemaphoreState state;
  Qv_GetSemaphoreState(di.lock, &state);
  // The drag start must have released the context's lock by the time it returns.
  EXPECT_FALSE(state.Owned);

  // A hidden object starts no drag: the call answers 0 and the recorder keeps its single entry.
  Qv_DoMethod(object, Qv_HideObject);
  EXPECT_EQ(Qv_BeginDragAndDrop(object), 0u);
  EXPECT_EQ(gDrags.size(), 1u);
}

}  // namespace
