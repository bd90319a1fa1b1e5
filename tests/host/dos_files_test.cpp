/*
 * Exercises the host calls that delete, probe, copy, rename and name files, on real files in a
 * scratch folder that is new for every test. A typical case lays out files with Write and
 * MakeFolder, makes a Qv_ call on full paths from Path, then reads the disk back, so that result
 * and effect are checked apart. Cases that depend on TMPDIR hold a ScopedEnv, because the
 * environment belongs to the whole process and would leak into later tests.
 */
#include "host/dos/dos.h"

#include "host/dos_test_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one scope and restores it after.
class ScopedEnv {
 public:
  // Copies the old value before changing anything, since the pointer from getenv may go stale once
  // setenv or unsetenv runs. A null value unsets the variable for the scope.
  ScopedEnv(const char *name, const char *value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  // An old_ without a value means the variable did not exist before, which differs from existing
  // but empty, so it is removed again.
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Kept as a bare pointer and used again in the destructor, so the string must outlive this
  // object; literals do.
  const char *name_;
  std::optional<std::string> old_;
};

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  // The i / 251 term keeps the bytes from repeating every 256: byte 0 is 0, but byte 256 is (1792
  // + 1) & 0xFF = 1. A 4096-byte chunk written twice would therefore show up in a comparison.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

}  // namespace

using FileTest = ScratchFolder;

TEST_F(FileTest, DeleteFileTakesFilesLinksAndEmptyFolders) {
  Write("file", "x");
  Write("full/inside", "x");
  MakeFolder("empty");
  Write("target", "kept");
  ASSERT_EQ(symlink(Path("target").c_str(), Path("link").c_str()), 0);

  EXPECT_EQ(Qv_DeleteFile(Path("file").c_str()), 1u);
  EXPECT_FALSE(Exists("file"));
  EXPECT_EQ(Qv_DeleteFile(Path("empty").c_str()), 1u);
  EXPECT_FALSE(Exists("empty"));
  EXPECT_EQ(Qv_DeleteFile(Path("full").c_str()), 0u);
  EXPECT_TRUE(Exists("full/inside"));
  EXPECT_EQ(Qv_DeleteFile(Path("link").c_str()), 1u);
  EXPECT_FALSE(Exists("link"));
  EXPECT_EQ(Read("target"), "kept");
  EXPECT_EQ(Qv_DeleteFile(Path("missing").c_str()), 0u);
}

TEST_F(FileTest, DoesFileExistSeesFilesAndFolders) {
  Write("file", "x");
  MakeFolder("folder");
  ASSERT_EQ(symlink("missing", Path("dangling").c_str()), 0);
  EXPECT_EQ(Qv_DoesFileExist(Path("file").c_str()), 1u);
  EXPECT_EQ(Qv_DoesFileExist(Path("folder").c_str()), 1u);
  EXPECT_EQ(Qv_DoesFileExist(Path("missing").c_str()), 0u);
  // The entry is there, but the call looks through the link and finds no target.
  EXPECT_EQ(Qv_DoesFileExist(Path("dangling").c_str()), 0u);
  EXPECT_EQ(Qv_DoesFileExist(""), 0u);
}

TEST_F(FileTest, CopyFileCopiesAndReplacesWithoutLeftovers) {
  std::string big = Pattern(200000);  // several read chunks
  Write("from", big);
  Write("to", "old contents");
  // The replaced file must keep the target's own mode, so a known one is set first.
  ASSERT_EQ(chmod(Path("to").c_str(), 0640), 0);
  EXPECT_NE(Qv_CopyFile(Path("from").c_str(), Path("to").c_str()), 0u);
  EXPECT_EQ(Read("to"), big);
  EXPECT_EQ(fs::status(Path("to")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  EXPECT_NE(Qv_CopyFile(Path("from").c_str(), Path("new").c_str()), 0u);
  EXPECT_EQ(Read("new"), big);
  size_t entries = 0;
  for (auto &entry : fs::directory_iterator(root_)) entries += entry.is_regular_file();
  EXPECT_EQ(entries, 3u);  // from, to and new: no temporary copy is left
}

TEST_F(FileTest, CopyFileWritesThroughALinkAtTheTarget) {
  Write("from", "new");
  Write("real", "old");
  // A copy that renamed a new file over the link would leave a plain file there and "old" in real;
  // both are checked below.
  ASSERT_EQ(symlink("real", Path("link").c_str()), 0);
  EXPECT_NE(Qv_CopyFile(Path("from").c_str(), Path("link").c_str()), 0u);
  EXPECT_TRUE(fs::is_symlink(Path("link")));
  EXPECT_EQ(Read("real"), "new");
}

TEST_F(FileTest, CopyFileRefusesWhatIsNoRegularFile) {
  MakeFolder("folder");
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here.
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  Write("to", "kept");
  EXPECT_EQ(Qv_CopyFile(Path("folder").c_str(), Path("to").c_str()), 0u);
  EXPECT_EQ(Qv_CopyFile(Path("pipe").c_str(), Path("to").c_str()), 0u);  // must not wait for a writer
  EXPECT_EQ(Qv_CopyFile(Path("missing").c_str(), Path("to").c_str()), 0u);
  EXPECT_EQ(Read("to"), "kept");
  Write("from", "x");
  EXPECT_EQ(Qv_CopyFile(Path("from").c_str(), Path("no/such/to").c_str()), 0u);
}

TEST_F(FileTest, RenameMovesAndReplaces) {
  Write("a", "first");
  Write("b", "second");
  EXPECT_EQ(Qv_RenameFile(Path("a").c_str(), Path("b").c_str()), 1u);
  EXPECT_FALSE(Exists("a"));
  EXPECT_EQ(Read("b"), "first");
  MakeFolder("sub");
  EXPECT_EQ(Qv_RenameFile(Path("b").c_str(), Path("sub/c").c_str()), 1u);
  EXPECT_EQ(Read("sub/c"), "first");
  EXPECT_EQ(Qv_RenameFile(Path("missing").c_str(), Path("d").c_str()), 0u);
  EXPECT_EQ(Qv_RenameFile(Path("sub/c").c_str(), Path("no/such/d").c_str()), 0u);
}

TEST_F(FileTest, RenameAcrossFileSystemsCopiesAndDeletes) {
  struct stat here, there;
  // A plain rename fails between file systems, so the case needs two different device numbers to
  // reach the copying path.
  if (stat("/dev/shm", &there) != 0 || stat(root_.c_str(), &here) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  char other[] = "/dev/shm/vc_dos_XXXXXX";
  ASSERT_NE(mkdtemp(other), nullptr);
  std::string away = std::string(other) + "/file";
  std::string folder = std::string(other) + "/folder";

  Write("file", "moved");
  EXPECT_EQ(Qv_RenameFile(Path("file").c_str(), away.c_str()), 1u);
  EXPECT_FALSE(Exists("file"));
  EXPECT_EQ(Qv_RenameFile(away.c_str(), Path("back").c_str()), 1u);
  EXPECT_EQ(Read("back"), "moved");

  Write("tree/a", "1");
  Write("tree/sub/b", "2");
  EXPECT_EQ(Qv_RenameFile(Path("tree").c_str(), folder.c_str()), 1u);
  EXPECT_FALSE(Exists("tree"));
  EXPECT_TRUE(fs::exists(folder + "/sub/b"));
  // A folder is not moved by copying onto a name that is taken.
  MakeFolder("taken");
  EXPECT_EQ(Qv_RenameFile(folder.c_str(), Path("taken").c_str()), 0u);
  EXPECT_TRUE(fs::exists(folder + "/a"));
  // This folder lies outside root_, so TearDown would not remove it.
  fs::remove_all(other);
}

TEST_F(FileTest, TempFileNamesAreNewEmptyPrivateFiles) {
  ScopedEnv tmpdir("TMPDIR", root_.c_str());
  char first[QvMAX_PATH], second[QvMAX_PATH];
  ASSERT_NE(Qv_GetTempFileName(first), 0u);
  ASSERT_NE(Qv_GetTempFileName(second), 0u);
  EXPECT_STRNE(first, second);
  std::string prefix = root_ + "/Vel";
  EXPECT_EQ(std::string(first).compare(0, prefix.size(), prefix), 0) << first;
  // file_size throws on a missing file, so this also shows that the call created the file and did
  // not just pick a name.
  EXPECT_EQ(fs::file_size(first), 0u);
  EXPECT_EQ(fs::status(first).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FileTest, TempFileNamesIgnoreARelativeTemporaryFolder) {
  ScopedEnv tmpdir("TMPDIR", "relative/folder");
  char name[QvMAX_PATH];
  ASSERT_NE(Qv_GetTempFileName(name), 0u);
  // The prefix "/tmp/Vel" has exactly 8 characters; the varying rest of the name is not compared.
  EXPECT_EQ(std::strncmp(name, "/tmp/Vel", 8), 0) << name;
  unlink(name);
}
