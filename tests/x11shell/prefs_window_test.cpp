// The preferences window on a real X server: each of its three pages laid
// out inside the window with no two controls on top of each other. With
// $VC_SCREENSHOT set, each page is saved as "<path>-prefs-<n>" (PPM).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Qv/Button.h"
#include "Qv/CheckBox.h"
#include "Qv/Group.h"
#include "Qv/NumericEdit.h"
#include "Qv/Pages.h"
#include "Qv/Screen.h"
#include "Qv/StringEdit.h"
#include "Qv/Text.h"
#include "Qv/Window.h"
#include "Vls/Qv/VellichromePrefs.h"
#include "tests/shell/shell_testutil.h"
#include "image_screen.h"
#include "x11_probe.h"

namespace {

const Qv_ObjectBox *BoxOf(ULONG o) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(o, Qv_GetObjectBox)); }

// Where a text lies: for each stack of pages around it, the stack and the
// index of the page that holds it. Found before the window opens: the
// walk asks the groups, whose locks the window thread's drawing must not
// find taken.
struct Placed {
  ULONG object;
  std::vector<std::pair<ULONG, ULONG>> pages;
};

std::vector<Placed> Place(const std::vector<ULONG> &objects) {
  std::vector<Placed> placed;
  for (ULONG o : objects) {
    Placed p{o, {}};
    for (ULONG at = o; at; at = Qv_GetParentObject(at)) {
      const ULONG parent = Qv_GetParentObject(at);
      if (!parent || !(Qv_DoMethod(parent, Qv_GetGroupType) & Qv_GroupStacked)) continue;
      ULONG index = 0;
      for (ULONG m = ULONG(Qv_DoMethod(parent, Qv_GetFirstItem)); m && m != at;
           m = ULONG(Qv_DoMethod(parent, Qv_GetNextItem, m)))
        ++index;
      p.pages.push_back({parent, index});
    }
    placed.push_back(p);
  }
  return placed;
}

// The texts on the pages shown: `page` of the window's page stack, the
// first page of every other stack (the standard display gamma).
std::vector<ULONG> ShownTexts(const std::vector<Placed> &placed, ULONG pageStack, ULONG page) {
  std::vector<ULONG> shown;
  for (const Placed &p : placed) {
    bool visible = true;
    for (const auto &[stack, index] : p.pages) visible = visible && index == (stack == pageStack ? page : 0);
    if (visible) shown.push_back(p.object);
  }
  return shown;
}

bool Overlap(const Qv_ObjectBox *a, const Qv_ObjectBox *b) {
  return a->X < b->X + b->Width && b->X < a->X + a->Width && a->Y < b->Y + b->Height && b->Y < a->Y + a->Height;
}

// The texts and text fields of the page shown (the labels of the check
// boxes, buttons, tabs and frames' contents, the number fields' text),
// once laid out.
bool LaidOut(const std::vector<ULONG> &objects) {
  for (ULONG o : objects)
    if (BoxOf(o)->Y <= 0 || BoxOf(o)->Width <= 0) return false;
  return true;
}

// Every text inside the window and apart from the others.
void ExpectLaidOutApart(const std::vector<ULONG> &shown, LONG windowWidth, LONG windowHeight, int page) {
  ASSERT_GT(shown.size(), 4u) << "page " << page;
  for (size_t i = 0; i < shown.size(); ++i) {
    const Qv_ObjectBox *a = BoxOf(shown[i]);
    EXPECT_GE(a->X, 0) << "page " << page;
    EXPECT_LE(a->X + a->Width, windowWidth) << "page " << page << " object " << i;
    EXPECT_LE(a->Y + a->Height, windowHeight) << "page " << page << " object " << i;
    for (size_t j = i + 1; j < shown.size(); ++j)
      EXPECT_FALSE(Overlap(a, BoxOf(shown[j]))) << "page " << page << ": objects " << i << " and " << j;
  }
}

TEST(X11Shell, PreferencesPagesFitTheirWindow) {
  shelltest::ConfigHome();
  ASSERT_TRUE(Qv_StartProgram());
  ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  ASSERT_TRUE(probe::Open());
  const ULONG screen = x11screen::OpenImageScreen();
  ASSERT_NE(screen, 0u);
  const ULONG prefs = Qv_ImageBase->Prefs;
  ASSERT_NE(prefs, 0u);
  std::vector<ULONG> pages;
  shelltest::CollectByClass(prefs, Qv_PagesClassID, &pages);
  ASSERT_EQ(pages.size(), 1u);

  // The tree is walked before the window opens: a walk takes the groups'
  // locks, which the window thread's drawing must not find taken.
  std::vector<ULONG> all;
  for (ULONG classId : {Qv_TextClassID, Qv_StringEditClassID}) shelltest::CollectByClass(prefs, classId, &all);
  const std::vector<Placed> placed = Place(all);
  const ULONG pageStack = ULONG(Qv_DoMethod(pages[0], Qv_GetPagesGroup));
  Qv_DoMethod(screen, Qv_AddTail, prefs);
  Qv_DoMethod(prefs, Qv_OpenObject);
  Qv_DoMethod(prefs, Qv_OpenWindow);
  ASSERT_TRUE(shelltest::WaitUntil([&] { return Qv_WindowHostWindow(prefs) != nullptr; }));
  ASSERT_TRUE(Qv_SyncWindowObject(prefs, 5000));
  const LONG width = Qv_WordToLONG(Qv_DoMethod(prefs, Qv_GetWindowW));
  const LONG height = Qv_WordToLONG(Qv_DoMethod(prefs, Qv_GetWindowH));
  const char *shot = std::getenv("VC_SCREENSHOT");
  for (int page = 0; page < 3; ++page) {
    // The first page shows as the window opens; the others are chosen.
    if (page > 0) Qv_DoAsyncMethod(prefs, Qv_PostAsyncMethod, pages[0], Qv_SetActivePage, page, 0);
    ASSERT_TRUE(Qv_SyncWindowObject(prefs, 5000));
    std::vector<ULONG> texts;
    ASSERT_TRUE(shelltest::WaitUntil([&] {
      Qv_SyncWindowObject(prefs, 5000);
      texts = ShownTexts(placed, pageStack, ULONG(page));
      return LaidOut(texts);
    })) << "page " << page << ": " << [&] {
      std::string late;
      for (ULONG o : texts)
        if (BoxOf(o)->Y <= 0 || BoxOf(o)->Width <= 0)
          late += std::to_string(BoxOf(o)->X) + "," + std::to_string(BoxOf(o)->Y) + " " +
                  std::to_string(BoxOf(o)->Width) + " \"" + Qv_WordToPtr<const char>(Qv_DoMethod(o, Qv_GetLabel)) + "\" ";
      return late;
    }();
    ExpectLaidOutApart(texts, width, height, page);
    if (shot) {
      // The server has drawn what the window put there.
      Qv_SyncWindowObject(prefs, 5000);
      EXPECT_TRUE(probe::SaveScreenshot(std::string(shot) + "-prefs-" + std::to_string(page)));
    }
  }

  Qv_DoMethod(prefs, Qv_CloseWindow);
  Qv_SyncWindowObject(prefs, 5000);
  Qv_DoMethod(screen, Qv_Remove, prefs);
  Qv_DisposeImageBaseObjects();
  Qv_ImageBase->Screen = 0;
  Qv_DisposeObject(screen);
  Qv_StopProgram();
  probe::Close();
  cleanup_graphics();
}

}  // namespace
