/*
 * Makes a throwaway folder tree for one program run, points this process's environment at it and
 * deletes it with the object; an empty root_ marks a failed set-up.
 */
#include "user_folder.h"

#include <stdlib.h>

#include <filesystem>

#include "tests/support/agreement.h"

namespace scenario {

namespace fs = std::filesystem;

UserFolder::UserFolder() {
  std::string pattern = (fs::temp_directory_path() / "vc_scenario_XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern is a real path only after
  // success.
  if (!mkdtemp(pattern.data())) return;
  root_ = pattern;
  std::error_code failed;
  for (const std::string &folder : {Config(), Data(), Cache(), Runtime()}) fs::create_directories(folder, failed);
  fs::permissions(Runtime(), fs::perms::owner_all, failed);
  if (failed) {
    fs::remove_all(pattern, failed);
    // With root_ empty, Usable() is false and the destructor removes nothing.
    root_.clear();
  }
}

UserFolder::~UserFolder() {
  std::error_code ignored;
  if (!root_.empty()) fs::remove_all(root_, ignored);
}

void UserFolder::AgreeInAdvance() const { testsupport::AcceptAgreementIn(Config()); }

void UserFolder::Enter() const {
  setenv("HOME", root_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", Config().c_str(), 1);
  setenv("XDG_DATA_HOME", Data().c_str(), 1);
  setenv("XDG_CACHE_HOME", Cache().c_str(), 1);
  setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
}

}  // namespace scenario
