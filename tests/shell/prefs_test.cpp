// The preferences: the file's keys and their order, values held to their
// range, a file read in order, keys without a control, the window's
// buttons (Cancel refills, Use applies on its thread, Save writes the file
// beside the old one), a first run and a damaged file.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Qv/Button.h"
#include "Qv/CheckBox.h"
#include "Qv/NumericEdit.h"
#include "Qv/StoredText.h"
#include "Vls/Qv/VellichromePrefs.h"
#include "Vls/Qv/prefsfolder.h"
#include "tests/shell/shell_testutil.h"

namespace {

using shelltest::ProgramFixture;

// The keys as the file must list them, in this order.
const char *const kKeyOrder[] = {
    "Qv_SetSmartRefreshPrefs", "Qv_SetIconRedrawPrefs", "Qv_SetMagnifyRedrawPrefs", "Qv_SetAreYouSurePrefs",
    "Qv_SetCreateBackupsPrefs", "Qv_SetToolTipsPrefs", "Qv_SetFileRequesterTypePrefs",
    "Qv_SetFileRequesterThumbnailSortModePrefs", "Qv_SetFileRequesterThumbnailDisplayModePrefs",
    "Qv_SetGlobalColourRGB", "Qv_SetGlobalImageMediaName", "Qv_SetMaxUndoRedoSize", "Qv_SetRedrawMode",
    "Qv_SetScreenModeID", "Qv_SetTabModePrefs", "Qv_SetRoundZoomTo25PercentMode", "Qv_SetUseSameLoadSavePathPrefs",
    "Qv_SetSavePath", "Qv_SetLoadPath", "Qv_SetWindowXSpacingPrefs", "Qv_SetWindowYSpacingPrefs",
    "Qv_SetDefault8BitGamma", "Qv_SetDefault16BitGamma", "Qv_SetDefaultDisplayGamma",
    "Qv_SetConvert8BitTo32BitMode", "Qv_SetCustomDisplayGammaFileMode", "Qv_SetCustomDisplayGammaFile",
    "Qv_SetDefaultFTPProfile", "Qv_SetCaptionPath", "Qv_SetFrameCacheSize", "Qv_SetICMPrefs",
    "Qv_SetICMMonitorProfile", "Qv_SetICMPrinterProfile", "Qv_SetICMTargetProfile"};

// The attribute lines of a stored text: key -> value, and the keys in order.
struct StoredLines {
  std::vector<std::string> keys;
  std::vector<std::string> values;
  std::string ValueOf(const std::string &key) const {
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == key) return values[i];
    return "<missing>";
  }
};

StoredLines ParseLines(const std::string &text) {
  StoredLines lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of('\t');
    const size_t comma = line.find(',');
    if (start == std::string::npos || comma == std::string::npos || line.compare(start, 3, "Qv_") != 0) continue;
    lines.keys.push_back(line.substr(start, comma - start));
    std::string value = line.substr(comma + 1);
    value.erase(0, value.find_first_not_of('\t'));
    if (!value.empty() && value.back() == ',') value.pop_back();
    lines.values.push_back(value);
  }
  return lines;
}

std::string StoredText(ULONG object) {
  ULONG size = 0;
  STRPTR text = Qv_StoreObjectToBuffer(object, &size, 0);
  std::string copy = text ? text : "";
  Qv_FreeStoredObjectBuffer(text);
  return copy;
}

// A preferences object made from a text, as a file is read.
ULONG FromText(const std::string &body) {
  static std::vector<std::string> kept;  // values point into the text
  kept.push_back("VellichromePrefs\n{\n" + body + "}\n");
  return Qv_CreateObjectsFromString(kept.back().data());
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string PrefsFolder() { return shelltest::ConfigHome() + "/Ostrel/Vellichrome/Data/Prefs"; }

class PrefsTest : public ProgramFixture {
 protected:
  // Each test starts without a file of the user's.
  void TearDown() override {
    ProgramFixture::TearDown();
    std::remove((PrefsFolder() + "/" + Qv_PrefsFileName).c_str());
  }
  ULONG Prefs() const { return Qv_ImageBase->Prefs; }
  std::vector<ULONG> CheckBoxes() const {
    std::vector<ULONG> boxes;
    shelltest::CollectByClass(Prefs(), Qv_CheckBoxClassID, &boxes);
    return boxes;
  }
  // The row of Save, Use and Cancel: the last three buttons.
  ULONG Button(ULONG which) const {
    std::vector<ULONG> buttons;
    shelltest::CollectByClass(Prefs(), Qv_ButtonClassID, &buttons);
    return buttons.size() >= 3 ? buttons[buttons.size() - 3 + which] : 0;
  }
  // As the user's press does: the button tells that it was pressed.
  void Press(ULONG which) const {
    const ULONG button = Button(which);
    ASSERT_NE(button, 0u);
    Qv_DoNotify(button, Qv_ButtonPressed, 0);
  }
  static constexpr ULONG kSave = 0, kUse = 1, kCancel = 2;
};

TEST_F(PrefsTest, TheFileListsEveryKeyOnceInItsOrder) {
  ASSERT_NE(Prefs(), 0u);
  const StoredLines lines = ParseLines(StoredText(Prefs()));
  std::vector<std::string> ours;
  for (const std::string &key : lines.keys)
    if (std::find(std::begin(kKeyOrder), std::end(kKeyOrder), key) != std::end(kKeyOrder)) ours.push_back(key);
  EXPECT_EQ(ours, std::vector<std::string>(std::begin(kKeyOrder), std::end(kKeyOrder)));
  // A first run starts from the shipped copy: tool tips on, the start colour
  // (0x00BBGGRR of red 100, green 177, blue 255) and medium.
  EXPECT_EQ(lines.ValueOf("Qv_SetToolTipsPrefs"), "1");
  EXPECT_EQ(lines.ValueOf("Qv_SetGlobalColourRGB"), "ffb164");
  EXPECT_EQ(lines.ValueOf("Qv_SetGlobalImageMediaName"), "AirBrush");
  EXPECT_EQ(lines.ValueOf("Qv_SetMaxUndoRedoSize"), "1");
  EXPECT_EQ(lines.ValueOf("Qv_SetRoundZoomTo25PercentMode"), "1");
}

TEST_F(PrefsTest, GammasAreHeldToTheirRange) {
  struct Case {
    const char *text;
    float expected;
  };
  const Case cases[] = {{"50.0", 10.0f}, {"0.01", 0.1f}, {"-3", 0.1f}, {"1.8", 1.8f}, {"10.0", 10.0f}};
  for (const Case &c : cases) {
    const ULONG prefs = FromText(std::string("Qv_SetDefault8BitGamma, ") + c.text + ",\nQv_SetDefault16BitGamma, " +
                                 c.text + ",\nQv_SetDefaultDisplayGamma, " + c.text + ",\n");
    ASSERT_NE(prefs, 0u) << c.text;
    EXPECT_NEAR(Qv_ImageBase->DisplayGamma[0], c.expected, 1e-6) << c.text;
    EXPECT_NEAR(Qv_ImageBase->Gamma16, c.expected, 1e-6) << c.text;
    EXPECT_NEAR(Qv_ImageBase->DisplayGamma[2], c.expected, 1e-6) << c.text;
    EXPECT_NEAR(Qv_ULONGToFloat(Qv_DoMethod(prefs, Qv_GetDefaultDisplayGamma)), c.expected, 1e-6) << c.text;
    Qv_DisposeObject(prefs);
  }
}

TEST_F(PrefsTest, KeysApplyInFileOrder) {
  struct Case {
    const char *body;
    const char *savePath;
  };
  const Case cases[] = {
      // The same-folder switch first: the load folder is also the save folder.
      {"Qv_SetSavePath,\t/s,\nQv_SetUseSameLoadSavePathPrefs,\t1,\nQv_SetLoadPath,\t/l,\n", "/l"},
      // The other way round: the save folder stays.
      {"Qv_SetUseSameLoadSavePathPrefs,\t0,\nQv_SetSavePath,\t/s,\nQv_SetLoadPath,\t/l,\n"
       "Qv_SetUseSameLoadSavePathPrefs,\t1,\n",
       "/s"},
  };
  for (const Case &c : cases) {
    const ULONG prefs = FromText(c.body);
    ASSERT_NE(prefs, 0u);
    EXPECT_STREQ(Qv_ImageBase->LoadPath, "/l");
    EXPECT_STREQ(Qv_ImageBase->SavePath, c.savePath) << c.body;
    Qv_DisposeObject(prefs);
  }
}

TEST_F(PrefsTest, KeysWithoutAControlKeepTheValuesTheyWereReadWith) {
  const ULONG prefs = FromText("Qv_SetSmartRefreshPrefs, 1,\nQv_SetWindowXSpacingPrefs, 13,\n"
                               "Qv_SetWindowYSpacingPrefs, 21,\nQv_SetScreenModeID, 5a,\n");
  ASSERT_NE(prefs, 0u);
  const StoredLines lines = ParseLines(StoredText(prefs));
  EXPECT_EQ(lines.ValueOf("Qv_SetSmartRefreshPrefs"), "1");
  EXPECT_EQ(lines.ValueOf("Qv_SetWindowXSpacingPrefs"), "13");
  EXPECT_EQ(lines.ValueOf("Qv_SetWindowYSpacingPrefs"), "21");
  EXPECT_EQ(lines.ValueOf("Qv_SetScreenModeID"), "5a");
  Qv_DoMethod(prefs, Qv_ApplyPrefs);
  EXPECT_EQ(Qv_GetGlobalData()->SmartRefresh, 1u);
  EXPECT_EQ(Qv_GetGlobalData()->WindowXSpacing, 13u);
  EXPECT_EQ(Qv_GetGlobalData()->WindowYSpacing, 21u);
  Qv_DisposeObject(prefs);
}

TEST_F(PrefsTest, CancelRefillsEveryControlFromTheGlobals) {
  const std::vector<ULONG> boxes = CheckBoxes();
  ASSERT_GE(boxes.size(), 10u);  // nine on the first page, one on the HDR page
  std::vector<IPTR> before;
  for (ULONG box : boxes) before.push_back(Qv_DoMethod(box, Qv_GetCheckBoxState));
  for (ULONG box : boxes) Qv_DoMethod(box, Qv_SetCheckBoxState, Qv_DoMethod(box, Qv_GetCheckBoxState) ? 0 : 1);
  Press(kCancel);
  for (size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(Qv_DoMethod(boxes[i], Qv_GetCheckBoxState), before[i]) << i;
  // Nothing was applied.
  EXPECT_EQ(Qv_ImageBase->AskOnClose, 0u);
  EXPECT_EQ(Qv_ImageBase->CreateBackups, 0u);
}

TEST_F(PrefsTest, UseAppliesTheControlsOnItsOwnThread) {
  // The "are you sure" and "create backups" boxes: the fourth and fifth.
  const std::vector<ULONG> boxes = CheckBoxes();
  ASSERT_GE(boxes.size(), 5u);
  Qv_DoMethod(boxes[3], Qv_SetCheckBoxState, 1);
  Qv_DoMethod(boxes[4], Qv_SetCheckBoxState, 1);
  Press(kUse);
  Qv__WaitForPrefsApply(Prefs());
  EXPECT_EQ(Qv_ImageBase->AskOnClose, 1u);
  EXPECT_EQ(Qv_ImageBase->CreateBackups, 1u);
  // Use does not write the file.
  EXPECT_FALSE(Qv_DoesFileExist((PrefsFolder() + "/" + Qv_PrefsFileName).c_str()));
}

TEST_F(PrefsTest, SaveWritesTheFileBesideTheOldOneAndRenamesIt) {
  const std::string path = PrefsFolder() + "/" + Qv_PrefsFileName;
  Qv_DoMethod(Prefs(), Qv_SetMaxUndoRedoSize, 7);
  Press(kSave);
  Qv__WaitForPrefsApply(Prefs());
  const StoredLines lines = ParseLines(ReadFile(path));
  EXPECT_EQ(lines.ValueOf("Qv_SetMaxUndoRedoSize"), "7");
  EXPECT_EQ(Qv_ImageBase->UndoBudget, 7u);
  // Only the file itself is left in the folder: the new text was renamed over it.
  DIR *dir = opendir(PrefsFolder().c_str());
  ASSERT_NE(dir, nullptr);
  std::vector<std::string> names;
  while (dirent *entry = readdir(dir))
    if (entry->d_name[0] != '.') names.push_back(entry->d_name);
  closedir(dir);
  EXPECT_EQ(names, std::vector<std::string>{Qv_PrefsFileName});

  // The next start reads it back.
  Qv_DisposeImageBaseObjects();
  Qv_ImageBase->Screen = 0;
  Qv_DisposeObject(screen);
  Qv_StopProgram();
  ASSERT_TRUE(Qv_StartProgram());
  screen = Qv_CreateObjects(0, Qv_TokenChild, "Screen", Qv_TokenEnd, 0);
  Qv_DoMethod(screen, Qv_OpenObject);
  Qv_ImageBase->Screen = screen;
  EXPECT_EQ(Qv_ImageBase->UndoBudget, 7u);
}

// A name that is no plain identifier names no class: nothing is made or
// loaded by it, and no setter of the preferences runs.
TEST_F(PrefsTest, AFileNamingAnythingButAPlainClassMakesNothing) {
  const std::string path = PrefsFolder() + "/Damaged.QvStr";
  char made[QvMAX_PATH];
  ASSERT_TRUE(Qv__PrefsFilePath("Damaged.QvStr", made));
  for (const char *name : {"../x", "x/y", "Vellichrome Prefs"}) {
    { std::ofstream(path) << name << "\n{\n\tQv_SetMaxUndoRedoSize, 9,\n}\n"; }
    const Qv_StoredTextResult result = Qv_RestoreObjectFromDiskResult(path.c_str());
    EXPECT_EQ(result.Object, 0u) << name;
    EXPECT_EQ(Qv_FindClassFromName(name), nullptr) << name;
  }
  EXPECT_EQ(Qv_ImageBase->UndoBudget, 1u);
  std::remove(path.c_str());
}

TEST_F(PrefsTest, AMissingFileLeavesTheStartValues) {
  EXPECT_EQ(Qv_RestoreObjectFromDisk((PrefsFolder() + "/Missing.QvStr").c_str()), 0u);
  // Without the user's file the shipped copy gave the object its values.
  ASSERT_NE(Prefs(), 0u);
  EXPECT_EQ(Qv_GetObjectClassID(Prefs()), Qv_VellichromePrefsClassID);
  EXPECT_EQ(Qv_ImageBase->UndoBudget, 1u);
  EXPECT_EQ(Qv_ImageBase->RoundZoom, 1u);
  EXPECT_EQ(Qv_GetGlobalData()->ToolTipsOn, 1u);
  EXPECT_FLOAT_EQ(Qv_ImageBase->DisplayGamma[2], 2.2f);
}

}  // namespace
