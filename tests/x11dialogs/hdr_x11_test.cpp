// The HDR assembly window on a real X server: an exposure typed into a
// file's row and a usable range typed into its edit are what an assembly
// is handed, and the server shows the typed value in the row.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Qv/StringEdit.h"
#include "Qv/Text.h"
#include "Vls/Qv/AssembleHDR.h"
#include "dialog_window.h"

namespace {

std::string HdrDataFile(const std::string &name) {
  const char *root = std::getenv("VC_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/Files/" + name;
}

// Whether typing has brought a numeric field to `text`. The caret and the
// value, which the field answers under its own lock, are asked first: the
// buffer is read only once they show the whole text, when no key the
// window's thread still handles changes it.
bool NumericFieldShows(ULONG edit, const std::string &text) {
  Qv_DoMethod(edit, Qv_SyncStringEditText);
  if (Qv_DoMethod(edit, Qv_GetStringEditCursor) != text.size()) return false;
  if (Qv_WordToLONG(Qv_DoMethod(edit, Qv_GetNumericValue)) != std::strtol(text.c_str(), nullptr, 0)) return false;
  const char *shown = Qv_WordToPtr<const char>(Qv_DoMethod(edit, Qv_GetStringEditText));
  return shown && text == shown;
}

TEST(X11Dialogs, AssembleHDRTakesATypedExposureAndRange) {
  x11dialog::Program program;
  ASSERT_TRUE(program.Start()) << "no X display";
  const ULONG window = Qv_CreateObject("AssembleHDR");
  ASSERT_NE(window, 0u);
  // exposure_1 was shot at 1/15 s; flat.png has no Exif, so its value is typed.
  const std::string first = HdrDataFile("hdr/exposure_1.jpg"), plain = HdrDataFile("flat.png");
  ASSERT_NE(Qv__AddAssembleHDRFile(window, first.c_str()), 0u);
  const ULONG plainRow = Qv__AddAssembleHDRFile(window, plain.c_str());
  ASSERT_NE(plainRow, 0u);
  const ULONG exposure = Qv__AssembleHDRRowEdit(plainRow);
  ULONG low = 0, high = 0;
  Qv__AssembleHDRRangeEdits(window, &low, &high);
  {
    x11dialog::Shown shown(program.screen(), window);
    ASSERT_TRUE(shown.Ready());
    ASSERT_TRUE(shelltest::WaitUntil([&] { return shown.InsideColour(exposure) == 0xFFFFFF; }));
    const int empty = shown.CountInside(exposure, 0xFFFFFF);
    shown.Click(exposure);
    shown.Sync();
    x11dialog::Shown::Type("0.5");
    ASSERT_TRUE(shelltest::WaitUntil([&] { return NumericFieldShows(exposure, "0.5"); }));
    EXPECT_TRUE(shelltest::WaitUntil([&] { return shown.CountInside(exposure, 0xFFFFFF) < empty - 10; }))
        << "the typed value is drawn in the row";
    shown.Click(low);
    shown.Sync();
    x11dialog::Shown::Retype("5");
    ASSERT_TRUE(shelltest::WaitUntil([&] { return NumericFieldShows(low, "5"); }));
    shown.Screenshot("hdr");
    const Qv_HDRAssemblyRequest request = Qv__GatherAssembleHDR(window);
    ASSERT_EQ(request.names.size(), 2u);
    EXPECT_EQ(request.names[1], plain);
    EXPECT_DOUBLE_EQ(request.values[0], 15.0);
    EXPECT_DOUBLE_EQ(request.values[1], 0.5);
    EXPECT_FLOAT_EQ(request.low, 0.05f);
  }
  Qv_DisposeObject(window);
}

// A file deep in folders with long names: its row shows the path shortened
// in the middle, so the exposure field beside it stays inside the window,
// shown, and takes a typed value.
TEST(X11Dialogs, AssembleHDRKeepsTheExposureFieldInViewForALongPath) {
  x11dialog::Program program;
  ASSERT_TRUE(program.Start()) << "no X display";
  const std::string top = "/tmp/vchdrx11" + std::to_string(getpid());
  std::string folder = top;
  while (folder.size() < 240) folder += "/a_folder_with_a_rather_long_name";
  std::filesystem::create_directories(folder);
  const std::string deep = folder + "/exposure_1.jpg";
  std::filesystem::copy_file(HdrDataFile("hdr/exposure_1.jpg"), deep);
  const ULONG window = Qv_CreateObject("AssembleHDR");
  ASSERT_NE(window, 0u);
  const ULONG row = Qv__AddAssembleHDRFile(window, deep.c_str());
  ASSERT_NE(row, 0u);
  const ULONG exposure = Qv__AssembleHDRRowEdit(row);
  {
    x11dialog::Shown shown(program.screen(), window);
    ASSERT_TRUE(shown.Ready());
    shown.Sync();
    const Window *host = Qv_WindowHostWindow(window);
    const auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(exposure, Qv_GetObjectBox));
    EXPECT_GT(box->Width, 0);
    EXPECT_LE(box->X + box->Width, host->Width) << "the exposure field is cut off at the window's edge";
    EXPECT_TRUE(shelltest::WaitUntil([&] { return shown.InsideColour(exposure) == 0xFFFFFF; }))
        << "the exposure field is not shown";
    ULONG text = ULONG(Qv_DoMethod(row, Qv_GetFirstItem));
    while (text && Qv_GetObjectClassID(text) != Qv_TextClassID) text = ULONG(Qv_DoMethod(row, Qv_GetNextItem, text));
    ASSERT_NE(text, 0u);
    const std::string label = Qv_WordToPtr<const char>(Qv_DoMethod(text, Qv_GetLabel));
    EXPECT_EQ(label.rfind(top.substr(0, 8), 0), 0u) << label;
    EXPECT_NE(label.find("..."), std::string::npos) << label;
    EXPECT_EQ(label.substr(label.size() - 14), "exposure_1.jpg") << label;
    shown.Click(exposure);
    shown.Sync();
    x11dialog::Shown::Retype("2");
    EXPECT_TRUE(shelltest::WaitUntil([&] { return NumericFieldShows(exposure, "2"); }));
    shown.Screenshot("hdr-long-path");
  }
  Qv_DisposeObject(window);
  std::filesystem::remove_all(top);
}

}  // namespace
