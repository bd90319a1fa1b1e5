// Page set-up and printing: fitting between the margins, the page set-up's
// papers and typed sizes, the PostScript page read back by Ghostscript, a
// print to file before any page set-up (an 8-bit and a float image), the
// print dialog answered with Cancel and with Return, no printer server, and
// CUPS loaded on the first look for printers.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <string>

#include "Qv/MeasurementEdit.h"
#include "Vls/Qv/PageSetup.h"
#include "Vls/Qv/cupscalls.h"
#include "Vls/Qv/printing.h"
#include "Vls/lib/record/image.h"
#include "host/windows/windows_inject.h"
#include "tests/shell/shell_testutil.h"
#include "tests/support/dialog_testutil.h"
#include "tests/support/linked_libraries.h"
#include "tests/support/stoppable_thread.h"

namespace {

namespace fs = std::filesystem;

TEST(PrintLayout, TheImageFillsTheRoomBetweenTheMarginsInItsOwnProportions) {
  struct Case {
    double paperW, paperH;
    ULONG iw, ih;
    double w, h;
  };
  const Case cases[] = {
      {210, 297, 2000, 1000, 190, 95},         // A4: width-bound
      {210, 297, 1000, 4000, 277.0 / 4, 277},  // a tall image: height-bound
      {297, 210, 1000, 1000, 190, 190},        // landscape paper: height first
      {297, 210, 4000, 1000, 277, 69.25},      // ... then width-bound
      {20, 297, 100, 100, 0, 0},               // no room between the margins
  };
  for (const Case &c : cases) {
    const qvprint::PrintedSize s = qvprint::FitToPage(c.paperW, c.paperH, qvprint::Margins{}, c.iw, c.ih);
    EXPECT_NEAR(s.width, c.w, 1e-9) << c.iw << "x" << c.ih << " on " << c.paperW << "x" << c.paperH;
    EXPECT_NEAR(s.height, c.h, 1e-9) << c.iw << "x" << c.ih << " on " << c.paperW << "x" << c.paperH;
  }
  EXPECT_NEAR(qvprint::ResolutionFor(2000, 190), 267.37, 0.01);
  // The printer's own margin wins when the page's is smaller.
  const qvprint::Box box = qvprint::PlaceOnPage(100, qvprint::Margins{2, 0, 5, 0}, qvprint::Margins{4, 0, 3, 0},
                                                qvprint::PrintedSize{50, 20});
  EXPECT_NEAR(box.x, 4 * 72 / 25.4, 1e-9);
  EXPECT_NEAR(box.y, (100 - 5 - 20) * 72 / 25.4, 1e-9);
}

// A PPM read back (binary P6 with a maxval of 255).
struct Rendered {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  std::array<int, 3> At(int x, int y) const {
    const size_t i = (size_t(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// The page rendered by Ghostscript at 72 dpi: one pixel a point.
Rendered RenderWithGhostscript(const std::string &ps) {
  Rendered r;
  const std::string ppm = ps + ".ppm";
  const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -r72 -sDEVICE=ppmraw -sOutputFile='" + ppm + "' '" +
                              ps + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return r;
  std::ifstream in(ppm, std::ios::binary);
  // The header's words, past comment lines.
  const auto word = [&in] {
    std::string w;
    while (in >> w && w[0] == '#') std::getline(in, w);
    return w;
  };
  const std::string magic = word();
  r.width = std::atoi(word().c_str());
  r.height = std::atoi(word().c_str());
  const int maxval = std::atoi(word().c_str());
  in.get();
  r.rgb.resize(size_t(r.width) * r.height * 3);
  in.read(reinterpret_cast<char *>(r.rgb.data()), std::streamsize(r.rgb.size()));
  if (magic != "P6" || maxval != 255 || !in) r.width = 0;
  return r;
}

// libcups and the libraries it needs are mapped when the program first
// looks for printers, not at start; its calls then reach the (missing)
// server.
TEST(PrintLibrary, IsLoadedOnTheFirstLookForPrinters) {
  EXPECT_EQ(testsupport::ObjectNeeding("libcups"), "") << "links libcups at start";
  ::setenv("CUPS_SERVER", "/nonexistent/vc-cups.sock", 1);
  std::string error;
  ASSERT_NE(Qv_CupsCalls(&error), nullptr) << error;
  EXPECT_TRUE(qvprint::PrinterDestinations().empty());
  const qvprint::Margins margins = qvprint::PrinterMargins("vc-nowhere");
  EXPECT_EQ(margins.left + margins.right + margins.top + margins.bottom, 0.0);
  EXPECT_FALSE(qvprint::SendToPrinter("vc-nowhere", "title", "%!PS\n", &error));
  EXPECT_EQ(error, "The printer vc-nowhere cannot be reached.");
}

class Printing : public shelltest::ProgramFixture {
 protected:
  void SetUp() override {
    // No printer server: nothing here may reach a real printer.
    ::setenv("CUPS_SERVER", "/nonexistent/vc-cups.sock", 1);
    ProgramFixture::SetUp();
    dir_ = fs::temp_directory_path() / ("vc_print_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    for (Qv_Image *image : images_) Qv_DisposeImageObject(image);
    ProgramFixture::TearDown();
    fs::remove_all(dir_);
  }
  // Four vertical bands: red, green, blue, grey.
  Qv_Image *BandImage(ULONG width, ULONG height, ULONG depth) {
    auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
    if (!image) return nullptr;
    images_.push_back(image);
    if (!Qv_AllocImage(image, width, height, depth, 0)) return nullptr;
    for (ULONG y = 0; y < height; ++y)
      for (ULONG x = 0; x < width; ++x) {
        const std::array<int, 3> c = kBands[x * 4 / width];
        if (depth == 24) {
          image->data_r[y][x] = UBYTE(c[0]), image->data_g[y][x] = UBYTE(c[1]), image->data_b[y][x] = UBYTE(c[2]);
        } else {
          image->fdata_r[y][x] = c[0] / 255.0f, image->fdata_g[y][x] = c[1] / 255.0f,
          image->fdata_b[y][x] = c[2] / 255.0f;
        }
      }
    return image;
  }
  static constexpr std::array<int, 3> kBands[4] = {{{255, 0, 0}}, {{0, 255, 0}}, {{0, 0, 255}}, {{128, 128, 128}}};
  // The active window now: a dialog the test waits for is the next one made active.
  static Window *ActiveNow() {
    Forbid();
    Window *active = IntuitionBase->ActiveWindow;
    Permit();
    return active;
  }
  // Return (confirm) or Escape, pressed and let go in the window.
  static void Answer(Window *window, bool confirm) {
    const ULONG key = confirm ? XK_Return : XK_Escape;
    Qv_InjectKey(window, key, confirm ? 13 : 27, TRUE, 0);
    Qv_InjectKey(window, key, 0, FALSE, 0);
  }
  // File > Print on a thread of its own, as the user's thread runs it.
  struct PrintCommand {
    explicit PrintCommand(Qv_Image *image) : thread([this, image] { printed = Qv__PrintImage(image); }) {}
    std::atomic<ULONG> printed{2};  // its answer; 2 while it runs
    testsupport::StoppableThread thread;
  };
  fs::path dir_;
  std::vector<Qv_Image *> images_;
};

float Float(ULONG setup, ULONG id) { return Qv_ULONGToFloat(ULONG(Qv_DoMethod(setup, id))); }

TEST_F(Printing, PageSetupPapersTypedSizesAndFit) {
  const ULONG setup = Qv__PageSetupObject();
  ASSERT_NE(setup, 0u);
  EXPECT_EQ(Qv__PageSetupObject(), setup) << "one object for the whole run";
  // The first choice is Letter.
  EXPECT_FLOAT_EQ(Float(setup, Qv_GetPageSetupPaperWidth), 215.9f);
  EXPECT_FLOAT_EQ(Float(setup, Qv_GetPageSetupPaperHeight), 279.4f);
  struct PaperCase {
    ULONG index;
    float width, height;
  };
  for (const PaperCase &c : {PaperCase{2, 210, 297}, PaperCase{1, 215.9f, 355.6f}, PaperCase{0, 215.9f, 279.4f}}) {
    Qv_DoMethod(setup, Qv_SetPageSetupPaper, c.index);
    EXPECT_FLOAT_EQ(Float(setup, Qv_GetPageSetupPaperWidth), c.width) << c.index;
    EXPECT_FLOAT_EQ(Float(setup, Qv_GetPageSetupPaperHeight), c.height) << c.index;
  }
  // A typed printed width sets the resolution, and the height follows.
  Qv_Image *image = BandImage(1000, 500, 24);
  ASSERT_NE(image, nullptr);
  image->dpi = 72.0f;
  Qv_DoMethod(setup, Qv_SetPageSetupImage, image);
  EXPECT_NEAR(Float(setup, Qv_GetPageSetupImageWidth), 1000 / 72.0 * 25.400051, 0.01);
  Qv_DoMethod(setup, Qv_SetPageSetupImageWidth, Qv_FloatToULONG(100.0f));
  EXPECT_NEAR(Float(setup, Qv_GetPageSetupImageWidth), 100.0, 0.01);
  EXPECT_NEAR(Float(setup, Qv_GetPageSetupImageHeight), 50.0, 0.01);

  // Fit on A4 with 10 mm margins: 190 x 95 mm at about 267.4 dpi.
  Qv_Image *wide = BandImage(2000, 1000, 24);
  ASSERT_NE(wide, nullptr);
  Qv_DoMethod(setup, Qv_SetPageSetupPaper, 2);
  Qv_DoMethod(setup, Qv_SetPageSetupImage, wide);
  EXPECT_EQ(Qv_DoMethod(setup, Qv_SetPageSetupFit, 1), 1u);
  EXPECT_NEAR(Float(setup, Qv_GetPageSetupImageWidth), 190.0, 0.01);
  EXPECT_NEAR(Float(setup, Qv_GetPageSetupImageHeight), 95.0, 0.01);
  // A wider margin refits.
  Qv_DoMethod(setup, Qv_SetPageSetupLeft, Qv_FloatToULONG(30.0f));
  EXPECT_NEAR(Float(setup, Qv_GetPageSetupImageWidth), 170.0, 0.01);
  EXPECT_NEAR(Float(setup, Qv_GetPageSetupImageHeight), 85.0, 0.01);
}

TEST_F(Printing, ThePostScriptPageDrawsThePictureInTheBox) {
  qvprint::Picture picture;
  picture.width = 2, picture.height = 2;
  picture.rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};  // red green / blue yellow
  // 100 x 100 mm paper; the box 10 mm from the left and 20 mm from the top,
  // 40 x 20 mm.
  const qvprint::Box box = qvprint::PlaceOnPage(100, qvprint::Margins{10, 0, 20, 0}, qvprint::Margins{0, 0, 0, 0},
                                                qvprint::PrintedSize{40, 20});
  const std::string path = (dir_ / "box.ps").string();
  std::string error;
  ASSERT_TRUE(qvprint::WriteToFile(path, qvprint::PostScriptPage(picture, 100, 100, box, "box\ntest"), &error));
  const Rendered page = RenderWithGhostscript(path);
  ASSERT_EQ(page.width, 283) << "Ghostscript rendered the page";
  ASSERT_EQ(page.height, 283);
  const double mm = 72 / 25.4;
  const int left = int(10 * mm), top = int(20 * mm), right = int(50 * mm), bottom = int(40 * mm);
  const int midX[2] = {int(20 * mm), int(40 * mm)}, midY[2] = {int(25 * mm), int(35 * mm)};
  const std::array<int, 3> expected[2][2] = {{{{255, 0, 0}}, {{0, 255, 0}}}, {{{0, 0, 255}}, {{255, 255, 0}}}};
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col)
      EXPECT_EQ(page.At(midX[col], midY[row]), expected[row][col]) << row << "," << col;
  const std::array<int, 3> white{255, 255, 255};
  EXPECT_EQ(page.At(left - 2, midY[0]), white);
  EXPECT_EQ(page.At(right + 2, midY[0]), white);
  EXPECT_EQ(page.At(midX[0], top - 2), white);
  EXPECT_EQ(page.At(midX[0], bottom + 2), white);
}

TEST_F(Printing, PrintingToAFileBeforeAnyPageSetupUsesTheDefaults) {
  for (const ULONG depth : {24u, 96u}) {
    Qv_Image *image = BandImage(400, 100, depth);
    ASSERT_NE(image, nullptr);
    image->dpi = 100.0f;  // 4 x 1 inches
    if (depth == 96) image->inv_gamma = 1.0f, image->exposure = 1.0f;
    qvprint::PrintTarget target;
    target.toFile = true;
    target.path = (dir_ / ("page" + std::to_string(depth) + ".ps")).string();
    std::string error;
    ASSERT_TRUE(qvprint::PrintImageTo(image, target, &error)) << error;
    const Rendered page = RenderWithGhostscript(target.path);
    // Letter at 72 dpi; the image 10 mm from the left and the top, 288 x 72 points.
    ASSERT_EQ(page.width, 612) << depth;
    ASSERT_EQ(page.height, 792) << depth;
    const double origin = 10 * 72 / 25.4;
    for (int band = 0; band < 4; ++band) {
      const std::array<int, 3> got = page.At(int(origin + band * 72 + 36), int(origin + 36));
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], kBands[band][c], 2) << "depth " << depth << " band " << band;
    }
    EXPECT_EQ(page.At(int(origin + 4 * 72 + 3), int(origin + 36)), (std::array<int, 3>{255, 255, 255}));
  }
  // No server: no destinations, and a job has nowhere to go.
  EXPECT_TRUE(qvprint::PrinterDestinations().empty());
  qvprint::PrintTarget printer;
  printer.destination = "nowhere";
  std::string error;
  EXPECT_FALSE(qvprint::PrintImageTo(BandImage(8, 8, 24), printer, &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(Printing, ThePrintDialogAnswersCancelAndReturn) {
  ::setenv("HOME", dir_.c_str(), 1);
  for (const bool confirm : {false, true}) {
    Window *before = ActiveNow();
    qvprint::PrintTarget target;
    auto asked = std::async(std::launch::async, [&target] { return qvprint::AskPrintTarget(&target); });
    Window *dialog = dialogtest::NewActiveWindow(before, nullptr, 10000);
    ASSERT_NE(dialog, nullptr);
    Answer(dialog, confirm);
    ASSERT_EQ(asked.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(asked.get(), confirm);
    if (confirm) {
      EXPECT_TRUE(target.toFile) << "without printers only the file is offered";
      EXPECT_EQ(target.path, (dir_ / "print.ps").string());
    }
  }
}

// A page that cannot be written is told over the dialog, which stays with
// its file name: once the folder is there, OK again prints the page.
TEST_F(Printing, AFileThatCannotBeWrittenIsToldAndTheDialogStays) {
  const std::filesystem::path folder = dir_ / "later";
  ::setenv("HOME", folder.c_str(), 1);  // the dialog offers <home>/print.ps
  Qv_Image *image = BandImage(8, 8, 24);
  ASSERT_NE(image, nullptr);
  Window *before = ActiveNow();
  PrintCommand print(image);
  Window *dialog = dialogtest::NewActiveWindow(before, nullptr, 10000);
  ASSERT_NE(dialog, nullptr);
  Answer(dialog, true);
  Window *message = dialogtest::NewActiveWindow(dialog, nullptr, 10000);
  ASSERT_NE(message, nullptr) << "the failure was not told";
  EXPECT_EQ(print.printed, 2u) << "the command ended with the message";
  Answer(message, true);
  Window *again = dialogtest::NewActiveWindow(message, nullptr, 10000);
  ASSERT_EQ(again, dialog) << "the dialog went with the message";
  std::filesystem::create_directories(folder);
  Answer(dialog, true);
  ASSERT_TRUE(print.thread.Join(std::chrono::seconds(10))) << "the dialog stayed: stopped";
  EXPECT_EQ(print.printed, 1u);
  EXPECT_TRUE(std::filesystem::exists(folder / "print.ps"));
}

// A file the page would replace is replaced only when the user agrees:
// Cancel to the question leaves the file and the dialog as they were.
TEST_F(Printing, AFileIsReplacedOnlyWhenTheUserAgrees) {
  ::setenv("HOME", dir_.c_str(), 1);  // the dialog offers <home>/print.ps
  const std::filesystem::path page = dir_ / "print.ps";
  std::ofstream(page) << "kept";
  const auto contents = [&page] {
    std::ifstream in(page);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  Qv_Image *image = BandImage(8, 8, 24);
  ASSERT_NE(image, nullptr);
  Window *before = ActiveNow();
  PrintCommand print(image);
  Window *dialog = dialogtest::NewActiveWindow(before, nullptr, 10000);
  ASSERT_NE(dialog, nullptr);
  for (const bool agree : {false, true}) {
    Answer(dialog, true);
    Window *question = dialogtest::NewActiveWindow(dialog, nullptr, 10000);
    ASSERT_NE(question, nullptr) << "the replace was not asked";
    EXPECT_EQ(contents(), "kept");
    Answer(question, agree);
    if (!agree) ASSERT_EQ(dialogtest::NewActiveWindow(question, nullptr, 10000), dialog) << "the dialog went";
  }
  ASSERT_TRUE(print.thread.Join(std::chrono::seconds(10))) << "the dialog stayed: stopped";
  EXPECT_EQ(print.printed, 1u);
  EXPECT_NE(contents(), "kept");
}

}  // namespace

namespace {

TEST_F(Printing, ThePageSetupDialogKeepsTheResolutionOnCancelAndSetsItOnOk) {
  Qv_Image *image = BandImage(2000, 1000, 24);
  ASSERT_NE(image, nullptr);
  image->dpi = 72.0f;
  const ULONG setup = Qv__PageSetupObject();
  Qv_DoMethod(setup, Qv_SetPageSetupPaper, 2);
  Qv_DoMethod(setup, Qv_SetPageSetupImage, image);
  Qv_DoMethod(setup, Qv_SetPageSetupFit, 1);
  for (const bool confirm : {false, true}) {
    Window *before = ActiveNow();
    auto shown = std::async(std::launch::async, [image] { return Qv__DoPageSetup(image); });
    Window *dialog = dialogtest::NewActiveWindow(before, nullptr, 10000);
    ASSERT_NE(dialog, nullptr);
    Answer(dialog, confirm);
    ASSERT_EQ(shown.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(shown.get(), confirm ? 1u : 0u);
    if (confirm)
      EXPECT_NEAR(image->dpi, 2000 / (190 * 0.03937), 0.05);
    else
      EXPECT_FLOAT_EQ(image->dpi, 72.0f);
  }
}

}  // namespace
