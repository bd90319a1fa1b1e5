// What the user is told when a file cannot be loaded or saved: every
// message names the file, and each reason the user can act on has its own
// words (a save the format refuses among them). Saves write a hidden
// replacement beside the target, and one left by a killed save goes when
// that target is next saved.
//
// The reasons that need another user (permission, as root), a full disk (a
// small tmpfs in a mount namespace of its own) or a file-size limit run in
// a child process, which sends back the message it was shown.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Qv/main.h"
#include "format_testutil.h"
#include "qvio/TIFFQVIO.h"
#include "qvio/qvio.h"
#include "qvio_testutil.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> gShown;

ULONG Record(CONST_STRPTR, CONST_STRPTR text) {
  gShown.emplace_back(text ? text : "");
  return 1;
}

// The library with its classes, a scratch folder other users may enter and
// a user interface that records what it is asked to show.
class FileMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = qviotest::StartLibraryWithClasses("qv-messages");
    ASSERT_FALSE(dir_.empty());
    chmod(dir_.c_str(), 0755);
    static const QVIO_UserInterface ui{Record, nullptr};
    QVIO_SetUserInterface(&ui);
    gShown.clear();
  }
  void TearDown() override {
    QVIO_SetUserInterface(nullptr);
    qviotest::StopLibraryWithClasses(dir_);
  }

  // The one message a load (not quiet) showed; "" when none or several.
  static std::string LoadMessage(const std::string &path) {
    gShown.clear();
    ULONG rc = 0;
    QVIO_ImageBuffer *b = QVIO_AutoLoadBufferA(path.c_str(), 0, &rc, nullptr);
    EXPECT_EQ(b, nullptr) << path;
    QVIO_FreeBuffer(b);
    return gShown.size() == 1 ? gShown[0] : "";
  }

  // The one message a save (not quiet) of a 300 x 300 picture as PPM showed.
  static std::string SaveMessage(const std::string &path) {
    gShown.clear();
    formattest::BufferPtr picture = formattest::MakeImage(300, 300, [](int x, int y) {
      return formattest::RGB{x & 255, y & 255, 7};
    });
    ULONG flags = 0;
    picture->header->file_name = nullptr;
    EXPECT_NE(QVIO_SaveBufferA(picture->header, path.c_str(), "PPM", 0, &flags), ULONG(QVIO_OK)) << path;
    return gShown.size() == 1 ? gShown[0] : "";
  }

  // The one message a save (not quiet) of a float picture as TIFF with JPEG
  // compression showed: JPEG holds no float samples, so the class refuses.
  static std::string RefusedSaveMessage(const std::string &path) {
    gShown.clear();
    formattest::BufferPtr picture =
        formattest::MakeFloatImage(8, 8, [](int x, int y) { return std::array<float, 3>{x * 0.5f, y * 0.1f, 2.0f}; });
    const ULONG tiff = Qv_CreateObject("TIFFQVIO");
    Qv_DoMethod(tiff, Qv_SetQVIOFlags, QVIO_TIFF_COMPRESS_JPEG);
    Qv_DoMethod(tiff, Qv_SetTIFFQVIOChannelDepth, 2);
    ULONG flags = 0;
    picture->header->file_name = nullptr;
    EXPECT_EQ(QVIO_SaveBufferA(picture->header, path.c_str(), nullptr, tiff, &flags), ULONG(QVIO_BADDATA)) << path;
    Qv_DoMethod(tiff, Qv_SetQVIOFlags, QVIO_TIFF_COMPRESS_NONE);  // the choice is class-wide
    Qv_DisposeObject(tiff);
    return gShown.size() == 1 ? gShown[0] : "";
  }

  // Runs `show` in a child process after `prepare` (which may refuse:
  // false skips) and returns the message it produced.
  static std::string InChild(const std::function<bool()> &prepare, const std::function<std::string()> &show,
                             bool *skipped) {
    int channel[2];
    if (pipe(channel) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      std::string said = prepare() ? "said:" + show() : "skip";
      const ssize_t written = write(channel[1], said.data(), said.size());
      _exit(written == ssize_t(said.size()) ? 0 : 1);
    }
    close(channel[1]);
    std::string said;
    char part[512];
    for (ssize_t got; (got = read(channel[0], part, sizeof part)) > 0;) said.append(part, size_t(got));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    *skipped = said == "skip";
    if (!WIFEXITED(status)) return "the child died (status " + std::to_string(status) + ")";
    return said.rfind("said:", 0) == 0 ? said.substr(5) : said;
  }

  std::string dir_;
};

// Drops to the user nobody when running as root (root reads everything).
bool BecomeAnotherUser() {
  if (geteuid() != 0) return true;
  return setgid(65534) == 0 && setuid(65534) == 0;
}

TEST_F(FileMessages, EachReasonHasItsOwnWordsUnderTheFilesName) {
  const std::string missing = dir_ + "/missing picture.png";
  const std::string folder = dir_ + "/a folder.png";
  fs::create_directory(folder);
  const std::string notes = dir_ + "/notes.png";
  std::ofstream(notes) << "not a picture at all\n";
  const std::string locked = dir_ + "/locked.ppm";
  std::ofstream(locked) << "P6\n1 1\n255\nabc";
  chmod(locked.c_str(), 0);
  const std::string lockedFolder = dir_ + "/locked folder";
  fs::create_directory(lockedFolder);
  chmod(lockedFolder.c_str(), 0555);

  struct Case {
    const char *what;
    std::string path;
    std::string said;
    const char *words;  // null: the format's own text
  };
  bool skipped = false;
  std::vector<Case> cases = {
      {"a missing file", missing, LoadMessage(missing), "The file does not exist."},
      {"a folder", folder, LoadMessage(folder), "This is a folder, not a file."},
      {"an unknown format", notes, LoadMessage(notes), nullptr},
      {"a file without read permission", locked,
       InChild(BecomeAnotherUser, [&] { return LoadMessage(locked); }, &skipped),
       "You do not have permission to read this file."},
      {"a folder without write permission", lockedFolder + "/saved.ppm",
       InChild(BecomeAnotherUser, [&] { return SaveMessage(lockedFolder + "/saved.ppm"); }, &skipped),
       "You do not have permission to save here."},
      {"a missing folder", dir_ + "/no folder/saved.ppm", SaveMessage(dir_ + "/no folder/saved.ppm"),
       "The folder does not exist."},
      // A refused save is no damaged file to read.
      {"options the format cannot hold", dir_ + "/float.tif", RefusedSaveMessage(dir_ + "/float.tif"),
       "This file format cannot hold this picture with the options chosen."},
  };
  std::set<std::string> reasons;
  for (const Case &c : cases) {
    const std::string named = c.path + "\n";
    ASSERT_EQ(c.said.rfind(named, 0), 0u) << c.what << ": " << c.said;
    const std::string reason = c.said.substr(named.size());
    if (c.words) {
      EXPECT_EQ(reason, c.words) << c.what;
    }
    EXPECT_TRUE(reasons.insert(reason).second) << c.what << " shares its words: " << reason;
  }
}

// A full disk: a 64 KiB tmpfs of a mount namespace of the child's own.
TEST_F(FileMessages, AFullDiskIsSaidSo) {
  const std::string small = dir_ + "/small disk";
  fs::create_directory(small);
  auto mountSmallDisk = [&] {
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") == 0;
  };
  bool skipped = false;
  const std::string target = small + "/big.ppm";
  const std::string said = InChild(mountSmallDisk, [&] { return SaveMessage(target); }, &skipped);
  if (skipped) GTEST_SKIP() << "no mount namespace for a small disk here";
  EXPECT_EQ(said, target + "\nThe disk is full.");
}

// With a file-size limit (ulimit -f) and SIGXFSZ ignored, as the program
// does, a save that outgrows the limit is a write error that names the
// limit; the old file is still there.
TEST_F(FileMessages, AFileSizeLimitIsAWriteErrorNotADeadProgram) {
  const std::string target = dir_ + "/limited.ppm";
  std::ofstream(target) << "P6\n1 1\n255\nold";
  auto limit = [] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit small{16384, 16384};
    return setrlimit(RLIMIT_FSIZE, &small) == 0;
  };
  bool skipped = false;
  EXPECT_EQ(InChild(limit, [&] { return SaveMessage(target); }, &skipped),
            target + "\nThe file is larger than this system allows.");
  std::ifstream kept(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "P6\n1 1\n255\nold");
}

// A JPEG cut short or with corrupt data (libjpeg warns: premature end,
// corrupt data) loads as far as it can be read and is called damaged,
// naming the file; it is never a whole, good load.
TEST_F(FileMessages, ADamagedJPEGLoadsWhatItCanAndSaysSo) {
  std::ifstream in(std::string(std::getenv("VC_TEST_DATA")) + "/qvio/identify/webfmt.jpg", std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t scan = whole.find("\xff\xda");
  ASSERT_NE(scan, std::string::npos);
  const size_t data = scan + 2 + (size_t(UBYTE(whole[scan + 2])) << 8 | UBYTE(whole[scan + 3]));
  ASSERT_LT(data + 60, whole.size());
  std::string corrupt = whole;
  corrupt[data + 40] = '\xff';  // a marker that is none, inside the scan
  corrupt[data + 41] = '\x05';
  const struct {
    const char *what, *name;
    std::string bytes;
  } cases[] = {
      {"cut short", "cut.jpg", whole.substr(0, data + 40)},
      {"corrupt data", "corrupt.jpg", corrupt},
  };
  for (const auto &c : cases) {
    const std::string path = dir_ + "/" + c.name;
    std::ofstream(path, std::ios::binary) << c.bytes;
    gShown.clear();
    ULONG rc = 0;
    QVIO_ImageBuffer *b = QVIO_AutoLoadBufferA(path.c_str(), 0, &rc, nullptr);
    ASSERT_NE(b, nullptr) << c.what << ": nothing kept, result " << rc;
    EXPECT_EQ(rc, ULONG(QVIO_DAMAGED)) << c.what;
    EXPECT_EQ(b->width, 16u) << c.what;
    EXPECT_EQ(b->height, 12u) << c.what;
    QVIO_FreeBuffer(b);
    EXPECT_EQ(gShown, std::vector<std::string>{path + "\nThe file is damaged: only part of the picture could be read."})
        << c.what;
  }
}

// Replacement files of a target, as names in its folder.
std::vector<std::string> Replacements(const std::string &folder, const std::string &name) {
  std::vector<std::string> found;
  for (const auto &entry : fs::directory_iterator(folder)) {
    const std::string file = entry.path().filename().string();
    if (file.find(name + ".saving-") != std::string::npos) found.push_back(file);
  }
  return found;
}

TEST_F(FileMessages, ReplacementsAreHiddenAndOnesLeftByAKilledSaveGo) {
  const std::string target = dir_ + "/scene.ppm";
  char replacement[4096];
  ASSERT_TRUE(QVIO_MakeReplacementName(target.c_str(), replacement, sizeof replacement));
  const std::string made = fs::path(replacement).filename().string();
  EXPECT_EQ(fs::path(replacement).parent_path(), fs::path(dir_));
  EXPECT_EQ(made.rfind(".scene.ppm.saving-", 0), 0u) << made;

  // A save killed half way left its file; another save of the target is
  // still writing (it holds its file's lock); a third file belongs to
  // another target.
  const std::string stale = dir_ + "/.scene.ppm.saving-Ab12Cd";
  std::ofstream(stale) << "half a picture";
  const std::string other = dir_ + "/.other.ppm.saving-Ab12Cd";
  std::ofstream(other) << "half another picture";
  // The replacement made above stands for the save still writing: its lock
  // is held until it is committed.
  formattest::BufferPtr picture = formattest::MakeImage(4, 3, [](int x, int y) { return formattest::RGB{x, y, 9}; });
  EXPECT_EQ(formattest::Save(picture.get(), target, "PPM"), ULONG(QVIO_OK));
  EXPECT_FALSE(fs::exists(stale)) << "the killed save's file is still there";
  EXPECT_TRUE(fs::exists(replacement)) << "a save still writing lost its file";
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(QVIO_CommitReplacement(replacement, nullptr, 0) == 0);
  EXPECT_EQ(Replacements(dir_, "scene.ppm"), std::vector<std::string>{});
  ULONG rc = 0;
  formattest::BufferPtr back = formattest::Load(target, &rc);
  ASSERT_NE(back, nullptr) << rc;
  EXPECT_EQ(back->width, 4u);
}

}  // namespace
