// One toolkit window on a real X server: a tree of groups built with
// Qv_CreateObjects (labels and a text field where their classes are
// registered, coloured swatches as the other members), opened through its
// screen, drawn by its window thread and checked on the server's pixels.
// With $VC_SCREENSHOT set, the screen is also saved there as a PPM file.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/Screen.h"
#include "Qv/StringEdit.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "host/windows/windows.h"
#include "x11_probe.h"

namespace {

// A member of fixed minimum size that fills its box with its colour.
constexpr ULONG kSwatchClassID = 0x7FA0000;
constexpr ULONG kSetSwatch = 0x7FA000A;  // colour 0x00BBGGRR

struct SwatchObject {
  Qv_Object Header;
  ULONG colour;
};

Qv_ObjectBox *BoxOf(ULONG o) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(o, Qv_GetObjectBox)); }

IPTR DoSwatch(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<SwatchObject *>(obj);
  switch (id) {
    case kSetSwatch: self->colour = static_cast<ULONG>(args[0]); return 0;
    case Qv_AskObjectSize: {
      Qv_ObjectBox *b = BoxOf(obj->Handle);
      b->Width = b->MinWidth = 60;
      b->Height = b->MinHeight = 40;
      b->MaxWidth = b->MaxHeight = 0x7FFF;
      return 0;
    }
    case Qv_DrawObject: {
      Qv_DrawInfo *di = Qv_LockDrawInfo(obj->Handle);
      if (!di) return 0;
      const Qv_ObjectBox *b = BoxOf(obj->Handle);
      Qv_FillRectRGB(di, b->X, b->Y, b->Width, b->Height, 0, self->colour);
      Qv_UnlockDrawInfo(obj->Handle);
      return 0;
    }
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kSwatchInfo{.Name = "Swatch",
                                    .Super = "Root",
                                    .ClassID = kSwatchClassID,
                                    .InstanceSize = sizeof(SwatchObject),
                                    .Do = DoSwatch};

uint32_t Shown(ULONG bbggrr) { return ((bbggrr & 0xFF) << 16) | (bbggrr & 0xFF00) | ((bbggrr >> 16) & 0xFF); }

TEST(X11Toolkit, WindowOfGroupsIsDrawnByItsThread) {
  ASSERT_NE(Qv_Init(), nullptr);
  ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  ASSERT_TRUE(probe::Open());
  ASSERT_TRUE(qv::ClassOf<kSwatchInfo>::Init());

  const ULONG red = 0x0000FF, green = 0x00C000, blue = 0xFF0000, wide = 0x00A0FF;
  ULONG window = 0, a = 0, b = 0, c = 0, d = 0, edit = 0;
  const ULONG screen = Qv_CreateObjects(0,
      Qv_TokenChild, "Screen", Qv_SetScreenTitle, "Vellichrome",
        Qv_TokenChild, "Window", Qv_SetWindowTitle, "Toolkit", Qv_SetWindowX, 60, Qv_SetWindowY, 50,
            Qv_TokenStoreHandle, &window,
          Qv_TokenVGroup, Qv_SetGroupBorder, 6, Qv_SetGroupSpacing, 6,
            Qv_TokenHGroup, Qv_SetGroupSpacing, 6,
              Qv_TokenLabel, "Name:",
              Qv_TokenStringEdit, Qv_TokenStoreHandle, &edit, Qv_TokenEnd,
            Qv_TokenEnd,
            Qv_TokenHGroup, Qv_SetGroupSpacing, 6, Qv_SetGroupFrame, 1, Qv_SetGroupBorder, 4,
                Qv_SetLabel, "Swatches",
              Qv_TokenChild, "Swatch", kSetSwatch, red, Qv_TokenStoreHandle, &a, Qv_TokenEnd,
              Qv_TokenChild, "Swatch", kSetSwatch, green, Qv_TokenStoreHandle, &b, Qv_TokenEnd,
              Qv_TokenChild, "Swatch", kSetSwatch, blue, Qv_TokenStoreHandle, &c, Qv_TokenEnd,
            Qv_TokenEnd,
            Qv_TokenChild, "Swatch", kSetSwatch, wide, Qv_TokenStoreHandle, &d, Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  ASSERT_NE(screen, 0u);
  ASSERT_TRUE(window && a && b && c && d);

  Qv_DoMethod(screen, Qv_OpenObject);
  ASSERT_TRUE(Qv_SyncWindowObject(window, 5000));
  Window *host = Qv_WindowHostWindow(window);
  ASSERT_NE(host, nullptr);
  Screen *hostScreen = Qv_WordToPtr<Screen>(Qv_DoMethod(screen, Qv_GetHostScreen));
  ASSERT_NE(hostScreen, nullptr);
  const int originX = hostScreen->LeftEdge + host->LeftEdge, originY = hostScreen->TopEdge + host->TopEdge;

  // Each swatch's box in window coordinates; its centre shows its colour.
  const ULONG swatches[] = {a, b, c, d};
  const ULONG colours[] = {red, green, blue, wide};
  for (int i = 0; i < 4; ++i) {
    const Qv_ObjectBox *box = BoxOf(swatches[i]);
    EXPECT_TRUE(probe::WaitForPixel(originX + box->X + box->Width / 2, originY + box->Y + box->Height / 2,
                                    Shown(colours[i]), 5000))
        << "swatch " << i;
  }
  // The fourth spans the framed row above it; the row's swatches sit inside
  // its frame (2), border (4) and label.
  const Qv_ObjectBox *ba = BoxOf(a), *bc = BoxOf(c), *bd = BoxOf(d);
  EXPECT_EQ(bd->X, ba->X - 2 - 4 - 2);
  EXPECT_EQ(bd->X + bd->Width, bc->X + bc->Width + 2 + 4 + 2);
  EXPECT_GT(ba->Y, 6 + 2 + 4);
  // The spacing between two swatches is background, not a swatch colour.
  const uint32_t gap = probe::RootPixel(originX + ba->X + ba->Width + 3, originY + ba->Y + 10);
  for (ULONG colour : colours) {
    EXPECT_NE(gap, Shown(colour));
  }

  // A click puts the caret into the text field; typed keys land in it and
  // its text is drawn inside its box.
  ASSERT_NE(edit, 0u);
  const Qv_ObjectBox *be = BoxOf(edit);
  const int fieldX = originX + be->X, fieldY = originY + be->Y;
  const uint32_t emptyField = probe::RootPixel(fieldX + 8, fieldY + be->Height / 2);
  probe::Click(fieldX + be->Width / 2, fieldY + be->Height / 2, 1);
  probe::TypeKey(XK_h);
  probe::TypeKey(XK_i);
  // The field's text is read once the window thread has drawn it and handled
  // everything posted so far, so the read never meets an edit in progress.
  bool textDrawn = false;
  for (int i = 0; i < 100 && !textDrawn; ++i) {
    for (int x = 2; x < 30 && !textDrawn; ++x) {
      for (int y = 2; y < be->Height - 2 && !textDrawn; ++y) {
        const uint32_t pixel = probe::RootPixel(fieldX + x, fieldY + y);
        textDrawn = pixel != emptyField && pixel != 0xFFFFFF;
      }
    }
    if (!textDrawn) usleep(20000);
  }
  EXPECT_TRUE(textDrawn) << "no text pixels in the field";
  std::string typed;
  for (int i = 0; i < 100 && typed != "hi"; ++i) {
    if (i > 0) usleep(20000);
    Qv_SyncWindowObject(window, 2000);
    const char *text = Qv_WordToPtr<const char>(Qv_DoMethod(edit, Qv_GetStringEditText));
    typed = text ? text : "";
  }
  EXPECT_EQ(typed, "hi");

  if (const char *path = std::getenv("VC_SCREENSHOT")) {
    EXPECT_TRUE(probe::SaveScreenshot(path));
  }

  Qv_DisposeObject(screen);
  probe::Close();
  cleanup_graphics();
  Qv_CleanUp();
}

}  // namespace
