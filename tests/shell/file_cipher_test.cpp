// The file cipher: which bytes of a file are scrambled for each length, that
// unscrambling gives the plain bytes back (also after scrambling twice), and
// that a write that fails or is killed part-way leaves the original whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "shell/FileCipher.h"
#include "support/file_testutil.h"

namespace {

namespace fs = std::filesystem;

class FileCipherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vc_cipher_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    file = folder + "/picture.bin";
  }
  void TearDown() override { fs::remove_all(folder); }

  // Random bytes, with the first two 16-byte blocks equal so that the
  // block-by-block (codebook) mode shows.
  static std::string PlainBytes(size_t length) {
    std::mt19937 random(static_cast<unsigned>(length));
    std::string bytes(length, '\0');
    for (char &c : bytes) c = static_cast<char>(random());
    if (length >= 32) bytes.replace(16, 16, bytes.substr(0, 16));
    return bytes;
  }
  size_t FilesInFolder() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }

  std::string folder, file;
};

TEST_F(FileCipherTest, ScramblesWholeBlocksBeforeTheLast512BytesAndUnscramblesThem) {
  const struct {
    size_t length;
    size_t scrambled;  // 16 x floor((N - 512) / 16), 0 below 512
  } cases[] = {{0, 0}, {511, 0}, {512, 0}, {527, 0}, {528, 16}, {1000, 480}, {4096 + 7, 3584}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.length);
    const std::string plain = PlainBytes(c.length);
    testfiles::WriteBytes(file, plain);
    EXPECT_EQ(Qv_CipherPartLength(c.length), c.scrambled);

    ASSERT_EQ(Qv_EncryptFile(file.c_str()), 1u);
    const std::string scrambled = testfiles::ReadBytes(file);
    ASSERT_EQ(scrambled.size(), plain.size());
    EXPECT_EQ(scrambled.substr(c.scrambled), plain.substr(c.scrambled)) << "the tail stays in the clear";
    for (size_t block = 0; block < c.scrambled; block += 16) {
      EXPECT_NE(scrambled.substr(block, 16), plain.substr(block, 16)) << "block at " << block;
    }
    if (c.scrambled >= 32) {
      EXPECT_EQ(scrambled.substr(0, 16), scrambled.substr(16, 16)) << "blocks on their own";
    }

    ASSERT_EQ(Qv_DecryptFile(file.c_str()), 1u);
    EXPECT_EQ(testfiles::ReadBytes(file), plain);
    EXPECT_EQ(FilesInFolder(), 1u) << "no file is left beside it";
  }
}

TEST_F(FileCipherTest, TwiceScrambledComesBackAfterTwoUnscramblings) {
  const std::string plain = PlainBytes(1000);
  testfiles::WriteBytes(file, plain);
  ASSERT_EQ(Qv_EncryptFile(file.c_str()), 1u);
  const std::string once = testfiles::ReadBytes(file);
  ASSERT_EQ(Qv_EncryptFile(file.c_str()), 1u);
  EXPECT_NE(testfiles::ReadBytes(file), once);
  ASSERT_EQ(Qv_DecryptFile(file.c_str()), 1u);
  EXPECT_EQ(testfiles::ReadBytes(file), once);
  ASSERT_EQ(Qv_ExportDecryptFile(file.c_str()), 1u);
  EXPECT_EQ(testfiles::ReadBytes(file), plain);
}

TEST_F(FileCipherTest, MissingFileOrFailedWriteLeavesEverythingAsItWas) {
  EXPECT_EQ(Qv_EncryptFile((folder + "/missing").c_str()), 0u);
  EXPECT_EQ(Qv_DecryptFile(folder.c_str()), 0u) << "a folder is no file";
  EXPECT_EQ(Qv_EncryptFile(nullptr), 0u);

  // A file-size limit below the file's size makes the new file's write
  // fail part-way (also for root, whom permissions do not stop).
  const std::string plain = PlainBytes(1000);
  for (auto transform : {&Qv_EncryptFile, &Qv_DecryptFile}) {
    SCOPED_TRACE(transform == &Qv_EncryptFile ? "scrambling" : "unscrambling");
    testfiles::WriteBytes(file, plain);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 600;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ULONG result = transform(file.c_str());
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(testfiles::ReadBytes(file), plain);
    EXPECT_EQ(FilesInFolder(), 1u) << "the half-written file is removed";
  }
}

// "-decrypt" killed while it writes (here by the file-size limit's signal,
// part-way through the new contents) leaves the old file whole; what it
// had written goes at the next rewrite of that file.
TEST_F(FileCipherTest, UnscramblingKilledPartWayLeavesTheOldFileWhole) {
  const std::string scrambled = PlainBytes(4096);
  testfiles::WriteBytes(file, scrambled);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit noCore{0, 0}, small{2000, 2000};
    setrlimit(RLIMIT_CORE, &noCore);
    setrlimit(RLIMIT_FSIZE, &small);
    signal(SIGXFSZ, SIG_DFL);
    Qv_DecryptFile(file.c_str());
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
  EXPECT_EQ(testfiles::ReadBytes(file), scrambled);
  size_t shown = 0;
  for (const auto &entry : fs::directory_iterator(folder)) shown += entry.path().filename().string()[0] != '.';
  EXPECT_EQ(shown, 1u) << "no half-written file in the user's view";
  ASSERT_EQ(Qv_DecryptFile(file.c_str()), 1u);
  EXPECT_EQ(FilesInFolder(), 1u) << "the killed write's file is gone";
}

}  // namespace
