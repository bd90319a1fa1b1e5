// Image icons and the image chooser: thumbnail sizes, the icon's layout and
// its "None" face in a headless window, the chooser's columns, its grid of
// the other open images and the image it tells when one is chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "Qv/CreateObjects.h"
#include "Qv/PopUp.h"
#include "Qv/Screen.h"
#include "Qv/Window.h"
#include "Vls/ImageIcon.h"
#include "Vls/ImagePopUp.h"
#include "Vls/ImageView.h"
#include "Vls/lib/convert/scale.h"
#include "host/graphics/rastport.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "image_testutil.h"

namespace {

TEST(ImageIconSize, ThumbnailKeepsTheImagesProportions) {
  struct Case {
    ULONG w, h;
    LONG zw, zh;
  };
  const Case cases[] = {{200, 100, 64, 32}, {100, 400, 12, 48}, {64, 48, 64, 48},
                        {4000, 1, 64, 1},   {1, 4000, 1, 48},   {0, 0, 64, 48}};
  for (const Case &c : cases) {
    LONG zw = 0, zh = 0;
    Qv_ImageIconThumbSize(c.w, c.h, 64, 48, &zw, &zh);
    EXPECT_EQ(zw, c.zw) << c.w << "x" << c.h;
    EXPECT_EQ(zh, c.zh) << c.w << "x" << c.h;
  }
}

TEST(ImagePopUpColumns, HalvedUntilARowFits) {
  struct Case {
    ULONG count;
    LONG available;
    ULONG columns;
  };
  const Case cases[] = {{9, 4 * 64, 3},   // 9, then 5, then 3
                        {9, 9 * 64, 9},   {3, 1000, 3}, {5, 10, 1}, {1, 0, 1}, {0, 500, 0}};
  for (const Case &c : cases) EXPECT_EQ(Qv_ImagePopUpColumns(c.count, c.available, 64), c.columns) << c.count;
}

class ImageIconTest : public imgtest::ImageScreenFixture {
 protected:
  void SetUp() override {
    ImageScreenFixture::SetUp();
    ASSERT_TRUE(Qv_InitImageViewClass(Qv_GetGlobalData()));
    ASSERT_TRUE(Qv_InitImageIconClass(Qv_GetGlobalData()));
    ASSERT_TRUE(Qv_InitImagePopUpClass(Qv_GetGlobalData()));
  }
  void TearDown() override {
    if (window) {
      Qv_DoMethod(window, Qv_CloseWindow);
      Qv_SyncWindowObject(window, 2000);
      Qv_DoMethod(screen, Qv_Remove, window);
      Qv_DisposeObject(window);
    }
    for (Qv_Image *image : images) Qv_DisposeImageObject(image);
    Qv_CleanupImagePopUpClass();
    Qv_CleanupImageIconClass();
    Qv_CleanupImageViewClass();
    ImageScreenFixture::TearDown();
  }

  // An open image of the image list.
  Qv_Image *OpenImage(ULONG w, ULONG h) {
    Qv_Image *image = NewImage(QvImageKind_Image, w, h, 24);
    if (image) {
      Qv_AddImageToList(image);
      images.push_back(image);
    }
    return image;
  }

  // Shows the object alone in a window and waits until it is drawn.
  Window *Show(ULONG object) {
    window = Qv_CreateObjects(0, Qv_TokenChild, "Window", Qv_SetWindowX, 10, Qv_SetWindowY, 10,
                              Qv_SetWindowDefaultW, 120, Qv_SetWindowDefaultH, 90, Qv_TokenEnd, 0);
    if (!window || !Qv_DoMethod(window, Qv_AddTail, object)) return nullptr;
    Qv_DoMethod(screen, Qv_AddTail, window);
    Qv_DoMethod(window, Qv_OpenObject);
    Qv_DoMethod(window, Qv_OpenWindow);
    Window *host = nullptr;
    imgtest::Eventually([&] { return (host = Qv_WindowHostWindow(window)) != nullptr; });
    if (!host) return nullptr;
    Qv_SyncWindowObject(window, 2000);
    Qv_SyncWindow(host);
    return host;
  }

  static Qv_ObjectBox *Box(ULONG object) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)); }

  // Pixels of the box that differ from its top-left pixel.
  static int Marked(Window *host, const Qv_ObjectBox *box) {
    const ULONG background = Qv_ShownPixel(host, WORD(box->X), WORD(box->Y));
    int marked = 0;
    for (LONG y = box->Y; y < box->Y + box->Height; ++y) {
      for (LONG x = box->X; x < box->X + box->Width; ++x) marked += Qv_ShownPixel(host, WORD(x), WORD(y)) != background;
    }
    return marked;
  }

  ULONG window = 0;
  std::vector<Qv_Image *> images;
};

TEST_F(ImageIconTest, IconIsTheThumbnailSizeWithTheViewCentred) {
  struct Case {
    ULONG w, h;
    LONG view_width;
  };
  for (const Case c : {Case{200, 100, 64}, Case{100, 400, 12}}) {
    Qv_Image *image = OpenImage(c.w, c.h);
    ASSERT_NE(image, nullptr);
    for (ULONG y = 0; y < c.h; ++y) {
      std::fill(image->data_r[y], image->data_r[y] + c.w, UBYTE(250));
      std::fill(image->data_g[y], image->data_g[y] + c.w, UBYTE(40));
      std::fill(image->data_b[y], image->data_b[y] + c.w, UBYTE(10));
    }
    Qv_CopyImageToUndoData(image, 0, 0, LONG(c.w) - 1, LONG(c.h) - 1, 0, 0);
    const ULONG icon = Qv_CreateObject("ImageIcon", Qv_ImageIconImage, image);
    ASSERT_NE(icon, 0u);
    Window *host = Show(icon);
    ASSERT_NE(host, nullptr);
    const Qv_ObjectBox *box = Box(icon);
    EXPECT_EQ(box->Width, 64);
    EXPECT_EQ(box->Height, 48);
    const ULONG view = ULONG(Qv_DoMethod(icon, Qv_GetImageIconView));
    ASSERT_NE(view, 0u);
    const Qv_ObjectBox *viewBox = Box(view);
    EXPECT_EQ(viewBox->Width, c.view_width) << c.w;
    EXPECT_EQ(viewBox->Height, 48);
    EXPECT_EQ(viewBox->X - box->X, (64 - c.view_width) / 2) << c.w;
    // The thumbnail shows the image's colour in the middle of the icon.
    EXPECT_EQ(Qv_ShownPixel(host, WORD(box->X + 32), WORD(box->Y + 20)), 0xFA280Au) << c.w;
    Qv_DoMethod(window, Qv_CloseWindow);
    Qv_SyncWindowObject(window, 2000);
    Qv_DoMethod(screen, Qv_Remove, window);
    Qv_DisposeObject(window);
    window = 0;
  }
}

// A change of the pixels (a stroke's notice) is left to the inner view,
// which redraws the changed box when asked to redraw thumbnails while
// painting; only a new size or depth, or a change of the whole picture,
// has the icon draw itself anew. A marker painted over the icon tells
// whether it was.
TEST_F(ImageIconTest, OnlyAChangeOfFormatRedrawsTheWholeIcon) {
  Qv_Image *image = OpenImage(64, 48);
  ASSERT_NE(image, nullptr);
  const ULONG icon = Qv_CreateObject("ImageIcon", Qv_ImageIconImage, image);
  ASSERT_NE(icon, 0u);
  Window *host = Show(icon);
  ASSERT_NE(host, nullptr);
  const Qv_ObjectBox *box = Box(icon);
  const WORD middleX = WORD(box->X + 32), middleY = WORD(box->Y + 24);
  constexpr ULONG kMarker = 0x00FF00;
  const auto mark = [&] {
    // Straight into the window's pixels: a drawing lock taken off the
    // window's thread would queue a redraw of the icon instead.
    SetAPen(host->RPort, QvPEN_Direct | kMarker);
    SetDrMd(host->RPort, JAM2);
    RectFill(host->RPort, WORD(box->X), WORD(box->Y), WORD(box->X + box->Width - 1), WORD(box->Y + box->Height - 1));
    Qv_FlushRastPort(host->RPort);
    Qv_SyncWindow(host);
    ASSERT_EQ(Qv_ShownPixel(host, middleX, middleY), kMarker);
  };
  const auto settle = [&] {
    Qv_SyncWindowObject(window, 2000);
    Qv_SyncWindow(host);
  };
  ASSERT_NO_FATAL_FAILURE(mark());
  Qv_ModifiedImageData(image, 0, 0, 1, 1);  // a stroke in the corner
  settle();
  EXPECT_EQ(Qv_ShownPixel(host, middleX, middleY), kMarker) << "a stroke's notice redrew the whole icon";
  // A new size, and a change of the whole picture (its exposure) the view
  // leaves alone without a window of its own.
  const std::pair<const char *, void (*)(Qv_Image *)> wholeChanges[] = {
      {"a new format", Qv_ModifiedImageFormat}, {"a new exposure", Qv__FireImageShownChanged}};
  for (const auto &[what, change] : wholeChanges) {
    ASSERT_NO_FATAL_FAILURE(mark());
    change(image);
    settle();
    EXPECT_TRUE(imgtest::Eventually([&] {
      Qv_SyncWindow(host);
      return Qv_ShownPixel(host, middleX, middleY) != kMarker;
    })) << what << " left the icon as it was";
  }
}

// A wide picture that comes back shorter (a free turn taken back) keeps
// the icon's width, so it is not laid out again: the rows the taller
// picture filled below the new one are cleared all the same.
TEST_F(ImageIconTest, AShorterPictureLeavesNothingOfTheTallerOneBelowIt) {
  constexpr ULONG kWidth = 200, kTall = 150, kShort = 60;
  Qv_Image *image = OpenImage(kWidth, kTall);
  ASSERT_NE(image, nullptr);
  for (ULONG y = 0; y < kTall; ++y) {
    std::fill(image->data_r[y], image->data_r[y] + kWidth, UBYTE(250));
    std::fill(image->data_g[y], image->data_g[y] + kWidth, UBYTE(40));
    std::fill(image->data_b[y], image->data_b[y] + kWidth, UBYTE(10));
  }
  Qv_CopyImageToUndoData(image, 0, 0, LONG(kWidth) - 1, LONG(kTall) - 1, 0, 0);
  const ULONG icon = Qv_CreateObject("ImageIcon", Qv_ImageIconImage, image);
  ASSERT_NE(icon, 0u);
  Window *host = Show(icon);
  ASSERT_NE(host, nullptr);
  const Qv_ObjectBox *box = Box(icon);
  constexpr ULONG kPicture = 0xFA280Au;
  const WORD x = WORD(box->X + box->Width / 2), bottom = WORD(box->Y + box->Height - 2);
  ASSERT_EQ(Qv_ShownPixel(host, x, bottom), kPicture) << "the tall picture fills the icon";
  ASSERT_TRUE(Qv__ScaleImage(image, kWidth, kShort, QvScale_Quiet));
  Qv_ModifiedImageFormat(image);
  EXPECT_TRUE(imgtest::Eventually([&] {
    Qv_SyncWindowObject(window, 2000);
    Qv_SyncWindow(host);
    return Qv_ShownPixel(host, x, bottom) != kPicture;
  })) << "the taller picture still shows below the shorter one";
  EXPECT_EQ(Qv_ShownPixel(host, x, WORD(box->Y + 2)), kPicture) << "the shorter picture";
}

TEST_F(ImageIconTest, WithoutAnImageTheIconSaysNoneOnlyWhenAsked) {
  for (ULONG showEmpty : {0u, 1u}) {
    const ULONG icon = Qv_CreateObject("ImageIcon", Qv_ImageIconShowEmpty, showEmpty);
    ASSERT_NE(icon, 0u);
    Window *host = Show(icon);
    ASSERT_NE(host, nullptr);
    // The window may still be laid out at its measured size and drawn
    // again after it first shows: "None" is looked for until it is drawn.
    const auto marked = [&] {
      Qv_SyncWindowObject(window, 2000);
      Qv_SyncWindow(host);
      return Marked(host, Box(icon));
    };
    if (showEmpty) EXPECT_TRUE(imgtest::Eventually([&] { return marked() > 10; })) << "no \"None\" in the icon";
    else EXPECT_EQ(marked(), 0);
    Qv_DoMethod(window, Qv_CloseWindow);
    Qv_SyncWindowObject(window, 2000);
    Qv_DoMethod(screen, Qv_Remove, window);
    Qv_DisposeObject(window);
    window = 0;
  }
}

// The image handles on the buttons of the grid, row by row.
std::vector<std::vector<ULONG>> GridHandles(ULONG grid) {
  std::vector<std::vector<ULONG>> rows;
  for (ULONG row = ULONG(Qv_DoMethod(grid, Qv_GetFirstItem)); row; row = ULONG(Qv_DoMethod(grid, Qv_GetNextItem, row))) {
    rows.emplace_back();
    for (ULONG b = ULONG(Qv_DoMethod(row, Qv_GetFirstItem)); b; b = ULONG(Qv_DoMethod(row, Qv_GetNextItem, b)))
      rows.back().push_back(ULONG(Qv_DoMethod(b, Qv_GetUserData)));
  }
  return rows;
}

TEST_F(ImageIconTest, ChooserListsTheOtherImagesAndTellsTheChoice) {
  Qv_Image *face = OpenImage(20, 10);
  ASSERT_NE(face, nullptr);
  const ULONG popup = Qv_CreateObject("ImagePopUp", Qv_ImagePopUpImage, face);
  ASSERT_NE(popup, 0u);
  // Only the face image: nothing to choose, nothing opens.
  EXPECT_EQ(Qv__BuildImagePopUpGrid(popup), 0u);
  EXPECT_EQ(Qv_DoMethod(popup, Qv_SelectObject), 0u);

  Qv_Image *second = OpenImage(30, 30);
  Qv_Image *third = OpenImage(40, 20);
  ASSERT_TRUE(second && third);
  EXPECT_EQ(Qv__BuildImagePopUpGrid(popup), 2u);
  const std::vector<std::vector<ULONG>> expected{{Qv_GetImageHandle(second), Qv_GetImageHandle(third)}};
  EXPECT_EQ(GridHandles(Qv__GetImagePopUpGrid(popup)), expected);
  // A second opening makes a new grid (the old one goes).
  EXPECT_EQ(Qv__BuildImagePopUpGrid(popup), 2u);
  EXPECT_EQ(GridHandles(Qv__GetImagePopUpGrid(popup)), expected);

  // Disabled: pressing opens nothing.
  Qv_DoMethod(popup, Qv_ImagePopUpEnabled, 0);
  EXPECT_EQ(Qv__BuildImagePopUpGrid(popup), 0u);
  Qv_DoMethod(popup, Qv_ImagePopUpEnabled, 1);

  // Choosing a button tells its image's handle; a close without a choice
  // tells nothing.
  std::vector<ULONG> chosen;
  Qv_AddCallBackNotify(popup, Qv_ImagePopUpChosen, Qv_EveryValue,
                       [](IPTR user, ULONG, ULONG, IPTR *fired) {
                         reinterpret_cast<std::vector<ULONG> *>(user)->push_back(ULONG(fired[0]));
                       },
                       reinterpret_cast<IPTR>(&chosen));
  Qv__BuildImagePopUpGrid(popup);
  const ULONG row = ULONG(Qv_DoMethod(Qv__GetImagePopUpGrid(popup), Qv_GetFirstItem));
  const ULONG lastButton = ULONG(Qv_DoMethod(row, Qv_GetLastItem));
  Qv_DoMethod(popup, Qv_ImagePopUpClosed, lastButton);
  Qv_DoMethod(popup, Qv_ImagePopUpClosed, 0);
  EXPECT_EQ(chosen, std::vector<ULONG>{Qv_GetImageHandle(third)});
  Qv_DisposeObject(popup);
}

// Pressed in a window, the chooser opens its grid as a pop-up; a click on
// an image there tells that image and closes it.
TEST_F(ImageIconTest, PressOpensTheGridAndAClickChooses) {
  Qv_Image *face = OpenImage(20, 10);
  Qv_Image *other = OpenImage(30, 30);
  ASSERT_TRUE(face && other);
  const ULONG popup = Qv_CreateObject("ImagePopUp", Qv_ImagePopUpImage, face);
  ASSERT_NE(popup, 0u);
  std::vector<ULONG> chosen;
  Qv_AddCallBackNotify(popup, Qv_ImagePopUpChosen, Qv_EveryValue,
                       [](IPTR user, ULONG, ULONG, IPTR *fired) {
                         reinterpret_cast<std::vector<ULONG> *>(user)->push_back(ULONG(fired[0]));
                       },
                       reinterpret_cast<IPTR>(&chosen));
  Window *host = Show(popup);
  ASSERT_NE(host, nullptr);
  auto click = [](Window *w, const Qv_ObjectBox *b) {
    const WORD x = WORD(b->X + b->Width / 2), y = WORD(b->Y + b->Height / 2);
    Qv_InjectMotion(w, x, y, 0);
    Qv_InjectButton(w, x, y, 1, TRUE, 0);
    Qv_InjectButton(w, x, y, 1, FALSE, qv::platform::kStateButton1);
    Qv_SyncWindow(w);
  };
  click(host, Box(popup));
  ASSERT_TRUE(imgtest::Eventually([] { return Qv_GetOpenPopUpCount() == 1; }));
  Window *shown = Qv_GetOpenPopUpWindow(0);
  ASSERT_NE(shown, nullptr);
  const ULONG row = ULONG(Qv_DoMethod(Qv__GetImagePopUpGrid(popup), Qv_GetFirstItem));
  const ULONG button = ULONG(Qv_DoMethod(row, Qv_GetFirstItem));
  ASSERT_NE(button, 0u);
  Qv_SyncWindow(shown);
  click(shown, Box(button));
  EXPECT_TRUE(imgtest::Eventually([] { return Qv_GetOpenPopUpCount() == 0; }));
  Qv_SyncWindowObject(window, 2000);
  EXPECT_EQ(chosen, std::vector<ULONG>{Qv_GetImageHandle(other)});
}

}  // namespace
