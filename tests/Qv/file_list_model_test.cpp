// The file requester's folder listing: which entries become rows, their
// sizes and times (also past 4 GB and 2038), the order and the texts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Qv/FileListModel.h"
#include "Qv/FolderTreeModel.h"

namespace {

// Builds real files, folders and links in a temporary folder and checks what the listing makes of
// them. MakeFile sets the size and time that the rows must report, Qv_ReadFolderRows reads the
// folder, and Names reduces the rows to a list that can be compared. Listings of several files are
// sorted before they are compared, because a folder is read in no fixed order. The last test needs
// no folder and checks only the texts.
class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
    char pattern[] = "/tmp/vc_filelist_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }
  // A file of size bytes (sparse) with modification time seconds.
  void MakeFile(const std::string &name, off_t size, time_t seconds) {
    const std::string path = root + "/" + name;
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate sets the length without writing data, so even a 5 GB file takes next to no disk
    // space.
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
    // The first entry is the access time, the second the modification time.
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  std::vector<std::string> Names(const Qv_FileRows &rows) {
    std::vector<std::string> names;
    for (const auto &r : rows) names.push_back(r->name);
    return names;
  }
  std::string root;
};

TEST_F(TempFolder, ListsFilesWithTrueSizesAndTimes) {
  MakeFile("big.raw", 5LL << 30, 4102444800);  // 5 GB, 2100-01-01
  MakeFile("b.jpg", 10, 1000);
  ASSERT_EQ(mkdir((root + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(symlink("b.jpg", (root + "/link.jpg").c_str()), 0);
  ASSERT_EQ(symlink("missing", (root + "/dangling").c_str()), 0);
  ASSERT_EQ(symlink("sub", (root + "/sublink").c_str()), 0);

  Qv_FolderListing listing = Qv_ReadFolderRows(root, false);
  ASSERT_TRUE(listing.opened);
  EXPECT_FALSE(listing.aborted);
  Qv_SortFileRows(listing.rows, Qv_SortByName);
  // A link to a file becomes a row; the folder, the link to it and the dangling link do not.
  EXPECT_EQ(Names(listing.rows), (std::vector<std::string>{"b.jpg", "big.raw", "link.jpg"}));
  const Qv_FileListRecord &big = *listing.rows[1];
  // Cut to 32 bits, 5 GB would read as 1 GB, and the time 4102444800 is past the signed 32-bit
  // limit of 2147483647.
  EXPECT_EQ(big.size, 5ULL << 30);
  EXPECT_EQ(big.modified, 4102444800);
  EXPECT_EQ(Qv_FileSizeText(big.size), "File Size: 5,242,880KB");
}

TEST_F(TempFolder, SortsByNameDateAndSizeKeepingTies) {
  MakeFile("Beta", 300, 2000);
  MakeFile("alpha", 100, 3000);
  MakeFile("Gamma", 300, 1000);
  MakeFile("delta", 200, 3000);
  Qv_FolderListing listing = Qv_ReadFolderRows(root, false);
  Qv_SortFileRows(listing.rows, Qv_SortByName);
  // Capitals do not count in the order: by byte value Beta and Gamma would come before alpha.
  EXPECT_EQ(Names(listing.rows), (std::vector<std::string>{"alpha", "Beta", "delta", "Gamma"}));
  Qv_SortFileRows(listing.rows, Qv_SortByDate);  // newest first, ties in name order
  EXPECT_EQ(Names(listing.rows), (std::vector<std::string>{"alpha", "delta", "Beta", "Gamma"}));
  // Back to name order first, so that Beta and Gamma, both 300 bytes, start out in the order the
  // tie should keep.
  Qv_SortFileRows(listing.rows, Qv_SortByName);
  Qv_SortFileRows(listing.rows, Qv_SortBySize);  // largest first, ties in name order
  EXPECT_EQ(Names(listing.rows), (std::vector<std::string>{"Beta", "Gamma", "delta", "alpha"}));
}

TEST_F(TempFolder, RenameChangesTheSignatureAndStopAborts) {
  MakeFile("one", 1, 1000);
  MakeFile("two", 1, 1000);
  Qv_NameSignature before{}, after{};
  ASSERT_TRUE(Qv_FolderSignature(root, &before));
  EXPECT_EQ(Qv_ReadFolderRows(root, false).signature, before);
  // Only one letter changes, while the number of files, their sizes and their times stay the same,
  // so the signature has to depend on the names.
  ASSERT_EQ(rename((root + "/two").c_str(), (root + "/twp").c_str()), 0);
  ASSERT_TRUE(Qv_FolderSignature(root, &after));
  EXPECT_NE(before, after);

  int asked = 0;
  // The callback lets the first question pass and stops at the second, so the reader must ask more
  // than once within this small folder.
  Qv_FolderListing stopped = Qv_ReadFolderRows(root, false, [&] { return ++asked > 1; });
  EXPECT_TRUE(stopped.aborted);
  EXPECT_FALSE(Qv_ReadFolderRows(root + "/nothing", false).opened);
}

TEST_F(TempFolder, ReadOnlyFilter) {
  MakeFile("mine", 1, 1000);
  MakeFile("locked", 1, 1000);
  ASSERT_EQ(chmod((root + "/locked").c_str(), 0444), 0);
  // The superuser can write to a file of mode 0444 too, so the filter would have nothing to find.
  if (geteuid() == 0) GTEST_SKIP() << "root may write every file";
  EXPECT_EQ(Names(Qv_ReadFolderRows(root, true).rows), std::vector<std::string>{"locked"});
}

// Sizes round down but never below 1KB: 1500000 / 1024 is 1464.8 and gives 1,464, while 0 still
// gives 1.
TEST(FileListTexts, SizesInWholeKilobytes) {
  struct Case {
    uint64_t bytes;
    const char *text;
  } cases[] = {
      {0, "File Size: 1KB"},
      {1023, "File Size: 1KB"},
      {2048, "File Size: 2KB"},
      {1048576, "File Size: 1,024KB"},
      {1048577, "File Size: 1,024KB"},
      {1500000, "File Size: 1,464KB"},
      {1ULL << 40, "File Size: 1,073,741,824KB"},
  };
  for (const Case &c : cases) EXPECT_EQ(Qv_FileSizeText(c.bytes), c.text) << c.bytes;
  // The short text has no label and no commas: 5 * 2^32 / 1024 = 20971520.
  EXPECT_EQ(Qv_FileSizeShortText(5ULL << 32), "20971520KB");
  EXPECT_EQ(Qv_DimensionText(640, 480), "640x480");
  EXPECT_EQ(Qv_LowerCaseName("ÄBc"), "Äbc");  // only ASCII letters change
}

}  // namespace
