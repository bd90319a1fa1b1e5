// The progress window: polling answers, the break signals, Cancel and the
// close box on the headless window system, and long operations that are
// cancelled leaving the image as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Qv/Button.h"
#include "Qv/CreateObjects.h"
#include "Qv/ProgressBar.h"
#include "Qv/Screen.h"
#include "Qv/Window.h"
#include "Qv/main_waitrule.h"
#include "Vls/ProgressDisplay.h"
#include "Vls/lib/convert/depth.h"
#include "Vls/lib/convert/scale.h"
#include "Vls/lib/record/imagehooks.h"
#include "Vls/lib/record/imageplanes.h"
#include "host/exec/signals.h"
#include "host/exec/tasks.h"
#include "host/graphics/rastport.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "image_testutil.h"

namespace {

class ProgressDisplayTest : public imgtest::ImageScreenFixture {
 protected:
  void SetUp() override {
    ImageScreenFixture::SetUp();
    Qv_InstallProgressHooks();
  }
  void TearDown() override {
    SetSignal(0, QvSIGF_Stop | QvSIGF_Wake);
    Qv_RemoveProgressHooks();
    ImageScreenFixture::TearDown();
  }

  // The host window of an open display, once its thread has opened it.
  static Window *HostOf(const Qv_ProgressDisplay *display) {
    Window *host = nullptr;
    imgtest::Eventually([&] { return (host = Qv_WindowHostWindow(display->window)) != nullptr; });
    return host;
  }

  // A click on the Cancel button through the window system.
  static void ClickCancel(const Qv_ProgressDisplay *display) {
    Window *host = HostOf(display);
    ASSERT_NE(host, nullptr);
    Qv_SyncWindowObject(display->window, 2000);
    auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(display->cancel, Qv_GetObjectBox));
    ASSERT_NE(box, nullptr);
    ASSERT_GT(box->Width, 0);
    const WORD x = WORD(box->X + box->Width / 2), y = WORD(box->Y + box->Height / 2);
    Qv_InjectButton(host, x, y, 1, TRUE, 0);
    Qv_InjectButton(host, x, y, 1, FALSE, platform_button_state());
    Qv_SyncWindow(host);
    Qv_SyncWindowObject(display->window, 2000);
  }
  static ULONG platform_button_state() { return qv::platform::kStateButton1; }

  // The bar on the window shows done / total of its width in the fill pen.
  static void ExpectBarFilled(const Qv_ProgressDisplay *display, LONG done, LONG total) {
    Window *host = HostOf(display);
    ASSERT_NE(host, nullptr);
    Qv_SyncWindowObject(display->window, 2000);
    Qv_SyncWindow(host);
    // The bar's strip: the first member of the frame below the label.
    const ULONG frame = ULONG(Qv_DoMethod(display->bar, Qv_GetLastItem));
    const ULONG strip = ULONG(Qv_DoMethod(frame, Qv_GetFirstItem));
    auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(strip, Qv_GetObjectBox));
    ASSERT_NE(box, nullptr);
    ASSERT_GT(box->Width, 8);
    const LONG filled = box->Width * done / total;
    const WORD y = WORD(box->Y + box->Height / 2);
    auto rgb = [](ULONG bgr) { return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF); };
    EXPECT_EQ(Qv_ShownPixel(host, WORD(box->X + filled / 2), y), rgb(Qv_HostColorTable()[3]));
    EXPECT_EQ(Qv_ShownPixel(host, WORD(box->X + (filled + box->Width) / 2), y), rgb(Qv_HostColorTable()[0]));
  }
};

TEST_F(ProgressDisplayTest, NullDisplayOnlyTestsTheBreakSignals) {
  struct Case {
    ULONG signal;
    LONG expected;
  };
  const Case cases[] = {{0, 1}, {QvSIGF_Stop, 0}, {QvSIGF_Wake, 0}};
  for (const Case &c : cases) {
    SetSignal(c.signal, QvSIGF_Stop | QvSIGF_Wake);
    EXPECT_EQ(Qv_SetProgressDisplay(nullptr, 5, 10, nullptr), c.expected) << c.signal;
    // The signal is left for the task's own loop.
    EXPECT_EQ(SetSignal(0, 0) & (QvSIGF_Stop | QvSIGF_Wake), c.signal);
  }
  SetSignal(0, QvSIGF_Stop | QvSIGF_Wake);
  Qv_EndProgressDisplay(nullptr);  // nothing happens
}

TEST_F(ProgressDisplayTest, UpdatesShowOnTheBarUntilTheUserStops) {
  enum How { kCancelButton, kCloseBox };
  for (How how : {kCancelButton, kCloseBox}) {
    Qv_ProgressDisplay *display = Qv_BeginProgressDisplay(0, "Resize", "Scaling Image");
    ASSERT_NE(display, nullptr);
    ASSERT_NE(HostOf(display), nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(display->window, Qv_GetWindowTitle)), "Resize");

    // The label given is copied: the caller's buffer may go.
    char label[32];
    std::strcpy(label, "Half way");
    EXPECT_EQ(Qv_SetProgressDisplay(display, 50, 200, label), 1);
    std::strcpy(label, "changed");
    Qv_SyncWindowObject(display->window, 2000);  // the window's thread made the changes
    EXPECT_EQ(Qv_DoMethod(display->bar, Qv_GetProgressBarValue), 50u);
    EXPECT_EQ(Qv_DoMethod(display->bar, Qv_GetProgressBarTotal), 200u);
    EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(display->bar, Qv_GetProgressBarLabel)), "Half way");
    ExpectBarFilled(display, 50, 200);

    if (how == kCancelButton) ClickCancel(display);
    else Qv_InjectCloseRequest(HostOf(display)), Qv_SyncWindow(HostOf(display)),
         Qv_SyncWindowObject(display->window, 2000);

    // The stop stays until the end, whatever comes with the update; the
    // window stays open for the caller to end.
    EXPECT_EQ(Qv_SetProgressDisplay(display, 60, 200, nullptr), 0) << how;
    EXPECT_EQ(Qv_SetProgressDisplay(display, 70, 200, "Another label"), 0) << how;
    EXPECT_NE(Qv_WindowHostWindow(display->window), nullptr);
    const ULONG window = display->window;
    Qv_EndProgressDisplay(display);
    // Closed at once, gone soon after (in the background).
    EXPECT_TRUE(imgtest::Eventually([&] { return Qv_WindowHostWindow(window) == nullptr; }));
    EXPECT_TRUE(imgtest::Eventually([&] { return Qv_GetObjectInstance(window) == nullptr; }));
  }
}

TEST_F(ProgressDisplayTest, NoScreenMeansNoWindowAndNoCancel) {
  Qv_ImageBase->Screen = 0;
  EXPECT_EQ(Qv_BeginProgressDisplay(0, "Resize", "Scaling Image"), nullptr);
}

// The user presses Cancel as soon as the window is there.
Qv_ProgressDisplay *BeginAndCancel(ULONG screenWord, CONST_STRPTR title, CONST_STRPTR label) {
  Qv_ProgressDisplay *display = Qv_BeginProgressDisplay(screenWord, title, label);
  if (display) Qv_DoNotify(display->cancel, Qv_ButtonPressed);
  return display;
}

TEST_F(ProgressDisplayTest, CancelledOperationsLeaveTheImageAsItWas) {
  Qv_ImageHooks hooks = Qv_GetImageHooks();
  hooks.BeginProgressDisplay = BeginAndCancel;
  Qv_SetImageHooks(&hooks);

  struct Case {
    const char *name;
    BOOL (*run)(Qv_Image *);
  };
  const Case cases[] = {
      {"smooth scale", [](Qv_Image *i) { return Qv__ScaleImage(i, 64, 48, QvScale_Smooth); }},
      {"to float", [](Qv_Image *i) { return Qv_ChangeImageDepthFrom8BitToFloat(i, QvDepth_ConvertData, i->inv_gamma); }},
  };
  for (const Case &c : cases) {
    Qv_Image *image = NewImage(QvImageKind_Image, 32, 24, 24);
    ASSERT_NE(image, nullptr);
    for (ULONG y = 0; y < 24; ++y) {
      for (ULONG x = 0; x < 32; ++x) image->data_g[y][x] = UBYTE(x * 7 + y);
    }
    Qv_CopyImageToUndoData(image, 0, 0, 31, 23, 0, 0);  // the committed pixels
    EXPECT_FALSE(c.run(image)) << c.name;
    EXPECT_EQ(image->width, 32u) << c.name;
    EXPECT_EQ(image->height, 24u) << c.name;
    EXPECT_EQ(image->depth, 24u) << c.name;
    ASSERT_NE(image->data_g, nullptr);
    EXPECT_EQ(image->data_g[23][31], UBYTE(31 * 7 + 23)) << c.name;
    Qv_DisposeImageObject(image);
  }

  // Not cancelled, the same scale goes through its window.
  Qv_InstallProgressHooks();
  Qv_Image *image = NewImage(QvImageKind_Image, 32, 24, 24);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(Qv__ScaleImage(image, 64, 48, QvScale_Smooth));
  EXPECT_EQ(image->width, 64u);
  Qv_DisposeImageObject(image);
}

// An operation started from a menu runs on the thread that handles the
// menu's click, which stays in hand until the operation ends: a click on
// its Cancel, given after it, does not wait for it.
TEST_F(ProgressDisplayTest, TheCancelOfAnOperationDoesNotWaitForTheClickThatStartedIt) {
  Window *menu = OpenWindowTags(nullptr, QvWA_Left, 10, QvWA_Top, 10, QvWA_InnerWidth, 100, QvWA_InnerHeight, 80,
                                QvWA_Title, "Menu", QvTAG_Done);
  ASSERT_NE(menu, nullptr);
  Qv_InjectButton(menu, 50, 50, 1, TRUE, 0);
  Qv_SyncWindow(menu);
  std::promise<Qv_ProgressDisplay *> begun;
  std::promise<void> ended;
  std::thread operation([&] {
    QvIDCMPMessage *click = nullptr;
    while ((click = Qv_TakeInputMessage(menu)) && click->Class != QvIDCMP_MouseButtons) Qv_DoneInputMessage(click);
    Qv_ProgressDisplay *display = click ? Qv_BeginProgressDisplay(0, "Resize", "Scaling Image") : nullptr;
    begun.set_value(display);
    ended.get_future().wait();
    Qv_EndProgressDisplay(display);
    if (click) Qv_DoneInputMessage(click);
  });
  Qv_ProgressDisplay *display = begun.get_future().get();
  Window *host = display ? HostOf(display) : nullptr;
  QvIDCMPMessage cancelClick{};
  cancelClick.Class = QvIDCMP_MouseButtons;
  cancelClick.InputOrder = ~uint64_t{0};  // given after everything
  const bool waitedForNothing = host && Qv_WaitForEarlierInput(host, &cancelClick, 0);
  ended.set_value();
  operation.join();
  CloseWindow(menu);
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(waitedForNothing);
}

// A scale short of memory says so: once, after the size change has let
// the image's lock go, or every view waiting for that lock to draw would
// wait with the message for the user. A cancel, in the window of the image
// itself or of its layer, is no failure to tell about: the image is left
// as it was, every layer too, and nothing is said.
struct OutOfMemoryReport {
  static inline const char *cancelLabel = nullptr;
  static inline int cancelAt = 1;  // the window of that label whose Cancel is pressed, from 1
  static inline int seen = 0;
  static inline int count = 0;
  static inline LONG locksHeld = 0;

  static Qv_ProgressDisplay *Begin(ULONG screenWord, CONST_STRPTR title, CONST_STRPTR label) {
    Qv_ProgressDisplay *display = Qv_BeginProgressDisplay(screenWord, title, label);
    if (display && label && std::strcmp(label, cancelLabel) == 0 && ++seen == cancelAt)
      Qv_DoNotify(display->cancel, Qv_ButtonPressed);
    return display;
  }
  static ULONG Tell(CONST_STRPTR) {
    ++count;
    locksHeld = std::max(locksHeld, Qv_WaitlessLocksHeld());
    return 1;
  }
};

TEST_F(ProgressDisplayTest, AScaleShortOfMemoryIsToldOnceWithTheImageFreeAndACancelIsNot) {
  Qv_ImageHooks hooks = Qv_GetImageHooks();
  hooks.BeginProgressDisplay = OutOfMemoryReport::Begin;
  hooks.OutOfMemory = OutOfMemoryReport::Tell;
  Qv_SetImageHooks(&hooks);
  struct Case {
    const char *cancelled;  // the label of the window whose Cancel is pressed
    int at;                 // the first, or the second, window of that label
    ULONG width, height;
    int told;
  };
  const Case cases[] = {{"Scaling Image", 1, 64, 48, 0},
                        {"Scaling Layer", 1, 64, 48, 0},
                        {"Scaling Layer", 2, 64, 48, 0},  // the first layer is scaled by then
                        {"", 1, QV_IMAGE_MAX_SIDE + 1, 1, 1}};  // beyond what an image may hold
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("cancelled: ") + c.cancelled + " " + std::to_string(c.at) + ", " + std::to_string(c.width));
    OutOfMemoryReport::cancelLabel = c.cancelled;
    OutOfMemoryReport::cancelAt = c.at;
    OutOfMemoryReport::seen = 0;
    OutOfMemoryReport::count = 0;
    OutOfMemoryReport::locksHeld = 0;
    Qv_Image *image = NewImage(QvImageKind_Image, 32, 24, 24);
    ASSERT_NE(image, nullptr);
    Qv_Image *layers[2];
    for (Qv_Image *&layer : layers) {
      layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 32, 24, 8));
      ASSERT_NE(layer, nullptr);
      layer->pos.x = 6;
    }
    EXPECT_FALSE(Qv__ScaleImage(image, c.width, c.height, QvScale_Smooth | QvScale_Layers));
    EXPECT_EQ(OutOfMemoryReport::count, c.told);
    EXPECT_EQ(OutOfMemoryReport::locksHeld, 0);
    EXPECT_EQ(image->width, 32u);
    for (const Qv_Image *layer : layers) {
      EXPECT_EQ(layer->width, 32u);
      EXPECT_EQ(layer->pos.x, 6);
    }
    Qv_DisposeImageObject(image);
  }
}

}  // namespace
