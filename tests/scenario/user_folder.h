// A fresh per-user folder for one run of the program: its home and its
// XDG configuration, data, cache and runtime folders, all inside one
// private temporary folder that is removed at the end.
#pragma once

#include <string>

namespace scenario {

class UserFolder {
 public:
  UserFolder();
  ~UserFolder();
  UserFolder(const UserFolder &) = delete;
  UserFolder &operator=(const UserFolder &) = delete;

  bool Usable() const { return !root_.empty(); }
  // The home folder; every other folder lies inside it.
  const std::string &Root() const { return root_; }
  std::string Path(const std::string &name) const { return root_ + "/" + name; }
  std::string Config() const { return Path("config"); }
  std::string Data() const { return Path("data"); }
  std::string Cache() const { return Path("cache"); }
  std::string Runtime() const { return Path("runtime"); }
  // The program's preferences folder inside the configuration.
  std::string Prefs() const { return Config() + "/Ostrel/Vellichrome/Data/Prefs"; }

  // Accepts the licence agreement ahead of the start, with the tip of the
  // day off, as a user who has run the program before.
  void AgreeInAdvance() const;
  // Sets HOME and the XDG folders of this process to the folder's (for the
  // program's process, before it starts).
  void Enter() const;

 private:
  std::string root_;
};

}  // namespace scenario
