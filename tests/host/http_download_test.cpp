// HTTP download against a small server on 127.0.0.1 that this test runs:
// a whole body, an error status, a password asked for and given, a body cut
// off before its announced length, a cancel, and what goes to the logs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dos_test_folder.h"
#include "host/dos/curlcalls.h"
#include "host/dos/httpdownload.h"
#include "tests/support/linked_libraries.h"
#include "tests/support/loopback_http.h"

namespace {

const std::string kBody = "Vellichrome update 6.178\n";
const std::string kSecret = "installer bytes";
// "Basic " + base64("anna:s3cret-word")
const char kAuthorization[] = "Authorization: Basic YW5uYTpzM2NyZXQtd29yZA==";

// Answers by path.
class TinyServer {
 public:
  TinyServer() : server_([](int fd, const std::string &request, const std::atomic<bool> &stop) {
    Answer(fd, request, stop);
  }) {}
  const std::string &host() const { return server_.host(); }
  int requests() const { return server_.requests(); }

 private:
  using Server = testhttp::LoopbackServer;
  static void Answer(int fd, const std::string &request, const std::atomic<bool> &stop) {
    const std::string path = Server::PathOf(request);
    if (path == "/update.txt") {
      Server::Send(fd, Server::Head(200, "OK", kBody.size()) + kBody);
    } else if (path == "/secret.bin") {
      if (request.find(kAuthorization) != std::string::npos) {
        Server::Send(fd, Server::Head(200, "OK", kSecret.size()) + kSecret);
      } else {
        Server::Send(fd, Server::Head(401, "Unauthorized", 6, "WWW-Authenticate: Basic realm=\"Updates\"\r\n") +
                             "denied");
      }
    } else if (path == "/cut.bin") {
      Server::Send(fd, Server::Head(200, "OK", 1000) + std::string(100, 'x'));  // then the connection ends
    } else if (path == "/big.bin") {
      Server::Send(fd, Server::Head(200, "OK", 400000));
      const std::string chunk(4000, 'b');
      for (int i = 0; i < 100 && !stop; ++i) {
        if (send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    } else {
      Server::Send(fd, Server::Head(404, "Not Found", 9) + "not here\n");
    }
  }
  Server server_;
};

// What the progress hooks saw, and the answers they give.
struct Seen {
  std::vector<std::string> texts;
  LONG last_done = -1, last_total = -1;
  LONG stop_after = -1;  // bytes after which the display answers 0; -1 never
  int asked = 0;
  bool give_password = false;
};
Seen g_seen;
Qv_ProgressDisplay *const kDisplay = reinterpret_cast<Qv_ProgressDisplay *>(0x1000);

Qv_ProgressDisplay *Begin(CONST_STRPTR title, CONST_STRPTR text) {
  g_seen.texts.push_back(std::string(title) + "|" + text);
  return kDisplay;
}
LONG Set(Qv_ProgressDisplay *, LONG done, LONG total) {
  g_seen.last_done = done;
  g_seen.last_total = total;
  return g_seen.stop_after >= 0 && done >= g_seen.stop_after ? 0 : 1;
}
void End(Qv_ProgressDisplay *display) { g_seen.texts.push_back(display == kDisplay ? "end" : "end?"); }
LONG Ask(CONST_STRPTR, CONST_STRPTR realm, char *user, ULONG userSize, char *password, ULONG passwordSize) {
  ++g_seen.asked;
  EXPECT_STREQ(realm, "Updates");
  if (!g_seen.give_password) return 0;
  std::snprintf(user, userSize, "anna");
  std::snprintf(password, passwordSize, "s3cret-word");
  return 1;
}

class DownloadTest : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    g_seen = Seen{};
    const QvDownloadHooks hooks{Begin, Set, End, Ask};
    Qv_SetDownloadHooks(&hooks);
  }
  void TearDown() override {
    Qv_SetDownloadHooks(nullptr);
    ScratchFolder::TearDown();
  }

  std::string Target(const char *name) const { return Path(name); }
  static std::string Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // Files left in the folder (a failed download leaves no hidden file).
  size_t FileCount() const {
    size_t count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(root_)) ++count;
    return count;
  }

  TinyServer server;
};

TEST_F(DownloadTest, AnswersOfTheServerDecideTheResult) {
  struct Case {
    const char *path;
    bool give_password;
    LONG expected;
    std::string body;   // the file afterwards; "<missing>" when none
    int asked;
  };
  const Case cases[] = {
      {"/update.txt", false, 1, kBody, 0},
      {"/missing.txt", false, 0, "<missing>", 0},
      {"/secret.bin", true, 1, kSecret, 1},   // asked, given, sent again
      {"/secret.bin", false, 0, "<missing>", 1},
      {"/cut.bin", false, 0, "<missing>", 0},  // 100 of 1000 bytes
  };
  for (const Case &c : cases) {
    g_seen = Seen{};
    g_seen.give_password = c.give_password;
    const std::string target = Target("download.bin");
    std::remove(target.c_str());
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(http_download_file(server.host().c_str(), c.path, target.c_str(), "", 0), c.expected) << c.path;
    const std::string log = testing::internal::GetCapturedStdout();
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Read(target), c.body) << c.path;
    EXPECT_EQ(g_seen.asked, c.asked) << c.path;
    EXPECT_EQ(FileCount(), c.expected ? 1u : 0u) << c.path;
    EXPECT_EQ(diagnostics.empty(), c.expected == 1) << c.path << ": " << diagnostics;
    // The password goes to the server only, never to a log.
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
    EXPECT_EQ(diagnostics.find("s3cret"), std::string::npos);
    EXPECT_EQ(log.find("YW5uYTpz"), std::string::npos);
    // Without an expected length there is no display.
    EXPECT_TRUE(g_seen.texts.empty()) << c.path;
  }
}

TEST_F(DownloadTest, AFailedDownloadKeepsTheFileItWouldHaveReplaced) {
  const std::string target = Target("keep.txt");
  { std::ofstream(target) << "the user's own file"; }
  testing::internal::CaptureStderr();
  EXPECT_EQ(http_download_file(server.host().c_str(), "/cut.bin", target.c_str(), nullptr, 0), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Read(target), "the user's own file");
  EXPECT_EQ(http_download_file(server.host().c_str(), "/update.txt", target.c_str(), nullptr, 0), 1);
  EXPECT_EQ(Read(target), kBody);
}

TEST_F(DownloadTest, ProgressIsShownAndCancelStops) {
  struct Case {
    LONG expected_length;
    LONG stop_after;
    LONG expected;
    const char *text;
  };
  const Case cases[] = {
      {1000, -1, 1, "Downloading|Downloading 1KB file from "},
      {400000, 20000, 0, "Downloading|Downloading 390KB file from "},
      {300, -1, 1, "Downloading|Downloading 1KB file from "},  // under 1 KB shows 1 KB
  };
  for (const Case &c : cases) {
    g_seen = Seen{};
    g_seen.stop_after = c.stop_after;
    const char *path = c.stop_after >= 0 ? "/big.bin" : "/update.txt";
    const std::string target = Target("progress.bin");
    testing::internal::CaptureStderr();
    EXPECT_EQ(http_download_file(server.host().c_str(), path, target.c_str(), "", c.expected_length), c.expected);
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    ASSERT_EQ(g_seen.texts.size(), 2u);
    EXPECT_EQ(g_seen.texts[0], c.text + server.host());
    EXPECT_EQ(g_seen.texts[1], "end");  // closed on every way out
    EXPECT_EQ(g_seen.last_total, c.expected_length);
    if (c.expected) {
      EXPECT_EQ(g_seen.last_done, LONG(kBody.size()));
    } else {
      EXPECT_GE(g_seen.last_done, c.stop_after);
      EXPECT_LT(g_seen.last_done, 400000);
      EXPECT_NE(diagnostics.find("cancelled"), std::string::npos);
    }
  }
}

TEST_F(DownloadTest, WithoutAFileHeadersAndBodyGoToTheLog) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(http_download_file(server.host().c_str(), "/update.txt", "", "", 0), 1);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(log.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << log;
  const size_t body = log.find("\r\n\r\n");
  ASSERT_NE(body, std::string::npos);
  EXPECT_NE(log.find(kBody, body), std::string::npos);
}

TEST_F(DownloadTest, AddressesThatCouldChangeTheRequestAreRefused) {
  const struct {
    const char *host, *path;
  } cases[] = {{"user@evil.example", "/x"}, {"127.0.0.1/other", "/x"}, {"", "/x"},
               {"127.0.0.1", "x"},           {"127.0.0.1", "/a b"},    {"127.0.0.1", nullptr}};
  for (const auto &c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(http_download_file(c.host, c.path, "", "", 0), 0) << c.host;
    testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(server.requests(), 0);
}

TEST(DownloadErrors, ReportNamesTheOperationAndTheMessage) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(report_internet_error(7, "InternetConnect"), 1u);
  EXPECT_EQ(report_internet_error(100000, "InternetReadFile"), 0u);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("InternetConnect error code: 7\nMessage: "), std::string::npos) << said;
  EXPECT_NE(said.find("Unable to get Internet error. Error code: 100000"), std::string::npos) << said;
}

TEST(DownloadLibrary, IsLoadedOnFirstUseAndAMissingOneIsNamed) {
  // libcurl and what it needs are mapped on the first download, not at
  // start: no object of the process asks the loader for it.
  EXPECT_EQ(testsupport::ObjectNeeding("libcurl"), "") << "links libcurl at start";

  QvCurlCalls calls{};
  std::string error;
  EXPECT_FALSE(Qv_LoadCurlCalls("libcurl-missing.so.4", &calls, &error));
  EXPECT_NE(error.find("libcurl-missing.so.4"), std::string::npos) << error;
  EXPECT_EQ(calls.easy_init, nullptr);

  ASSERT_NE(Qv_CurlCalls(&error), nullptr) << error;
  EXPECT_STREQ(Qv_CurlCalls(nullptr)->easy_strerror(CURLE_OK), "No error");
}

}  // namespace
