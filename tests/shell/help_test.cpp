// The help commands open our own pages (and the tutorials address, when one
// is set up) through the desktop's opener, given as one argument each; with
// no browser to show them the user is told.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "shell/help.h"

namespace {

TEST(Help, EachCommandOpensItsPageThroughTheOpener) {
  // A stand-in opener first on the path records its arguments.
  char folder[] = "/tmp/vc_help_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string opener = std::string(folder) + "/xdg-open", record = std::string(folder) + "/argv";
  std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >> '" << record << "'\n";
  ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
  const std::string path = std::string(folder) + ":" + (getenv("PATH") ? getenv("PATH") : "");
  setenv("PATH", path.c_str(), 1);

  struct Case {
    ULONG command;
    const char *ending;  // of what the opener is given; null: nothing opens
  };
  const Case cases[] = {{Qv_HelpQuickTour, "/Help/QuickTour.html"}, {Qv_HelpContents, "/Help/Contents.html"},
                        {Qv_HelpIndex, "/Help/Index.html"},         {Qv_HelpSearch, "/Help/Search.html"},
                        {Qv_HelpTutorials, nullptr}, {127, nullptr}};
  std::string expected;
  for (const Case &c : cases) {
    const std::string target = Qv__HelpTarget(c.command);
    if (!c.ending) {
      EXPECT_EQ(target, "") << c.command;
    } else {
      EXPECT_TRUE(target.ends_with(c.ending)) << target;
      expected += target + "\n";
    }
    testing::internal::CaptureStderr();
    Qv__ShowHelp("ignored", c.command);
    const std::string told = testing::internal::GetCapturedStderr();
    if (c.command == Qv_HelpTutorials) {
      EXPECT_NE(told.find("not available"), std::string::npos) << "no tutorials page is set up: " << told;
    }
  }
  std::ifstream in(record);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, expected) << "one argument per call, nothing for other commands";
}

// The opener fails as xdg-open does on a machine without a browser: the
// user learns that no browser could show the page, and which page it was.
TEST(Help, WithoutABrowserTheUserIsTold) {
  char folder[] = "/tmp/vc_help_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string opener = std::string(folder) + "/xdg-open";
  std::ofstream(opener) << "#!/bin/sh\nexit 3\n";
  ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (std::string(folder) + ":" + oldPath).c_str(), 1);
  testing::internal::CaptureStderr();
  Qv__ShowHelp(nullptr, Qv_HelpContents);
  const std::string told = testing::internal::GetCapturedStderr();
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_NE(told.find("No web browser could be started"), std::string::npos) << told;
  EXPECT_NE(told.find("/Help/Contents.html"), std::string::npos) << told;
  unlink(opener.c_str());
  rmdir(folder);
}

TEST(Help, TheTutorialsAddressIsAWebAddressFromTheSettings) {
  char folder[] = "/tmp/vc_help_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string settings = std::string(folder) + "/Help.txt";
  struct Case {
    const char *text, *address;
  } cases[] = {
      {"Tutorials: https://www.example.org/t.html\n", "https://www.example.org/t.html"},
      {"# none\nTutorials:\thttp://example.org/ \r\n", "http://example.org/"},
      {"Tutorials: -new-window\n", ""},
      {"Tutorials: /usr/bin/xterm\n", ""},
      {"Tutorials: https://\n", ""},
      {"Tutorials: https://a b\n", ""},
      {"", ""},
  };
  for (const Case &c : cases) {
    std::ofstream(settings) << c.text;
    EXPECT_EQ(Qv__ReadTutorialsAddress(settings.c_str()), c.address) << c.text;
  }
  unlink(settings.c_str());
  EXPECT_EQ(Qv__ReadTutorialsAddress(settings.c_str()), "") << "no file";
  rmdir(folder);
}

}  // namespace
