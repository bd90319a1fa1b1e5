/*
 * Checks where the host code places preferences, cache files and program data. The preference and
 * cache cases set HOME or the XDG variables, ask for a path and compare it inside a child process,
 * and the parent learns the outcome from the exit code. The data-folder cases set no variables and
 * run directly in the test process, against the data folder below the source folder that the build
 * recorded.
 */
#include "host/dos/dos.h"

#include "host/dos_test_folder.h"

#include <gtest/gtest.h>

#include "host/exec/buildinfo.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

// The application-data folder is computed once per process, so every case
// with its own environment runs in a child process (a death test) and
// reports through its exit code.
namespace {

// _Exit skips static destructors and exit handlers, so the child ends at once with exactly this
// code.
[[noreturn]] void ExitWith(bool ok) { std::_Exit(ok ? 0 : 1); }

// Null removes the variable while "" sets it to empty; the table below needs both.
void SetOrUnset(const char *name, const char *value) {
  if (value) setenv(name, value, 1);
  else unsetenv(name);
}

}  // namespace

// The result is a base folder, then Ostrel/Vellichrome/Data, then the name if there is one.
// XDG_CONFIG_HOME is the base when it is absolute; unset, empty or relative, it gives way to
// .config under HOME. A slash at the end of HOME is not doubled: "/home/u/" gives
// "/home/u/.config".
TEST(PrefsPath, FollowsXdgConfigHome) {
  struct Case {
    const char *home, *xdg, *name, *expected;
  } cases[] = {
      {"/home/u", nullptr, "Prefs/x.QvStr", "/home/u/.config/Ostrel/Vellichrome/Data/Prefs/x.QvStr"},
      {"/home/u/", "", nullptr, "/home/u/.config/Ostrel/Vellichrome/Data"},
      {"/home/u", "/cfg", "Palettes", "/cfg/Ostrel/Vellichrome/Data/Palettes"},
      {"/home/u", "relative", "a", "/home/u/.config/Ostrel/Vellichrome/Data/a"},  // a relative XDG value is ignored
      {nullptr, "/cfg", "a", "/cfg/Ostrel/Vellichrome/Data/a"},
  };
  for (const Case &c : cases) {
    // The empty pattern accepts any error output. Variables set inside the block do not reach the
    // parent or the next case.
    EXPECT_EXIT(
        {
          SetOrUnset("HOME", c.home);
          SetOrUnset("XDG_CONFIG_HOME", c.xdg);
          char out[QvMAX_PATH];
          bool ok = Qv_GetPrefsPath(c.name, out) == 1 && std::strcmp(out, c.expected) == 0;
          ExitWith(ok);
        },
        ::testing::ExitedWithCode(0), "")
        << c.expected;
  }
}

TEST(PrefsPath, NeverRelativeWithoutAHome) {
  // None of these is an absolute folder to build on. The buffer starts as "junk" to show that a
  // failure empties it.
  const char *homes[] = {nullptr, "", "relative/home"};
  for (const char *home : homes) {
    EXPECT_EXIT(
        {
          SetOrUnset("HOME", home);
          unsetenv("XDG_CONFIG_HOME");
          char out[QvMAX_PATH];
          std::strcpy(out, "junk");
          bool ok = Qv_GetPrefsPath("Prefs/x", out) == 0 && out[0] == '\0' && Qv_GetHomeDataPath() == nullptr;
          ExitWith(ok);
        },
        ::testing::ExitedWithCode(0), "")
        << (home ? home : "(unset)");
  }
}

TEST(PrefsPath, RefusesWhatDoesNotFit) {
  // The name alone has QvMAX_PATH characters, which leaves no room for the folder or the closing
  // zero.
  EXPECT_EXIT(
      {
        setenv("XDG_CONFIG_HOME", "/cfg", 1);
        std::string name(QvMAX_PATH, 'n');
        char out[QvMAX_PATH];
        ExitWith(Qv_GetPrefsPath(name.c_str(), out) == 0 && out[0] == '\0');
      },
      ::testing::ExitedWithCode(0), "");
}

using CachePath = ScratchFolder;

TEST_F(CachePath, MakesTheProductFolderUnderXdgCacheHome) {
  std::string root = root_;
  EXPECT_EXIT(
      {
        setenv("XDG_CACHE_HOME", root.c_str(), 1);
        char out[QvMAX_PATH];
        std::string expected = root + "/Ostrel/Vellichrome/ImageDatabase";
        ExitWith(Qv_GetCachePath("ImageDatabase", out) == 1 && expected == out &&
                 fs::is_directory(root + "/Ostrel/Vellichrome"));
      },
      ::testing::ExitedWithCode(0), "");
}

// A fresh account has no cache folder at all: it is made, with the folders
// above the product's, private to the user.
TEST_F(CachePath, MakesAMissingCacheFolderPrivately) {
  // The cache field is the folder expected below root_. In the first row the XDG value wins over
  // HOME; in the second, both "/h" and ".cache" are missing and have to be made.
  struct Case {
    const char *home, *xdg, *cache;
  } cases[] = {
      {"/home", "/not/yet", "/not/yet"},
      {"/h", nullptr, "/h/.cache"},
  };
  for (const Case &c : cases) {
    const std::string root = root_;
    EXPECT_EXIT(
        {
          setenv("HOME", (root + c.home).c_str(), 1);
          if (c.xdg) setenv("XDG_CACHE_HOME", (root + c.xdg).c_str(), 1);
          else unsetenv("XDG_CACHE_HOME");
          const std::string product = root + c.cache + "/Ostrel/Vellichrome";
          char out[QvMAX_PATH];
          const bool made = Qv_GetCachePath("DefaultFont", out) == 1 && product + "/DefaultFont" == out &&
                            fs::is_directory(product);
          const auto perms = fs::status(root + c.cache).permissions();
          ExitWith(made && (perms & (fs::perms::group_all | fs::perms::others_all)) == fs::perms::none);
        },
        ::testing::ExitedWithCode(0), "")
        << c.cache;
  }
}

TEST(DataPath, IsTheSourceTreesDataFolderInTheBuild) {
  const std::string data = std::string(Qv_BuildSourceFolder()) + "/data";
  // Stops on null, since the next line builds a std::string from the pointer.
  ASSERT_NE(Qv_GetProgramDataFolder(), nullptr);
  EXPECT_EQ(std::string(Qv_GetProgramDataFolder()), data);

  // A leading "Data" or "data" component is dropped, also after "Vellichrome:", and backslashes
  // become slashes. A name without that component goes below the data folder unchanged.
  struct Case {
    const char *name, *expected;
  } cases[] = {
      {"Data/QVIO", "/QVIO"},
      {"data/libs/x.so", "/libs/x.so"},
      {"Vellichrome:Data/Libs/VlQv.library", "/Libs/VlQv.library"},
      {"Data\\Lingua\\Vellichrome.etf", "/Lingua/Vellichrome.etf"},
      {"Database/x", "/Database/x"},  // only a whole "Data" component is the data folder
      {"Images/a.ilbm", "/Images/a.ilbm"},
      {"Data", ""},
  };
  for (const Case &c : cases) {
    char out[QvMAX_PATH];
    EXPECT_EQ(Qv_GetDataPath(c.name, out), 1u) << c.name;
    EXPECT_EQ(std::string(out), data + c.expected) << c.name;
  }
  char out[QvMAX_PATH];
  EXPECT_EQ(Qv_GetDataPath(nullptr, out), 1u);
  EXPECT_EQ(std::string(out), data);
}

TEST(DataPath, RefusesNamesThatLeaveTheDataFolder) {
  // A name may not climb out at any point: "Images/../../x" goes down one folder and up two, so it
  // ends beside the data folder.
  const char *names[] = {"Data/../../etc/passwd", "/etc/passwd", "..", "Images/../../x"};
  for (const char *name : names) {
    char out[QvMAX_PATH];
    std::strcpy(out, "junk");
    EXPECT_EQ(Qv_GetDataPath(name, out), 0u) << name;
    EXPECT_STREQ(out, "") << name;
  }
  std::string tooLong(QvMAX_PATH, 'x');
  char out[QvMAX_PATH];
  EXPECT_EQ(Qv_GetDataPath(tooLong.c_str(), out), 0u);
}
