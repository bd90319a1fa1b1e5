// The folder tree's view of the file system over a temporary folder tree:
// sub-folders in lower-case title order, hidden folders and files left out,
// link loops marked, and the roots and mounted volumes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Qv/FolderTreeModel.h"

namespace {

// Each test gets its own new folder under /tmp, filled before the test body runs and removed after
// it. The tests read folder ids and sub-folder lists back through the Qv calls and compare them
// with this known content, so a name added in SetUp changes the lists they expect.
class FolderTree : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vc_foldertree_XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array and
    // is copied to root only afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    for (const char *name : {"beta", "Alpha", "gamma", ".hidden", "alpha2"}) {
      ASSERT_EQ(mkdir((root + "/" + name).c_str(), 0755), 0);
    }
    std::ofstream(root + "/afile.txt") << "x";
    ASSERT_EQ(symlink(root.c_str(), (root + "/gamma/back").c_str()), 0);  // a loop to the top
    ASSERT_EQ(symlink("../beta", (root + "/gamma/toBeta").c_str()), 0);   // a link, no loop
  }
  // rm removes a symbolic link itself without following it, so gamma/back does not lead the
  // deletion back to the top.
  void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }
  std::string root;
};

std::vector<std::string> Titles(const std::vector<Qv_FolderItem> &items) {
  std::vector<std::string> titles;
  for (const auto &i : items) titles.push_back(i.title);
  return titles;
}

TEST_F(FolderTree, SubFoldersInLowerCaseOrder) {
  std::vector<Qv_FolderItem> items;
  Qv_FolderId top;
  ASSERT_TRUE(Qv_ReadFolderId(root, &top));
  ASSERT_TRUE(Qv_ReadSubFolders(root, {top}, &items));
  // In lower case "Alpha" is a prefix of "alpha2" and so comes first.
  EXPECT_EQ(Titles(items), (std::vector<std::string>{"Alpha", "alpha2", "beta", "gamma"}));
  EXPECT_EQ(items[0].path, root + "/Alpha");
  for (const auto &i : items) EXPECT_FALSE(i.loop) << i.title;
  // A plain file is reported as a failure, not as an empty folder.
  EXPECT_FALSE(Qv_ReadSubFolders(root + "/afile.txt", {}, &items));
}

TEST_F(FolderTree, LinkLoopsAreMarked) {
  Qv_FolderId top, gamma;
  ASSERT_TRUE(Qv_ReadFolderId(root, &top));
  ASSERT_TRUE(Qv_ReadFolderId(root + "/gamma", &gamma));
  std::vector<Qv_FolderItem> items;
  // The ids are those of the folders from the top down to gamma. The link back resolves to top,
  // which is among them; toBeta resolves to beta, which is not.
  ASSERT_TRUE(Qv_ReadSubFolders(root + "/gamma", {top, gamma}, &items));
  ASSERT_EQ(Titles(items), (std::vector<std::string>{"back", "toBeta"}));
  EXPECT_TRUE(items[0].loop);
  EXPECT_FALSE(items[1].loop);
}

TEST_F(FolderTree, RootsAndMountedVolumes) {
  const std::vector<Qv_FolderItem> roots = Qv_FolderTreeRoots();
  ASSERT_GE(roots.size(), 1u);
  bool slash = false;
  for (const auto &r : roots) slash |= r.path == "/";
  EXPECT_TRUE(slash);

  const std::string mounts = root + "/mounts";
  // Only two of the six lines yield a volume: proc, tmpfs and the root are left out, and the
  // repeated /mnt/usb counts once. The file holds \040, octal for 32, a space.
  std::ofstream(mounts) << "proc /proc proc rw 0 0\n"
                           "/dev/sdb1 /media/me/My\\040Disk vfat rw 0 0\n"
                           "tmpfs /mnt/ram tmpfs rw 0 0\n"
                           "/dev/sdc1 /mnt/usb ext4 rw 0 0\n"
                           "/dev/sda1 / ext4 rw 0 0\n"
                           "/dev/sdc1 /mnt/usb ext4 rw 0 0\n";
  EXPECT_EQ(Qv_MountedVolumes(mounts.c_str()), (std::vector<std::string>{"/media/me/My Disk", "/mnt/usb"}));
  EXPECT_TRUE(Qv_MountedVolumes("/nonexistent/mounts").empty());
  // The root already ends in a slash, so no second one is put in.
  EXPECT_EQ(Qv_JoinPath("/", "usr"), "/usr");
  EXPECT_EQ(Qv_JoinPath("/home/me", "a b"), "/home/me/a b");
}

}  // namespace
