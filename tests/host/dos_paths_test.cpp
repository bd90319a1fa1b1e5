#include "host/dos/dos.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(AddPart, JoinsWithOneSeparator) {
  struct Case {
    const char *path, *name, *joined;
  } cases[] = {
      {"dir", "f", "dir/f"},
      {"dir/", "f", "dir/f"},
      {"", "f", "f"},
      {"/", "f", "/f"},
      {"a/b", "c/d", "a/b/c/d"},
      {"dir", "", "dir/"},
      {"Vellichrome:", "Data", "Vellichrome:Data"},
      {"/mnt/a:", "f", "/mnt/a:/f"},  // ':' after a '/' is a name character
      // '\' is an ordinary character of a Linux name, not a separator.
      {"dir\\", "f", "dir\\/f"},
  };
  for (const Case &c : cases) {
    char buffer[QvMAX_PATH];
    std::strcpy(buffer, c.path);
    EXPECT_EQ(AddPart(buffer, c.name, sizeof buffer), 1) << c.path << " + " << c.name;
    EXPECT_STREQ(buffer, c.joined) << c.path << " + " << c.name;
  }
}

TEST(AddPart, RefusesWhatDoesNotFitAndLeavesThePath) {
  char buffer[8];
  std::strcpy(buffer, "abc");
  // "abc/def" needs 7 characters and the zero: exactly 8 fits.
  EXPECT_EQ(AddPart(buffer, "def", sizeof buffer), 1);
  EXPECT_STREQ(buffer, "abc/def");
  std::strcpy(buffer, "abc");
  EXPECT_EQ(AddPart(buffer, "defg", sizeof buffer), 0);
  EXPECT_STREQ(buffer, "abc");

  // A full-size buffer: a path of 259 characters takes no more.
  char path[QvMAX_PATH];
  std::string long_name(QvMAX_PATH - 1, 'x');
  std::strcpy(path, long_name.c_str());
  EXPECT_EQ(AddPart(path, "y", sizeof path), 0);
  EXPECT_EQ(std::strlen(path), QvMAX_PATH - 1u);

  // A buffer without a zero inside its size is refused, not read past.
  char unterminated[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(AddPart(unterminated, "e", sizeof unterminated), 0);
}

TEST(FilePartAndPathPart, SplitAtTheLastSeparator) {
  struct Case {
    const char *path, *file, *folder;
  } cases[] = {
      {"dir/file", "file", "dir"},
      {"name", "name", ""},
      {"c:file", "file", "c:"},
      {"Vellichrome:Data/Libs/x.so", "x.so", "Vellichrome:Data/Libs"},
      {"/home/u/12:30.jpg", "12:30.jpg", "/home/u"},  // ':' after a '/' is a name character
      {"a/b\\c", "b\\c", "a"},
      {"/file", "file", "/"},
      {"dir/", "", "dir"},
      {"", "", ""},
  };
  for (const Case &c : cases) {
    EXPECT_STREQ(FilePart(c.path), c.file) << c.path;
    char copy[QvMAX_PATH];
    std::strcpy(copy, c.path);
    *PathPart(copy) = '\0';
    EXPECT_STREQ(copy, c.folder) << c.path;
  }
}

TEST(PlainRelativePath, StaysInsideItsFolder) {
  struct Case {
    const char *name;
    BOOL plain;
  } cases[] = {
      {"Images/a.ilbm", TRUE}, {"a..b", TRUE},     {"..a/b", TRUE},   {".hidden", TRUE},
      {"", FALSE},             {"/etc/passwd", FALSE}, {"..", FALSE}, {"a/../../b", FALSE},
      {"a/..", FALSE},
  };
  for (const Case &c : cases) EXPECT_EQ(Qv_IsPlainRelativePath(c.name), c.plain) << c.name;
  EXPECT_FALSE(Qv_IsPlainRelativePath(nullptr));
}
