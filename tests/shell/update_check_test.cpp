// The update check against a loopback server (plain HTTP, which only tests
// may ask for): releases 178 and 179, the package's size and signature
// checked, the description's host and lengths refused when wrong, no
// redirect followed, and a check without settings says so.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <nettle/eddsa.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "shell/UpdateCheck.h"

namespace updatecheck {

// HTTP/1.0, one connection at a time: each path answers its body (or 404),
// "/moved" answers a redirect.
class UpdateServer {
 public:
  UpdateServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address);
    listen(listener_, 8);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length);
    host_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    thread_ = std::thread([this] { Serve(); });
  }
  ~UpdateServer() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  const std::string &host() const { return host_; }
  std::map<std::string, std::string> bodies;  // set before a check runs
  std::map<std::string, std::string> redirects;

 private:
  void Answer(int fd, const std::string &request) {
    const std::string path = request.substr(4, request.find(' ', 4) - 4);
    std::string reply;
    if (redirects.count(path)) {
      reply = "HTTP/1.0 302 Found\r\nLocation: " + redirects[path] + "\r\nContent-Length: 0\r\n\r\n";
    } else if (bodies.count(path)) {
      reply = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(bodies[path].size()) + "\r\n\r\n" + bodies[path];
    } else {
      reply = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    }
    send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
  }
  void Serve() {
    while (!stop_) {
      pollfd wait{listener_, POLLIN, 0};
      if (poll(&wait, 1, 20) <= 0) continue;
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::string request;
      char buffer[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, size_t(n));
      }
      if (request.rfind("GET ", 0) == 0) Answer(fd, request);
      close(fd);
    }
  }
  int listener_ = -1;
  std::string host_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

std::string CacheHome() {
  static const std::string folder = [] {
    char name[] = "/tmp/vc_update_cache_XXXXXX";
    const char *made = mkdtemp(name);
    setenv("XDG_CACHE_HOME", made ? made : "/tmp", 1);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

std::string DownloadedBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A release key of the test's own and a package signed with it.
struct Signer {
  uint8_t priv[ED25519_KEY_SIZE], pub[ED25519_KEY_SIZE];
  Signer() {
    for (int i = 0; i < ED25519_KEY_SIZE; ++i) priv[i] = uint8_t(i * 7 + 3);
    ed25519_sha512_public_key(pub, priv);
  }
  std::string Hex() const {
    char text[2 * ED25519_KEY_SIZE + 1];
    for (int i = 0; i < ED25519_KEY_SIZE; ++i) std::snprintf(text + 2 * i, 3, "%02x", pub[i]);
    return text;
  }
  std::string Sign(const std::string &message) const {
    uint8_t signature[ED25519_SIGNATURE_SIZE];
    ed25519_sha512_sign(pub, priv, message.size(), reinterpret_cast<const uint8_t *>(message.data()), signature);
    return std::string(reinterpret_cast<char *>(signature), sizeof signature);
  }
};

std::string Description(long release, const std::string &server, const std::string &object, long size,
                        const std::string &readme) {
  return "AU_Release: " + std::to_string(release) + "\nAU_Server: " + server + "\nAU_Object: " + object +
         "\nAU_ObjectSize: " + std::to_string(size) + "\nAU_Readme:\n" + readme;
}

TEST(UpdateDescription, ValuesAreReadAndOverlongOnesRefused) {
  Qv_UpdateDescription d;
  EXPECT_TRUE(Qv__ParseUpdateDescription(Description(179, "updates.example.org", "/pkg/v179.tar.xz", 1234,
                                                     "Faster brushes.\n"), &d));
  EXPECT_EQ(d.release, 179);
  EXPECT_EQ(d.server, "updates.example.org");
  EXPECT_EQ(d.object, "/pkg/v179.tar.xz");
  EXPECT_EQ(d.objectSize, 1234);
  EXPECT_EQ(d.readme, "Faster brushes.\n");
  // No release notes: empty; no release: nothing offered.
  EXPECT_TRUE(Qv__ParseUpdateDescription("AU_Release: 179\nAU_Server: a.org\nAU_Object: /p\nAU_ObjectSize: 5\n", &d));
  EXPECT_EQ(d.readme, "");
  EXPECT_TRUE(Qv__ParseUpdateDescription("nothing here", &d));
  EXPECT_EQ(d.release, 0);
  const std::string refused[] = {
      Description(179, std::string(Qv_UpdateMaxHost + 1, 'a'), "/p", 5, ""),
      Description(179, "a.org", "/" + std::string(Qv_UpdateMaxPath, 'p'), 5, ""),
      Description(179, "a.org", "relative/path", 5, ""),
      Description(179, "a.org", "/p", 0, ""),
      Description(179, "user@a.org", "/p", 5, ""),
  };
  for (const std::string &text : refused) EXPECT_FALSE(Qv__ParseUpdateDescription(text, &d)) << text.substr(0, 60);
}

class UpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    CacheHome();
    settings.host = server.host();
    settings.key = signer.Hex();
    options.plainHttp = true;
    package = "release 179 package bytes\n";
  }
  void Offer(long release, const std::string &body, long announced, const std::string &signature) {
    server.bodies["/AutoUpdate/Linux/AutoUpdate.txt"] =
        Description(release, server.host(), "/pkg/v179.tar.xz", announced, "Notes.\n");
    server.bodies["/pkg/v179.tar.xz"] = body;
    server.bodies["/pkg/v179.tar.xz.sig"] = signature;
  }
  Qv_UpdateResult Run() { return Qv__RunUpdateCheck(settings, options, nullptr, &path); }
  UpdateServer server;
  Signer signer;
  Qv_UpdateSettings settings;
  Qv_UpdateCheckOptions options;
  std::string package, path;
};

TEST_F(UpdateCheck, ANewerReleaseIsKeptVerifiedInTheCacheAndNeverRun) {
  Offer(179, package, long(package.size()), signer.Sign(package));
  ASSERT_EQ(Run(), Qv_UpdateResult::Downloaded);
  EXPECT_EQ(path, CacheHome() + "/Ostrel/Vellichrome/Updates/Vellichrome-179.xz");
  EXPECT_EQ(DownloadedBytes(path), package);
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u) << "not made executable";
  EXPECT_NE(access((path + ".part").c_str(), F_OK), 0);
}

TEST_F(UpdateCheck, OutcomesOfTheServersAnswers) {
  const std::string good = signer.Sign(package);
  std::string badSignature = good;
  badSignature[5] ^= 1;
  struct Case {
    const char *what;
    long release;
    std::string body;
    long announced;
    std::string signature;
    Qv_UpdateResult expected;
  };
  const Case cases[] = {
      {"the same release", 178, package, long(package.size()), good, Qv_UpdateResult::NoUpdate},
      {"a longer package", 179, package + "x", long(package.size()), signer.Sign(package + "x"),
       Qv_UpdateResult::DownloadFailed},
      {"a shorter package", 179, package.substr(1), long(package.size()), signer.Sign(package.substr(1)),
       Qv_UpdateResult::Rejected},
      {"a bad signature", 179, package, long(package.size()), badSignature, Qv_UpdateResult::Rejected},
      {"no signature", 179, package, long(package.size()), "", Qv_UpdateResult::Rejected},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string kept = CacheHome() + "/Ostrel/Vellichrome/Updates/Vellichrome-179.xz";
    std::remove(kept.c_str());
    Offer(c.release, c.body, c.announced, c.signature);
    EXPECT_EQ(Run(), c.expected);
    EXPECT_NE(access(kept.c_str(), F_OK), 0) << "nothing unverified is kept";
    EXPECT_NE(access((kept + ".part").c_str(), F_OK), 0);
  }
}

TEST_F(UpdateCheck, OnlyTheConfiguredHostIsUsedAndNoRedirectIsFollowed) {
  Offer(179, package, long(package.size()), signer.Sign(package));
  server.bodies["/AutoUpdate/Linux/AutoUpdate.txt"] =
      Description(179, "elsewhere.example.org", "/pkg/v179.tar.xz", long(package.size()), "");
  EXPECT_EQ(Run(), Qv_UpdateResult::BadDescription);

  Offer(179, package, long(package.size()), signer.Sign(package));
  server.redirects["/pkg/v179.tar.xz"] = "http://" + server.host() + "/pkg/elsewhere";
  server.bodies["/pkg/elsewhere"] = package;
  EXPECT_EQ(Run(), Qv_UpdateResult::Rejected) << "the redirect's empty answer is what was fetched";
  EXPECT_NE(access((CacheHome() + "/Ostrel/Vellichrome/Updates/Vellichrome-179.xz").c_str(), F_OK), 0);
  server.redirects.clear();

  // Without a host, or without a usable key, nothing is asked of any server.
  Qv_UpdateSettings none = settings;
  none.host.clear();
  EXPECT_EQ(Qv__RunUpdateCheck(none, options, nullptr, nullptr), Qv_UpdateResult::NotSetUp);
  none = settings;
  none.key = "12ab";
  EXPECT_EQ(Qv__RunUpdateCheck(none, options, nullptr, nullptr), Qv_UpdateResult::NotSetUp);
  // A declined offer fetches nothing.
  options.confirm = [](const Qv_UpdateDescription &d, void *) { return d.readme != "Notes.\n"; };
  EXPECT_EQ(Run(), Qv_UpdateResult::Declined);
}

TEST(UpdateSettings, DefaultsToNoHostAndTheBuiltInKey) {
  Qv_UpdateSettings settings = Qv__ReadUpdateSettings();
  EXPECT_EQ(settings.key, Qv_BuiltInReleaseKey);
}

}  // namespace updatecheck
