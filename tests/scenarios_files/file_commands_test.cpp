// File commands as a user meets them on a private X server, every input by
// XTest: in the Open requester a name typed over the row that was clicked
// opens the typed file; a sequence opened with Open Image Sequence and
// shown smaller than its size shows, and names, each frame it steps to; a
// folder of more folders than its tree shows has a scroll bar beside the
// tree, and a folder typed into the path field is scrolled into the tree's
// view with no other folder marked; File > Revert of a changed image asks first, Cancel
// keeps the change and OK shows the saved file again; Paste with no picture
// on the clipboard says so; File > Print asks in a window titled "Print"
// and prints to the file it names; a TIFF cut short of its directory and
// handed over is told as damaged, in the words a cut PNG gets, and so is a
// native file cut short.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "scenario/quadrants.h"
#include "scenario/scenario.h"
#include "scenarios_files/files_scenario.h"

namespace {

using namespace scenario;
using namespace scenario::quadrants;

// File menu rows: Open... is the second, Open Image Sequence... the
// fourth, Revert the ninth (no separator above any).
constexpr int kOpenRow = 1, kOpenSequenceRow = 3, kRevertRow = 8;
// The file requester's name field, above its bottom; the height of a row
// of its list with small thumbnails (a cell of 48 in its frame).
constexpr int kNameFieldFromBottom = 54, kRowPitch = 54;
// The shipped layout on a 1024 x 768 screen: the Frames tab of the second
// panel window, and the button that steps to the next frame once it shows.
constexpr Point kFramesTab{627, 570}, kNextFrame{756, 98};
// The right end of the requester's folder tree, where its scroll bar
// stands, from the requester's top left.
constexpr Box kTreeBar{188, 80, 18, 270};
// Inside the folder tree's frame, from the requester's top left; the path
// field above the requester's bottom; a chosen row's background.
constexpr Box kTreeInside{14, 60, 170, 300};
constexpr int kPathFieldFromBottom = 77;
constexpr uint32_t kSelectedRow = 0xADD6FF;

class FileCommands : public files_scenario::FilesScenario {
 protected:
  // A shown box titled exactly `title`, not the main window (which shares
  // the program's name).
  std::optional<WindowInfo> WaitForBox(const std::string &title) {
    std::optional<WindowInfo> found;
    WaitUntil([&] {
      for (const WindowInfo &w : windows.TopLevels())
        if (w.title == title && w.viewable && w.box.y > 0 && w.box.h < server.Screen().h / 2) found = w;
      return found.has_value();
    });
    return found;
  }
  // The picture the view of `prefix` shows, wherever the view is now.
  Picture Shown(const std::string &prefix) {
    const auto view = windows.Find(prefix);
    return view ? pixels.ViewImage(*view, kW, kH) : Picture();
  }
};

// The first `count` bytes of a file ("" when it cannot be read).
std::string ReadFirstBytes(const std::string &path, size_t count) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(count, '\0');
  return in.read(bytes.data(), std::streamsize(count)) ? bytes : std::string();
}

// The box round the runs of 40 or more pixels near `colour` (within 16 a
// channel) in a picture of the screen taken at `box`: a thumbnail of that
// colour, where letters and lines make no such runs. Empty when none.
Box BoxOfRuns(const Picture &shown, const Box &box, uint32_t colour) {
  const auto near = [colour](uint32_t p) {
    for (int shift : {16, 8, 0})
      if (std::abs(int(p >> shift & 0xFF) - int(colour >> shift & 0xFF)) >= 16) return false;
    return true;
  };
  int left = shown.width, top = shown.height, right = -1, bottom = -1;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0, run = 0; x < shown.width; ++x) {
      run = near(shown.At(x, y)) ? run + 1 : 0;
      if (run < 40) continue;
      left = std::min(left, x - run + 1), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  if (right < 0) return {};
  return {box.x + left, box.y + top, right - left + 1, bottom - top + 1};
}

TEST_F(FileCommands, ANameTypedOverAClickedRowOpensTheTypedFile) {
  // Two pictures in the folder the program starts in, which the first Open
  // lists: a white one first (by name), a dark grey one.
  constexpr uint32_t kWhiteGrey = 0xF0F0F0, kDark = 0x303030;
  for (const auto &[name, colour] : {std::pair{"a.ppm", kWhiteGrey}, std::pair{"b.ppm", kDark}}) {
    Picture picture;
    picture.width = 96, picture.height = 64;
    picture.rgb.assign(size_t(picture.width) * picture.height, colour);
    ASSERT_TRUE(picture.Save(folder.Path(name)));
  }
  ASSERT_TRUE(StartAgreed());
  Step step("File > Open..., a click on the first picture's row");
  ASSERT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, kOpenRow));
  const auto requester = windows.WaitFor("Open Image");
  ASSERT_TRUE(requester) << "no Open Image requester";
  // The rows show thumbnails (JPEG: near the colour, not exact); the dark
  // one is the second row's.
  Box darkThumb;
  ASSERT_TRUE(WaitUntil([&] {
    darkThumb = BoxOfRuns(pixels.Grab(requester->box), requester->box, kDark);
    return darkThumb.h > 10;
  })) << "the pictures are not listed";
  ASSERT_TRUE(pixels.WaitSettled(requester->box));
  // The first row lies a row above the second: a press on its name puts
  // the name into the empty name field (dark letters at its left, between
  // its borders).
  const Point firstRow{darkThumb.Right() + 40, darkThumb.y + darkThumb.h / 2 - kRowPitch};
  const Box nameStart{requester->box.x + 52, requester->box.Bottom() - kNameFieldFromBottom - 4, 80, 8};
  const auto letters = [&] {
    const Picture field = pixels.Grab(nameStart);
    return std::count_if(field.rgb.begin(), field.rgb.end(), [](uint32_t p) { return (p & 0x808080) == 0; });
  };
  ASSERT_EQ(letters(), 0) << "the name field is not empty";
  input.Click(firstRow);
  ASSERT_TRUE(WaitUntil([&] { return letters() > 10; })) << "the row's name is not in the field";
  Screenshot("1-clicked");
  Step typed("b.ppm's whole path typed into the name field over a.ppm, Ok");
  AnswerFileRequester(requester->box, kNameFieldFromBottom, folder.Path("b.ppm"), "2-typed");
  ASSERT_TRUE(windows.WaitGone("Open Image")) << "the requester stayed";
  const auto view = windows.WaitFor("b.ppm - ");
  EXPECT_TRUE(view) << "the typed file did not open";
  EXPECT_FALSE(windows.Find("a.ppm - ")) << "the clicked row's file opened instead of the typed one";
}

TEST_F(FileCommands, ASequenceShownSmallerShowsAndNamesTheFrameItStepsTo) {
  // Three frames larger than the screen, each of its own colour: the view
  // opens fitted, drawn from the reduced copies it keeps.
  const uint32_t colours[] = {0x4040B0, 0xB04060, 0x40A040};
  for (int f = 1; f <= 3; ++f) {
    Picture frame;
    frame.width = 1200, frame.height = 900;
    frame.rgb.assign(size_t(frame.width) * frame.height, colours[f - 1]);
    ASSERT_TRUE(frame.Save(folder.Path("frame000" + std::to_string(f) + ".ppm")));
  }
  ASSERT_TRUE(StartAgreed());
  Step step("File > Open Image Sequence..., the first frame, Ok as a sequence");
  ASSERT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, kOpenSequenceRow));
  const auto requester = windows.WaitFor("Open Image");
  ASSERT_TRUE(requester) << "no Open Image requester";
  ASSERT_TRUE(pixels.WaitSettled(requester->box));
  AnswerFileRequester(requester->box, kNameFieldFromBottom, folder.Path("frame0001.ppm"));
  const auto asked = windows.WaitFor("Image Sequence");
  ASSERT_TRUE(asked) << "the sequence was not offered";
  ASSERT_TRUE(pixels.WaitSettled(asked->box));
  input.Click(asked->box.x + asked->box.w / 4 + 4, asked->box.Bottom() - 22);
  ASSERT_TRUE(windows.WaitGone("Image Sequence"));
  auto view = windows.WaitFor("frame0001.ppm - ");
  ASSERT_TRUE(view) << "no view of the first frame";
  const auto shows = [&](uint32_t colour) {
    const auto now = windows.Find("frame000");
    return now && pixels.Count(now->box, colour) > now->box.w * now->box.h / 2;
  };
  ASSERT_TRUE(WaitUntil([&] { return shows(colours[0]); })) << "the first frame is not shown";
  Step next("the Frames panel: the next frame");
  input.Click(kFramesTab);
  ASSERT_TRUE(pixels.WaitSettled(Box{kNextFrame.x - 80, kNextFrame.y - 10, 100, 20}));
  input.Click(kNextFrame);
  EXPECT_TRUE(windows.WaitFor("frame0002.ppm - ")) << "the view's title names the frame left";
  EXPECT_TRUE(WaitUntil([&] { return shows(colours[1]); })) << "the view shows the frame left";
  Screenshot("second-frame");
}

TEST_F(FileCommands, AFolderOfMoreFoldersThanTheTreeShowsHasAScrollBar) {
  for (int i = 10; i < 40; ++i) ASSERT_TRUE(std::filesystem::create_directory(folder.Path("folder" + std::to_string(i))));
  ASSERT_TRUE(StartAgreed());
  Step step("File > Open...: the home folder's folders in the tree");
  ASSERT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, kOpenRow));
  const auto requester = windows.WaitFor("Open Image");
  ASSERT_TRUE(requester) << "no Open Image requester";
  ASSERT_TRUE(pixels.WaitSettled(requester->box));
  Screenshot("1-tree");
  const Box bar{requester->box.x + kTreeBar.x, requester->box.y + kTreeBar.y, kTreeBar.w, kTreeBar.h};
  // A tree without a bar is white to its frame, and the file list's white
  // begins just beyond; a bar is drawn in the window's face with its knob.
  EXPECT_LT(pixels.Count(bar, look::kWhite), bar.w * bar.h / 4) << "no scroll bar beside the tree";
  Step wheel("the wheel over the tree: the bar follows");
  const Picture before = pixels.Grab(bar);
  const Point tree{requester->box.x + 90, requester->box.y + 200};
  input.MoveTo(tree);
  for (int notch = 0; notch < 3; ++notch) input.Click(tree, 5);
  EXPECT_TRUE(WaitUntil([&] { return pixels.Grab(bar) != before; })) << "the bar does not follow the tree";
  Screenshot("2-scrolled");
}

TEST_F(FileCommands, AFolderTypedIntoThePathFieldIsShownInTheTree) {
  // More folders than the tree shows, and below them all a folder with a
  // dark picture.
  constexpr uint32_t kDark = 0x303030;
  for (int i = 10; i < 40; ++i) ASSERT_TRUE(std::filesystem::create_directory(folder.Path("folder" + std::to_string(i))));
  ASSERT_TRUE(std::filesystem::create_directory(folder.Path("zz")));
  Picture picture;
  picture.width = 96, picture.height = 64;
  picture.rgb.assign(size_t(picture.width) * picture.height, kDark);
  ASSERT_TRUE(picture.Save(folder.Path("zz/last.ppm")));
  ASSERT_TRUE(StartAgreed());
  Step step("File > Open..., a folder chosen in the tree");
  ASSERT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, kOpenRow));
  const auto requester = windows.WaitFor("Open Image");
  ASSERT_TRUE(requester) << "no Open Image requester";
  ASSERT_TRUE(pixels.WaitSettled(requester->box));
  const Box tree{requester->box.x + kTreeInside.x, requester->box.y + kTreeInside.y, kTreeInside.w, kTreeInside.h};
  const Box bar{requester->box.x + kTreeBar.x, requester->box.y + kTreeBar.y, kTreeBar.w, kTreeBar.h};
  input.Click(tree.x + 60, tree.y + 42);  // the third row: a folder
  ASSERT_TRUE(WaitUntil([&] { return pixels.Count(tree, kSelectedRow) > 100; })) << "no folder shown chosen";
  ASSERT_TRUE(pixels.WaitSettled(requester->box));
  Screenshot("1-chosen");
  const Picture barBefore = pixels.Grab(bar);

  Step typed("the last folder's path typed into the path field, Return");
  const Point pathField{requester->box.Right() - 100, requester->box.Bottom() - kPathFieldFromBottom};
  ASSERT_TRUE(pixels.WaitFor(pathField, look::kWhite)) << "no path field";
  input.Click(pathField);
  input.Tap(XK_End);
  for (int i = 0; i < 200; ++i) input.Tap(XK_BackSpace);
  ASSERT_TRUE(input.Type(folder.Path("zz") + "\n"));
  ASSERT_TRUE(WaitUntil([&] { return BoxOfRuns(pixels.Grab(requester->box), requester->box, kDark).h > 10; }))
      << "the typed folder is not listed";
  ASSERT_TRUE(pixels.WaitSettled(requester->box));
  Screenshot("2-typed");
  EXPECT_EQ(pixels.Count(tree, kSelectedRow), 0) << "the tree still marks the folder chosen before";
  EXPECT_NE(pixels.Grab(bar), barBefore) << "the tree did not scroll down to the typed folder";
}

TEST_F(FileCommands, RevertOfAChangedImageAsksAndCancelKeepsTheChange) {
  WindowInfo view;
  ASSERT_NO_FATAL_FAILURE(OpenFixture(&view));
  const std::string title = "fixture.png - ";
  Step step("a stroke across the picture");
  const Point origin = pixels.ViewOrigin(view, kW);
  const Picture before = Shown(title);
  input.Drag({origin.x + 10, origin.y + 30}, {origin.x + 70, origin.y + 30}, 15);
  ASSERT_TRUE(WaitUntil([&] { return Shown(title) != before; })) << "no stroke";
  ASSERT_TRUE(pixels.WaitSettled(view.box));
  const Picture stroked = Shown(title);
  const auto revert = [&] {
    EXPECT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, kRevertRow));
    return WaitForBox("Vellichrome");
  };
  Step asked("File > Revert asks; Cancel");
  const auto question = revert();
  ASSERT_TRUE(question) << "Revert dropped the stroke without asking";
  ASSERT_TRUE(pixels.WaitSettled(question->box));
  Screenshot("asked");
  input.Tap(XK_Escape);
  ASSERT_TRUE(WaitUntil([&] { return !windows.Now(*question).viewable; }));
  ASSERT_TRUE(pixels.WaitSettled(view.box));
  // A level of rounding at the stroke's soft start, where the stroke as
  // drawn live and as drawn again from the layer may differ.
  EXPECT_TRUE(SamePixels(Shown(title), stroked, 2)) << "Cancel let the stroke go";
  Step reverted("File > Revert, OK: the saved picture again");
  const auto again = revert();
  ASSERT_TRUE(again);
  ASSERT_TRUE(pixels.WaitSettled(again->box));
  input.Tap(XK_Return);
  EXPECT_TRUE(WaitUntil([&] { return SamePixels(Shown(title), files_scenario::FixturePicture(), 2); }))
      << "the view does not show the saved file";
}

TEST_F(FileCommands, PasteWithoutAPictureOnTheClipboardSaysSo) {
  ASSERT_TRUE(StartAgreed());
  Step step("another program offers words on the clipboard");
  const std::string words = folder.Path("words.txt");
  ASSERT_TRUE(RunCommand({"sh", "-c", "printf 'no picture' > \"$0\"", words}));
  // xclip stays behind to serve the clipboard: its output goes nowhere, so
  // that the run ends with its first process.
  ASSERT_TRUE(RunCommand({"sh", "-c", "exec xclip -selection clipboard -i \"$0\" >/dev/null 2>&1", words}));
  ASSERT_TRUE(WaitUntil([] {
    const auto offered = RunCommand({"xclip", "-selection", "clipboard", "-o"});
    return offered && *offered == "no picture";
  })) << "xclip does not offer the words";
  Step paste("Ctrl+V");
  input.Chord({XK_Control_L, XK_v});
  const auto told = WaitForBox("Vellichrome");
  ASSERT_TRUE(told) << "Paste did nothing and said nothing";
  ASSERT_TRUE(pixels.WaitSettled(told->box));
  EXPECT_TRUE(windows.Visible(windows.Now(*told)));
  Screenshot("told");
  EXPECT_FALSE(windows.Find("Untitled - ")) << "an image was made of no picture";
  input.Tap(XK_Return);
  EXPECT_TRUE(WaitUntil([&] { return !windows.Now(*told).viewable; })) << "the message stayed";
}

TEST_F(FileCommands, PrintAsksInAWindowTitledPrintAndPrintsToTheFile) {
  WindowInfo view;
  ASSERT_NO_FATAL_FAILURE(OpenFixture(&view));
  Step step("Ctrl+P");
  input.Chord({XK_Control_L, XK_p});
  const auto dialog = windows.WaitFor("Print");
  ASSERT_TRUE(dialog) << "no window titled Print";
  ASSERT_TRUE(pixels.WaitSettled(dialog->box));
  Screenshot("print");
  Step ok("Return: printed to the file the dialog names");
  ASSERT_TRUE(Activate(*dialog));
  input.Tap(XK_Return);
  EXPECT_TRUE(windows.WaitGone("Print"));
  std::string page;
  EXPECT_TRUE(WaitUntil([&] { return (page = ReadFirstBytes(folder.Path("print.ps"), 4)) == "%!PS"; }))
      << "no PostScript page in print.ps: \"" << page << "\"";
}

// The dark pixels of a message box's text, between its title bar and its
// button row.
long TextPixels(const Picture &box) {
  long dark = 0;
  for (int y = 24; y < box.height - 36; ++y)
    for (int x = 4; x < box.width - 4; ++x) dark += (box.At(x, y) & 0x808080) == 0;
  return dark;
}

TEST_F(FileCommands, DamagedFilesOfKnownFormatsAreCalledDamaged) {
  // Files of names as long: a PNG cut short, a TIFF cut before its
  // directory (which follows the pixels), a PNG whose header's width was
  // changed under its checksum.
  ASSERT_TRUE(std::filesystem::copy_file(TestData("Files/truncated.png"), folder.Path("cut.png")));
  {
    std::ifstream in(TestData("qvio/webfmt/im_rgb.tif"), std::ios::binary);
    std::string bytes(300, '\0');
    ASSERT_TRUE(in.read(bytes.data(), std::streamsize(bytes.size())));
    std::ofstream(folder.Path("cut.tif"), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  {
    std::ifstream in(TestData("qvio/webfmt/im_rgb.png"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 33u);
    bytes[17] ^= 0x7F;
    std::ofstream(folder.Path("hdr.png"), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  {
    // A native layered file cut inside its first directory.
    std::ifstream native(TestData("qvio/identify/native.vls"), std::ios::binary);
    std::string head(200, '\0');
    ASSERT_TRUE(native.read(head.data(), std::streamsize(head.size())));
    std::ofstream(folder.Path("cut.vls"), std::ios::binary).write(head.data(), std::streamsize(head.size()));
  }
  ASSERT_TRUE(StartAgreed());
  constexpr int kFiles = 4;
  long told[kFiles] = {};
  const char *names[kFiles] = {"cut.png", "cut.tif", "hdr.png", "cut.vls"};
  for (int i = 0; i < kFiles; ++i) {
    Step step(std::string("hand ") + names[i] + " to the running program");
    ASSERT_TRUE(ExitedWith(program.HandOver({folder.Path(names[i])})));
    const auto box = windows.WaitFor("Image File Error");
    ASSERT_TRUE(box) << "no message for " << names[i];
    ASSERT_TRUE(pixels.WaitSettled(box->box));
    told[i] = TextPixels(pixels.Grab(windows.Now(*box).box));
    Screenshot(std::to_string(i + 1) + "-" + names[i]);
    input.Tap(XK_Return);
    ASSERT_TRUE(windows.WaitGone("Image File Error")) << "the message stayed";
  }
  // The same words with names as long: "png" and "tif" differ by a few
  // pixels, another sentence by hundreds.
  for (int i = 1; i < kFiles; ++i)
    EXPECT_NEAR(double(told[i]), double(told[0]), told[0] * 0.05)
        << names[i] << " is not told as damaged as the cut PNG is";
}

}  // namespace
