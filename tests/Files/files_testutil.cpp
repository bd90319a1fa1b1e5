/*
 * Starts and stops the program's parts around each file test and reads pixels and image lists back
 * for checking. Setup goes from the object system through graphics, classes and screen to the I/O
 * library and file hooks, and teardown disposes the listed images before taking these down.
 * Messages from the I/O library arrive through a callback in one static list, which setup empties
 * so that a test sees only its own.
 */
#include "Files/files_testutil.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "Qv/CreateObjects.h"
#include "Qv/FileRequest.h"
#include "Qv/main.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/pixellock.h"
#include "host/windows/windows.h"
#include "qvio/qvio.h"
#include "shell/classes.h"
#include "support/standin_mode.h"

namespace filestest {
namespace {

// A null title or text counts as empty, so title "A" with null text is stored as "A: ". Returning
// 1 at once answers the message without waiting for a user.
ULONG ShowMessage(CONST_STRPTR title, CONST_STRPTR text) {
  FilesFixture::Messages().push_back(std::string(title ? title : "") + ": " + (text ? text : ""));
  return 1;
}

const QVIO_UserInterface kAnsweringUser{ShowMessage, nullptr};

}  // namespace

std::string DataFile(const std::string &name) {
  const char *root = std::getenv("VC_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/Files/" + name;
}

// -1 also stands for a null record, a point outside the image or a depth not handled here. Byte
// pixels run from 0 to 255 and can't be mistaken for it, but a float pixel can hold -1. For depths
// 24 and 96, c must be 0 to 2.
float PixelOf(const Qv_Image *r, int c, ULONG x, ULONG y, bool undo) {
  if (!r || x >= r->width || y >= r->height) return -1;
  // The image's thread may be recompositing: its bands are written under
  // the pixel lock.
  const Qv_PixelHold reading(r, Qv_PixelAccess::Read);
  switch (r->depth) {
    case 8: {
      UBYTE **p = undo ? r->undo_single : r->data_single;
      return p ? p[y][x] : -1;
    }
    case 32: {
      float **p = undo ? r->fundo_single : r->fdata_single;
      return p ? p[y][x] : -1;
    }
    case 24: {
      UBYTE **planes[3] = {undo ? r->undo_r : r->data_r, undo ? r->undo_g : r->data_g,
                           undo ? r->undo_b : r->data_b};
      return planes[c] ? planes[c][y][x] : -1;
    }
    case 96: {
      float **planes[3] = {undo ? r->fundo_r : r->fdata_r, undo ? r->fundo_g : r->fdata_g,
                           undo ? r->fundo_b : r->fdata_b};
      return planes[c] ? planes[c][y][x] : -1;
    }
  }
  return -1;
}

// The result is a snapshot: the lock covers the walk, not later use of the pointers.
std::vector<Qv_Image *> ListedImages() {
  std::vector<Qv_Image *> images;
  // The images' threads add to the list: the whole walk holds its lock.
  ObtainSemaphore(&Qv_ImageBase->ListLock);
  for (Qv_Image *image = first_image(Qv_ImageBase); image; image = next_image(image)) images.push_back(image);
  ReleaseSemaphore(&Qv_ImageBase->ListLock);
  return images;
}

std::vector<std::string> &FilesFixture::Messages() {
  static std::vector<std::string> messages;
  return messages;
}

// Gives 0 when the class can't be found by name.
LONG FilesFixture::LiveImages() {
  const Qv_Class *image = Qv_FindClassFromName("Image");
  return image ? LONG(image->LiveObjects) : 0;
}

void FilesFixture::SetUp() {
  Messages().clear();
  Qv_GlobalData *gd = Qv_Init();
  ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
  Qv_InitApplicationClasses(gd);
  ASSERT_NE(Qv_ImageBase, nullptr);
  ASSERT_EQ(standin::RegisterPaintMode(), 1u);
  screen_ = Qv_CreateObjects(0, Qv_TokenChild, "Screen", Qv_TokenEnd, 0);
  ASSERT_NE(screen_, 0u);
  Qv_DoMethod(screen_, Qv_OpenObject);
  Qv_ImageBase->Screen = screen_;
  ASSERT_NE(QVIO_Init(gd), nullptr);
  QVIO_SetUserInterface(&kAnsweringUser);
  Qv_InstallImageFileHooks();
  // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array. dir_
  // is set only once the folder exists, and TearDown removes nothing while it is empty.
  char pattern[] = "/tmp/vc_files-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  dir_ = pattern;
}

// Each pass takes the head of the list anew, so the loop relies on disposal unlinking the image.
// Images go first, while their classes and the I/O library are still up.
void FilesFixture::TearDown() {
  while (Qv_Image *image = first_image(Qv_ImageBase)) Qv_DisposeImageObject(image);
  Qv_RemoveImageFileHooks();
  QVIO_SetUserInterface(nullptr);
  QVIO_Cleanup(Qv_GetGlobalData());
  Qv_CleanupFileRequests();
  Qv_ImageBase->Screen = 0;
  Qv_DisposeObject(screen_);
  standin::UnregisterPaintMode();
  Qv_CleanupApplicationClasses();
  cleanup_graphics();
  Qv_CleanUp();
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

}  // namespace filestest
