/*
 * Checks opening, scanning, creating, deleting and copying folders on a real scratch tree. List
 * runs a whole scan, from open through repeated steps to close, and returns what came as a map;
 * MakeTree and ExpectTree build and recheck one small tree for the delete and copy cases. A
 * trailing separator changes what a path means to the delete and copy calls: "x/" stands for the
 * contents of x, "x" for the folder itself.
 */
#include "host/dos/dos.h"

#include "host/dos_test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

class FolderTest : public ScratchFolder {
 protected:
  // Every entry of a listing with its type, and how often it came.
  std::map<std::string, std::pair<ULONG, int>> List(const std::string &name) {
    std::map<std::string, std::pair<ULONG, int>> seen;
    Qv_DirectoryEntry *listing = Qv_OpenDirectory(Path(name).c_str());
    EXPECT_NE(listing, nullptr);
    // ASSERT_NE cannot be used in a function that returns a value, so the failed open is reported
    // above and the scan is skipped by hand.
    if (!listing) return seen;
    while (Qv_ScanDirectory(listing)) {
      // A name seen for the first time starts at {0, 0}, so an entry that comes twice shows a
      // count of 2.
      auto &slot = seen[listing->name];
      slot.first = listing->type;
      slot.second++;
    }
    EXPECT_EQ(listing->type, QvDIRENT_None);
    EXPECT_EQ(Qv_ScanDirectory(listing), 0u);  // stays at the end
    Qv_CloseDirectory(listing);
    return seen;
  }

  // A small tree: src/a.txt, src/sub/b.bin, src/sub/deeper/c, src/empty/.
  void MakeTree(const std::string &top) {
    Write(top + "/a.txt", "alpha");
    // The length is given because the text begins with a zero byte and would otherwise become an
    // empty string.
    Write(top + "/sub/b.bin", std::string("\0\1\2\3", 4));
    Write(top + "/sub/deeper/c", "gamma");
    MakeFolder(top + "/empty");
  }

  void ExpectTree(const std::string &top) {
    EXPECT_EQ(Read(top + "/a.txt"), "alpha");
    EXPECT_EQ(Read(top + "/sub/b.bin"), std::string("\0\1\2\3", 4));
    EXPECT_EQ(Read(top + "/sub/deeper/c"), "gamma");
    EXPECT_TRUE(fs::is_directory(Path(top + "/empty")));
  }
};

TEST_F(FolderTest, ScanListsEveryEntryOnceWithItsType) {
  Write("f/file", "x");
  MakeFolder("f/folder");
  auto seen = List("f");
  // The two entries made above plus "." and "..", which the scan reports too.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen["."], std::make_pair(ULONG(QvDIRENT_Folder), 1));
  EXPECT_EQ(seen[".."], std::make_pair(ULONG(QvDIRENT_Folder), 1));
  EXPECT_EQ(seen["file"], std::make_pair(ULONG(QvDIRENT_File), 1));
  EXPECT_EQ(seen["folder"], std::make_pair(ULONG(QvDIRENT_Folder), 1));
}

TEST_F(FolderTest, ScanMarksReadOnlyEntriesAndFollowsLinks) {
  Write("f/locked", "x");
  MakeFolder("f/target");
  ASSERT_EQ(chmod(Path("f/locked").c_str(), 0444), 0);
  ASSERT_EQ(symlink("target", Path("f/link").c_str()), 0);
  ASSERT_EQ(symlink("missing", Path("f/dangling").c_str()), 0);
  auto seen = List("f");
  EXPECT_EQ(seen["link"].first, ULONG(QvDIRENT_Folder));
  // With no target to ask, the entry counts as a plain file and is not dropped from the listing.
  EXPECT_EQ(seen["dangling"].first, ULONG(QvDIRENT_File));
  // Root may write anything, so nothing is read-only to root.
  ULONG locked = geteuid() == 0 ? QvDIRENT_File : QvDIRENT_File | QvDIRENT_ReadOnly;
  EXPECT_EQ(seen["locked"].first, locked);
}

TEST_F(FolderTest, OpenFailsOnWhatIsNoFolder) {
  Write("file", "x");
  EXPECT_EQ(Qv_OpenDirectory(Path("missing").c_str()), nullptr);
  EXPECT_EQ(Qv_OpenDirectory(Path("file").c_str()), nullptr);
  EXPECT_EQ(Qv_OpenDirectory(""), nullptr);
  // Null is what a failed open returns, so closing and scanning must both accept it.
  Qv_CloseDirectory(nullptr);
  EXPECT_EQ(Qv_ScanDirectory(nullptr), 0u);
}

TEST_F(FolderTest, CreateDirReportsWhetherTheFolderIsThere) {
  EXPECT_EQ(Qv_CreateDir(Path("new").c_str()), 1u);
  EXPECT_TRUE(fs::is_directory(Path("new")));
  EXPECT_EQ(Qv_CreateDir(Path("new").c_str()), 1u);  // already there is fine
  Write("file", "x");
  // The result tells whether a folder is there afterwards, so an existing file of that name is a
  // failure although an existing folder is not.
  EXPECT_EQ(Qv_CreateDir(Path("file").c_str()), 0u);
  // Just the last component is made; a missing parent is a failure.
  EXPECT_EQ(Qv_CreateDir(Path("no/parent").c_str()), 0u);
  EXPECT_EQ(Qv_CreateDir(""), 0u);
}

TEST_F(FolderTest, DeleteDirWithTrailingSeparatorEmptiesAndKeeps) {
  MakeTree("x");
  EXPECT_EQ(Qv_DeleteDir(Path("x/").c_str()), 1u);
  EXPECT_TRUE(fs::is_directory(Path("x")));
  EXPECT_TRUE(fs::is_empty(Path("x")));

  MakeTree("y");
  EXPECT_EQ(Qv_DeleteDir(Path("y").c_str()), 1u);
  EXPECT_FALSE(Exists("y"));
  EXPECT_EQ(Qv_DeleteDir(Path("y").c_str()), 0u);  // nothing there any more
}

TEST_F(FolderTest, DeleteDirRemovesLinksButNotWhatTheyPointTo) {
  Write("outside/keep", "precious");
  MakeFolder("tree");
  ASSERT_EQ(symlink(Path("outside").c_str(), Path("tree/link").c_str()), 0);
  EXPECT_EQ(Qv_DeleteDir(Path("tree").c_str()), 1u);
  EXPECT_FALSE(Exists("tree"));
  EXPECT_EQ(Read("outside/keep"), "precious");

  // The path itself a link to a folder: the link goes, the folder stays.
  ASSERT_EQ(symlink(Path("outside").c_str(), Path("alias").c_str()), 0);
  EXPECT_EQ(Qv_DeleteDir(Path("alias").c_str()), 1u);
  EXPECT_FALSE(Exists("alias"));
  EXPECT_EQ(Read("outside/keep"), "precious");
}

TEST_F(FolderTest, DeleteDirReportsWhatItCouldNotDelete) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  Write("x/locked/file", "x");
  Write("x/other", "y");
  // Deleting an entry needs write permission on the folder that holds it, not on the file, so 0555
  // on the folder is what keeps the file inside.
  ASSERT_EQ(chmod(Path("x/locked").c_str(), 0555), 0);
  EXPECT_EQ(Qv_DeleteDir(Path("x/").c_str()), 0u);
  EXPECT_TRUE(Exists("x/locked/file"));
  EXPECT_FALSE(Exists("x/other"));  // the rest is still deleted
  // Without the separator the folder itself should go as well, but locked still sits in it.
  EXPECT_EQ(Qv_DeleteDir(Path("x").c_str()), 0u);
}

TEST_F(FolderTest, CopyDirMakesTheFolderInsideTheTarget) {
  MakeTree("src");
  MakeFolder("dst");
  EXPECT_EQ(Qv_CopyDir(Path("src").c_str(), Path("dst").c_str()), 1u);
  ExpectTree("dst/src");
  ExpectTree("src");  // the source is untouched
}

TEST_F(FolderTest, CopyDirWithTrailingSeparatorCopiesTheContents) {
  MakeTree("src");
  // The target does not exist yet: copying the contents makes it.
  EXPECT_EQ(Qv_CopyDir(Path("src/").c_str(), Path("dst").c_str()), 1u);
  ExpectTree("dst");
  EXPECT_FALSE(Exists("dst/src"));

  // Copying again replaces the files.
  Write("src/a.txt", "changed");
  EXPECT_EQ(Qv_CopyDir(Path("src/").c_str(), Path("dst").c_str()), 1u);
  EXPECT_EQ(Read("dst/a.txt"), "changed");
}

TEST_F(FolderTest, CopyDirKeepsLinksAsLinks) {
  Write("src/file", "x");
  ASSERT_EQ(symlink("..", Path("src/up").c_str()), 0);  // would loop if followed
  EXPECT_EQ(Qv_CopyDir(Path("src/").c_str(), Path("dst").c_str()), 1u);
  EXPECT_TRUE(fs::is_symlink(Path("dst/up")));
  // The link's text is copied as it stands, not resolved to an absolute path.
  EXPECT_EQ(fs::read_symlink(Path("dst/up")), "..");
  EXPECT_EQ(Read("dst/file"), "x");
}

TEST_F(FolderTest, CopyDirFailsCleanly) {
  MakeTree("src");
  EXPECT_EQ(Qv_CopyDir(Path("missing").c_str(), Path("dst").c_str()), 0u);
  EXPECT_EQ(Qv_CopyDir(Path("src").c_str(), Path("no/such").c_str()), 0u);
  // A target inside the source is refused instead of copying itself.
  EXPECT_EQ(Qv_CopyDir(Path("src").c_str(), Path("src/sub").c_str()), 0u);
  // With the separator, source contents and target are the same folder, so files would be copied
  // onto themselves.
  EXPECT_EQ(Qv_CopyDir(Path("src/").c_str(), Path("src").c_str()), 0u);
  EXPECT_FALSE(Exists("src/sub/src"));
}
