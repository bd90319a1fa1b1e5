// Colour management in the program: the set-up's dialog (its fields, OK
// and Cancel), the preferences that keep it, a refused profile, and printed
// pages converted to the printer profile as lcms2 predicts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <X11/keysym.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Qv/Button.h"
#include "Qv/CheckBox.h"
#include "Qv/FileRequest.h"
#include "Qv/FileRequester.h"
#include "Qv/Window.h"
#include "Qv/StringEdit.h"
#include "Vls/Qv/VellichromePrefs.h"
#include "Vls/Qv/colourmanagement.h"
#include "Vls/Qv/printing.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "host/graphics/rastport.h"
#include "host/windows/windows_inject.h"
#include "shell/MenuFunc.h"
#include "shell/menucommands.h"
#include "tests/shell/shell_testutil.h"
#include "tests/support/icc_testutil.h"
#include "tests/support/stoppable_thread.h"

namespace colourmanagement {

namespace fs = std::filesystem;
using icctest::Rgb8;

class ColourManagement : public shelltest::ProgramFixture {
 protected:
  void SetUp() override {
    ::setenv("CUPS_SERVER", "/nonexistent/vc-cups.sock", 1);  // no printer may be reached
    ProgramFixture::SetUp();
    dir_ = fs::temp_directory_path() / ("vc_colourmgmt_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    linear_ = (dir_ / "linear.icc").string();
    lab_ = (dir_ / "lab.icm").string();
    icctest::SaveProfile(icctest::LinearProfile(), linear_);
    icctest::SaveProfile(cmsCreateLab4Profile(nullptr), lab_);
  }
  void TearDown() override {
    qvcolour::Apply(qvcolour::Setup{}, nullptr);
    if (image_) Qv_DisposeImageObject(image_);
    ProgramFixture::TearDown();
    fs::remove_all(dir_);
  }
  static qvcolour::Setup SetupOf(ULONG flags, const std::string &monitor, const std::string &printer,
                                 const std::string &target) {
    qvcolour::Setup setup;
    setup.flags = flags, setup.monitor = monitor, setup.printer = printer, setup.target = target;
    return setup;
  }
  fs::path dir_;
  std::string linear_, lab_;
  Qv_Image *image_ = nullptr;
};

// The open request of the active window, 0 when none is active: every
// window opened later has a greater one. A window's address tells nothing
// here, since a window opened just after one closed may take its memory.
ULONG ActiveRequest() {
  Forbid();
  const ULONG request = IntuitionBase->ActiveWindow ? IntuitionBase->ActiveWindow->OpenRequest : 0;
  Permit();
  return request;
}

// Answers the window opened after `*request` (with `again`, the window of
// that request itself) as soon as it is the active one, with Return or
// Escape, and leaves its request in `*request`; false when none became
// active within the wait.
bool AnswerNextWindow(ULONG *request, bool confirm, bool again = false) {
  Window *window = nullptr;
  const bool opened = shelltest::WaitUntil([&] {
    Forbid();
    window = IntuitionBase->ActiveWindow;
    const ULONG active = window ? window->OpenRequest : 0;
    Permit();
    const bool found = window && (again ? active == *request : active > *request);
    if (found) *request = active;
    return found;
  });
  if (!opened) return false;
  const ULONG key = confirm ? XK_Return : XK_Escape;
  Qv_InjectKey(window, key, confirm ? 13 : 27, TRUE, 0);
  Qv_InjectKey(window, key, 0, FALSE, 0);
  return true;
}

TEST_F(ColourManagement, TheDialogShowsTheSetUpAndReadsBackEachChange) {
  const std::string longPath = "/profiles/" + std::string(300, 'p') + ".icc";  // longer than any fixed buffer
  const qvcolour::Setup shown = SetupOf(QvICM_Proofing, "/usr/share/color/icc/monitor.icc", longPath, "/t/press.icm");
  qvcolour::DialogParts parts;
  const ULONG content = qvcolour::BuildDialogContent(shown, &parts);
  ASSERT_NE(content, 0u);
  EXPECT_EQ(qvcolour::ReadDialog(parts, shown), shown);
  EXPECT_EQ(Qv_DoMethod(parts.matching, Qv_GetCheckBoxState), 1u);
  EXPECT_EQ(Qv_DoMethod(parts.proofing, Qv_GetCheckBoxState), 1u);

  struct Change {
    ULONG control;
    bool text;
    IPTR value;
    qvcolour::Setup expected;
  };
  const Change changes[] = {
      {parts.matching, false, 0, SetupOf(QvICM_Off | QvICM_Proofing, shown.monitor, longPath, shown.target)},
      {parts.proofing, false, 0, SetupOf(QvICM_Off, shown.monitor, longPath, shown.target)},
      {parts.matching, false, 1, SetupOf(0, shown.monitor, longPath, shown.target)},
      {parts.paths[0], true, IPTR(""), SetupOf(0, "", longPath, shown.target)},
      {parts.paths[2], true, IPTR("/t/other.icc"), SetupOf(0, "", longPath, "/t/other.icc")},
  };
  for (const Change &c : changes) {
    Qv_DoMethod(c.control, c.text ? Qv_SetStringEditText : Qv_SetCheckBoxState, c.value);
    const qvcolour::Setup read = qvcolour::ReadDialog(parts, shown);
    EXPECT_EQ(read.flags, c.expected.flags);
    EXPECT_EQ(read.monitor, c.expected.monitor);
    EXPECT_EQ(read.printer, c.expected.printer);
    EXPECT_EQ(read.target, c.expected.target);
  }

  // "Choose..." puts the file picked in the toolkit's requester, which opens
  // in the folder of the path shown, into its field.
  std::vector<ULONG> buttons;
  shelltest::CollectByClass(content, Qv_ButtonClassID, &buttons);
  ASSERT_EQ(buttons.size(), 3u);
  Qv_DoMethod(parts.paths[1], Qv_SetStringEditText, (dir_ / "old.icc").c_str());
  // Stopped, should a check below fail, so that the test never waits on it.
  testsupport::StoppableThread user([&] { Qv_DoNotify(buttons[1], Qv_ButtonPressed, 0); });
  ULONG requester = 0, window = 0;
  ASSERT_TRUE(shelltest::WaitUntil([&] {
    requester = Qv_KeptFileRequester();
    window = requester ? Qv_SearchHierachyForClassId(requester, Qv_WindowClassID) : 0;
    return window && Qv_WindowHostWindow(window) && Qv_DoMethod(requester, Qv_FileRequesterIdle) &&
           Qv_DoMethod(requester, Qv_GetFileRequesterScanState) != 0;
  }));
  for (const auto &[method, value] : {std::pair<ULONG, IPTR>{Qv_SetFileRequesterFile, IPTR("linear.icc")},
                                      std::pair<ULONG, IPTR>{Qv_FileRequesterChoice, Qv_ChoiceOk}}) {
    Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, requester, method, value, 0);
    Qv_SyncWindowObject(window, 5000);
  }
  EXPECT_TRUE(user.Join(std::chrono::seconds(30))) << "the requester was not answered: stopped";
  EXPECT_EQ(qvcolour::ReadDialog(parts, shown).printer, linear_);
  Qv_DisposeObject(content);

  // Cancel leaves the caller's set-up; OK gives the one shown.
  for (const bool confirm : {false, true}) {
    ULONG request = ActiveRequest();
    qvcolour::Setup edited = SetupOf(0, linear_, "", "");
    std::atomic<int> answer{-1};
    testsupport::StoppableThread asked([&] { answer = qvcolour::AskSetup(&edited) ? 1 : 0; });
    ASSERT_TRUE(AnswerNextWindow(&request, confirm));
    ASSERT_TRUE(asked.Join(std::chrono::seconds(10))) << "the dialog stayed: stopped";
    EXPECT_EQ(answer, confirm ? 1 : 0);
    EXPECT_EQ(edited, SetupOf(0, linear_, "", ""));
  }
}

TEST_F(ColourManagement, APreferenceOrDialogProfileThatCannotBeUsedKeepsTheMatching) {
  const ULONG prefs = Qv_ImageBase->Prefs;
  ASSERT_NE(prefs, 0u);
  // A path past any fixed buffer is kept whole.
  const fs::path deep = dir_ / std::string(120, 'a') / std::string(120, 'b');
  fs::create_directories(deep);
  const std::string monitor = (deep / "monitor.icc").string();
  ASSERT_GT(monitor.size(), 260u);
  ASSERT_TRUE(icctest::SaveProfile(icctest::LinearProfile(), monitor));
  Qv_DoMethod(prefs, Qv_SetICMMonitorProfile, monitor.c_str());
  Qv_DoMethod(prefs, Qv_SetICMPrefs, QvICM_Proofing);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(Qv_DoMethod(prefs, Qv_GetICMMonitorProfile))), monitor);
  EXPECT_EQ(Qv_DoMethod(prefs, Qv_GetICMPrefs), IPTR(QvICM_Proofing)) << "proofing is kept, not read as on/off";
  EXPECT_EQ(qvcolour::Current(), SetupOf(QvICM_Proofing, monitor, "", ""));
  EXPECT_TRUE(Qv_ColorMatchingActive());

  // A stored target that is gone: kept in the preferences, matching as it was.
  const std::string missing = (dir_ / "gone.icc").string();
  Qv_DoMethod(prefs, Qv_SetICMTargetProfile, missing.c_str());
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(Qv_DoMethod(prefs, Qv_GetICMTargetProfile))), missing);
  EXPECT_EQ(qvcolour::Current().target, "");
  EXPECT_TRUE(Qv_ColorMatchingActive());

  // From the dialog: refused with the file named, nothing changed.
  struct Case {
    qvcolour::Setup setup;
    std::string words;
  };
  const Case cases[] = {{SetupOf(0, lab_, "", ""), lab_ + " is not an RGB profile"},
                        {SetupOf(0, "", lab_, ""), lab_ + " is not an RGB profile"},
                        {SetupOf(QvICM_Proofing, monitor, "", missing), missing + " cannot be opened"}};
  for (const Case &c : cases) {
    std::string reason;
    EXPECT_FALSE(qvcolour::Apply(c.setup, &reason));
    EXPECT_NE(reason.find(c.words), std::string::npos) << reason;
    EXPECT_EQ(qvcolour::Current(), SetupOf(QvICM_Proofing, monitor, "", ""));
    EXPECT_EQ(Qv_ImageBase->ColourManagement, ULONG(QvICM_Proofing));
  }
  // Matching off from the dialog.
  ASSERT_TRUE(qvcolour::Apply(SetupOf(QvICM_Off, monitor, "", ""), nullptr));
  EXPECT_FALSE(Qv_ColorMatchingActive());
  EXPECT_EQ(Qv_DoMethod(prefs, Qv_GetICMPrefs), IPTR(QvICM_Off));
}

ULONG OpenColourManagement() { return Qv_MenuFunc(Qv_MenuTarget::Image, MENU_COLOUR_MANAGEMENT); }

TEST_F(ColourManagement, TheMenuCommandAppliesWhatTheDialogConfirms) {
  const ULONG prefs = Qv_ImageBase->Prefs;
  ASSERT_NE(prefs, 0u);
  Qv_DoMethod(prefs, Qv_SetICMPrefs, QvICM_Proofing);
  Qv_DoMethod(prefs, Qv_SetICMMonitorProfile, linear_.c_str());
  const std::string missing = (dir_ / "gone.icc").string();
  Qv_DoMethod(prefs, Qv_SetICMTargetProfile, missing.c_str());
  const qvcolour::Setup applied = SetupOf(QvICM_Proofing, linear_, "", "");
  ASSERT_EQ(qvcolour::Current(), applied);
  // The stored set-up is shown; OK with its missing target is refused in a
  // message over the dialog, which stays open with the path for the user
  // to put right (OK again is refused again), and the matching stays.
  struct Step {
    bool confirm, message;
  };
  for (const Step &step : {Step{false, false}, Step{true, true}}) {
    ULONG request = ActiveRequest();
    std::atomic<ULONG> served{0};
    testsupport::StoppableThread user([&] { served = OpenColourManagement(); });
    ASSERT_TRUE(AnswerNextWindow(&request, step.confirm));
    for (int refused = 0; step.message && refused < 2; ++refused) {
      ULONG dialog = request;
      ASSERT_TRUE(AnswerNextWindow(&request, true)) << "the refusal is told";
      ASSERT_TRUE(AnswerNextWindow(&dialog, refused == 0, true)) << "the dialog went with the refusal";
      request = dialog;
    }
    ASSERT_TRUE(user.Join(std::chrono::seconds(10))) << "the command was not served: stopped";
    EXPECT_EQ(served, 1u) << "the command is served";
    EXPECT_EQ(qvcolour::Current(), applied);
    EXPECT_EQ(qvcolour::Stored().target, missing);
  }
  // With the target found, OK puts the whole set-up in place.
  ASSERT_TRUE(icctest::SaveProfile(icctest::NarrowProfile(), missing));
  ULONG request = ActiveRequest();
  testsupport::StoppableThread user(OpenColourManagement);
  ASSERT_TRUE(AnswerNextWindow(&request, true));
  ASSERT_TRUE(user.Join(std::chrono::seconds(10))) << "the command was not served: stopped";
  EXPECT_EQ(qvcolour::Current(), SetupOf(QvICM_Proofing, linear_, "", missing));
}

// The picture bytes of a page: the hex lines after the colorimage line.
std::vector<int> PageBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string page = all.str();
  std::vector<int> bytes;
  size_t at = page.find("colorimage\n");
  if (at == std::string::npos) return bytes;
  std::string hex;
  for (at += 11; at < page.size() && page[at] != 'g'; ++at)
    if (std::isxdigit(static_cast<unsigned char>(page[at]))) hex += page[at];
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

TEST_F(ColourManagement, PrintedPixelsGoToThePrinterProfileWhileMatchingIsOn) {
  const Rgb8 pixels[2] = {{200, 100, 30}, {0, 0, 255}};
  image_ = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  ASSERT_NE(image_, nullptr);
  ASSERT_TRUE(Qv_AllocImage(image_, 2, 1, 24, 0));
  image_->dpi = 72.0f;
  for (int x = 0; x < 2; ++x) {
    image_->data_r[0][x] = UBYTE(pixels[x][0]);
    image_->data_g[0][x] = UBYTE(pixels[x][1]);
    image_->data_b[0][x] = UBYTE(pixels[x][2]);
  }
  struct Case {
    ULONG flags;
    bool printer, converted;
  };
  for (const Case &c : {Case{0, true, true}, Case{QvICM_Off, true, false}, Case{0, false, false}}) {
    ASSERT_TRUE(qvcolour::Apply(SetupOf(c.flags, "", c.printer ? linear_ : "", ""), nullptr));
    qvprint::PrintTarget target;
    target.toFile = true;
    target.path = (dir_ / "page.ps").string();
    std::string error;
    ASSERT_TRUE(qvprint::PrintImageTo(image_, target, &error)) << error;
    const std::vector<int> bytes = PageBytes(target.path);
    ASSERT_EQ(bytes.size(), 6u);
    for (int x = 0; x < 2; ++x) {
      const Rgb8 want = c.converted ? icctest::Through({icctest::LinearProfile()}, pixels[x]) : pixels[x];
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(bytes[x * 3 + k], want[k], c.converted ? 1 : 0) << "flags " << c.flags << " pixel " << x;
    }
  }
}

}  // namespace colourmanagement
