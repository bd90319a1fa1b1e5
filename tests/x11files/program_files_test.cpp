// The program as a user runs it, on a private X server: its own start-up
// and main loop (Qv_VellichromeMain) on a thread of this process, so that
// the test can look at its images while it runs.
//
//  - started with a file name, the program shows the image in its view:
//    the quadrants of a known picture are read back from the server;
//  - a file of every format class that loads by content, handed over
//    through the single-instance socket as a second start does, opens as an
//    image of its size with its view; an opened 8-bit image (a float one
//    for the float-only savers) is saved through every saver of the save
//    list and each file is read back (the PostScript ones by their head).
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Qv/Screen.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/ImageView.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/windows.h"
#include "host/windows/windows_private.h"
#include "qvio/qvio.h"
#include "qvio/qvio_internal.h"
#include "shell/startup.h"
#include "tests/support/agreement.h"
#include "tests/support/stoppable_thread.h"
#include "tests/support/thread_mark.h"
#include "x11_probe.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWaitMs = 30000;  // generous: a loaded machine is slow, a passing wait ends early

// Private per-user folders for the run: the hand-over socket, the
// preferences and the caches of this test only.
struct UserFolders {
  UserFolders() {
    std::string pattern = (fs::temp_directory_path() / "vc_x11files_XXXXXX").string();
    root = mkdtemp(pattern.data()) ? pattern : "";
    fs::create_directories(root + "/config");
    fs::create_directories(root + "/cache");
    setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    testsupport::AcceptAgreementIn(root + "/config");
  }
  ~UserFolders() { fs::remove_all(root); }
  // The socket of the display the test runs on.
  std::string Socket() const { return Qv_HandOverSocketPath(); }
  std::string root;
};

// Qv_VellichromeMain on a thread of its own, with the arguments given; up
// once it serves the hand-over socket. It is ended as the close box ends
// it, or, when it never came up or does not end, with its task's stop
// signal, so that a failure never waits for it. The socket comes right after the
// program's screen, which is read under the host's lock: what start-up set
// before it (the image base and the shell's objects in it) is then seen on
// this thread too.
class RunningProgram {
 public:
  RunningProgram(const UserFolders &folders, std::vector<std::string> arguments)
      : args_(WithProgramName(std::move(arguments))), thread_([this] {
          std::vector<char *> argv;
          for (std::string &a : args_) argv.push_back(a.data());
          argv.push_back(nullptr);
          status_ = Qv_VellichromeMain(int(args_.size()), argv.data());
        }) {
    for (auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs); Clock::now() < deadline;) {
      if (fs::exists(folders.Socket()) && Qv_GetDefaultScreen()) {
        up_ = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Ends the run as the close box does.
  ~RunningProgram() {
    if (up_ && Qv_ImageBase && Qv_ImageBase->App) Qv_DoMethod(Qv_ImageBase->App, Qv_CloseObject);
    EXPECT_TRUE(thread_.Join(std::chrono::seconds(60))) << "the program did not end: stopped";
  }
  bool Up() const { return up_; }
  int Status() const { return status_; }

 private:
  static std::vector<std::string> WithProgramName(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "vellichrome");
    return arguments;
  }
  std::vector<std::string> args_;
  std::atomic<int> status_{-1};
  bool up_ = false;
  testsupport::StoppableThread thread_;
};

// The listed image opened from `path`, waited for; 0 when none came. Files
// from outside open on the root image's thread, and an image is listed
// before its view is made: the thread is waited for before the list is
// read (under its lock), and once more when the image is there, so that
// its open is complete and seen here.
Qv_Image *WaitForImage(const std::string &path) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  for (auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs); Clock::now() < deadline;) {
    if (!testutil::ImageThreadReached(base->RootImage, kWaitMs)) return nullptr;
    Qv_Image *found = nullptr;
    ObtainSemaphore(&base->ListLock);
    for (Qv_Image *image = first_image(base); image && !found; image = next_image(image))
      if (path == image->path) found = image;
    ReleaseSemaphore(&base->ListLock);
    if (found) return testutil::ImageThreadReached(base->RootImage, kWaitMs) ? found : nullptr;
    // A file named on the command line is queued once the main window is
    // shown, at a time this thread cannot know.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return nullptr;
}

// A 64 x 48 picture of four quadrants: red, green / blue, white.
constexpr int kW = 64, kH = 48;
const uint32_t kQuadrants[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

std::string WriteQuadrants(const std::string &folder) {
  const std::string path = folder + "/quadrants.ppm";
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << kW << " " << kH << "\n255\n";
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t rgb = kQuadrants[(y >= kH / 2) * 2 + (x >= kW / 2)];
      out.put(char(rgb >> 16)).put(char(rgb >> 8)).put(char(rgb));
    }
  return path;
}

TEST(ProgramFiles, CommandLineFileIsShownInItsView) {
  UserFolders folders;
  const std::string file = WriteQuadrants(folders.root);
  ASSERT_TRUE(probe::Open());
  {
    RunningProgram program(folders, {file});
    ASSERT_TRUE(program.Up()) << "the program did not come up";
    Qv_Image *image = WaitForImage(file);
    ASSERT_NE(image, nullptr) << "the file on the command line was not opened";
    EXPECT_EQ(image->width, ULONG(kW));
    EXPECT_EQ(image->height, ULONG(kH));
    Qv_ImageView *view = image->current_view;
    ASSERT_NE(view, nullptr) << "the image has no view";
    Window *host = nullptr;
    for (int i = 0; i < kWaitMs / 10 && !host; ++i) {
      Qv_SyncWindowObject(view->head.window, kWaitMs);
      if (!(host = Qv_WindowHostWindow(view->head.window))) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(host, nullptr);
    Screen *screen = Qv_WordToPtr<Screen>(Qv_DoMethod(Qv_ImageBase->Screen, Qv_GetHostScreen));
    ASSERT_NE(screen, nullptr);
    Qv_SyncWindowObject(view->head.window, kWaitMs);
    const int left = screen->LeftEdge + host->LeftEdge + view->head.box->X;
    const int top = screen->TopEdge + host->TopEdge + view->head.box->Y;
    // The middle of each quadrant, at 100 %.
    for (int q = 0; q < 4; ++q) {
      const int x = left + (q % 2) * kW / 2 + kW / 4, y = top + (q / 2) * kH / 2 + kH / 4;
      EXPECT_TRUE(probe::WaitForPixel(x, y, kQuadrants[q], kWaitMs))
          << "quadrant " << q << ": 0x" << std::hex << probe::RootPixel(x, y);
    }
    if (const char *shot = std::getenv("VC_SCREENSHOT")) {
      EXPECT_TRUE(probe::SaveScreenshot(shot));
    }
  }
  probe::Close();
}

// The open window with this title, or null.
Window *OpenWindowTitled(const char *title) {
  Window *found = nullptr;
  Forbid();
  for (Node *node = qv::win::OpenWindows().lh_Head; node->ln_Succ && !found; node = node->ln_Succ) {
    Window *window = reinterpret_cast<Window *>(node);  // the list node is the window's first field
    if (window->Title && std::strcmp(window->Title, title) == 0) found = window;
  }
  Permit();
  return found;
}

bool Listed(const std::string &path) {
  bool found = false;
  ObtainSemaphore(&Qv_ImageBase->ListLock);
  for (Qv_Image *image = first_image(Qv_ImageBase); image && !found; image = next_image(image))
    found = path == image->path;
  ReleaseSemaphore(&Qv_ImageBase->ListLock);
  return found;
}

// A format with load options (Cineon, Photo CD) asks for them in a
// requester on the screen before it loads: a click on its caption gives it
// the keyboard, and Return takes the defaults. Returns at once for a file
// that opens without one.
void AnswerLoadOptionsOf(const std::string &path) {
  Window *options = nullptr;
  for (auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs); !options && Clock::now() < deadline;) {
    if (Listed(path)) return;
    options = OpenWindowTitled("Options");
    if (!options) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!options || !Qv_SyncWindowObject(options->WindowObject, kWaitMs)) return;
  Screen *screen = Qv_WordToPtr<Screen>(Qv_DoMethod(Qv_ImageBase->Screen, Qv_GetHostScreen));
  if (!screen) return;
  const int captionX = screen->LeftEdge + options->LeftEdge + options->Width / 2;
  const int captionY = screen->TopEdge + options->TopEdge + options->BorderTop / 2;
  for (int tries = 0; tries < 5 && OpenWindowTitled("Options"); ++tries) {
    probe::Click(captionX, captionY, 1);
    probe::TypeKey(XK_Return);
    for (auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs / 4);
         OpenWindowTitled("Options") && Clock::now() < deadline;)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A file that cannot be opened, handed over as a second start does, is told
// in a message box on the program's screen, titled as the library's errors
// are; answering it lets the program go on, with no image made.
TEST(ProgramFiles, AFileThatCannotBeOpenedIsToldInAMessageBoxOnTheScreen) {
  UserFolders folders;
  ASSERT_TRUE(probe::Open());
  RunningProgram program(folders, {});
  ASSERT_TRUE(program.Up()) << "the program did not come up";
  const std::string missing = folders.root + "/missing picture.png";
  ASSERT_TRUE(Qv_HandOverPathTo(folders.Socket().c_str(), missing.c_str()));
  // The box is found among the open windows by its title: the panel
  // windows opening at start may take the keyboard before or after it, and
  // it stays open until it is answered.
  Window *box = nullptr;
  for (auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs * 6); !box && Clock::now() < deadline;) {
    box = OpenWindowTitled("Image File Error");
    if (!box) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(box, nullptr) << "no message box came up";
  ASSERT_TRUE(Qv_SyncWindowObject(box->WindowObject, kWaitMs));
  Screen *screen = Qv_WordToPtr<Screen>(Qv_DoMethod(Qv_ImageBase->Screen, Qv_GetHostScreen));
  ASSERT_NE(screen, nullptr);
  // The box's caption, on the server: the box is drawn once the caption
  // stands out from the screen's background there.
  const int captionX = screen->LeftEdge + box->LeftEdge + box->Width / 2;
  const int captionY = screen->TopEdge + box->TopEdge + box->BorderTop / 2;
  const uint32_t background = probe::RootPixel(1, 1);
  for (auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
       Clock::now() < deadline && probe::RootPixel(captionX, captionY) == background;)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (const char *shot = std::getenv("VC_MESSAGE_SCREENSHOT")) {
    EXPECT_TRUE(probe::SaveScreenshot(shot));
  }
  // A click on the caption gives the box the keyboard; Return answers OK.
  // On a loaded machine the key may come before the box has the keyboard,
  // so the answer is given again until the open ends.
  bool answered = false;
  for (int tries = 0; tries < 5 && !answered; ++tries) {
    probe::Click(captionX, captionY, 1);
    probe::TypeKey(XK_Return);
    answered = testutil::ImageThreadReached(Qv_ImageBase->RootImage, kWaitMs);
  }
  // The open ends once the box is answered; nothing was listed.
  ASSERT_TRUE(answered);
  ObtainSemaphore(&Qv_ImageBase->ListLock);
  EXPECT_EQ(first_image(Qv_ImageBase), nullptr);
  ReleaseSemaphore(&Qv_ImageBase->ListLock);
  probe::Close();
}

// A file of every format class that loads by content (the fixtures of the
// identification test) and its size.
struct Fixture {
  const char *file;  // below tests/data/qvio/
  ULONG width, height;
};
const Fixture kFixtures[] = {
    {"identify/native.vls", 16, 12},       {"fmt19/im.tga", 7, 5},
    {"fmt19/bits8_rle.bmp", 7, 5},         {"fmt19/raw.ppm", 7, 5},
    {"fmt19/im.cin", 7, 5},                {"fmt19/im_lsb.dpx", 7, 5},
    {"fmt20/hand.deep.iff", 7, 5},         {"fmt20/netpbm_24.iff", 7, 5},
    {"fmt20/hand.maya.iff", 7, 5},         {"fmt20/netpbm_8.pcx", 7, 5},
    {"fmt20/im_8_rle.psd", 7, 5},          {"fmt20/vips_rle.hdr", 12, 5},
    {"fmt20/netpbm_24.ras", 19, 15},       {"fmt20/netpbm_rle.rgb", 7, 5},
    {"identify/webfmt.jpg", 16, 12},       {"identify/webfmt.png", 16, 12},
    {"identify/webfmt.gif", 16, 12},       {"identify/webfmt.tif", 16, 12},
    {"fmt21/colour_im.pict", 11, 6},       {"fmt21/pack.pcd", 768, 512},
    {"fmt21/mono_netpbm.xbm", 13, 7},      {"fmt21/colour_im.xpm", 11, 6},
    {"fmt21/screen24.xwd", 20, 12},        {"fmt21/tiny.map", 3, 2},
    {"fmt21/tiny.ct", 3, 2},               {"identify/hand_grey_rows.flx", 4, 2},
    {"identify/hand_rle.nef", 12, 5},
};

// Savers whose files no class of ours reads back: the PostScript writers.
bool ReadBackByContent(const std::string &label) { return label != "PS" && label != "EPS"; }
// Savers of float images only; they are given the opened Radiance file.
bool SavesFloatOnly(const std::string &label) { return label == "Cineon" || label == "DPX"; }

TEST(ProgramFiles, EveryFormatOpensFromOutsideAndSavesThroughEverySaver) {
  UserFolders folders;
  ASSERT_TRUE(probe::Open());
  RunningProgram program(folders, {});
  ASSERT_TRUE(program.Up()) << "the program did not come up";
  const std::string data = std::string(std::getenv("VC_TEST_DATA")) + "/qvio/";
  Qv_Image *rgb = nullptr, *rgbFloat = nullptr;
  for (const Fixture &f : kFixtures) {
    const std::string path = fs::canonical(data + f.file).string();
    ASSERT_TRUE(Qv_HandOverPathTo(folders.Socket().c_str(), path.c_str())) << f.file;
    AnswerLoadOptionsOf(path);
    Qv_Image *image = WaitForImage(path);
    ASSERT_NE(image, nullptr) << f.file << " did not open";
    EXPECT_EQ(image->width, f.width) << f.file;
    EXPECT_EQ(image->height, f.height) << f.file;
    EXPECT_NE(image->current_view, nullptr) << f.file;
    if (std::strcmp(f.file, "identify/webfmt.png") == 0) rgb = image;
    else if (std::strcmp(f.file, "fmt20/vips_rle.hdr") == 0) rgbFloat = image;
    else Qv_DisposeImageObject(image);
  }
  ASSERT_TRUE(rgb && rgbFloat);

  for (const std::string &label : qvio::ListLabels(qvio::ListKind::Savers)) {
    char out[QvMAX_PATH];
    std::snprintf(out, sizeof out, "%s/saved_%s", folders.root.c_str(), label.c_str());
    Qv_AutoChangeFileExtension(out, out, label.c_str());  // some classes know their files by name
    Qv_Image *image = SavesFloatOnly(label) ? rgbFloat : rgb;
    Qv__SaveImage(image, out, label.c_str(), 0, Qv_SaveCopy, QvTAG_Done);
    if (!fs::exists(out)) {
      ADD_FAILURE() << label << " wrote nothing";
      continue;
    }
    if (!ReadBackByContent(label)) {
      char magic[5] = {};
      std::ifstream(out, std::ios::binary).read(magic, 4);
      EXPECT_STREQ(magic, "%!PS") << label;
      continue;
    }
    ULONG rc = 0;
    QVIO_ImageBuffer *b = QVIO_AutoLoadBufferA(out, QVIO_LOAD_QUIET, &rc, nullptr);
    ASSERT_NE(b, nullptr) << label << " result " << rc << " " << out;
    EXPECT_EQ(b->width, image->width) << label;
    EXPECT_EQ(b->height, image->height) << label;
    QVIO_FreeBuffer(b);
  }
  EXPECT_EQ(program.Status(), -1);  // still running
  probe::Close();
}

}  // namespace
