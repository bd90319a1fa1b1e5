// The single-instance hand-over socket and dropped files: both bring paths
// from outside; only well-formed requests of our own user get through, and
// every path reaches the application as its own copy.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "headless_fixture.h"
#include "support/wait_until.h"
#include "host/windows/windows_handover.h"
#include "host/windows/windows_private.h"

using namespace qvtest;

namespace {

std::mutex gReceivedLock;
std::vector<char *> gReceivedPaths;
std::vector<char *> gReceivedFolders;

void TakePath(char *path) {
  std::lock_guard lock(gReceivedLock);
  gReceivedPaths.push_back(path);
}
void TakeFolder(char *path) {
  std::lock_guard lock(gReceivedLock);
  gReceivedFolders.push_back(path);
}

std::vector<std::string> Received(std::vector<char *> &from) {
  std::lock_guard lock(gReceivedLock);
  std::vector<std::string> texts;
  for (char *path : from) {
    texts.push_back(path);
    std::free(path);
  }
  from.clear();
  return texts;
}

class HandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    // In /tmp itself rather than $TMPDIR, which may be a private folder
    // (pam_tmpdir, a home folder): the test of another user's peer needs a
    // socket that user can reach, so that only the peer check refuses it.
    char pattern[] = "/tmp/qv-handover-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    socket_ = (folder_ / "vellichrome.socket").string();
    QvWindowHooks hooks{};
    hooks.OpenPath = TakePath;
    hooks.OpenFolder = TakeFolder;
    Qv_SetWindowHooks(&hooks);
    ASSERT_TRUE(Qv_StartHandOverServer(socket_.c_str()));
  }
  void TearDown() override {
    Qv_StopHandOverServer();
    Qv_SetWindowHooks(nullptr);
    Received(gReceivedPaths);
    Received(gReceivedFolders);
    std::filesystem::remove_all(folder_);
  }

  // Sends raw bytes and returns the answer byte (0 when the server closed
  // without one).
  char SendRaw(const std::vector<uint8_t> &bytes) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_.c_str());
    char answer = 0;
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
      EXPECT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
      shutdown(fd, SHUT_WR);  // the server sees the end at once instead of waiting
      if (recv(fd, &answer, 1, 0) != 1) answer = 0;
    }
    close(fd);
    return answer;
  }

  std::filesystem::path folder_;
  std::string socket_;
};

TEST_F(HandOver, EachAcceptedRequestOwnsItsPath) {
  struct stat info;
  ASSERT_EQ(stat(socket_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(Qv_HandOverPathTo(socket_.c_str(), "/home/user/first.png"));
  EXPECT_TRUE(Qv_HandOverPathTo(socket_.c_str(), "/home/user/second image.tif"));
  std::vector<char *> raw;
  {
    std::lock_guard lock(gReceivedLock);
    raw = gReceivedPaths;
  }
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_NE(raw[0], raw[1]);  // two blocks, not one shared buffer
  EXPECT_EQ(Received(gReceivedPaths),
            (std::vector<std::string>{"/home/user/first.png", "/home/user/second image.tif"}));
}

TEST_F(HandOver, RelativePathsAreMadeAbsoluteByTheSender) {
  std::ofstream(folder_ / "picture.png") << "x";
  std::string previous = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
  EXPECT_TRUE(Qv_HandOverPathTo(socket_.c_str(), "picture.png"));
  std::filesystem::current_path(previous);
  auto paths = Received(gReceivedPaths);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0], std::filesystem::canonical(folder_ / "picture.png").string());
}

// A name that does not resolve is handed over all the same, made absolute
// as it stands: the running instance says what is wrong with it, where a
// second instance would have been started before.
TEST_F(HandOver, NamesThatDoNotResolveAreHandedOverToo) {
  std::string previous = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
  const std::string here = std::filesystem::current_path().string();
  EXPECT_TRUE(Qv_HandOverPathTo(socket_.c_str(), "missing.png"));
  EXPECT_TRUE(Qv_HandOverPathTo(socket_.c_str(), "no such folder/picture.tif"));
  std::filesystem::current_path(previous);
  EXPECT_EQ(Received(gReceivedPaths),
            (std::vector<std::string>{here + "/missing.png", here + "/no such folder/picture.tif"}));
}

TEST_F(HandOver, MalformedRequestsAreRefused) {
  const std::string good = "/tmp/a.png";
  auto record = [](const std::string &path) { return qv::handover::EncodeRequest(path); };
  std::vector<std::pair<const char *, std::vector<uint8_t>>> cases;
  auto badMagic = record(good);
  badMagic[0] = 'X';
  cases.push_back({"bad magic", badMagic});
  auto badTag = record(good);
  badTag[4] = 0x3D;
  cases.push_back({"other tag", badTag});
  auto zero = record(good);
  std::memset(zero.data() + 8, 0, 4);
  zero.resize(qv::handover::kHeaderBytes);
  cases.push_back({"empty path", zero});
  auto huge = record(good);
  huge[8] = 0x00, huge[9] = 0x10, huge[10] = 0, huge[11] = 0;  // 4096
  cases.push_back({"too long", huge});
  auto lying = record(good);
  lying[8] = uint8_t(good.size() + 5);  // says more than it sends
  cases.push_back({"cut short", lying});
  cases.push_back({"relative", record("tmp/a.png")});
  cases.push_back({"embedded NUL", record(std::string("/tmp/a\0b.png", 12))});
  auto trailing = record(good);
  trailing.push_back('!');
  cases.push_back({"trailing bytes", trailing});
  auto headerOnly = record(good);
  headerOnly.resize(6);
  cases.push_back({"cut in the header", headerOnly});
  for (const auto &[name, bytes] : cases) {
    EXPECT_EQ(SendRaw(bytes), 'N') << name;
  }
  EXPECT_TRUE(Received(gReceivedPaths).empty());
  EXPECT_EQ(SendRaw(record(good)), 'Y');  // the server still serves
  EXPECT_EQ(Received(gReceivedPaths), std::vector<std::string>{good});
}

// Clients that connect and send nothing, or trickle their bytes, neither
// hold the socket nor keep a valid request from its answer; they are
// dropped once their request is overdue.
TEST_F(HandOver, SlowAndSilentClientsDoNotHoldTheSocket) {
  auto connectTo = [this] {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_.c_str());
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    return fd;
  };
  std::vector<int> silent;
  for (int i = 0; i < 20; ++i) silent.push_back(connectTo());
  const int trickler = connectTo();
  std::atomic<bool> trickling{true};
  std::thread slow([&] {
    const std::vector<uint8_t> record = qv::handover::EncodeRequest("/tmp/slow.png");
    for (size_t i = 0; i < record.size() && trickling; ++i) {
      if (send(trickler, &record[i], 1, MSG_NOSIGNAL) != 1) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(Qv_HandOverPathTo(socket_.c_str(), "/tmp/valid.png"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  // The trickler is cut off when its time is up, well before its record is whole.
  char answer = 0;
  EXPECT_EQ(recv(trickler, &answer, 1, 0), 1);
  EXPECT_EQ(answer, 'N');
  trickling = false;
  slow.join();
  for (int fd : silent) {
    answer = 0;
    recv(fd, &answer, 1, 0);  // answered 'N' or closed, never left waiting
    EXPECT_NE(answer, 'Y');
    close(fd);
  }
  close(trickler);
  EXPECT_EQ(Received(gReceivedPaths), std::vector<std::string>{"/tmp/valid.png"});
}

// A burst of starts far beyond the connections the server kept open at
// once, with some senders slow between their connection and their request
// (a start that lost the processor): every request is answered 'Y' (no
// sender opens a second instance) and every path is opened exactly once.
TEST_F(HandOver, ABurstOfSendersIsServedInFull) {
  constexpr int kSenders = 200, kPathsEach = 5, kSlow = 24;
  auto pathOf = [](int sender, int i) {
    return "/tmp/burst/" + std::to_string(sender) + "-" + std::to_string(i) + ".png";
  };
  auto receivedCount = [] {
    std::lock_guard lock(gReceivedLock);
    return gReceivedPaths.size();
  };
  std::atomic<int> refused{0};
  std::vector<std::thread> senders;
  for (int sender = 0; sender < kSenders; ++sender) {
    senders.emplace_back([&, sender] {
      for (int i = 0; i < kPathsEach; ++i)
        if (!Qv_HandOverPathTo(socket_.c_str(), pathOf(sender, i).c_str())) ++refused;
    });
  }
  // In the middle of the burst, slow senders connect and send their
  // requests only once more others were taken after them than the server
  // once kept.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return receivedCount() >= 40; }, std::chrono::seconds(30)));
  std::vector<int> slow;
  for (int i = 0; i < kSlow; ++i) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_.c_str());
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    slow.push_back(fd);
  }
  // On a fast machine the burst may be over by now: then there is nothing
  // more to wait for.
  const size_t mark = std::min(receivedCount() + 20, size_t(kSenders * kPathsEach));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return receivedCount() >= mark; }, std::chrono::seconds(30)));
  for (int i = 0; i < kSlow; ++i) {
    const std::vector<uint8_t> record = qv::handover::EncodeRequest(pathOf(kSenders + i, 0));
    EXPECT_EQ(send(slow[i], record.data(), record.size(), MSG_NOSIGNAL), ssize_t(record.size()));
  }
  for (int i = 0; i < kSlow; ++i) {
    char answer = 0;
    EXPECT_EQ(recv(slow[i], &answer, 1, 0), 1) << "slow sender " << i;
    EXPECT_EQ(answer, 'Y') << "slow sender " << i;
    close(slow[i]);
  }
  for (std::thread &sender : senders) sender.join();
  EXPECT_EQ(refused.load(), 0) << "senders that would have started their own instance";
  const std::vector<std::string> received = Received(gReceivedPaths);
  std::multiset<std::string> opened(received.begin(), received.end());
  std::multiset<std::string> expected;
  for (int sender = 0; sender < kSenders; ++sender)
    for (int i = 0; i < kPathsEach; ++i) expected.insert(pathOf(sender, i));
  for (int i = 0; i < kSlow; ++i) expected.insert(pathOf(kSenders + i, 0));
  EXPECT_EQ(opened, expected);
}

TEST_F(HandOver, PeersOfAnotherUserAreRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "changing the user needs root";
  // The socket is opened up so that only the peer check stands in the way.
  chmod(socket_.c_str(), 0666);
  chmod(folder_.c_str(), 0755);
  const std::vector<uint8_t> request = qv::handover::EncodeRequest("/tmp/evil.png");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other user reaches the socket from inside its folder, entered
    // before the change: the folders above it (up to "/" itself, which a
    // made-up root may keep to its owner) need not let that user through.
    if (chdir(folder_.c_str()) != 0) _exit(3);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_.substr(socket_.rfind('/') + 1).c_str());
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) _exit(3);
    // The server may answer and close before reading anything.
    ssize_t sent = send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    (void)sent;
    char answer = 0;
    ssize_t got = recv(fd, &answer, 1, 0);
    _exit(got == 1 && answer == 'Y' ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: accepted, 2: no user change, 3: no connection";
  EXPECT_TRUE(Received(gReceivedPaths).empty());
}

// Sets DISPLAY for a scope.
class ScopedDisplay {
 public:
  explicit ScopedDisplay(const char *display) {
    if (const char *saved = std::getenv("DISPLAY")) saved_ = saved;
    Set(display);
  }
  ~ScopedDisplay() { saved_.empty() ? unsetenv("DISPLAY") : setenv("DISPLAY", saved_.c_str(), 1); }
  void Set(const char *display) { display ? setenv("DISPLAY", display, 1) : unsetenv("DISPLAY"); }

 private:
  std::string saved_;
};

// A private runtime folder for a test, restored afterwards.
class ScopedRuntimeFolder {
 public:
  ScopedRuntimeFolder() {
    char pattern[] = "/tmp/qv-runtime-XXXXXX";
    folder_ = mkdtemp(pattern) ? pattern : "";
    if (const char *saved = std::getenv("XDG_RUNTIME_DIR")) saved_ = saved;
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  }
  ~ScopedRuntimeFolder() {
    saved_.empty() ? unsetenv("XDG_RUNTIME_DIR") : setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    std::filesystem::remove_all(folder_);
  }
  const std::string &Folder() const { return folder_; }

 private:
  std::string folder_, saved_;
};

// Each X display has its own socket: the screen number and the local
// server's spellings do not make another display; another number or host
// does.
TEST(HandOverSocketPath, EachDisplayHasItsOwnSocket) {
  ScopedRuntimeFolder runtime;
  ScopedDisplay display(":1");
  const std::string first = Qv_HandOverSocketPath();
  ASSERT_FALSE(first.empty());
  for (const char *same : {":1.0", ":1.2", "unix:1", "localhost:1.0"}) {
    display.Set(same);
    EXPECT_EQ(Qv_HandOverSocketPath(), first) << same;
  }
  std::set<std::string> others{first};
  for (const char *other : {":2", ":10", "otherhost:1", "otherhost:2.0", "[::1]:1"}) {
    display.Set(other);
    const std::string path = Qv_HandOverSocketPath();
    EXPECT_TRUE(others.insert(path).second) << other << " shares " << path;
    EXPECT_EQ(path.rfind(runtime.Folder() + "/", 0), 0u) << path;
    EXPECT_EQ(path.find('/', runtime.Folder().size() + 1), std::string::npos) << path;
  }
  // A display name cannot make the path leave the folder or overflow the
  // socket address.
  display.Set(("../../" + std::string(300, 'x') + ":3").c_str());
  const std::string odd = Qv_HandOverSocketPath();
  EXPECT_EQ(odd.find('/', runtime.Folder().size() + 1), std::string::npos) << odd;
  EXPECT_LT(odd.size(), sizeof(sockaddr_un{}.sun_path));
}

// A second start on another display finds no instance to take its file and
// starts its own; on the same display it hands the file over.
TEST(HandOverSocketPath, AStartOnAnotherDisplayIsNotHandedOver) {
  ScopedRuntimeFolder runtime;
  ScopedDisplay display(":5");
  QvWindowHooks hooks{};
  hooks.OpenPath = TakePath;
  Qv_SetWindowHooks(&hooks);
  ASSERT_TRUE(Qv_StartHandOverServer(nullptr));
  display.Set(":6");
  EXPECT_FALSE(Qv_HandOverPath("/tmp/elsewhere.png"));
  display.Set(":5.0");
  EXPECT_TRUE(Qv_HandOverPath("/tmp/here.png"));
  Qv_StopHandOverServer();
  Qv_SetWindowHooks(nullptr);
  EXPECT_EQ(Received(gReceivedPaths), std::vector<std::string>{"/tmp/here.png"});
}

TEST(HandOverSocketPath, OnlyInAPrivateRuntimeFolder) {
  auto folder = std::filesystem::temp_directory_path() / ("qv-runtime-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const char *saved = std::getenv("XDG_RUNTIME_DIR");
  std::string keep = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  ScopedDisplay display(":7");
  chmod(folder.c_str(), 0700);
  EXPECT_EQ(Qv_HandOverSocketPath(), (folder / "vellichrome-7.socket").string());
  chmod(folder.c_str(), 0777);
  EXPECT_EQ(Qv_HandOverSocketPath(), "");
  // Without a runtime folder: a private folder of ours in the temporary
  // folder, made on first use, refused once it is open to others.
  unsetenv("XDG_RUNTIME_DIR");
  const char *savedTemporary = std::getenv("TMPDIR");
  std::string keepTemporary = savedTemporary ? savedTemporary : "";
  setenv("TMPDIR", folder.c_str(), 1);
  const auto own = folder / ("vellichrome-" + std::to_string(geteuid()));
  EXPECT_EQ(Qv_HandOverSocketPath(), (own / "vellichrome-7.socket").string());
  struct stat info;
  ASSERT_EQ(stat(own.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  chmod(own.c_str(), 0755);
  EXPECT_EQ(Qv_HandOverSocketPath(), "");
  std::filesystem::remove_all(own);
  std::filesystem::create_directory_symlink(folder, own);  // a link is no private folder
  EXPECT_EQ(Qv_HandOverSocketPath(), "");
  if (savedTemporary) setenv("TMPDIR", keepTemporary.c_str(), 1);
  else unsetenv("TMPDIR");
  if (saved) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
  std::filesystem::remove_all(folder);
}

TEST(DroppedFiles, OnlyLocalFileUrisBecomePaths) {
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  std::string list = "# a comment\r\n"
                     "file:///tmp/plain.png\r\n"
                     "file:///tmp/with%20space%2Bplus.jpg\r\n"
                     "file://localhost/tmp/local.tif\n"
                     "file://" + std::string(host) + "/tmp/named.png\n"
                     "file://elsewhere.example/tmp/remote.png\n"
                     "http://example.com/web.png\n"
                     "file:///tmp/nul%00byte.png\n"
                     "file:///tmp/bad%2escape%g1.png\n"
                     "file:relative.png\n"
                     "\n";
  EXPECT_EQ(qv::win::ParseUriList(list),
            (std::vector<std::string>{"/tmp/plain.png", "/tmp/with space+plus.jpg", "/tmp/local.tif",
                                      "/tmp/named.png"}));
}

TEST(DroppedFiles, FilesOpenAndOnlyALastFolderCounts) {
  auto folder = std::filesystem::temp_directory_path() / ("qv-drop-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "sub");
  std::ofstream(folder / "a.png") << "x";
  std::ofstream(folder / "b.png") << "x";
  QvWindowHooks hooks{};
  hooks.OpenPath = TakePath;
  hooks.OpenFolder = TakeFolder;
  Qv_SetWindowHooks(&hooks);
  const std::string base = "file://" + folder.string();
  Screen *screen = LockPubScreen(nullptr);
  // A folder that is not the last name is ignored.
  Qv_InjectScreenDrop(screen, (base + "/sub\r\n" + base + "/a.png\r\n" + base + "/missing.png\r\n").c_str());
  Qv_InjectScreenDrop(screen, (base + "/b.png\r\n" + base + "/sub\r\n").c_str());
  Qv_SyncScreen(screen);
  Qv_SetWindowHooks(nullptr);
  EXPECT_EQ(Received(gReceivedPaths), (std::vector<std::string>{(folder / "a.png").string(), (folder / "b.png").string()}));
  EXPECT_EQ(Received(gReceivedFolders), std::vector<std::string>{(folder / "sub").string()});
  std::filesystem::remove_all(folder);
}

}  // namespace
