// The help commands open our own pages (and the tutorials address) through
// the desktop's opener, given as one argument each.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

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
                        {Qv_HelpTutorials, "/Tutorials/Tutorials.html"}, {127, nullptr}};
  std::string expected;
  for (const Case &c : cases) {
    const std::string target = Qv__HelpTarget(c.command);
    if (!c.ending) {
      EXPECT_EQ(target, "") << c.command;
    } else {
      EXPECT_TRUE(target.ends_with(c.ending)) << target;
      expected += target + "\n";
    }
    Qv__ShowHelp("ignored", c.command);
  }
  std::ifstream in(record);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, expected) << "one argument per call, nothing for other commands";
}

}  // namespace
