// The "Select File Format for Saving" window at its default size, as tall
// as the chosen format's options need: they lie inside the window's frame,
// and the Ok and Cancel buttons below them, whole and clear of the options,
// for every saver chosen when the window opens, and for the largest panels
// chosen in it afterwards. Runs headless in the normal run and under Xvfb
// (VELLICHROME_BACKEND=x11), where each window is also saved as a
// screenshot beside $VC_SCREENSHOT (<name>-<format>.ppm).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Files/save_testutil.h"
#include "Qv/Button.h"
#include "Qv/PopUpList.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/Qv/QVIOOptions.h"
#include "Vls/lib/record/imagebase.h"
#include "host/exec/semaphores.h"
#include "host/windows/windows.h"
#include "platform/backend.h"
#include "support/on_window_thread.h"

namespace savetest {
namespace {

struct Box {
  LONG x0, y0, x1, y1;  // exclusive right and bottom
  bool Inside(const Box &outer) const { return x0 >= outer.x0 && y0 >= outer.y0 && x1 <= outer.x1 && y1 <= outer.y1; }
  bool Meets(const Box &other) const { return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1; }
};

Box BoxOf(ULONG object) {
  const auto *b = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox));
  return b ? Box{b->X, b->Y, b->X + b->Width, b->Y + b->Height} : Box{};
}

bool Shown(ULONG object) {
  const auto *b = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox));
  return b && !(b->Flags & Qv_BoxHidden) && b->Width > 0 && b->Height > 0;
}

// Every object shown below `root` (hidden pages and their members left out).
void ShownObjects(ULONG root, std::vector<ULONG> *out) {
  for (ULONG member = ULONG(Qv_DoMethod(root, Qv_GetFirstItem)); member;
       member = ULONG(Qv_DoMethod(root, Qv_GetNextItem, member))) {
    if (!Shown(member)) continue;
    out->push_back(member);
    ShownObjects(member, out);
  }
}

// The requester's own buttons: the members of the last row of the
// window's content.
std::vector<ULONG> OkAndCancel(ULONG window) {
  std::vector<ULONG> buttons;
  const ULONG content = ULONG(Qv_DoMethod(window, Qv_GetFirstItem));
  const ULONG row = content ? ULONG(Qv_DoMethod(content, Qv_GetLastItem)) : 0;
  for (ULONG member = row ? ULONG(Qv_DoMethod(row, Qv_GetFirstItem)) : 0; member;
       member = ULONG(Qv_DoMethod(row, Qv_GetNextItem, member)))
    if (Qv_GetObjectClassID(member) == Qv_ButtonClassID) buttons.push_back(member);
  return buttons;
}

std::string Describe(ULONG object) {
  const Box b = BoxOf(object);
  char text[96];
  std::snprintf(text, sizeof text, "class %#lx at %ld,%ld..%ld,%ld", static_cast<unsigned long>(Qv_GetObjectClassID(object)),
                static_cast<long>(b.x0), static_cast<long>(b.y0), static_cast<long>(b.x1), static_cast<long>(b.y1));
  return text;
}

// Where the window's objects stand, or nothing when they lie inside its
// frame and the Ok and Cancel buttons are whole and clear of the options.
std::string Misplaced(ULONG window) {
  Window *host = Qv_WindowHostWindow(window);
  const ULONG options = FindDescendant(window, QvClassID_QVIOOptions);
  if (!host || !options) return "no window or no options";
  // Read under Forbid: the window's GUI thread moves and sizes it.
  Forbid();
  const Box client{host->BorderLeft, host->BorderTop, host->Width - host->BorderRight,
                   host->Height - host->BorderBottom};
  Permit();
  std::string wrong;
  char inside[96];
  std::snprintf(inside, sizeof inside, " outside the frame's inside %ld,%ld..%ld,%ld\n", long(client.x0),
                long(client.y0), long(client.x1), long(client.y1));
  std::vector<ULONG> shown;
  ShownObjects(window, &shown);
  for (ULONG object : shown) {
    if (!BoxOf(object).Inside(client)) wrong += Describe(object) + inside;
  }
  const std::vector<ULONG> buttons = OkAndCancel(window);
  if (buttons.size() != 2) wrong += "not two buttons below the options\n";
  for (ULONG button : buttons) {
    if (!Shown(button)) wrong += Describe(button) + " not shown\n";
    if (BoxOf(button).Meets(BoxOf(options))) wrong += Describe(button) + " over the options " + Describe(options) + "\n";
  }
  return wrong;
}

// A window's size changes when the window system says so (a top-level
// window's after a round trip): the layout is waited for, within 10 s.
void ExpectLaidOutInsideTheFrame(ULONG window, const std::string &what) {
  std::string wrong;
  for (int tries = 0; tries < 500; ++tries) {
    // Asked as a notification of the window's first member.
    const ULONG member = ULONG(Qv_DoMethod(window, Qv_GetFirstItem));
    ASSERT_TRUE(testsupport::LookOnWindowThread(window, member, [&] { wrong = Misplaced(window); }, 5000)) << what;
    if (wrong.empty()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ADD_FAILURE() << what << ":\n" << wrong;
}

// The desktop as the window system shows it, as a binary PPM, once the
// server shows the window's caption (a top-level window is shown by the
// server a little after its thread has put it).
void SaveScreenshot(ULONG window, const std::string &format) {
  const char *base = std::getenv("VC_SCREENSHOT");
  if (!base || !*base) return;
  Window *host = Qv_WindowHostWindow(window);
  ASSERT_NE(host, nullptr);
  constexpr uint32_t kActiveCaption = 0x0A246A;
  qv::platform::GrabbedImage image;
  for (int tries = 0; tries < 100; ++tries) {
    ASSERT_TRUE(qv::platform::Current()->grab(qv::platform::GrabArea::Desktop, &image));
    const int x = host->LeftEdge + host->BorderLeft, y = host->TopEdge + host->BorderLeft + 10;  // caption's left end
    if (x < image.width && y < image.height && image.pixels[size_t(y) * image.width + x] == kActiveCaption) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::string path = base;
  const size_t dot = path.rfind('.');
  path = path.substr(0, dot) + "-" + format + ".ppm";
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << " " << image.height << "\n255\n";
  for (uint32_t pixel : image.pixels) {
    const char rgb[3] = {char(pixel >> 16), char(pixel >> 8), char(pixel)};
    out.write(rgb, 3);
  }
  EXPECT_TRUE(out.good()) << path;
}

class SaveFormatWindow : public RequesterFixture {
 protected:
  void SetUp() override {
    RequesterFixture::SetUp();
    Qv_ImageBase->RequesterType = 0;  // the format is chosen in a window of its own first
    image_ = NewPatternImage(6, 4, 24);
    ASSERT_NE(image_, nullptr);
  }
  void TearDown() override {
    if (worker_.joinable()) worker_.join();
    DisposeImage(image_);
    RequesterFixture::TearDown();
  }
  // Saving without a path asks for the format first, with `format` chosen.
  ULONG OpenFormatWindow(const char *format) {
    worker_ = std::thread([this, format] { Qv__SaveImageA(image_, nullptr, format, 0, 0, nullptr); });
    return WaitForWindow(0);
  }
  // The close box answers as Cancel: nothing is saved.
  void Close(ULONG window) {
    PostToWindow(window, window, Qv_RequestCloseWindow, 0);
    worker_.join();
  }
  Qv_Image *image_ = nullptr;
  std::thread worker_;
};

// Where the window stands and how large its inside is, and the least
// inside its content needs.
struct Placed {
  LONG left, top, width, height, innerW, innerH, neededW, neededH, screenW, screenH;
  bool OnTheScreen() const { return left >= 0 && top >= 0 && left + width <= screenW && top + height <= screenH; }
  bool AtTheNeededSize() const { return innerW == neededW && innerH == neededH; }
};

std::string Describe(const Placed &p) {
  char text[160];
  std::snprintf(text, sizeof text, "%ldx%ld at %ld,%ld (inside %ldx%ld, needed %ldx%ld) on a %ldx%ld screen",
                long(p.width), long(p.height), long(p.left), long(p.top), long(p.innerW), long(p.innerH),
                long(p.neededW), long(p.neededH), long(p.screenW), long(p.screenH));
  return text;
}

Placed PlacedNow(ULONG window) {
  Placed p{};
  const ULONG member = ULONG(Qv_DoMethod(window, Qv_GetFirstItem));
  EXPECT_TRUE(testsupport::LookOnWindowThread(window, member, [&] {
    Window *host = Qv_WindowHostWindow(window);
    const auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(window, Qv_GetObjectBox));
    if (!host || !box) return;
    Forbid();
    p = {host->LeftEdge, host->TopEdge, host->Width, host->Height,
         host->Width - host->BorderLeft - host->BorderRight, host->Height - host->BorderTop - host->BorderBottom,
         box->MinWidth, box->MinHeight, host->WScreen ? host->WScreen->Width : 0,
         host->WScreen ? host->WScreen->Height : 0};
    Permit();
  }, 5000));
  return p;
}

// The window's size and place follow the host a round trip after they are
// asked for: waited for within 10 s.
Placed WaitPlaced(ULONG window, const std::function<bool(const Placed &)> &done) {
  Placed p = PlacedNow(window);
  for (int tries = 0; tries < 500 && !done(p); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    p = PlacedNow(window);
  }
  return p;
}

// Every saver's options, as the format window lists the savers.
TEST_F(SaveFormatWindow, EachFormatsOptionsLieInsideTheFrameAtTheDefaultSize) {
  std::vector<std::string> formats;
  {
    const ULONG window = OpenFormatWindow("PNG");
    ASSERT_NE(window, 0u);
    const ULONG list = FindDescendant(window, Qv_PopUpListClassID);
    ASSERT_NE(list, 0u);
    for (ULONG entry = ULONG(Qv_DoMethod(list, Qv_GetFirstItem)); entry;
         entry = ULONG(Qv_DoMethod(list, Qv_GetNextItem, entry)))
      formats.emplace_back(Qv_WordToPtr<const char>(Qv_DoMethod(entry, Qv_GetUserData)));
    Close(window);
  }
  ASSERT_GT(formats.size(), 10u);
  for (const std::string &format : formats) {
    const ULONG window = OpenFormatWindow(format.c_str());
    ASSERT_NE(window, 0u) << format;
    const ULONG options = FindDescendant(window, QvClassID_QVIOOptions);
    ASSERT_NE(options, 0u);
    EXPECT_EQ(Qv_WordToPtr<const char>(Qv_DoMethod(options, Qv_GetSaveFormat)), format);
    ExpectLaidOutInsideTheFrame(window, "opened with " + format);
    // As tall as the format's options need, with no empty space below them.
    // (Waited for until a format fails, so that a failing run ends soon.)
    const auto fits = [this](const Placed &p) { return HasFailure() || (p.neededH > 0 && p.innerH == p.neededH); };
    const Placed opened = WaitPlaced(window, fits);
    EXPECT_EQ(opened.innerH, opened.neededH) << format << ": " << Describe(opened);
    SaveScreenshot(window, format);
    Close(window);
  }
}

TEST_F(SaveFormatWindow, TheWindowFollowsAFormatChosenInIt) {
  const ULONG window = OpenFormatWindow("PNG");
  ASSERT_NE(window, 0u);
  const ULONG options = FindDescendant(window, QvClassID_QVIOOptions);
  ASSERT_NE(options, 0u);
  for (const char *format : {"TIFF", "JPEG", "PNG"}) {
    PostToWindow(window, options, Qv_SetSaveFormat, reinterpret_cast<IPTR>(format));
    ExpectLaidOutInsideTheFrame(window, std::string("then ") + format);
  }
  Close(window);
}

// A format chosen in the window gives it the size that format's options
// need, whatever format was chosen before (one without options, one with
// wider but lower options, one with more), and a window that grows past
// the screen's bottom is moved back onto it with Ok and Cancel.
TEST_F(SaveFormatWindow, AFormatChosenInItGivesTheWindowItsOwnSizeOnTheScreen) {
  constexpr char kChosen[] = "EPS";
  std::string firstSize;
  for (const char *before : {"Cineon", "PNG", "TIFF"}) {
    SCOPED_TRACE(std::string(before) + " before");
    const ULONG window = OpenFormatWindow(before);
    ASSERT_NE(window, 0u);
    const ULONG options = FindDescendant(window, QvClassID_QVIOOptions);
    ASSERT_NE(options, 0u);
    // The window's bottom on the screen's last row.
    Placed opened = WaitPlaced(window, [](const Placed &p) { return p.screenH > 0; });
    ASSERT_GT(opened.screenH, 0);
    const LONG low = opened.screenH - opened.height;
    Qv_DoMethod(window, Qv_ChangeWindowBox, opened.left, low, opened.innerW, opened.innerH);
    opened = WaitPlaced(window, [&](const Placed &p) { return p.top == low; });
    ASSERT_EQ(opened.top, low) << Describe(opened);

    PostToWindow(window, options, Qv_SetSaveFormat, reinterpret_cast<IPTR>(kChosen));
    const Placed chosen =
        WaitPlaced(window, [](const Placed &p) { return p.AtTheNeededSize() && p.OnTheScreen(); });
    EXPECT_TRUE(chosen.AtTheNeededSize()) << Describe(chosen);
    EXPECT_TRUE(chosen.OnTheScreen()) << Describe(chosen);
    EXPECT_EQ(chosen.left, opened.left) << "moved sideways: " << Describe(chosen);
    const std::string size = std::to_string(chosen.width) + "x" + std::to_string(chosen.height);
    if (firstSize.empty()) firstSize = size;
    EXPECT_EQ(size, firstSize) << Describe(chosen);
    ExpectLaidOutInsideTheFrame(window, std::string(before) + " then " + kChosen);
    SaveScreenshot(window, std::string(before) + "-" + kChosen);
    Close(window);
  }
}

}  // namespace
}  // namespace savetest
