// The texture panel: only subfolders of the texture folder are listed,
// "Paper" is chosen first, and a texture path never leaves the folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Qv/FileRequester.h"
#include "Qv/LinkedList.h"
#include "Qv/PopUpList.h"
#include "Vls/PlugIns/TexturePlugin.h"
#include "tests/shell/shell_testutil.h"

namespace {

namespace fs = std::filesystem;

TEST(TexturePath, StaysInsideTheTextureFolder) {
  const fs::path base = fs::temp_directory_path() / ("vc_textures_" + std::to_string(getpid()));
  fs::create_directories(base / "Textures" / "Paper");
  fs::create_directories(base / "Elsewhere");
  fs::create_directories(base / "TexturesToo");
  fs::create_symlink(base / "Elsewhere", base / "Textures" / "Link");
  const std::string root = (base / "Textures").string();
  struct Case {
    std::string drawer, file;
    bool accepted;
  } cases[] = {
      {root + "/Paper", "Canvas.pgm", true},
      {root, "Top.pgm", true},
      {root + "/Paper/..", "Top.pgm", true},
      {root + "/Paper/../..", "x.pgm", false},
      {(base / "TexturesToo").string(), "x.pgm", false},  // a sibling sharing the name's start
      {root + "/Link", "x.pgm", false},                    // a link out of the folder
      {root + "/Paper", "../x.pgm", false},
      {root + "/Paper", "..", false},
      {root + "/Paper", "", false},
      {root + "/Missing", "x.pgm", false},
  };
  for (const Case &c : cases) {
    const std::string path = Qv__TexturePathInside(root.c_str(), c.drawer.c_str(), c.file.c_str());
    EXPECT_EQ(!path.empty(), c.accepted) << c.drawer << " + " << c.file << " -> " << path;
    if (c.accepted) {
      EXPECT_EQ(fs::path(path).filename(), c.file);
    }
  }
  fs::remove_all(base);
}

class TexturePanelTest : public shelltest::ProgramFixture {};

TEST_F(TexturePanelTest, ListsTheSubfoldersAndOpensOnPaper) {
  const ULONG panel = Qv_CreateObject("TexturePlugin");
  ASSERT_NE(panel, 0u);
  const ULONG folders = Qv_GetTextureFolderList(panel), browser = Qv_GetTextureBrowser(panel);
  ASSERT_TRUE(folders && browser);
  std::vector<std::string> labels;
  for (ULONG m = ULONG(Qv_DoMethod(folders, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(folders, Qv_GetNextItem, m)))
    labels.push_back(Qv_WordToPtr<const char>(Qv_DoMethod(m, Qv_GetLabel)));
  // The shipped folder holds the Paper tiles and the script that made them.
  EXPECT_EQ(labels, std::vector<std::string>{"Paper"});
  const ULONG active = ULONG(Qv_DoMethod(folders, Qv_GetPopUpListActive));
  ASSERT_NE(active, 0u);
  EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(active, Qv_GetLabel)), "Paper");
  const std::string drawer = Qv_WordToPtr<const char>(Qv_DoMethod(browser, Qv_GetFileRequesterDrawer));
  EXPECT_EQ(fs::path(drawer).filename(), "Paper");
  EXPECT_EQ(fs::path(drawer).parent_path().filename(), "Textures");
  // A name from a drawer outside the folder is refused.
  Qv_DoMethod(browser, Qv_SetFileRequesterDrawer, "/tmp");
  EXPECT_EQ(Qv_DoMethod(panel, Qv_SetLayerTexture, "x.pgm"), 0u);
  Qv_DisposeObject(panel);
}

}  // namespace
