// Every saver's options fit the load/save panel as it opens at first: the
// shipped panel layout restored on a headless frame buffer, the panel's
// save page brought forward and each saver chosen in its list; every
// object shown below the panel then lies inside the panel window's frame,
// wholly (the window grows for options larger than its room).
#include <sstream>
#include <string>
#include <vector>

#include "tests/PlugIns/panel_fixture.h"
#include "tests/shell/shell_testutil.h"
#include "support/on_window_thread.h"

#include "Qv/ListTree.h"
#include "Qv/ListTreeItem.h"
#include "Vls/PlugIns/QVIOPlugin.h"
#include "host/dos/dos.h"
#include "host/exec/semaphores.h"
#include "qvio/RootQVIO.h"

namespace {

using namespace panelfixture;

struct Rect {
  LONG x0, y0, x1, y1;  // exclusive right and bottom
  bool Inside(const Rect &outer) const { return x0 >= outer.x0 && y0 >= outer.y0 && x1 <= outer.x1 && y1 <= outer.y1; }
  bool Meets(const Rect &other) const { return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1; }
};

Rect RectOf(ULONG object) {
  const Qv_ObjectBox *b = Box(object);
  return b ? Rect{b->X, b->Y, b->X + b->Width, b->Y + b->Height} : Rect{};
}

bool Shown(ULONG object) {
  const Qv_ObjectBox *b = Box(object);
  return b && !(b->Flags & Qv_BoxHidden) && b->Width > 0 && b->Height > 0;
}

std::string Describe(ULONG object) {
  const Rect r = RectOf(object);
  std::ostringstream text;
  text << std::hex << "class 0x" << Qv_GetObjectClassID(object) << std::dec << " at " << r.x0 << "," << r.y0 << ".."
       << r.x1 << "," << r.y1;
  return text.str();
}

// Every object shown below `root`, the members of hidden pages left out;
// a list's rows scroll inside it and are left out too.
void ShownBelow(ULONG root, std::vector<ULONG> *out) {
  for (ULONG member : Members(root)) {
    if (!Shown(member)) continue;
    out->push_back(member);
    if (Qv_GetObjectClassID(member) != Qv_ListTreeClassID) ShownBelow(member, out);
  }
}

// The whole program's start (the I/O library's savers listed) on the
// headless window system.
// Where the panel's shown objects stand outside its window's frame, or
// nothing when they all lie inside it.
std::string Misplaced(ULONG panel, ULONG window) {
  Window *host = Qv_WindowHostWindow(window);
  if (!host) return "no window";
  // Read under Forbid: the window's GUI thread moves and sizes it.
  Forbid();
  const LONG width = host->Width, height = host->Height;
  const Rect client{host->BorderLeft, host->BorderTop, width - host->BorderRight, height - host->BorderBottom};
  Permit();
  std::ostringstream wrong;
  std::vector<ULONG> shown;
  ShownBelow(panel, &shown);
  for (ULONG object : shown)
    if (!RectOf(object).Inside(client)) wrong << "  " << Describe(object) << " outside the frame\n";
  if (!wrong.str().empty()) wrong << "  of a window of " << width << " x " << height << "\n";
  return wrong.str();
}

class SaverOptionsFit : public shelltest::ProgramFixture {
 protected:
  void TearDown() override {
    Qv_DisposePanelLayout();
    shelltest::ProgramFixture::TearDown();
  }
};

TEST_F(SaverOptionsFit, EverySaversOptionsLieInsideTheLoadSavePanelsWindow) {
  char layout[QvMAX_PATH];
  ASSERT_TRUE(Qv_GetDataPath("Data/Prefs/PluginContainerSnapShot.QvStr", layout));
  ASSERT_EQ(Qv_RestorePanelLayout(layout), 1u);
  const ULONG panel = Qv_ImageBase->LoadSavePanel;
  ASSERT_NE(panel, 0u) << "the shipped layout holds the load/save panel";
  const ULONG window = Qv_SearchHierachyForClassId(panel, Qv_WindowClassID);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  const IPTR forward[] = {Qv_PostAsyncMethod, panel, Qv_ShowLoadSavePanelSave, 0};
  ASSERT_TRUE(Qv_DoAsyncMethodN(window, forward, 4));
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));

  // The savers' list is the one shown on the save page.
  std::vector<ULONG> shown;
  ShownBelow(panel, &shown);
  ULONG savers = 0;
  for (ULONG object : shown)
    if (Qv_GetObjectClassID(object) == Qv_ListTreeClassID) savers = object;
  ASSERT_NE(savers, 0u);
  std::vector<ULONG> rows;
  for (ULONG row : Members(savers))
    if (Qv_GetObjectClassID(row) == Qv_ListTreeItemClassID) rows.push_back(row);
  ASSERT_GT(rows.size(), 10u);

  for (ULONG row : rows) {
    const ULONG text = ULONG(Qv_DoMethod(row, Qv_GetFirstItem));
    const std::string format = Qv_WordToPtr<const char>(Qv_DoMethod(text, Qv_GetLabel));
    const IPTR choose[] = {Qv_PostAsyncMethod, savers, Qv_SetListTreeActiveItem, row};
    ASSERT_TRUE(Qv_DoAsyncMethodN(window, choose, 4));
    ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
    ASSERT_STREQ(Qv_ImageBase->CurrentSaverName, format.c_str());
    std::string wrong;
    const bool fits = WaitFor([&] {
      wrong = "no answer from the window's thread\n";
      testsupport::LookOnWindowThread(window, panel, [&] { wrong = Misplaced(panel, window); }, kWait);
      return wrong.empty();
    });
    EXPECT_TRUE(fits) << format << ":\n" << wrong;
  }
}

}  // namespace
