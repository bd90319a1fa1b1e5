// A user's file-size limit (ulimit -f) makes a save that outgrows it fail
// as a write error; the program lives on (SIGXFSZ would end it, and every
// unsaved picture with it) and the old file is untouched.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/wait_until.h"

#include "Vls/Files/imagefiles.h"
#include "Vls/lib/record/image.h"
#include "qvio/qvio_buffer.h"
#include "shell/startup.h"

namespace {

// The child's exit codes.
enum : int { kSavedQuietly = 0, kNoStart = 2, kNoImage = 3, kOldFileHarmed = 4 };

int SaveBeyondTheLimit(const std::string &target) {
  const rlimit small{16384, 16384};
  if (setrlimit(RLIMIT_FSIZE, &small) != 0 || !Qv_StartProgram()) return kNoStart;
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  if (!image || !Qv_AllocImage(image, 300, 300, 24, 0)) return kNoImage;
  std::string path = target;  // the save may change the name's extension in place
  Qv__SaveImage(image, path.data(), "PPM", 0, QVIO_LOAD_QUIET, QvTAG_Done);
  Qv_DisposeImageObject(image);
  Qv_StopProgram();
  std::ifstream kept(target, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  return bytes == "old" ? kSavedQuietly : kOldFileHarmed;
}

// The save runs in a process of its own, started afresh from this program
// with the target in kChildTarget: a fork of this process would carry the
// threads and locks that earlier tests left behind, and the thread checker
// refuses new threads after a fork of a threaded process.
constexpr const char *kChildTarget = "VC_FILE_SIZE_LIMIT_TARGET";

// Starts this test alone in a new process of this program; 0 when it could not.
pid_t StartChild(const std::string &target) {
  std::vector<std::string> env = {std::string(kChildTarget) + "=" + target};
  for (char **e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char *> envp;
  for (std::string &e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe", filter = "--gtest_filter=FileSizeLimit.*";
  char *argv[] = {self.data(), filter.data(), nullptr};
  pid_t child = 0;
  return posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()) == 0 ? child : 0;
}

TEST(FileSizeLimit, ASaveBeyondTheLimitFailsAndTheProgramLivesOn) {
  if (const char *target = std::getenv(kChildTarget)) _exit(SaveBeyondTheLimit(target));
  char pattern[] = "/tmp/qv-fsize-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string target = std::string(pattern) + "/picture.ppm";
  std::ofstream(target) << "old";
  const pid_t child = StartChild(target);
  ASSERT_GT(child, 0);
  int status = 0;
  const bool ended =
      testsupport::WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, std::chrono::seconds(120));
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  std::filesystem::remove_all(pattern);
  ASSERT_TRUE(ended) << "the save did not end";
  ASSERT_FALSE(WIFSIGNALED(status)) << "the program was ended by signal " << WTERMSIG(status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kSavedQuietly) << "2: no start, 3: no image, 4: the old file was harmed";
}

}  // namespace
