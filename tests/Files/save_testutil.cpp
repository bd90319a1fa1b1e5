/*
 * Shared scaffolding for tests that save pictures and read them back. The fixtures bring up the
 * object system, image classes, I/O library and a temporary folder, and take them down in roughly
 * the opposite order. Test images are filled from one formula, so a test can compute the expected
 * value of any pixel that an independent reader, Pillow run as a child process, returns. For saves
 * that open windows, helpers poll for the active window, search its object tree and inject calls
 * or keys. Messages from the library collect in one process-wide list, emptied at each set-up.
 */
#include "Files/save_testutil.h"

#include <X11/keysym.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Qv/Group.h"
#include "Qv/Root.h"
#include "Qv/Screen.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/Image.h"
#include "Vls/Qv/QVIOOptions.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "qvio/classes.h"
#include "qvio/qvio.h"

namespace savetest {
namespace {

// A null text is stored as an empty string, so the list still gains one entry per message.
ULONG HeardMessage(CONST_STRPTR, CONST_STRPTR text) {
  LibraryMessages().emplace_back(text ? text : "");
  return 1;
}

ULONG AnswerOptions(CONST_STRPTR, ULONG) { return 1; }

template <class T>
void FillPlanes(T **r, T **g, T **b, T **single, ULONG width, ULONG height, double scale) {
  for (ULONG y = 0; y < height; ++y) {
    for (ULONG x = 0; x < width; ++x) {
      // A non-null single plane selects grey: it takes channel 0 alone, and the r, g and b
      // pointers, null in that case, are not touched.
      if (single) {
        single[y][x] = T(Pattern(0, x, y) * scale);
        continue;
      }
      r[y][x] = T(Pattern(0, x, y) * scale);
      g[y][x] = T(Pattern(1, x, y) * scale);
      b[y][x] = T(Pattern(2, x, y) * scale);
    }
  }
}

// Pillow prints the format, the size and then one "r g b" line per pixel.
constexpr char kPillowScript[] =
    "import sys\n"
    "from PIL import Image\n"
    "im = Image.open(sys.argv[1])\n"
    "print(im.format, im.size[0], im.size[1])\n"
    "rgb = im.convert('RGB')\n"
    "for y in range(im.size[1]):\n"
    "  for x in range(im.size[0]):\n"
    "    print(*rgb.getpixel((x, y)))\n";

}  // namespace

// At c = 2, x = 5, y = 3 this gives 20 + 60 + 24 + 100 = 204. The cast wraps modulo 256, so x =
// 12, y = 0 in channel 2 gives 264 - 256 = 8; images must stay small for the ramp to be smooth.
UBYTE Pattern(int c, ULONG x, ULONG y) { return UBYTE(20 + 12 * x + 8 * y + 50 * c); }

Qv_Image *NewPatternImage(ULONG width, ULONG height, ULONG depth) {
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  if (!image) return nullptr;
  if (!Qv_AllocImage(image, width, height, depth, 0)) {
    Qv_DisposeImageObject(image);
    return nullptr;
  }
  if (depth == 8) FillPlanes<UBYTE>(nullptr, nullptr, nullptr, image->data_single, width, height, 1.0);
  if (depth == 24) FillPlanes<UBYTE>(image->data_r, image->data_g, image->data_b, nullptr, width, height, 1.0);
  // Floats are scaled to 0..1, so a pattern value of 204 becomes 0.8.
  if (depth == 96) FillPlanes<float>(image->fdata_r, image->fdata_g, image->fdata_b, nullptr, width, height, 1.0 / 255);
  return image;
}

void DisposeImage(Qv_Image *image) { Qv_DisposeImageObject(image); }

Picture ReadWithPillow(const std::string &path) {
  Picture picture;
  // The script is written beside the picture and removed afterwards, so that folder must be
  // writable.
  const std::string script = std::filesystem::path(path).parent_path() / "read_picture.py";
  WriteBytes(script, kPillowScript);
  const std::string command = "/usr/bin/python3 '" + script + "' '" + path + "' 2>/dev/null";
  FILE *pipe = ::popen(command.c_str(), "r");
  if (!pipe) return picture;
  std::string output;
  char chunk[4096];
  while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
  ::pclose(pipe);
  std::filesystem::remove(script);
  std::istringstream in(output);
  // When Pillow fails, its traceback goes to /dev/null and the output is empty; a fresh Picture is
  // returned so that nothing half-read leaks out.
  if (!(in >> picture.format >> picture.width >> picture.height)) return Picture{};
  std::array<int, 3> rgb{};
  while (in >> rgb[0] >> rgb[1] >> rgb[2]) picture.pixels.push_back(rgb);
  return picture;
}


std::vector<std::string> &LibraryMessages() {
  static std::vector<std::string> messages;
  return messages;
}

void SaveFixture::SetUp() {
  LibraryMessages().clear();
  Qv_GlobalData *gd = Qv_Init();
  ASSERT_EQ(Qv_InitImageClass(gd), 1u);
  ASSERT_GE(QVIO_InitLibraryClasses(gd), 2u);
  ASSERT_EQ(Qv_InitQVIOOptionsClass(gd), 1u);
  // Static, so the pointer handed to the library stays valid after SetUp returns.
  static const QVIO_UserInterface ui{HeardMessage, AnswerOptions};
  QVIO_SetUserInterface(&ui);
  ASSERT_NE(Qv__InitImageBaseRecord(), nullptr);
  // The pointer is kept in the image base record, which therefore has to be created first.
  Qv_ImageBase->QVIOGlobal = QVIO_Init(gd);
  ASSERT_NE(Qv_ImageBase->QVIOGlobal, nullptr);
  // A writable array, because mkdtemp replaces the X's in place.
  char pattern[] = "/tmp/vc_save-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  dir_ = pattern;
}

void SaveFixture::TearDown() {
  // Cleared while the record still exists, so it never holds a pointer to the closed library.
  Qv_ImageBase->QVIOGlobal = nullptr;
  QVIO_Cleanup(nullptr);
  QVIO_SetUserInterface(nullptr);
  Qv__CleanupImageBaseRecord();
  Qv_CleanupQVIOOptionsClass();
  QVIO_CleanupLibraryClasses();
  Qv_CleanupImageClass();
  Qv_CleanUp();
  if (!dir_.empty()) {
    // Gives the owner full access again, since a test may have made the folder read-only, which
    // would stop its contents being removed.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    std::filesystem::remove_all(dir_);
  }
}

void RequesterFixture::SetUp() {
  SaveFixture::SetUp();
  // Headless unless the run asks for a real display (the Xvfb tests).
  const char *backend = std::getenv("VELLICHROME_BACKEND");
  ASSERT_TRUE(Qv_InitGraphicsBackend(backend && *backend ? backend : "headless"));
  screen_ = Qv_CreateObject("Screen");
  ASSERT_NE(screen_, 0u);
  Qv_DoMethod(screen_, Qv_OpenObject);
  Qv_ImageBase->Screen = screen_;
}

void RequesterFixture::TearDown() {
  // The record drops the screen before the object is disposed, leaving no stale id behind.
  Qv_ImageBase->Screen = 0;
  Qv_DisposeObject(screen_);
  cleanup_graphics();
  SaveFixture::TearDown();
}

ULONG WaitForWindow(ULONG previous) {
  // Up to 20 seconds: the test machine may be busy.
  for (int i = 0; i < 4000; ++i) {
    // The window is looked up and its object id copied with task switching forbidden; only the id
    // is used after Permit.
    Forbid();
    Window *active = IntuitionBase->ActiveWindow;
    const ULONG object = active ? active->WindowObject : 0;
    Permit();
    if (object && object != previous && Qv_WindowHostWindow(object)) return object;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return 0;
}

ULONG FindDescendant(ULONG root, ULONG classId) {
  if (!root) return 0;
  // The root itself can match, and a parent is found before its members.
  if (Qv_GetObjectClassID(root) == classId) return root;
  for (ULONG member = ULONG(Qv_DoMethod(root, Qv_GetFirstItem)); member;
       member = ULONG(Qv_DoMethod(root, Qv_GetNextItem, member))) {
    if (ULONG found = FindDescendant(member, classId)) return found;
  }
  return 0;
}

void PostToWindow(ULONG window, ULONG target, ULONG method, IPTR value) {
  Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, target, method, value, 0);
  Qv_SyncWindowObject(window, 5000);
}

void PressKey(ULONG window, bool confirm) {
  Window *host = Qv_WindowHostWindow(window);
  ASSERT_NE(host, nullptr);
  const ULONG keysym = confirm ? XK_Return : XK_Escape, character = confirm ? '\r' : 27;
  Qv_InjectKey(host, keysym, character, TRUE, 0);
  // The release carries no character, so the key's character is delivered once, with the press.
  Qv_InjectKey(host, keysym, 0, FALSE, 0);
  Qv_SyncWindow(host);
  Qv_SyncWindowObject(window, 5000);
}

}  // namespace savetest
