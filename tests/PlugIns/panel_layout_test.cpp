// The layout snapshot: a page of three panels comes back as it was, a
// restore replaces the open panel windows, a failed save keeps the old
// snapshot, and a layout naming a class that is no plain identifier is
// refused. A layout restored late opens its windows as asked for in the
// place kept for them. Closing panel windows.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/PlugIns/panel_fixture.h"

#include "Qv/StoredText.h"
#include "Qv/WindowThreadCall.h"
#include "Qv/main_class.h"
#include "support/file_testutil.h"

namespace {

using namespace panelfixture;
namespace fs = std::filesystem;

// Panel classes that build their content in their own New, as every panel
// class does: the snapshot names them only.
bool ColourPanelSetup(Qv_Object *obj, TagItem *) {
  Qv_DoMethod(obj->SuperHandle, Qv_SetPluginTitle, obj->Class->Name);
  Qv_AddObject(obj->SuperHandle, "Text", Qv_SetLabel, "content");
  return true;
}
template <ULONG Id, const char *Name>
struct TestPanel {
  static constexpr qv::ClassInfo kInfo{.Name = Name,
                                       .Super = "RootPlugin",
                                       .ClassID = Id,
                                       .InstanceSize = sizeof(Qv_Object),
                                       .Do = Qv_DoPassThroughMethod,
                                       .Setup = ColourPanelSetup};
  using Class = qv::ClassOf<kInfo>;
};
constexpr char kRed[] = "TestRedPlugin", kGreen[] = "TestGreenPlugin", kBlue[] = "TestBluePlugin",
               kUnstorable[] = "TestUnstorablePlugin";
using Red = TestPanel<0x3E803D0, kRed>::Class;
using Green = TestPanel<0x3E803D1, kGreen>::Class;
using Blue = TestPanel<0x3E803D2, kBlue>::Class;

// A panel whose text cannot be written: a store that fails half-way.
IPTR DoUnstorable(Qv_Object *obj, ULONG id, IPTR *args) {
  if (id == Qv_StoreChildObjects) {
    Qv_WordToPtr<Qv_StoreObjectData>(args[0])->Failed = 1;
    return 1;
  }
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}
constexpr qv::ClassInfo kUnstorableInfo{.Name = kUnstorable,
                                        .Super = "RootPlugin",
                                        .ClassID = 0x3E803D3,
                                        .InstanceSize = sizeof(Qv_Object),
                                        .Do = DoUnstorable};
using Unstorable = qv::ClassOf<kUnstorableInfo>;

std::string ClassName(ULONG object) {
  Qv_Object *instance = Qv_LockObjectInstance(object);
  std::string name = instance && instance->Class ? instance->Class->Name : "";
  if (instance) Qv_UnlockObjectInstance(instance);
  return name;
}

class LayoutTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    ASSERT_TRUE(Red::Init() && Green::Init() && Blue::Init() && Unstorable::Init());
    std::string pattern = (fs::temp_directory_path() / "vc_layout_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    file = folder + "/Prefs/PluginContainerSnapShot.QvStr";
  }
  void TearDown() override {
    PanelTest::TearDown();
    fs::remove_all(folder);
  }
  // The panels of the first page of a panel window, by class name.
  static std::vector<std::string> PanelsOf(ULONG window) {
    const ULONG container = ULONG(Qv_DoMethod(window, Qv_GetFirstItem));
    const ULONG group = ULONG(Qv_DoMethod(container, Qv_GetFirstItem));  // the visible page's group
    std::vector<std::string> names;
    for (ULONG panel : Members(group)) names.push_back(ClassName(panel));
    return names;
  }
  std::string folder, file;
};

TEST_F(LayoutTest, AThreePanelPageComesBackFromTheSnapshotAsItWas) {
  ULONG group = 0;
  const ULONG window = OpenPanelWindow(
      {Qv_CreateObject(kRed), Qv_CreateObject(kGreen), Qv_CreateObject(kBlue)}, &group, 120, 90);
  ASSERT_NE(window, 0u);
  const IPTR x = Qv_DoMethod(window, Qv_GetPanelWindowX), y = Qv_DoMethod(window, Qv_GetPanelWindowY);
  const IPTR w = Qv_DoMethod(window, Qv_GetPanelWindowW), h = Qv_DoMethod(window, Qv_GetPanelWindowH);
  ASSERT_EQ(Qv_SavePanelLayout(file.c_str()), 1u) << "the folder is made when missing";
  const std::string text = testfiles::ReadBytes(file);
  for (const char *part : {"PluginContainerWindow", "PluginContainer", kRed, kGreen, kBlue})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  EXPECT_EQ(text.find("content"), std::string::npos) << "panels do not store their content";

  // As after a restart: nothing open, then the snapshot.
  Qv_DisposePanelLayout();
  ASSERT_EQ(Qv_RestorePanelLayout(file.c_str()), 1u);
  const std::vector<ULONG> windows = PanelWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(Qv_ImageBase->PanelWindow, windows[0]);
  ASSERT_TRUE(Qv_SyncWindowObject(windows[0], kWait));
  EXPECT_EQ(PanelsOf(windows[0]), (std::vector<std::string>{kRed, kGreen, kBlue}));
  EXPECT_EQ(Qv_DoMethod(windows[0], Qv_GetPanelWindowX), x);
  EXPECT_EQ(Qv_DoMethod(windows[0], Qv_GetPanelWindowY), y);
  EXPECT_EQ(Qv_DoMethod(windows[0], Qv_GetPanelWindowW), w);
  EXPECT_EQ(Qv_DoMethod(windows[0], Qv_GetPanelWindowH), h);
  EXPECT_NE(Qv_WindowHostWindow(windows[0]), nullptr) << "opened on the open screen";
}

TEST_F(LayoutTest, RestoringReplacesTheOpenWindowsInsteadOfAddingASecondSet) {
  ULONG first = 0, second = 0;
  const ULONG a = OpenPanelWindow({Qv_CreateObject(kRed)}, &first);
  const ULONG b = OpenPanelWindow({Qv_CreateObject(kGreen), Qv_CreateObject(kBlue)}, &second, 300, 60);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(Qv_SavePanelLayout(file.c_str()), 1u);
  // Asked from a window's event, as the container's menu does.
  ASSERT_EQ(Qv_RestorePanelLayout(file.c_str(), a), 1u);
  const std::vector<ULONG> windows = PanelWindows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_TRUE(WaitFor([&] { return !Qv_GetObjectInstance(a) && !Qv_GetObjectInstance(b); }));
  EXPECT_EQ(PanelsOf(windows[0]), (std::vector<std::string>{kRed}));
  EXPECT_EQ(PanelsOf(windows[1]), (std::vector<std::string>{kGreen, kBlue}));
}

TEST_F(LayoutTest, AFailedSaveLeavesTheOldSnapshotAndNoOtherFile) {
  ULONG group = 0;
  ASSERT_NE(OpenPanelWindow({Qv_CreateObject(kRed)}, &group), 0u);
  ASSERT_EQ(Qv_SavePanelLayout(file.c_str()), 1u);
  const std::string before = testfiles::ReadBytes(file);
  OnWindowAdd(group, Qv_CreateObject(kUnstorable));
  EXPECT_EQ(Qv_SavePanelLayout(file.c_str()), 0u);
  EXPECT_EQ(testfiles::ReadBytes(file), before);
  size_t files = 0;
  for (const auto &entry : fs::directory_iterator(fs::path(file).parent_path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
}

// A block whose name is no plain identifier is an unknown class: nothing is
// made or loaded by that name, and the rest of the layout comes back.
TEST_F(LayoutTest, ALayoutNamingAClassThatIsNoPlainIdentifierMakesNothingByIt) {
  ULONG group = 0;
  const ULONG window = OpenPanelWindow({Qv_CreateObject(kRed)}, &group);
  ASSERT_NE(window, 0u);
  fs::create_directories(fs::path(file).parent_path());
  testfiles::WriteBytes(file,
                        "Group\n{\n\tPluginContainerWindow\n\t{\n\t\tPluginContainer\n\t\t{\n\t\t\tGroup\n\t\t\t{\n"
                        "\t\t\t\t../x\n\t\t\t\t{\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n");
  EXPECT_EQ(Qv_RestorePanelLayout(file.c_str()), 1u);
  EXPECT_EQ(Qv_FindClassFromName("../x"), nullptr);
  EXPECT_EQ(PanelWindows().size(), 1u);
  const std::vector<ULONG> restored = PanelWindows();
  EXPECT_EQ(Qv_RestorePanelLayout((folder + "/missing").c_str()), 0u);
  EXPECT_EQ(PanelWindows(), restored);
}

// A layout file cut short, empty, or holding no panel window with its
// container is refused: the open windows stay (start-up then takes the
// first-run layout).
TEST_F(LayoutTest, ALayoutOfNoWholePanelWindowIsRefusedAndTheOpenWindowsStay) {
  ULONG group = 0;
  ASSERT_NE(OpenPanelWindow({Qv_CreateObject(kRed)}, &group), 0u);
  ASSERT_EQ(Qv_SavePanelLayout(file.c_str()), 1u);
  const std::string whole = testfiles::ReadBytes(file);
  const std::vector<ULONG> open = PanelWindows();
  const struct {
    const char *what;
    std::string text;
  } damaged[] = {
      {"cut short", whole.substr(0, whole.size() / 2)},
      {"empty", ""},
      {"no window", "Group\n{\n}\n"},
      {"a window without its container", "Group\n{\n\tPluginContainerWindow\n\t{\n\t}\n}\n"},
      {"a window holding a panel, no container",
       std::string("Group\n{\n\tPluginContainerWindow\n\t{\n\t\t") + kGreen + "\n\t\t{\n\t\t}\n\t}\n}\n"},
  };
  for (const auto &layout : damaged) {
    SCOPED_TRACE(layout.what);
    testfiles::WriteBytes(file, layout.text);
    EXPECT_EQ(Qv_RestorePanelLayout(file.c_str()), 0u);
    EXPECT_EQ(PanelWindows(), open);
  }
}

// A window whose first page was emptied (its panel dragged away) before the
// layout was saved opens on the first page that holds a panel.
TEST_F(LayoutTest, AWindowWhoseFirstPageWasEmptiedOpensOnAPageWithAPanel) {
  fs::create_directories(fs::path(file).parent_path());
  testfiles::WriteBytes(file, std::string("Group\n{\n\tPluginContainerWindow\n\t{\n\t\tPluginContainer\n\t\t{\n"
                                          "\t\t\tGroup\n\t\t\t{\n\t\t\t}\n"
                                          "\t\t\tGroup\n\t\t\t{\n\t\t\t\t") +
                                  kGreen + "\n\t\t\t\t{\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n");
  ASSERT_EQ(Qv_RestorePanelLayout(file.c_str()), 1u);
  const std::vector<ULONG> windows = PanelWindows();
  ASSERT_EQ(windows.size(), 1u);
  ASSERT_TRUE(WaitFor([&] { return Qv_WindowHostWindow(windows[0]) != nullptr; }));
  ASSERT_TRUE(Qv_SyncWindowObject(windows[0], kWait));
  EXPECT_EQ(PanelsOf(windows[0]), (std::vector<std::string>{kGreen}));
}

Window *ActiveWindow() {
  Forbid();
  Window *active = IntuitionBase->ActiveWindow;
  Permit();
  return active;
}

// A framed window of the screen, asked for and opened now.
ULONG OpenOtherWindow(ULONG screen) {
  const ULONG window = Qv_CreateObject("Window", Qv_SetWindowTitle, "Other", Qv_SetWindowType, Qv_WindowFramed,
                                       Qv_SetWindowX, 500, Qv_SetWindowY, 300, QvTAG_Done);
  if (!window) return 0;
  Qv_AddObject(window, "Text", Qv_SetLabel, "other");
  Qv_DoMethod(screen, Qv_AddTail, window);
  Qv_DoMethod(window, Qv_OpenWindow);
  Qv_DoMethod(window, Qv_OpenObject);
  return window;
}

// Start-up restores the layout after the main window is drawn, in the
// place it kept for it among the windows asked for: with nothing asked for
// after that place the layout's last window has the keys, as when it was
// restored first; a window asked for after it keeps them, however late the
// layout's windows open.
TEST_F(LayoutTest, ALateRestoreLeavesTheKeysToAWindowAskedForAfterItsPlace) {
  ULONG first = 0, second = 0;
  ASSERT_NE(OpenPanelWindow({Qv_CreateObject(kRed)}, &first), 0u);
  ASSERT_NE(OpenPanelWindow({Qv_CreateObject(kGreen)}, &second, 300, 60), 0u);
  ASSERT_EQ(Qv_SavePanelLayout(file.c_str()), 1u);
  for (const bool otherAskedAfter : {false, true}) {
    SCOPED_TRACE(otherAskedAfter);
    Qv_DisposePanelLayout();
    const Qv_KeptOpenRequests kept{Qv_WindowOpenRequests(4), 4};
    const ULONG other = otherAskedAfter ? OpenOtherWindow(screen) : 0;
    if (otherAskedAfter) {
      ASSERT_NE(other, 0u);
      ASSERT_TRUE(WaitFor([&] { return Qv_WindowHostWindow(other) && ActiveWindow() == Qv_WindowHostWindow(other); }));
    }
    ASSERT_EQ(Qv_RestorePanelLayout(file.c_str(), 0, kept), 1u);
    const std::vector<ULONG> windows = PanelWindows();
    ASSERT_EQ(windows.size(), 2u);
    ASSERT_TRUE(WaitFor([&] { return Qv_WindowHostWindow(windows[0]) && Qv_WindowHostWindow(windows[1]); }));
    for (const ULONG window : windows) ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
    Window *const expected = Qv_WindowHostWindow(otherAskedAfter ? other : windows[1]);
    EXPECT_EQ(ActiveWindow(), expected);
    if (other) {
      Qv_CloseWindowAndWait(other);
      Qv_DoMethod(screen, Qv_Remove, other);
      Qv_DisposeObject(other);
    }
  }
}

TEST_F(LayoutTest, ClosingAPanelWindowDisposesItButTheLastOneStays) {
  ULONG first = 0, second = 0;
  const ULONG a = OpenPanelWindow({Qv_CreateObject(kRed)}, &first);
  const ULONG b = OpenPanelWindow({Qv_CreateObject(kGreen)}, &second, 300, 60);
  ASSERT_TRUE(a && b);
  FireOnWindow(b, b, {Qv_CloseWindow});
  EXPECT_EQ(PanelWindows(), (std::vector<ULONG>{a}));
  EXPECT_TRUE(WaitFor([&] { return !Qv_GetObjectInstance(b); }));
  // The last one would ask to quit (no root image here): it stays.
  FireOnWindow(a, a, {Qv_CloseWindow});
  EXPECT_EQ(PanelWindows(), (std::vector<ULONG>{a}));
  EXPECT_NE(Qv_GetObjectInstance(a), nullptr);
}

}  // namespace
