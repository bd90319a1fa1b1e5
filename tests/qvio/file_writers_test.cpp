// Every kind of file the program writes is replaced whole: a writer killed
// at any point, or stopped by a full disk, leaves the old file as it was and
// nothing visible beside it; the next save leaves the new file whole and
// nothing else, also not what a killed save left hidden.
//
// A writer is killed at a chosen byte by a file-size limit (SIGXFSZ kills a
// process that writes past it); with the signal ignored, the same limit is
// a disk that is full at that byte. Each writer runs in a child process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Qv/StoredText.h"
#include "Qv/main.h"
#include "Vls/PlugIns/ColourSwatches.h"
#include "modes/PosterizeMode.h"
#include "modes/mtrx.h"
#include "qvio/iptc.h"
#include "qvio/native_testutil.h"
#include "shell/ftpprofile.h"
#include "support/wait_until.h"

namespace {

namespace fs = std::filesystem;

std::string FileBytes(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every name in the folder, hidden ones too.
std::set<std::string> Names(const fs::path &folder) {
  std::set<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

std::set<std::string> VisibleNames(const fs::path &folder) {
  std::set<std::string> names;
  for (const std::string &name : Names(folder))
    if (name[0] != '.') names.insert(name);
  return names;
}

enum class Ending { Killed, Failed, Written, Hung };

// Runs the writer in a child limited to `limit` bytes per file; with
// `fullDisk` a write past the limit fails instead of killing the child.
Ending RunLimited(const std::function<bool()> &write, rlim_t limit, bool fullDisk) {
  const pid_t child = fork();
  if (child < 0) return Ending::Hung;
  if (child == 0) {
    signal(SIGXFSZ, fullDisk ? SIG_IGN : SIG_DFL);
    const rlimit small{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(3);
    _exit(write() ? 0 : 1);
  }
  int status = 0;
  const bool ended = testsupport::WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; },
                                            std::chrono::seconds(60));
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return Ending::Hung;
  }
  if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGXFSZ ? Ending::Killed : Ending::Hung;
  return WEXITSTATUS(status) == 0 ? Ending::Written : WEXITSTATUS(status) == 1 ? Ending::Failed : Ending::Hung;
}

// A kind of file: its name and its writer, which writes the old contents
// (false) or the new ones (true) to the path.
struct Kind {
  const char *what;
  const char *name;
  std::function<bool(const std::string &path, bool fresh)> write;
};

class FileWriters : public nativetest::NativeFixture {
 protected:
  void SetUp() override {
    nativetest::NativeFixture::SetUp();
    for (bool fresh : {false, true}) {
      scenes_[fresh] = nativetest::BuildScene(false, fresh ? 120 : 12, fresh ? 90 : 9);
      ASSERT_TRUE(scenes_[fresh].image);
    }
  }
  void TearDown() override {
    for (nativetest::Scene &scene : scenes_) nativetest::DisposeScene(scene);
    nativetest::NativeFixture::TearDown();
  }

  std::vector<Kind> Kinds() {
    std::vector<Kind> kinds;
    kinds.push_back({"native", "picture.vls", [this](const std::string &path, bool fresh) {
                       return nativetest::SaveNative(scenes_[fresh].image, path) == QVIO_OK;
                     }});
    // Histories, preferences, the panel layout and media presets are all
    // stored-object text of their objects.
    kinds.push_back({"stored-object text", "Settings.QvStr", [](const std::string &path, bool fresh) {
                       const ULONG object = Qv_CreateObject("PosterizeMode");
                       Qv_DoMethod(object, Qv_SetPosterizeShift, fresh ? 6 : 2);
                       const ULONG stored = Qv_StoreObjectToDisk(object, path.c_str(), 0);
                       Qv_DisposeObject(object);
                       return stored == 1;
                     }});
    kinds.push_back({"palette", "Default.rgb32f", [](const std::string &path, bool fresh) {
                       const ULONG slots = fresh ? 2000 : 10;
                       std::vector<float> red(slots, 0.25f), green(slots, 0.5f), blue(slots, fresh ? 1.0f : 0.0f);
                       return Qv__SaveSwatchFile(path.c_str(), slots, red.data(), green.data(), blue.data());
                     }});
    kinds.push_back({"FTP profile", "Studio", [](const std::string &path, bool fresh) {
                       FTPProfileRecord record{};
                       std::strcpy(record.ServerName, fresh ? "ftp.example.org" : "old.example.org");
                       std::strcpy(record.UserName, "painter");
                       return Qv__SaveFTPProfile(&record, path.c_str()) == 1;
                     }});
    kinds.push_back({"matrix", "Sharpen.mtrx", [](const std::string &path, bool fresh) {
                       qv::modes::ConvolveMatrix m;
                       m.size = fresh ? 5 : 3;
                       for (LONG r = 0; r < m.size; ++r)
                         for (LONG c = 0; c < m.size; ++c) m.e[r][c] = WORD(r * 10 - c);
                       return qv::modes::SaveMtrxFile(path.c_str(), m);
                     }});
    kinds.push_back({"IPTC", "caption.iptc", [](const std::string &path, bool fresh) {
                       IPTCInfo *info = QVIO_AllocIPTC();
                       std::strcpy(info->object_name, "harbour");
                       std::memset(info->caption, 'c', fresh ? 1500 : 20);
                       const ULONG written = Qv_WriteIPTCInfoToFile(path.c_str(), info);
                       QVIO_FreeIPTC(info);
                       return written == 1;
                     }});
    return kinds;
  }

  nativetest::Scene scenes_[2];
};

TEST_F(FileWriters, KilledOrFullDiskWritersLeaveTheOldFileWholeAndNothingBeside) {
  for (const Kind &kind : Kinds()) {
    SCOPED_TRACE(kind.what);
    const fs::path folder = fs::path(dir_) / kind.name;
    const fs::path sample = fs::path(dir_) / (std::string(kind.name) + "-new");
    fs::create_directories(folder);
    fs::create_directories(sample);
    const fs::path target = folder / kind.name;
    ASSERT_TRUE(kind.write(target.string(), false));
    ASSERT_TRUE(kind.write((sample / kind.name).string(), true));
    const std::string old = FileBytes(target), fresh = FileBytes(sample / kind.name);
    ASSERT_NE(old, fresh);
    ASSERT_GT(fresh.size(), 8u);
    const std::set<std::string> alone{kind.name};

    // Killed at points spread over the new file.
    const size_t n = fresh.size();
    for (size_t at : std::set<size_t>{0, 1, n / 4, n / 2, n - 1}) {
      EXPECT_EQ(RunLimited([&] { return kind.write(target.string(), true); }, at, false), Ending::Killed) << at;
      EXPECT_EQ(FileBytes(target), old) << "killed at byte " << at;
      EXPECT_EQ(VisibleNames(folder), alone) << "killed at byte " << at;
    }
    // A disk full half way: the save fails and cleans up after itself.
    EXPECT_EQ(RunLimited([&] { return kind.write(target.string(), true); }, n / 2, true), Ending::Failed);
    EXPECT_EQ(FileBytes(target), old) << "full disk";
    EXPECT_EQ(VisibleNames(folder), alone) << "full disk";

    // The next save: the new file whole, and what the killed ones left gone.
    ASSERT_TRUE(kind.write(target.string(), true));
    EXPECT_EQ(FileBytes(target), fresh);
    EXPECT_EQ(Names(folder), alone);
  }
}

}  // namespace
