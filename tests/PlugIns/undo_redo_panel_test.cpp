// The undo and redo panel on an image whose history holds test steps that
// log what is done to them: the undo button takes back the newest step with
// the steps recorded with it and stops at a barrier or a step that forbids
// undo; the history menu lists at most limit + 1 steps; choosing the fourth
// step undoes four, and redo performs them again oldest first; the memory
// label never shows a wrapped count.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Qv/Button.h"
#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/MenuItem.h"
#include "Qv/PopUp.h"
#include "Qv/Root.h"
#include "Qv/Screen.h"
#include "Qv/Semaphore.h"
#include "Qv/main_class.h"
#include "Vls/PlugIns/UndoRedoPlugin.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/undoend.h"
#include "tests/shell/shell_testutil.h"

namespace {

// ---- a history step that logs its undo, redo and memory release --------------

std::vector<std::string> gLog;

struct LoggedStep {
  Qv_Object header;
  ULONG flags, undoable, released;
  char name[16];
};

enum : ULONG { kLoggedStepClassID = 0x7FE30000, kSetStepName = 0x7FE3000A };

IPTR DoLoggedStep(Qv_Object *object, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<LoggedStep *>(object);
  switch (id) {
    case kSetStepName: std::snprintf(self->name, sizeof self->name, "%s", reinterpret_cast<const char *>(args[0])); return 0;
    case Qv_GetActionName: return reinterpret_cast<IPTR>(self->name);
    case Qv_SetActionFlags: self->flags = ULONG(args[0]); return 0;
    case Qv_GetActionFlags: return self->flags;
    case Qv_GetActionUndoable: return self->undoable;
    case Qv_SetActionUndoable: self->undoable = ULONG(args[0]); return 0;
    case Qv_GetActionStoredSize: return 1024;
    case Qv_GetActionMemorySize: return 3 * 1024;
    case Qv_ReleaseObjectMemory: ++self->released; return 100;
    case Qv_UndoAction: gLog.push_back("undo " + std::string(self->name)); return 1;
    case Qv_RedoAction: gLog.push_back("redo " + std::string(self->name)); return 1;
    case Qv_DeselectObject: return 0;
    default: return Qv_DoMethodA(object->SuperHandle, id, args);
  }
}

bool LoggedStep_Setup(Qv_Object *object, TagItem *) {
  reinterpret_cast<LoggedStep *>(object)->undoable = 1;
  return true;
}

constexpr qv::ClassInfo kLoggedStepInfo{.Name = "TestLoggedStep",
                                        .Super = "Root",
                                        .ClassID = kLoggedStepClassID,
                                        .InstanceSize = sizeof(LoggedStep),
                                        .Do = DoLoggedStep,
                                        .Setup = LoggedStep_Setup};
using LoggedStepClass = qv::ClassOf<kLoggedStepInfo>;

std::vector<ULONG> StepsIn(ULONG list) {
  std::vector<ULONG> members;
  for (ULONG m = list ? ULONG(Qv_DoMethod(list, Qv_GetFirstItem)) : 0; m; m = ULONG(Qv_DoMethod(list, Qv_GetNextItem, m)))
    members.push_back(m);
  return members;
}

std::string StepName(ULONG step) { return reinterpret_cast<const char *>(Qv_DoMethod(step, Qv_GetActionName)); }

std::vector<std::string> StepNames(ULONG list) {
  std::vector<std::string> names;
  for (ULONG step : StepsIn(list)) names.push_back(StepName(step));
  return names;
}

struct StepSpec {
  const char *name;
  ULONG flags;
};

class UndoRedoPanelTest : public shelltest::ProgramFixture {
 protected:
  void SetUp() override {
    shelltest::ProgramFixture::SetUp();
    ASSERT_TRUE(LoggedStepClass::Init(Qv_GetGlobalData()));
    // An image made while a medium is chosen records the medium as a step
    // of its own: these tests give it their steps only.
    const ULONG medium = Qv_ImageBase->GlobalMedia;
    Qv_ImageBase->GlobalMedia = 0;
    image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
    const bool made = image && Qv_AllocImage(image, 8, 8, 24, 0);
    Qv_ImageBase->GlobalMedia = medium;
    ASSERT_TRUE(made);
    Qv_ImageBase->ActiveImage = image;
    panel = Qv_CreateObject("UndoRedoPlugin", QvTAG_Done);
    ASSERT_NE(panel, 0u);
    gLog.clear();
  }
  void TearDown() override {
    Qv_DisposeObject(panel);
    Qv_ImageBase->ActiveImage = nullptr;
    Qv_DisposeImageObject(image);
    LoggedStepClass::Cleanup();
    shelltest::ProgramFixture::TearDown();
  }
  // The history, newest first.
  void SetHistory(const std::vector<StepSpec> &steps) {
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
      const ULONG step = Qv_CreateObject("TestLoggedStep", QvTAG_Done);
      Qv_DoMethod(step, kSetStepName, it->name);
      Qv_DoMethod(step, Qv_SetActionFlags, it->flags);
      Qv_DoMethod(image->history, Qv_AddHead, step);
    }
  }
  // The panel's button with that user word.
  ULONG Button(ULONG userWord) {
    std::vector<ULONG> buttons;
    shelltest::CollectByClass(panel, Qv_ButtonClassID, &buttons);
    for (ULONG b : buttons)
      if (Qv_DoMethod(b, Qv_GetUserData) == userWord) return b;
    return 0;
  }
  // The undo (0) or redo (1) menu button: the last two pop-ups (the
  // header's menu comes first).
  ULONG PopUp(size_t index) {
    std::vector<ULONG> popUps;
    shelltest::CollectByClass(panel, Qv_PopUpClassID, &popUps);
    return popUps.size() >= 2 ? popUps[popUps.size() - 2 + index] : 0;
  }
  void Press(ULONG userWord) {
    const ULONG button = Button(userWord);
    ASSERT_NE(button, 0u);
    Qv_DoNotify(button, Qv_ButtonPressed, 1);
  }
  // Opens the pop-up's menu as its window would, and returns its entries'
  // user words (the steps, then the fixed entries).
  std::vector<ULONG> OpenMenu(ULONG popUp, ULONG *menu) {
    *menu = 0;
    EXPECT_NE(popUp, 0u);
    Qv_DoNotify(popUp, Qv_PopUpOpening, reinterpret_cast<IPTR>(menu));
    std::vector<ULONG> items, words;
    shelltest::CollectByClass(*menu, Qv_MenuItemClassID, &items);
    for (ULONG item : items) words.push_back(ULONG(Qv_DoMethod(item, Qv_GetUserData)));
    return words;
  }
  void Choose(ULONG popUp, ULONG menu, ULONG userWord) {
    std::vector<ULONG> items;
    shelltest::CollectByClass(menu, Qv_MenuItemClassID, &items);
    for (ULONG item : items)
      if (Qv_DoMethod(item, Qv_GetUserData) == userWord) Qv_DoNotify(popUp, Qv_ClosePopUp, item);
    Qv_DoNotify(popUp, Qv_PopUpClosed, menu);
  }

  Qv_Image *image = nullptr;
  ULONG panel = 0;
};

TEST_F(UndoRedoPanelTest, UndoButtonTakesBackOneStepWithTheStepsRecordedWithIt) {
  constexpr ULONG kWith = QvActionFlag_UndoWithNext, kBarrier = QvActionFlag_Barrier, kNoUndo = QvActionFlag_NoUndo;
  struct Case {
    const char *what;
    std::vector<StepSpec> history;
    std::vector<std::string> undone;
  };
  const Case cases[] = {
      {"colour and media go with the stroke",
       {{"colour", kWith}, {"media", kWith}, {"stroke", 0}, {"older", 0}},
       {"undo colour", "undo media", "undo stroke"}},
      {"a step that forbids undo", {{"loaded", kNoUndo}, {"older", 0}}, {}},
      // A picture opened from a file: its strokes go back one by one down
      // to the loaded-state marker, which stays.
      {"a step before the loaded state", {{"stroke", 0}, {"loaded", kNoUndo}}, {"undo stroke"}},
      {"forbidden in the steps recorded together", {{"colour", kWith}, {"loaded", kNoUndo}}, {}},
      {"a barrier hides what is behind it", {{"stroke", 0}, {"fixed", kBarrier}, {"loaded", kNoUndo}}, {"undo stroke"}},
      {"a barrier ends the steps recorded together", {{"a", kWith}, {"fixed", kBarrier}, {"b", 0}},
       {"undo a", "undo fixed"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Qv__ClearHistoryList(image, image->history);
    Qv__ClearHistoryList(image, image->history2);
    SetHistory(c.history);
    gLog.clear();
    Press(Qv_UndoRedoUndoButton);
    EXPECT_EQ(gLog, c.undone);
    EXPECT_EQ(StepNames(image->history).size(), c.history.size() - c.undone.size());
  }
}

// With no measuring context a menu lists 11 steps; with one, half the
// screen's height in lines, plus one.
TEST_F(UndoRedoPanelTest, HistoryMenuLengthFollowsTheScreen) {
  std::vector<StepSpec> steps;
  std::vector<std::string> names(80);
  for (size_t i = 0; i < names.size(); ++i) {
    names[i] = "step " + std::to_string(i);
    steps.push_back({names[i].c_str(), 0});
  }
  SetHistory(steps);
  Qv_GlobalData *gd = Qv_GetGlobalData();
  Qv_DrawInfo *measure = gd->MeasureDrawInfo;
  ASSERT_NE(measure, nullptr);
  const LONG height = LONG(Qv_DoMethod(screen, Qv_GetScreenHeight));
  ASSERT_GT(height, 0);
  const size_t withContext = size_t(height / 2) / size_t(measure->fontHeight) + 1;
  for (const bool context : {false, true}) {
    SCOPED_TRACE(context);
    gd->MeasureDrawInfo = context ? measure : nullptr;
    ULONG menu = 0;
    const std::vector<ULONG> words = OpenMenu(PopUp(0), &menu);
    gd->MeasureDrawInfo = measure;
    ASSERT_NE(menu, 0u);
    const size_t listed = words.size() - 2;  // the steps, then release and clear
    EXPECT_EQ(listed, context ? std::min(withContext, names.size()) : 11u);
    EXPECT_EQ(words[0], StepsIn(image->history)[0]);
    EXPECT_EQ(words[words.size() - 2], ULONG(Qv_UndoMenuRelease));
    EXPECT_EQ(words.back(), ULONG(Qv_UndoMenuClear));
    Qv_DoNotify(PopUp(0), Qv_PopUpClosed, menu);
  }
}

TEST_F(UndoRedoPanelTest, UndoToTheFourthStepThenRedoRestoresTheHistory) {
  SetHistory({{"e1", 0}, {"e2", 0}, {"e3", 0}, {"e4", 0}, {"e5", 0}, {"e6", 0}});
  ULONG menu = 0;
  const std::vector<ULONG> words = OpenMenu(PopUp(0), &menu);
  ASSERT_GE(words.size(), 4u);
  Choose(PopUp(0), menu, words[3]);
  EXPECT_EQ(gLog, (std::vector<std::string>{"undo e1", "undo e2", "undo e3", "undo e4"}));
  EXPECT_EQ(StepNames(image->history), (std::vector<std::string>{"e5", "e6"}));
  EXPECT_EQ(StepNames(image->history2), (std::vector<std::string>{"e4", "e3", "e2", "e1"}));
  gLog.clear();
  Press(Qv_UndoRedoRedoButton);
  EXPECT_EQ(gLog, std::vector<std::string>{"redo e4"});
  // The redo menu lists the undone steps; choosing the last redoes the rest.
  const std::vector<ULONG> redoWords = OpenMenu(PopUp(1), &menu);
  ASSERT_EQ(redoWords.size(), 4u);  // e3, e2, e1 and clear
  EXPECT_EQ(redoWords.back(), ULONG(Qv_RedoMenuClear));
  Choose(PopUp(1), menu, redoWords[2]);
  EXPECT_EQ(gLog, (std::vector<std::string>{"redo e4", "redo e3", "redo e2", "redo e1"}));
  EXPECT_EQ(StepNames(image->history), (std::vector<std::string>{"e1", "e2", "e3", "e4", "e5", "e6"}));
  EXPECT_TRUE(StepNames(image->history2).empty());
}

// A fix recorded with the mode change before it lets its undo data go when
// it is undone: the redo list still names the steps after it, one row per
// redo (the fix goes with the mode change), and its last row redoes all.
TEST_F(UndoRedoPanelTest, TheRedoListNamesTheStepsAfterAnUndoneFix) {
  SetHistory({{"stroke", 0}, {"fix", QvActionFlag_UndoWithNext}, {"mode", 0}, {"older", 0}});
  Press(Qv_UndoRedoUndoButton);
  Press(Qv_UndoRedoUndoButton);
  ASSERT_EQ(StepNames(image->history2), (std::vector<std::string>{"mode", "fix", "stroke"}));
  for (ULONG step : StepsIn(image->history2))
    if (StepName(step) == "fix") Qv_DoMethod(step, Qv_SetActionUndoable, 0);
  gLog.clear();
  ULONG menu = 0;
  const std::vector<ULONG> words = OpenMenu(PopUp(1), &menu);
  ASSERT_EQ(words.size(), 3u);  // mode, stroke and clear
  EXPECT_EQ(StepName(words[1]), "stroke");
  Choose(PopUp(1), menu, words[1]);
  EXPECT_EQ(gLog, (std::vector<std::string>{"redo mode", "redo fix", "redo stroke"}));
  EXPECT_TRUE(StepNames(image->history2).empty());
}

TEST_F(UndoRedoPanelTest, MemoryEntriesReleaseEveryStepAndClearTheLists) {
  SetHistory({{"a", 0}, {"b", 0}, {"c", 0}});
  ULONG menu = 0;
  OpenMenu(PopUp(0), &menu);
  Choose(PopUp(0), menu, Qv_UndoMenuRelease);
  for (ULONG step : StepsIn(image->history)) EXPECT_EQ(reinterpret_cast<LoggedStep *>(Qv_GetObjectInstance(step))->released, 1u);
  Press(Qv_UndoRedoUndoButton);
  OpenMenu(PopUp(1), &menu);
  Choose(PopUp(1), menu, Qv_RedoMenuClear);
  EXPECT_TRUE(StepsIn(image->history2).empty());
  OpenMenu(PopUp(0), &menu);
  Choose(PopUp(0), menu, Qv_UndoMenuClear);
  // The cleared steps go; what stays is the mark that keeps the layers as
  // they stand, and it cannot be undone.
  const std::vector<ULONG> left = StepsIn(image->history);
  EXPECT_LE(left.size(), 1u);
  for (ULONG step : left) EXPECT_FALSE(Qv_UndoableEntry(step)) << "a cleared step can still be undone";
}

// A step the budget let go ends the undo list with a row saying so, and
// undo stops there with the cause to tell, once; the budget's message names
// the budget in force and where to raise it.
TEST_F(UndoRedoPanelTest, TheUndoListMarksWhereUndoEndsAndUndoSaysWhyOnce) {
  SetHistory({{"b", 0}, {"a", 0}, {"gone", 0}, {"older", 0}});
  Qv_EndUndo(StepsIn(image->history)[2], QvUndoEnd_Budget);
  ULONG menu = 0;
  const std::vector<ULONG> words = OpenMenu(PopUp(0), &menu);
  const std::vector<ULONG> steps = StepsIn(image->history);
  EXPECT_EQ(words, (std::vector<ULONG>{steps[0], steps[1], 0, Qv_UndoMenuRelease, Qv_UndoMenuClear}));
  std::vector<ULONG> items;
  shelltest::CollectByClass(menu, Qv_MenuItemClassID, &items);
  ASSERT_EQ(items.size(), words.size());
  EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(items[2], Qv_GetMenuItemText)),
               Qv__UndoEndMark(QvUndoEnd_Budget));
  Qv_DoNotify(PopUp(0), Qv_PopUpClosed, menu);

  EXPECT_EQ(Qv__UndoOrWhyNot(image, QvHistory_Replay), ULONG(QvUndoEnd_None));
  EXPECT_EQ(Qv__UndoOrWhyNot(image, QvHistory_Replay), ULONG(QvUndoEnd_None));
  EXPECT_EQ(gLog, (std::vector<std::string>{"undo b", "undo a"}));
  EXPECT_EQ(Qv__UndoOrWhyNot(image, QvHistory_Replay), ULONG(QvUndoEnd_Budget));
  EXPECT_EQ(Qv__UndoOrWhyNot(image, QvHistory_Replay), ULONG(QvUndoEnd_None)) << "told once";
  EXPECT_EQ(gLog.size(), 2u);

  const ULONG budget = Qv_ImageBase->UndoBudget;
  Qv_ImageBase->UndoBudget = 3;
  const std::string told = Qv__UndoEndMessage(QvUndoEnd_Budget);
  Qv_ImageBase->UndoBudget = budget;
  EXPECT_NE(told.find("undo budget of 3 picture"), std::string::npos) << told;
  EXPECT_NE(told.find("Preferences"), std::string::npos) << told;
  EXPECT_NE(Qv__UndoEndMessage(QvUndoEnd_LayersChanged).find("layer was added"), std::string::npos);
}

TEST(UndoMemoryLabel, ShowsTheUndoDataAndNeverAWrappedCount) {
  struct Case {
    uint64_t stored, held;
    const char *label;
  };
  for (const Case c : {Case{0, 0, "Free (0 KB)"}, Case{1024, 1024, "Free (0 KB)"}, Case{1024, 5 * 1024 + 1023, "Free (4 KB)"},
                       Case{8192, 1024, "Free (0 KB)"}, Case{0, (uint64_t(5) << 32) * 1024, "Free (21474836480 KB)"}}) {
    char label[64];
    Qv__FormatMemoryLabel(label, sizeof label, "Free", c.stored, c.held);
    EXPECT_STREQ(label, c.label) << c.stored << " " << c.held;
  }
}

}  // namespace

namespace {

// Runs `command` on this thread while it holds a lock (a window's, say)
// that another thread waits for while it holds the picture shared (a
// thumbnail being drawn): the command's wait for the picture would never
// end, so its lock is refused. The other thread is through afterwards.
template <class Command>
void WithPictureHeldByAWaiter(Qv_Image *image, Command command) {
  Qv_Semaphore *windowLock = Qv_AllocSemaphore();
  ASSERT_NE(windowLock, nullptr);
  ASSERT_TRUE(Qv_ObtainSemaphore(windowLock, 0));
  std::atomic<bool> holding{false};
  std::thread drawer([&] {
    const bool held = Qv_LockImageA(image, QvImageLock_Shared, nullptr);
    holding = true;
    if (!held) return;
    if (Qv_ObtainSemaphore(windowLock, Qv_SemaphoreForever)) Qv_ReleaseSemaphore(windowLock);
    Qv_UnlockImageA(image, QvImageLock_Shared, nullptr);
  });
  // The drawer waits for the window's lock (its request is counted) before
  // the command asks for the picture.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  Qv_SemaphoreState state{};
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Qv_GetSemaphoreState(windowLock, &state);
  } while (state.ExclusiveCount < 2 && std::chrono::steady_clock::now() < deadline);
  EXPECT_TRUE(holding.load());
  EXPECT_EQ(state.ExclusiveCount, 2u) << "the drawer never waited for the window's lock";
  if (state.ExclusiveCount == 2) command();
  Qv_ReleaseSemaphore(windowLock);
  drawer.join();
  Qv_FreeSemaphore(windowLock);
}

// Ctrl+Z and Edit > Redo on a picture they cannot hold do nothing and say
// so, instead of leaving the user to find the step still there; once the
// picture is free again they take the step back and give it again.
TEST_F(UndoRedoPanelTest, AnUndoOrRedoThatCannotHoldThePictureIsToldNotDropped) {
  SetHistory({{"b", 0}, {"a", 0}});
  WithPictureHeldByAWaiter(image, [&] {
    EXPECT_EQ(Qv__UndoOrWhyNot(image, QvHistory_Replay), ULONG(QvUndoEnd_Busy)) << "the undo was dropped without a word";
  });
  EXPECT_TRUE(gLog.empty());
  EXPECT_EQ(Qv__UndoOrWhyNot(image, QvHistory_Replay), ULONG(QvUndoEnd_None));
  WithPictureHeldByAWaiter(image, [&] {
    EXPECT_EQ(Qv__RedoHistoryAction(image), ULONG(QvHistoryStep_Busy)) << "the redo was dropped without a word";
  });
  EXPECT_EQ(Qv__RedoHistoryAction(image), ULONG(QvHistoryStep_Done));
  EXPECT_EQ(gLog, (std::vector<std::string>{"undo b", "redo b"}));
  EXPECT_NE(Qv__UndoEndMessage(QvUndoEnd_Busy).find("Undo was not done"), std::string::npos);
}

}  // namespace
