// A convolution layer with its options panel in a mode-options window on a
// real X server: two cells of the matrix are edited on the window's thread
// as typing does, the matrix is saved to a file through the user's matrix
// folder, wiped, and loaded back: the cells, the matrix and the composited
// picture come back the same. With $VC_SCREENSHOT set, the screen is saved
// there as a PPM file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/NumericEdit.h"
#include "Qv/Screen.h"
#include "Qv/StringEdit.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/Actions/classes.h"
#include "Vls/Image.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/windows.h"
#include "modes/ConvolveMode.h"
#include "modes/RootMode.h"
#include "modes/classes.h"
#include "modes/mtrx.h"
#include "tests/support/standin_mode.h"
#include "tests/support/wait_until.h"
#include "x11_probe.h"

namespace {

#define QV_X11_CONVOLVE_ACTIONS(X) X(RootAction) X(ModeAction) X(ColourAction) X(MediaSettingsAction)

constexpr int kWaitMs = 30000;  // generous: a loaded machine is slow, a passing wait ends early

// Every object under `group` (depth first) of the class named.
void FindAllOfClass(ULONG group, const char *name, std::vector<ULONG> *found) {
  for (ULONG item = ULONG(Qv_DoMethod(group, Qv_GetFirstItem)); item;
       item = ULONG(Qv_DoMethod(group, Qv_GetNextItem, item))) {
    Qv_Object *instance = Qv_LockObjectInstance(item);
    const bool match = instance && instance->Class && std::strcmp(instance->Class->Name, name) == 0;
    if (instance) Qv_UnlockObjectInstance(instance);
    if (match) found->push_back(item);
    FindAllOfClass(item, name, found);
  }
}

LONG Element(ULONG mode, LONG row, LONG column) {
  return Qv_WordToLONG(Qv_DoMethod(mode, Qv_GetConvolveElement, row, column));
}

// The red of the pixel the test reads, under the image's exclusive lock:
// the image's thread may still be compositing a queued preview into it.
int ReadPixel(Qv_Image *image) {
  Qv_ImageLockGuard hold(image, QvImageLock_Exclusive);
  return hold ? int(image->data_r[10][20]) : -1;
}

// Composites the whole picture until the pixel the test reads shows
// `expected` or the wait ends (queued previews of earlier settings finish
// first); answers the pixel for the caller to check.
int Settled(Qv_Image *image, int expected) {
  int red = -1;
  testsupport::WaitUntil(
      [&] {
        Qv_FullProcessImage(image);
        red = ReadPixel(image);
        return red == expected;
      },
      std::chrono::milliseconds(kWaitMs));
  return red;
}

TEST(X11Convolve, AMatrixEditedSavedAndLoadedComesBackTheSame) {
  char home[] = "/tmp/vc_x11conv_XXXXXX";
  ASSERT_NE(mkdtemp(home), nullptr);
  setenv("XDG_DATA_HOME", home, 1);
  ASSERT_NE(Qv_Init(), nullptr);
  ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  ASSERT_TRUE(probe::Open());
  Qv_GlobalData *gd = Qv_GetGlobalData();
  ASSERT_EQ(Qv_InitImageClass(gd), 1u);
#define QV_INIT_ACTION(Name) ASSERT_EQ(Qv_Init##Name##Class(gd), 1u);
  QV_X11_CONVOLVE_ACTIONS(QV_INIT_ACTION)
#undef QV_INIT_ACTION
  ASSERT_EQ(Qv_InitRootModeClass(gd), 1u);
  ASSERT_EQ(Qv_InitConvolveModeClass(gd), 1u);
  ASSERT_EQ(standin::RegisterPaintMode(), 1u);
  std::strcpy(Qv_ImageBase->DefaultModeName, "StandinPaint");

  ULONG options_window = 0, options = 0;
  const ULONG screen = Qv_CreateObjects(0,
      Qv_TokenChild, "Screen", Qv_SetScreenTitle, "Vellichrome",
        Qv_TokenChild, "Window", Qv_SetWindowTitle, "Mode options", Qv_SetWindowX, 40,
            Qv_SetWindowY, 40, Qv_TokenStoreHandle, &options_window,
          Qv_TokenVGroup, Qv_SetGroupBorder, 6, Qv_TokenStoreHandle, &options,
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  ASSERT_TRUE(screen && options_window && options);
  Qv_DoMethod(options_window, Qv_SetWindowDefaultW, 260);
  Qv_DoMethod(options_window, Qv_SetWindowDefaultH, 200);
  Qv_ImageBase->Screen = screen;
  Qv_ImageBase->ModeOptionsGroup = options;

  // 48 x 32 of a ramp, with a convolution layer over all of it.
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(Qv_AllocImage(image, 48, 32, 24, 0));
  for (ULONG y = 0; y < 32; ++y)
    for (ULONG x = 0; x < 48; ++x)
      for (UBYTE **plane : {image->data_r, image->data_g, image->data_b, image->undo_r, image->undo_g,
                            image->undo_b})
        plane[y][x] = UBYTE(x * 5 + y * 3);
  auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, 1, 48, 32, 8));
  ASSERT_NE(layer, nullptr);
  for (ULONG y = 0; y < 32; ++y) std::memset(layer->data_single[y], 255, 48);
  Qv_ModifiedLayer(layer, 0, 0, 47, 31);
  layer->mode = Qv_CreateObject("ConvolveMode");
  const ULONG mode = layer->mode;
  ASSERT_NE(mode, 0u);
  std::strcpy(layer->mode_name, "Convolve");
  Qv_DoImageMethod(image, Qv_SetCurrentLayer, layer);
  Qv_DoMethod(mode, Qv_SetModeImage, layer);

  // The panel is in the options window: nine cells showing the default
  // matrix (display row i, column j holds element [j][i]).
  const ULONG panel = ULONG(Qv_DoMethod(mode, Qv_GetModePanel));
  ASSERT_NE(panel, 0u);
  std::vector<ULONG> cells;
  FindAllOfClass(panel, "StringEdit", &cells);
  ASSERT_EQ(cells.size(), 9u);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(cells[1], Qv_GetNumericValue)), 10);  // element [1][0]
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(cells[3], Qv_GetNumericValue)), 5);   // element [0][1]
  Qv_DoMethod(screen, Qv_OpenObject);
  ASSERT_TRUE(Qv_SyncWindowObject(options_window, kWaitMs));

  // The user makes it an identity matrix plus a left neighbour: the top
  // left cell shows [0][0], the middle one [1][1].
  auto type = [&](ULONG cell, LONG value) {
    Qv_DoAsyncMethod(options_window, Qv_PostAsyncMethod, cell, Qv_SetNumericValue, qv::ToWord(value), 0);
    ASSERT_TRUE(Qv_SyncWindowObject(options_window, kWaitMs));
  };
  Qv_DoMethod(mode, Qv_SetConvolveAll, 0);
  type(cells[4], 3);   // element [1][1]
  type(cells[1], 1);   // display row 0, column 1: element [1][0]
  EXPECT_EQ(Element(mode, 1, 1), 3);
  EXPECT_EQ(Element(mode, 1, 0), 1);
  const std::string edited = Qv_WordToPtr<const char>(Qv_DoMethod(mode, Qv_GetConvolveMatrixText));
  // (3 centre + 1 left) / 4: a ramp of 5 a column loses a quarter step. A
  // preview the first typed cell queued may still be writing: the picture
  // is composited again until what was queued has passed.
  const int expected = (3 * (20 * 5 + 30) + (19 * 5 + 30)) / 4;
  const int before = Settled(image, expected);
  EXPECT_EQ(before, expected);

  // Saved in the user's matrix folder (made with the shipped matrices in
  // it), wiped, loaded back: the buttons' methods, run on the panel's
  // thread.
  const std::string folder = qv::modes::UserMatrixFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(access((folder + "/Identity.mtrx").c_str(), F_OK), -1);
  const std::string path = folder + "/mine.mtrx";
  Qv_DoAsyncMethod(options_window, Qv_PostAsyncMethod, mode, Qv_SaveConvolveMatrix,
                   reinterpret_cast<IPTR>(path.c_str()), 0);
  ASSERT_TRUE(Qv_SyncWindowObject(options_window, kWaitMs));
  qv::modes::ConvolveMatrix saved;
  ASSERT_TRUE(qv::modes::LoadMtrxFile(path.c_str(), &saved));
  EXPECT_EQ(saved.e[1][1], 3);
  EXPECT_EQ(saved.divisor, 4);
  Qv_DoMethod(mode, Qv_SetConvolveAll, 0);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(cells[4], Qv_GetNumericValue)), 0);
  Qv_DoAsyncMethod(options_window, Qv_PostAsyncMethod, mode, Qv_LoadConvolveMatrix,
                   reinterpret_cast<IPTR>(path.c_str()), 0);
  ASSERT_TRUE(Qv_SyncWindowObject(options_window, kWaitMs));
  EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(mode, Qv_GetConvolveMatrixText)), edited.c_str());
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(cells[4], Qv_GetNumericValue)), 3);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(cells[1], Qv_GetNumericValue)), 1);
  EXPECT_EQ(Settled(image, before), before);

  // The cells are drawn: the window is not blank where they are.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return Qv_SyncWindowObject(options_window, 200); },
                                     std::chrono::milliseconds(kWaitMs)));
  if (const char *shot = std::getenv("VC_SCREENSHOT")) EXPECT_TRUE(probe::SaveScreenshot(shot));

  Qv_DisposeImageObject(image);
  Qv_ImageBase->ModeOptionsGroup = 0;
  Qv_ImageBase->Screen = 0;
  Qv_DisposeObject(screen);
  probe::Close();
  standin::UnregisterPaintMode();
  Qv_CleanupConvolveModeClass();
  Qv_CleanupRootModeClass();
#define QV_CLEANUP_ACTION(Name) Qv_Cleanup##Name##Class();
  QV_X11_CONVOLVE_ACTIONS(QV_CLEANUP_ACTION)
#undef QV_CLEANUP_ACTION
  Qv_CleanupImageClass();
  cleanup_graphics();
  Qv_CleanUp();
  std::system((std::string("rm -rf '") + home + "'").c_str());
}

}  // namespace
