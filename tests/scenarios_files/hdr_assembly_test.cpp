// "Assemble HDR Image from Multiple Exposures..." as a user meets it on a
// private X server, every input by XTest: the picture opened from a file
// and a smaller picture listed with Add Files, each given its exposure
// value in its row, then OK. The smaller picture is not of the same
// framing: a message names it and says it is left out, and the result is
// the first picture alone, made float, with no corner of the other in it.
// The result is in no file yet: untitled, and File > Save asks for a name
// rather than writing over the first exposure. Cancel in the progress
// window stops the assembly and leaves no picture.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "scenario/quadrants.h"
#include "scenario/scenario.h"
#include "scenarios_files/files_scenario.h"

namespace {

using namespace scenario;
using namespace scenario::quadrants;

// File > Acquire is the tenth row, one separator above it; "Assemble HDR
// Image from Multiple Exposures..." the first row of its list.
constexpr int kAcquireRow = 9, kAcquireSeparators = 1, kSeparatorHeight = 7;
// In the assembly window, from its top left: the Add Files button, the
// exposure field of the first and the second row, and OK.
constexpr Point kAddFiles{80, 310}, kFirstExposure{370, 60}, kSecondExposure{370, 83}, kOk{83, 446};
// The file requester's name field, above its bottom.
constexpr int kNameFieldFromBottom = 54;
// File > Save, the fifth row (no separator above it).
constexpr int kSaveRow = 4;
// The smaller picture: a quarter of the first, one dark grey.
constexpr int kSmallW = kW / 2, kSmallH = kH / 2;
constexpr uint32_t kSmallGrey = 0x303030;

std::string ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class HDRAssembly : public files_scenario::FilesScenario {
 protected:
  // Add Files..., the path typed into the file requester, Ok.
  void AddFile(const Box &assembly, const std::string &path) {
    input.Click(assembly.x + kAddFiles.x, assembly.y + kAddFiles.y);
    const auto requester = windows.WaitFor("Open Image");
    ASSERT_TRUE(requester) << "no file requester";
    AnswerFileRequester(requester->box, kNameFieldFromBottom, path);
    ASSERT_TRUE(windows.WaitGone("Open Image")) << "the file requester stayed";
  }
  void TypeExposure(const Box &assembly, Point field, const std::string &value) {
    input.Click(assembly.x + field.x, assembly.y + field.y);
    input.Tap(XK_End);
    for (int i = 0; i < 8; ++i) input.Tap(XK_BackSpace);
    EXPECT_TRUE(input.Type(value));
  }

  // The assembly's progress window, titled as the assembly's own window,
  // which may still be closing when it opens.
  std::optional<WindowInfo> WaitForProgress() {
    std::optional<WindowInfo> progress;
    const bool found = WaitUntil([&] {
      progress = windows.Find("Assemble HDR");
      return progress && progress->topLevel != assemblyWindow && windows.Mapped(*progress);
    });
    return found ? progress : std::nullopt;
  }
  // The window once it has stood still for a while (a window may be placed
  // again just after it maps, and a drag ends with the last move the
  // program made of it); nullopt when it never does.
  std::optional<WindowInfo> Resting(const WindowInfo &window) {
    std::optional<WindowInfo> now;
    if (!WaitUntil([&] {
          const Box before = windows.Now(window).box;
          std::this_thread::sleep_for(Ms(300));
          now = windows.Now(window);
          return now->viewable && now->box == before;
        }))
      return std::nullopt;
    return now;
  }
  // The second exposure's load options, which open over the progress
  // window, dragged below it by their caption; where they came to rest.
  std::optional<WindowInfo> DragBelow(const WindowInfo &options, const WindowInfo &progress) {
    const auto placed = Resting(options);
    if (!placed || !pixels.WaitSettled(placed->box)) return std::nullopt;
    const Point caption{placed->box.x + 40, placed->box.y + 8};
    input.Drag(caption, {caption.x, caption.y + progress.box.Bottom() - placed->box.y + 10});
    const auto moved = Resting(*placed);
    if (!moved || moved->box.y < progress.box.Bottom()) return std::nullopt;
    return moved;
  }

  // The fixture opened, File > Acquire > Assemble HDR Image from Multiple
  // Exposures..., `first` (the fixture when empty) and `second` listed with
  // exposure values 100 and 50, then `beforeOk`, then OK.
  void Assemble(const std::string &second, const std::function<void()> &beforeOk = {},
                const std::string &first = {}) {
    WindowInfo view;
    ASSERT_NO_FATAL_FAILURE(OpenFixture(&view));
    Box assembly;
    {
      Step step("File > Acquire > Assemble HDR Image from Multiple Exposures...");
      input.Click(look::kFileMenuX, look::kMenuRowY);
      const auto file = menus.WaitFor(0);
      ASSERT_TRUE(file) << "no File menu";
      input.Click(file->x + 40, Menus::RowY(*file, kAcquireRow) + kSeparatorHeight * kAcquireSeparators);
      const auto acquire = menus.WaitFor(1);
      ASSERT_TRUE(acquire) << "no Acquire list";
      input.Click(acquire->x + 40, Menus::RowY(*acquire, 0));
      const auto found = windows.WaitFor("Assemble HDR");
      ASSERT_TRUE(found) << "no assembly window";
      assembly = found->box;
      assemblyWindow = found->topLevel;
      ASSERT_TRUE(pixels.WaitFor({assembly.x + 4, assembly.y + 8}, look::kActiveCaption)) << "not drawn";
    }
    Step step("list the two files with their exposure values");
    ASSERT_NO_FATAL_FAILURE(AddFile(assembly, first.empty() ? folder.Path("fixture.png") : first));
    ASSERT_NO_FATAL_FAILURE(AddFile(assembly, second));
    ASSERT_TRUE(pixels.WaitSettled(assembly));
    TypeExposure(assembly, kFirstExposure, "100");
    TypeExposure(assembly, kSecondExposure, "50");
    input.Tap(XK_Tab);
    ASSERT_TRUE(pixels.WaitSettled(assembly));
    Screenshot("1-listed");
    if (beforeOk) beforeOk();
    input.Click(assembly.x + kOk.x, assembly.y + kOk.y);
  }

  WindowId assemblyWindow = 0;  // the assembly's own window, once Assemble opened it
};

TEST_F(HDRAssembly, AnExposureOfAnotherSizeIsNamedAndLeftOut) {
  Picture small;
  small.width = kSmallW, small.height = kSmallH;
  small.rgb.assign(size_t(kSmallW) * kSmallH, kSmallGrey);
  const std::string smallPath = folder.Path("small.png");
  ASSERT_TRUE(small.Save(smallPath));
  ASSERT_NO_FATAL_FAILURE(Assemble(smallPath));
  {
    Step step("the message about the smaller picture");
    const auto message = windows.WaitFor("Image File Error");
    ASSERT_TRUE(message) << "no message about " << smallPath;
    ASSERT_TRUE(pixels.WaitSettled(message->box));
    Screenshot("2-message");
    input.Click(message->box.x + message->box.w / 2, message->box.Bottom() - 22);
    EXPECT_TRUE(windows.WaitGone("Image File Error")) << "the message stayed";
  }
  {
    Step step("the result: the first picture alone, in float");
    const auto result = windows.WaitFor("Untitled - 80x60x96bit");
    ASSERT_TRUE(result) << "the picture was not made float";
    ASSERT_TRUE(WaitUntil([&] { return !windows.Find("Assemble HDR"); })) << "the assembly went on";
    ASSERT_TRUE(pixels.WaitSettled(result->box));
    Screenshot("3-result");
    EXPECT_TRUE(SamePixels(pixels.ViewImage(*result, kW, kH), files_scenario::FixturePicture(), 2));
  }
}

// The second exposure is gone by the time OK is pressed: the message that
// says so opens while the progress window opens, and stands above it (the
// user could not tell why the bar never moves), also when the user clicks
// the progress window's caption beside it; after OK the first picture
// alone is the result.
TEST_F(HDRAssembly, AMissingExposureIsToldAboveTheProgressWindow) {
  const std::string second = folder.Path("second.png");
  ASSERT_TRUE(files_scenario::FixturePicture().Save(second));
  ASSERT_NO_FATAL_FAILURE(Assemble(second, [&] { ASSERT_EQ(std::remove(second.c_str()), 0); }));
  const auto message = windows.WaitFor("Image File Error");
  {
    Step step("the message about the missing file, above the progress window");
    ASSERT_TRUE(message) << "no message about " << second;
    // The progress window is up while the message waits for its answer.
    const auto progress = WaitForProgress();
    ASSERT_TRUE(progress) << "no progress window";
    ASSERT_TRUE(pixels.WaitSettled(message->box));
    Screenshot("2-message");
    ASSERT_TRUE(windows.Visible(*message));
    // The progress window's caption, left or right of the message.
    const int captionY = progress->box.y + 8;
    const int captionX = progress->box.x < message->box.x ? progress->box.x + 2 : progress->box.Right() - 3;
    ASSERT_FALSE(message->box.Contains(Point{captionX, captionY})) << *progress << " lies under " << *message;
    input.Click(captionX, captionY);
    ASSERT_TRUE(pixels.WaitSettled(message->box));
    Screenshot("3-progress-clicked");
    ASSERT_TRUE(windows.Visible(*message));
  }
  {
    Step step("OK");
    input.Click(message->box.x + message->box.w / 2, message->box.Bottom() - 22);
    EXPECT_TRUE(windows.WaitGone("Image File Error")) << "the message stayed";
  }
  Step step("the result: the first picture alone, in float");
  const auto result = windows.WaitFor("Untitled - 80x60x96bit");
  ASSERT_TRUE(result) << "the assembly did not finish";
  ASSERT_TRUE(WaitUntil([&] { return !windows.Find("Assemble HDR"); })) << "the progress window stayed";
  ASSERT_TRUE(pixels.WaitSettled(result->box));
  Screenshot("4-result");
  EXPECT_TRUE(SamePixels(pixels.ViewImage(*result, kW, kH), files_scenario::FixturePicture(), 2));
}

// Cancel in the progress window stops the assembly. The second exposure is
// a Cineon file, whose load asks for its options first: Cancel is pressed
// while that requester waits (moved aside, as it stands over the progress
// window), so that it comes before the assembly could end. After Ok in the
// requester and the message that leaves the picture out (it is smaller),
// the progress window closes and the half-made picture goes with its view;
// no result is left.
TEST_F(HDRAssembly, CancelInTheProgressWindowLeavesNoPicture) {
  const std::string second = folder.Path("second.cin");
  std::filesystem::copy_file(TestData("qvio/fmt19/im.cin"), second);
  ASSERT_NO_FATAL_FAILURE(Assemble(second));
  const auto options = windows.WaitFor("Options");
  ASSERT_TRUE(options) << "the Cineon load asked nothing";
  const auto progress = WaitForProgress();
  ASSERT_TRUE(progress) << "no progress window";
  const auto halfMade = windows.WaitFor("fixture.png - 80x60x96bit");
  ASSERT_TRUE(halfMade) << "the picture being assembled is not shown";
  std::optional<WindowInfo> moved;
  {
    Step step("the load options dragged off the progress window by their caption");
    moved = DragBelow(*options, *progress);
    ASSERT_TRUE(moved) << "the requester did not move below " << progress->box;
  }
  {
    Step step("Cancel, the foot of the progress window");
    ASSERT_TRUE(pixels.WaitSettled(progress->box));
    input.Click(progress->box.x + progress->box.w / 2, progress->box.Bottom() - 22);
    ASSERT_TRUE(pixels.WaitSettled(progress->box));
    Screenshot("2-cancelled");
  }
  {
    Step step("Ok in the load options, OK on the message about the smaller picture");
    input.Click(moved->box.x + moved->box.w / 4, moved->box.Bottom() - 24);  // Ok, at the left of the foot
    EXPECT_TRUE(windows.WaitGone("Options")) << "the requester stayed";
    const auto message = windows.WaitFor("Image File Error");
    ASSERT_TRUE(message) << "no message about " << second;
    ASSERT_TRUE(pixels.WaitSettled(message->box));
    input.Click(message->box.x + message->box.w / 2, message->box.Bottom() - 22);
    EXPECT_TRUE(windows.WaitGone("Image File Error")) << "the message stayed";
  }
  Step step("no picture is left");
  EXPECT_TRUE(WaitUntil([&] { return !windows.Now(*halfMade).viewable; })) << "the half-made picture stayed";
  EXPECT_TRUE(WaitUntil([&] { return !windows.Find("Assemble HDR"); })) << "the progress window stayed";
  Screenshot("3-stopped");
  EXPECT_FALSE(windows.Find("Untitled")) << "the assembly went on to its end";
}

// Cancel pressed in the progress window on top while the first exposure
// (a large picture, so that this takes a while) is made float: the
// assembly stops and takes the half-made picture away, leaving no picture,
// neither the result nor the first exposure as it was loaded. The second
// exposure is a Cineon file, whose load asks for its options: when the
// assembly has got that far, the requester is moved aside and answered, as
// in the test above.
TEST_F(HDRAssembly, CancelWhileTheFirstExposureIsMadeFloatLeavesNoPicture) {
  constexpr int kBigW = 2400, kBigH = 1800;
  Picture big;
  big.width = kBigW, big.height = kBigH;
  big.rgb.resize(size_t(kBigW) * kBigH);
  for (int y = 0; y < kBigH; ++y)
    for (int x = 0; x < kBigW; ++x) big.rgb[size_t(y) * kBigW + size_t(x)] = uint32_t((x * 255 / kBigW) * 0x010101);
  const std::string first = folder.Path("big.png"), second = folder.Path("second.cin");
  ASSERT_TRUE(big.Save(first));
  std::filesystem::copy_file(TestData("qvio/fmt19/im.cin"), second);
  ASSERT_NO_FATAL_FAILURE(Assemble(second, {}, first));
  const auto progress = WaitForProgress();
  ASSERT_TRUE(progress) << "no progress window";
  const auto halfMade = windows.WaitFor("big.png - 2400x1800");
  ASSERT_TRUE(halfMade) << "the picture being assembled is not shown";
  {
    Step step("Cancel, the foot of the progress window on top while the picture is made float");
    // A window of the conversion's own, when there is one, opens over the
    // assembly's once the picture is shown; else the assembly's is on top,
    // and stays so under the options requester of the second exposure's
    // load, which is dragged off it.
    std::optional<WindowInfo> conversion, options;
    ASSERT_TRUE(WaitUntil([&] {
      conversion = windows.Find("Convert to/from");
      options = windows.Find("Options");
      return (conversion && windows.Mapped(*conversion)) || (options && windows.Mapped(*options));
    })) << "neither a conversion nor the second exposure's load";
    if (!conversion && options) {
      options = DragBelow(*options, *progress);
      ASSERT_TRUE(options) << "the requester did not move below " << progress->box;
      ASSERT_TRUE(pixels.WaitSettled(progress->box));
    }
    const Box &on_top = conversion ? conversion->box : progress->box;
    input.Click(on_top.x + on_top.w / 2, on_top.Bottom() - 22);
    ASSERT_TRUE(pixels.WaitSettled(on_top));
    Screenshot("2-cancelled");
    if (!conversion && options) {
      input.Click(options->box.x + options->box.w / 4, options->box.Bottom() - 24);  // Ok
      EXPECT_TRUE(windows.WaitGone("Options")) << "the requester stayed";
      const auto message = windows.WaitFor("Image File Error");  // the Cineon picture is smaller
      ASSERT_TRUE(message) << "no message about " << second;
      ASSERT_TRUE(pixels.WaitSettled(message->box));
      input.Click(message->box.x + message->box.w / 2, message->box.Bottom() - 22);
      EXPECT_TRUE(windows.WaitGone("Image File Error")) << "the message stayed";
    }
  }
  Step step("no picture is left");
  EXPECT_TRUE(WaitUntil([&] { return !windows.Now(*halfMade).viewable; })) << "the first exposure stayed";
  EXPECT_TRUE(WaitUntil([&] { return !windows.Find("Assemble HDR") && !windows.Find("Convert to/from"); }))
      << "a progress window stayed";
  Screenshot("3-stopped");
  EXPECT_FALSE(windows.Find("big.png")) << "the first exposure was left open";
  EXPECT_FALSE(windows.Find("Untitled")) << "the assembly went on to its end";
}

// Cancel in the window of the second exposure's load (a large picture of
// noise, so that the window stays a while) stops the assembly as Cancel in
// its own window does: no picture is left, rather than one assembled
// without it.
TEST_F(HDRAssembly, CancelInAnExposuresLoadWindowLeavesNoPicture) {
  constexpr int kBigW = 3200, kBigH = 2400;
  Picture big;
  big.width = kBigW, big.height = kBigH;
  big.rgb.resize(size_t(kBigW) * kBigH);
  uint32_t seed = 12345;
  for (uint32_t &pixel : big.rgb) pixel = (seed = seed * 1103515245u + 12345u) >> 8;
  const std::string second = folder.Path("big.png");
  ASSERT_TRUE(big.Save(second));
  ASSERT_NO_FATAL_FAILURE(Assemble(second));
  const auto halfMade = windows.WaitFor("fixture.png - 80x60x96bit");
  ASSERT_TRUE(halfMade) << "the picture being assembled is not shown";
  {
    Step step("Cancel, the foot of the window of the second exposure's load");
    std::optional<WindowInfo> loading;
    ASSERT_TRUE(WaitUntil([&] {
      loading = windows.Find("Loading");
      return loading && windows.Mapped(*loading);
    })) << "no load window";
    // The program is held while the click is made, so that the click waits
    // for it ahead of the rest of the load however busy the machine is.
    ASSERT_EQ(kill(program.Pid(), SIGSTOP), 0);
    input.Click(loading->box.x + loading->box.w / 2, loading->box.Bottom() - 22);
    ASSERT_EQ(kill(program.Pid(), SIGCONT), 0);
    Screenshot("2-cancelled");
  }
  Step step("no picture is left");
  EXPECT_TRUE(WaitUntil([&] { return !windows.Now(*halfMade).viewable; })) << "the half-made picture stayed";
  EXPECT_TRUE(WaitUntil([&] { return !windows.Find("Assemble HDR") && !windows.Find("Loading"); }))
      << "a progress window stayed";
  Screenshot("3-stopped");
  EXPECT_FALSE(windows.Find("Untitled")) << "the assembly went on without the exposure";
}

// A result too large for its window is shown smaller, from what the view
// made of the pixels: after the second exposure is merged in, the view
// shows the merged picture, the same before and after a menu opened over
// it and closed (once, the first exposure was shown until then, and only
// what the menu had covered was drawn anew).
TEST_F(HDRAssembly, TheResultShownSmallerIsTheSameWhereAMenuPassedOverIt) {
  constexpr int kBigW = 1200, kBigH = 900, kFitZoom = 25;
  const std::string first = folder.Path("dark.png"), second = folder.Path("bright.png");
  for (const auto &[path, grey] : {std::pair{first, 0x202020u}, std::pair{second, 0xC0C0C0u}}) {
    Picture picture;
    picture.width = kBigW, picture.height = kBigH;
    picture.rgb.assign(size_t(kBigW) * kBigH, grey);
    ASSERT_TRUE(picture.Save(path));
  }
  ASSERT_NO_FATAL_FAILURE(Assemble(second, {}, first));
  const auto result = windows.WaitFor("Untitled - 1200x900x96bit");
  ASSERT_TRUE(result) << "no result";
  ASSERT_TRUE(WaitUntil([&] { return !windows.Find("Assemble HDR"); })) << "the assembly went on";
  ASSERT_TRUE(pixels.WaitSettled(result->box));
  Screenshot("2-result");
  const Picture shown = pixels.ViewImage(*result, kBigW, kBigH, kFitZoom);
  {
    Step step("the File menu opened over the result and closed");
    input.Click(look::kFileMenuX, look::kMenuRowY);
    const auto menu = menus.WaitFor(0);
    ASSERT_TRUE(menu) << "no File menu";
    ASSERT_TRUE(menu->Overlaps(result->box)) << "the menu " << *menu << " missed " << result->box;
    input.Tap(XK_Escape);
    ASSERT_TRUE(menus.WaitClosed()) << "the menu stayed";
    ASSERT_TRUE(pixels.WaitSettled(result->box));
  }
  Screenshot("3-menu-closed");
  EXPECT_TRUE(SamePixels(pixels.ViewImage(*result, kBigW, kBigH, kFitZoom), shown));
}

// The assembled picture is in no file yet: it is untitled, and File > Save
// asks for a name and a format instead of writing over the first exposure.
TEST_F(HDRAssembly, TheResultIsUntitledAndSaveLeavesTheFirstExposureAlone) {
  const std::string second = folder.Path("second.png");
  ASSERT_TRUE(files_scenario::FixturePicture().Save(second));
  ASSERT_NO_FATAL_FAILURE(Assemble(second));
  const std::string first = folder.Path("fixture.png");
  const std::string firstBytes = ReadBytes(first);
  ASSERT_FALSE(firstBytes.empty());
  {
    Step step("the result: an untitled float picture");
    const auto result = windows.WaitFor("Untitled - 80x60x96bit");
    ASSERT_TRUE(result) << "the result is titled after an exposure";
    ASSERT_TRUE(WaitUntil([&] { return !windows.Find("Assemble HDR"); })) << "the assembly went on";
    ASSERT_TRUE(pixels.WaitSettled(result->box));
  }
  Step step("File > Save asks for a format and a name");
  ASSERT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, kSaveRow));
  const auto asked = windows.WaitFor("Select File Format");
  ASSERT_TRUE(asked) << "Save asked nothing";
  ASSERT_TRUE(pixels.WaitSettled(asked->box));
  Screenshot("2-asked");
  input.Click(asked->box.Right() - 70, asked->box.Bottom() - 22);  // Cancel, at the right of its foot
  EXPECT_TRUE(windows.WaitGone("Select File Format"));
  EXPECT_EQ(ReadBytes(first), firstBytes) << "the first exposure was written over";
}

}  // namespace
