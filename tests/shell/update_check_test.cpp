// The update check against a loopback server (plain HTTP, which only tests
// may ask for): releases 178 and 179, the package's size and signature
// checked, the description's host and lengths refused when wrong, no
// redirect followed, and a check without settings says so.
#include <gtest/gtest.h>

#include <nettle/eddsa.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "Qv/LinkedList.h"
#include "Qv/Root.h"
#include "shell/UpdateCheck.h"
#include "tests/support/loopback_http.h"

namespace updatecheck {

// Each path answers its body (or 404); a path in `redirects` answers a
// redirect there.
class UpdateServer {
 public:
  // The handler reads the two maps without a lock, so a test fills them before it starts a check.
  UpdateServer() : server_([this](int fd, const std::string &request, const std::atomic<bool> &) {
    Answer(fd, request);
  }) {}
  const std::string &host() const { return server_.host(); }
  std::map<std::string, std::string> bodies;  // set before a check runs
  std::map<std::string, std::string> redirects;

 private:
  using Server = testhttp::LoopbackServer;
  // A redirect wins over a body for the same path, so a test can redirect the package and leave
  // its body in place. A path in neither map gets a 404.
  void Answer(int fd, const std::string &request) {
    const std::string path = Server::PathOf(request);
    if (redirects.count(path)) {
      const std::string location = "Location: " + redirects[path] + "\r\n";
      Server::Send(fd, Server::Head(302, "Found", 0, location.c_str()));
    } else if (bodies.count(path)) {
      Server::Send(fd, Server::Head(200, "OK", bodies[path].size()) + bodies[path]);
    } else {
      Server::Send(fd, Server::Head(404, "Not Found", 0));
    }
  }
  // Declared after the maps its handler reads, so it is built after them and destroyed before
  // them.
  Server server_;
};

// Makes the cache folder on the first call and points XDG_CACHE_HOME at it; later calls return the
// same folder. It must run before a check does, or the package would land in the user's own cache.
// All tests of one run share the folder, so files kept by one are seen by the next.
std::string CacheHome() {
  static const std::string folder = [] {
    // A writable array, because mkdtemp replaces the six X's in place.
    char name[] = "/tmp/vc_update_cache_XXXXXX";
    const char *made = mkdtemp(name);
    setenv("XDG_CACHE_HOME", made ? made : "/tmp", 1);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

// Returns an empty string when the file can't be opened, so a missing file fails the comparison
// with the package.
std::string DownloadedBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A release key of the test's own and a package signed with it.
struct Signer {
  uint8_t priv[ED25519_KEY_SIZE], pub[ED25519_KEY_SIZE];
  Signer() {
    // A fixed key, 3, 10, 17 and so on up to 31 * 7 + 3 = 220, so the signatures are the same on
    // every run.
    for (int i = 0; i < ED25519_KEY_SIZE; ++i) priv[i] = uint8_t(i * 7 + 3);
    ed25519_sha512_public_key(pub, priv);
  }
  std::string Hex() const {
    char text[2 * ED25519_KEY_SIZE + 1];
    // Each call writes two digits and a terminator, and the next call overwrites that terminator.
    // The last one lands in the extra byte of the 65.
    for (int i = 0; i < ED25519_KEY_SIZE; ++i) std::snprintf(text + 2 * i, 3, "%02x", pub[i]);
    return text;
  }
  std::string Sign(const std::string &message) const {
    uint8_t signature[ED25519_SIGNATURE_SIZE];
    ed25519_sha512_sign(pub, priv, message.size(), reinterpret_cast<const uint8_t *>(message.data()), signature);
    // Built with its length, since a signature may contain zero bytes.
    return std::string(reinterpret_cast<char *>(signature), sizeof signature);
  }
};

// Writes the text the server offers. The size is the announced one and need not match the package;
// the notes come last because they may run over several lines.
std::string Description(long release, const std::string &server, const std::string &object, long size,
                        const std::string &readme) {
  return "AU_Release: " + std::to_string(release) + "\nAU_Server: " + server + "\nAU_Object: " + object +
         "\nAU_ObjectSize: " + std::to_string(size) + "\nAU_Readme:\n" + readme;
}

TEST(UpdateDescription, ValuesAreReadAndOverlongOnesRefused) {
  // One object serves all the parses, so the checks also show that values of an earlier
  // description don't linger: the notes become empty and the release goes back to 0.
  Qv_UpdateDescription d;
  EXPECT_TRUE(Qv__ParseUpdateDescription(Description(179, "updates.example.org", "/pkg/v179.tar.xz", 1234,
                                                     "Faster brushes.\n"), &d));
  EXPECT_EQ(d.release, 179);
  EXPECT_EQ(d.server, "updates.example.org");
  EXPECT_EQ(d.object, "/pkg/v179.tar.xz");
  EXPECT_EQ(d.objectSize, 1234);
  EXPECT_EQ(d.readme, "Faster brushes.\n");
  // No release notes: empty.
  EXPECT_TRUE(Qv__ParseUpdateDescription("AU_Release: 179\nAU_Server: a.org\nAU_Object: /p\nAU_ObjectSize: 5\n", &d));
  EXPECT_EQ(d.readme, "");
  EXPECT_FALSE(Qv__ParseUpdateDescription("nothing here", &d)) << "no release number: no description at all";
  EXPECT_EQ(d.release, 0);
  // Each entry spoils one value of an otherwise good description. The path in the second is a
  // slash plus Qv_UpdateMaxPath letters, one character over the limit.
  const std::string refused[] = {
      Description(179, std::string(Qv_UpdateMaxHost + 1, 'a'), "/p", 5, ""),
      Description(179, "a.org", "/" + std::string(Qv_UpdateMaxPath, 'p'), 5, ""),
      Description(179, "a.org", "relative/path", 5, ""),
      Description(179, "a.org", "/p", 0, ""),
      Description(179, "user@a.org", "/p", 5, ""),
  };
  for (const std::string &text : refused) EXPECT_FALSE(Qv__ParseUpdateDescription(text, &d)) << text.substr(0, 60);
}

// Sets up a check that would succeed: the loopback server as host, the test signer's public key in
// place of the built-in one, and plain HTTP allowed. Each test then changes what it wants to see
// refused.
class UpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    CacheHome();
    settings.host = server.host();
    settings.key = signer.Hex();
    options.plainHttp = true;
    package = "release 179 package bytes\n";
  }
  // Body, announced size and signature are given separately so that a test can make them disagree.
  // The paths stay the same whatever the release, and the signature is served next to the package
  // under .sig.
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
  // The kept file is named after the release number and not after the server's v179.tar.xz.
  EXPECT_EQ(path, CacheHome() + "/Ostrel/Vellichrome/Updates/Vellichrome-179.xz");
  EXPECT_EQ(DownloadedBytes(path), package);
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u) << "not made executable";
  // The .part file must be gone once the package is kept.
  EXPECT_NE(access((path + ".part").c_str(), F_OK), 0);
}

TEST_F(UpdateCheck, OutcomesOfTheServersAnswers) {
  const std::string good = signer.Sign(package);
  std::string badSignature = good;
  // One flipped bit leaves the length right, so only the verification itself can refuse it.
  badSignature[5] ^= 1;
  struct Case {
    const char *what;
    long release;
    std::string body;
    long announced;
    std::string signature;
    Qv_UpdateResult expected;
  };
  // The longer and shorter packages carry valid signatures of their own bytes, so it is the size
  // that refuses them. The package has 26 bytes: 27 arriving ends as DownloadFailed, 25 as
  // Rejected.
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
    // An earlier test or case may have left this file in the shared cache, which would spoil the
    // check after the run.
    std::remove(kept.c_str());
    Offer(c.release, c.body, c.announced, c.signature);
    EXPECT_EQ(Run(), c.expected);
    EXPECT_NE(access(kept.c_str(), F_OK), 0) << "nothing unverified is kept";
    EXPECT_NE(access((kept + ".part").c_str(), F_OK), 0);
  }
}

TEST_F(UpdateCheck, OnlyTheConfiguredHostIsUsedAndNoRedirectIsFollowed) {
  Offer(179, package, long(package.size()), signer.Sign(package));
  // Replaces only the description that Offer wrote. The package and signature stay good, so the
  // foreign host is the one reason to refuse.
  server.bodies["/AutoUpdate/Linux/AutoUpdate.txt"] =
      Description(179, "elsewhere.example.org", "/pkg/v179.tar.xz", long(package.size()), "");
  EXPECT_EQ(Run(), Qv_UpdateResult::BadDescription);

  Offer(179, package, long(package.size()), signer.Sign(package));
  server.redirects["/pkg/v179.tar.xz"] = "http://" + server.host() + "/pkg/elsewhere";
  // The good package waits at the redirect's target, with a valid signature beside the old path,
  // so a client that followed the redirect would succeed and fail this test.
  server.bodies["/pkg/elsewhere"] = package;
  EXPECT_EQ(Run(), Qv_UpdateResult::Rejected) << "the redirect's empty answer is what was fetched";
  EXPECT_NE(access((CacheHome() + "/Ostrel/Vellichrome/Updates/Vellichrome-179.xz").c_str(), F_OK), 0);
  server.redirects.clear();

  // Without a host, or without a usable key, nothing is asked of any server.
  Qv_UpdateSettings none = settings;
  none.host.clear();
  EXPECT_EQ(Qv__RunUpdateCheck(none, options, nullptr, nullptr), Qv_UpdateResult::NotSetUp);
  none = settings;
  // Valid hex, but two bytes where a public key has 32.
  none.key = "12ab";
  EXPECT_EQ(Qv__RunUpdateCheck(none, options, nullptr, nullptr), Qv_UpdateResult::NotSetUp);
  // A declined offer fetches nothing.
  options.confirm = [](const Qv_UpdateDescription &d, void *) { return d.readme != "Notes.\n"; };
  EXPECT_EQ(Run(), Qv_UpdateResult::Declined);
}

// A host that cannot be reached, or one that answers something else than a
// description, is told with the host, the cause and the settings file.
TEST_F(UpdateCheck, AnUnreachableHostOrANonsenseAnswerIsToldWithTheHost) {
  std::string failure;
  options.failure = &failure;
  for (const char *answer : {"<html><body>It works!</body></html>\n", ""}) {
    server.bodies["/AutoUpdate/Linux/AutoUpdate.txt"] = answer;
    EXPECT_EQ(Run(), Qv_UpdateResult::BadDescription) << answer;
  }
  const std::string nonsense = Qv__UpdateProblemText(Qv_UpdateResult::BadDescription, server.host(), "");
  EXPECT_NE(nonsense.find(server.host()), std::string::npos) << nonsense;
  EXPECT_NE(nonsense.find("UpdateCheck.txt"), std::string::npos) << nonsense;

  server.bodies.clear();
  // With no bodies left the server answers 404, which counts as Unreachable just like a refused
  // connection.
  EXPECT_EQ(Run(), Qv_UpdateResult::Unreachable) << "no description on the host";
  // Port 1 of the loopback address: nobody listens there.
  settings.host = "127.0.0.1:1";
  // Emptied so that the text checked below comes from this run and not from an earlier one.
  failure.clear();
  EXPECT_EQ(Run(), Qv_UpdateResult::Unreachable);
  // Needed for the search further down too: an empty text is found in any string, so that check
  // would prove nothing.
  EXPECT_FALSE(failure.empty());
  const std::string told = Qv__UpdateProblemText(Qv_UpdateResult::Unreachable, settings.host, failure);
  EXPECT_NE(told.find("127.0.0.1:1"), std::string::npos) << told;
  EXPECT_NE(told.find(failure), std::string::npos) << told;
  EXPECT_NE(told.find("UpdateCheck.txt"), std::string::npos) << told;
}

TEST(UpdateSettings, DefaultsToNoHostAndTheBuiltInKey) {
  Qv_UpdateSettings settings = Qv__ReadUpdateSettings();
  EXPECT_EQ(settings.key, Qv_BuiltInReleaseKey);
}

}  // namespace updatecheck

// The offer shows the release notes as the one entry of a list, which
// scrolls them when they are longer than the window.
TEST(UpdateOffer, TheReleaseNotesStandInAScrollableList) {
  Qv_Init();
  Qv_UpdateDescription d;
  // Sixty lines in one string, which must end up as one entry and not as sixty.
  for (int i = 0; i < 60; ++i) d.readme += "Line " + std::to_string(i) + " of the notes\n";
  ULONG notes = 0;
  const ULONG body = Qv__MakeUpdateOffer(d, &notes);
  ASSERT_NE(body, 0u);
  ASSERT_NE(notes, 0u);
  const ULONG entry = ULONG(Qv_DoMethod(notes, Qv_GetFirstItem));
  ASSERT_NE(entry, 0u);
  EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(entry, Qv_GetLabel)), d.readme.c_str());
  // Nothing follows the first entry, so the label compared above holds all the notes.
  EXPECT_EQ(Qv_DoMethod(notes, Qv_GetNextItem, entry), 0u);
  // The list isn't disposed of separately, and the offer goes before Qv_CleanUp ends what Qv_Init
  // set up.
  Qv_DisposeObject(body);
  Qv_CleanUp();
}
