// The update check (see UpdateCheck.h).
#include "shell/UpdateCheck.h"

#include <nettle/eddsa.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Requester.h"
#include "Qv/Window.h"
#include "Vls/Qv/prefsfolder.h"
#include "host/dos/curlcalls.h"
#include "host/dos/dos.h"
#include "host/dos/replacement.h"

// Runs the update check from the menu command down to a verified package on disk. The requester
// reads the settings and hands them to the check, which fetches the description, parses it,
// compares releases and hosts, asks through the confirm callback and only then fetches signature
// and package. Every download goes through one curl routine and a Sink, which carries the byte
// limit in and the data or the failure text out. A stage must succeed before the next one starts,
// and the outcome travels back as one Qv_UpdateResult that the requester turns into a message.
const char Qv_BuiltInReleaseKey[] = "331f57555f75a0be192a50f091181e19cd0d50e326271151410b2b3c25629526";

namespace {

constexpr char kTitle[] = "Update Vellichrome";
constexpr char kSettingsName[] = "UpdateCheck.txt";
constexpr char kDescriptionPath[] = "/AutoUpdate/Linux/AutoUpdate.txt";
// Bounds on what a server can make the check take in: 65,536 bytes of description, held in memory,
// and a package of at most 1,073,741,824 bytes, which still fits a 32-bit long.
constexpr std::uint64_t kMostDescriptionBytes = 64 * 1024;
constexpr long kMostPackageBytes = 1L << 30;

// The settings file's full path, as the user finds it.
std::string SettingsPath() {
  char path[QvMAX_PATH];
  return Qv__PrefsFilePath(kSettingsName, path) ? std::string(path) : std::string("Prefs/") + kSettingsName;
}

// ---- settings ------------------------------------------------------------------

std::string Trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  // A text of blanks only is already empty by now, so start stays 0 and the result is empty. The
  // loop above also drops the '\r' that getline leaves on a line ending in CRLF.
  std::size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  return text.substr(start);
}

// Two hex digits make one key byte, so the text must be exactly twice the key size. On failure the
// bytes before the bad pair have already been written, so key counts only when the result is true.
bool HexKey(const std::string &hex, uint8_t key[ED25519_KEY_SIZE]) {
  if (hex.size() != 2 * ED25519_KEY_SIZE) return false;
  for (std::size_t i = 0; i < ED25519_KEY_SIZE; ++i) {
    unsigned value = 0;
    // sscanf alone is too lenient: "%2x" skips blanks and takes a sign, so " 5" or "+5" would read
    // as 5. Testing both characters as hex digits refuses such pairs.
    if (std::sscanf(hex.c_str() + 2 * i, "%2x", &value) != 1 || !std::isxdigit(static_cast<unsigned char>(hex[2 * i])) ||
        !std::isxdigit(static_cast<unsigned char>(hex[2 * i + 1])))
      return false;
    key[i] = uint8_t(value);
  }
  return true;
}

// A host name (with an optional ":port"): letters, digits, '-', '.'.
bool PlainHost(const std::string &host) {
  // The limit counts a ":port" as well. Since '/' and '@' are not in the allowed set below, the
  // host cannot spill into the path or user part of the URL built in Fetch.
  if (host.empty() || host.size() > Qv_UpdateMaxHost) return false;
  for (char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != ':') return false;
  return true;
}

// A path of printable characters, no blanks, starting with '/'.
bool PlainPath(const std::string &path) {
  if (path.empty() || path[0] != '/' || path.size() > Qv_UpdateMaxPath) return false;
  // '?' and '#' would start a query or fragment, and the ".sig" appended for the signature would
  // then no longer extend the path.
  for (char c : path)
    if (!std::isgraph(static_cast<unsigned char>(c)) || c == '#' || c == '?') return false;
  return true;
}

// ---- fetching ------------------------------------------------------------------

struct Sink {
  std::string text;
  std::string failure;  // why the fetch failed
  // When set, the received bytes go here and text stays empty; the caller opens and closes it.
  FILE *file = nullptr;
  // Set limit before Fetch: with the default 0, Receive stops at the first byte.
  std::uint64_t limit = 0, received = 0;
};

// curl's write callback, called once per piece of the body. Returning anything but the number of
// bytes offered makes curl abort the transfer, so both an excess and a short write end as a failed
// Fetch.
size_t Receive(char *data, size_t size, size_t count, void *user) {
  auto *sink = static_cast<Sink *>(user);
  const std::uint64_t bytes = std::uint64_t(size) * count;
  sink->received += bytes;
  // The total is tested before the piece is stored, so neither the text nor the file grows past
  // the limit.
  if (sink->received > sink->limit) return 0;  // more than announced: stop
  if (sink->file) return std::fwrite(data, 1, bytes, sink->file) == bytes ? bytes : 0;
  sink->text.append(data, bytes);
  return bytes;
}

// One GET of host + path, over HTTPS with the peer verified (plain HTTP only
// when a test asks), no redirect followed; at most `limit` bytes.
bool Fetch(const std::string &host, const std::string &path, bool plainHttp, Sink *sink) {
  std::string error;
  const QvCurlCalls *curl = Qv_CurlCalls(&error);
  if (!curl) {
    std::fprintf(stderr, "vellichrome: update check: %s\n", error.c_str());
    sink->failure = error;
    return false;
  }
  CURL *easy = curl->easy_init();
  if (!easy) {
    sink->failure = "out of memory";
    return false;
  }
  const std::string url = (plainHttp ? "http://" : "https://") + host + path;
  const char *protocol = plainHttp ? "http" : "https";
  curl->easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocol);
  curl->easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, protocol);
  curl->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl->easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl->easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // Answers of 400 and above become errors, so a server's error page is not taken for a
  // description, signature or package.
  curl->easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 30L);
  // No total time is set, as a large package may take long; instead the transfer ends when it
  // stays below 1 byte per second for 60 seconds.
  curl->easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl->easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 60L);
  // Lets curl refuse early when the server states a larger size; Receive still counts, for answers
  // that state none or exceed it.
  curl->easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(sink->limit));
  curl->easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Receive);
  curl->easy_setopt(easy, CURLOPT_WRITEDATA, sink);
  const CURLcode code = curl->easy_perform(easy);
  curl->easy_cleanup(easy);
  if (code != CURLE_OK) {
    std::fprintf(stderr, "vellichrome: update check: %s: %s\n", url.c_str(), curl->easy_strerror(code));
    sink->failure = curl->easy_strerror(code);
  }
  return code == CURLE_OK;
}

// ---- the package -------------------------------------------------------------------

// The name the check gives its download: the release and the package's
// own extension when that is a plain one.
std::string PackageName(const Qv_UpdateDescription &d) {
  std::string extension;
  const std::size_t slash = d.object.rfind('/'), dot = d.object.rfind('.');
  // Ten characters at most, dot included, and the dot must lie in the last path part. For
  // "/u/v179.zip" the dot is at 7 of 11 characters, so ".zip" is kept; "/a.b/file" has no
  // extension.
  if (dot != std::string::npos && dot > slash && d.object.size() - dot <= 10) {
    extension = d.object.substr(dot);
    for (std::size_t i = 1; i < extension.size(); ++i)
      if (!std::isalnum(static_cast<unsigned char>(extension[i]))) extension.clear();
  }
  // Release 179 with ".zip" gives "Vellichrome-179.zip". An extension that was missing, too long,
  // cleared or just "." becomes ".update".
  return "Vellichrome-" + std::to_string(d.release) + (extension.size() > 1 ? extension : ".update");
}

// The signature covers the package as one message, so verification needs the whole file in memory
// at once.
bool ReadWhole(const std::string &path, std::vector<uint8_t> *bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

Qv_UpdateResult FetchPackage(const Qv_UpdateSettings &settings, const uint8_t key[ED25519_KEY_SIZE],
                             const Qv_UpdateDescription &d, bool plainHttp, std::string *packagePath) {
  char folder[QvMAX_PATH];
  if (!Qv_GetCachePath("Updates", folder)) return Qv_UpdateResult::DownloadFailed;
  Qv_CreateDir(folder);
  const std::string final = std::string(folder) + "/" + PackageName(d);
  Sink signature;
  // A longer signature file fails the fetch here; a shorter one passes and is caught by the size
  // test before verification. Fetching it first means a missing signature costs no package
  // download.
  signature.limit = ED25519_SIGNATURE_SIZE;
  if (!Fetch(settings.host, d.object + ".sig", plainHttp, &signature)) return Qv_UpdateResult::DownloadFailed;
  // The package is downloaded into a hidden file beside its place and takes
  // that place only once its signature holds.
  char partial[QvMAX_PATH];
  if (!Qv_MakeReplacementFile(final.c_str(), partial, sizeof partial)) return Qv_UpdateResult::DownloadFailed;
  Sink package;
  package.limit = std::uint64_t(d.objectSize);
  package.file = std::fopen(partial, "wb");
  if (!package.file) {
    // From here on each way out must hand the partial file to the commit call; without a target
    // and with 0 it is given up instead of put in place.
    Qv_CommitReplacementFile(partial, nullptr, 0, 0);
    return Qv_UpdateResult::DownloadFailed;
  }
  const bool fetched = Fetch(settings.host, d.object, plainHttp, &package);
  // Closed whether or not the fetch worked, and its result counts: buffered data may fail to reach
  // the disk only at this point.
  const bool closed = std::fclose(package.file) == 0;
  if (!fetched || !closed) {
    Qv_CommitReplacementFile(partial, nullptr, 0, 0);
    return Qv_UpdateResult::DownloadFailed;
  }
  std::vector<uint8_t> bytes;
  // The bytes are read back from the disk, so the check covers what was stored and not just what
  // arrived. The order matters: ed25519_sha512_verify reads 64 signature bytes without knowing
  // their count, so the length test must come before it.
  const bool sound = ReadWhole(partial, &bytes) && bytes.size() == std::size_t(d.objectSize) &&
                     signature.text.size() == ED25519_SIGNATURE_SIZE &&
                     ed25519_sha512_verify(key, bytes.size(), bytes.data(),
                                           reinterpret_cast<const uint8_t *>(signature.text.data())) == 1;
  // Rejected also covers a sound package that could not be moved to its final name. packagePath is
  // set only after the commit succeeded.
  if (!Qv_CommitReplacementFile(partial, final.c_str(), sound ? 1 : 0, Qv_NewFileMode()))
    return Qv_UpdateResult::Rejected;
  if (packagePath) *packagePath = final;
  return Qv_UpdateResult::Downloaded;
}

}  // namespace

Qv_UpdateSettings Qv__ReadUpdateSettings() {
  Qv_UpdateSettings settings{"", Qv_BuiltInReleaseKey};
  char path[QvMAX_PATH];
  if (!Qv__PrefsFilePath(kSettingsName, path)) return settings;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // Keys must start the line, in this exact case. A later line replaces an earlier one, and
    // "Key:" with nothing after it replaces the built-in key by an empty one, which leaves the
    // check not set up.
    if (line.rfind("Host:", 0) == 0) settings.host = Trimmed(line.substr(5));
    if (line.rfind("Key:", 0) == 0) settings.key = Trimmed(line.substr(4));
  }
  return settings;
}

ULONG Qv__GetAutoUpdateNumber(const std::string &text, const char *key, long *value) {
  *value = 0;
  // The colon is part of the key passed in, which keeps "AU_Object:" from matching at
  // "AU_ObjectSize:".
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return 0;
  return std::sscanf(text.c_str() + at + std::strlen(key), "%ld", value) == 1 ? 1 : 0;
}

ULONG Qv__GetAutoUpdateWord(const std::string &text, const char *key, std::size_t limit, std::string *word) {
  word->clear();
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return 0;
  std::size_t start = at + std::strlen(key);
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  // Only spaces and tabs were skipped, so a line break right after the key gives an empty word
  // instead of the next line's text. An overlong word is refused, not cut.
  std::size_t end = start;
  while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
  if (end == start || end - start > limit) return 0;
  *word = text.substr(start, end - start);
  return 1;
}

ULONG Qv__ParseUpdateDescription(const std::string &text, Qv_UpdateDescription *d) {
  *d = Qv_UpdateDescription{};
  // Without a release number the text is no update description at all (a
  // page of some other server, a cut answer), never "no update".
  if (!Qv__GetAutoUpdateNumber(text, "AU_Release:", &d->release)) return 0;
  const std::size_t notes = text.find("AU_Readme:");
  if (notes != std::string::npos) {
    std::size_t start = notes + std::strlen("AU_Readme:");
    // Drops one line break, "\n" or "\r\n", after the key, so notes that begin on the next line do
    // not open with an empty one.
    if (start < text.size() && text[start] == '\r') ++start;
    if (start < text.size() && text[start] == '\n') ++start;
    d->readme = text.substr(start);
  }
  // With program release 178, a description of release 178 or lower is accepted without its other
  // keys; from 179 on, server, object and size must all hold.
  if (d->release <= Qv_ProgramRelease) return 1;
  const bool sound = Qv__GetAutoUpdateWord(text, "AU_Server:", Qv_UpdateMaxHost, &d->server) &&
                     Qv__GetAutoUpdateWord(text, "AU_Object:", Qv_UpdateMaxPath, &d->object) &&
                     Qv__GetAutoUpdateNumber(text, "AU_ObjectSize:", &d->objectSize) && PlainHost(d->server) &&
                     PlainPath(d->object) && d->objectSize > 0 && d->objectSize <= kMostPackageBytes;
  return sound ? 1 : 0;
}

bool Qv__UpdateCheckSetUp(const Qv_UpdateSettings &settings) {
  uint8_t key[ED25519_KEY_SIZE];
  return PlainHost(settings.host) && HexKey(settings.key, key);
}

Qv_UpdateResult Qv__RunUpdateCheck(const Qv_UpdateSettings &settings, const Qv_UpdateCheckOptions &options,
                                   Qv_UpdateDescription *description, std::string *packagePath) {
  uint8_t key[ED25519_KEY_SIZE];
  // The first call only answers whether the settings are usable; the second fills the key that
  // FetchPackage needs.
  if (!Qv__UpdateCheckSetUp(settings) || !HexKey(settings.key, key)) return Qv_UpdateResult::NotSetUp;
  Sink fetched;
  fetched.limit = kMostDescriptionBytes;
  if (!Fetch(settings.host, kDescriptionPath, options.plainHttp, &fetched)) {
    if (options.failure) *options.failure = fetched.failure;
    return Qv_UpdateResult::Unreachable;
  }
  Qv_UpdateDescription d;
  const bool sound = Qv__ParseUpdateDescription(fetched.text, &d);
  // Handed out even when parsing failed, so the caller may see fields filled only in part.
  if (description) *description = d;
  if (!sound) return Qv_UpdateResult::BadDescription;
  if (d.release <= Qv_ProgramRelease) return Qv_UpdateResult::NoUpdate;
  // The package comes from the host the user trusts, never one the text names.
  if (d.server != settings.host) return Qv_UpdateResult::BadDescription;
  // The last point before the package is requested. Without a confirm callback the download goes
  // ahead unasked.
  if (options.confirm && !options.confirm(d, options.confirmData)) return Qv_UpdateResult::Declined;
  return FetchPackage(settings, key, d, options.plainHttp, packagePath);
}

namespace {

// OK downloads and verifies the package; it is never run from here.
bool OfferUpdate(const Qv_UpdateDescription &d, void *) {
  // An offer that cannot be built counts as declined, so nothing is downloaded that the user was
  // not shown.
  const ULONG body = Qv__MakeUpdateOffer(d, nullptr);
  if (!body) return false;
  return Qv_ShowRequester(kTitle, body, 0, 0, Qv_RequesterDisposeAfter, Qv_SetWindowDefaultH, 400, QvTAG_Done) != 0;
}

}  // namespace

ULONG Qv__MakeUpdateOffer(const Qv_UpdateDescription &d, ULONG *notes) {
  ULONG list = 0;
  const ULONG body = Qv_CreateObjects(
      0, Qv_TokenVGroup,
        Qv_TokenLabel,
          "There is a more recent version of Vellichrome available for download!\n\n"
          "Review the information about the new version below, and select OK to\n"
          "download it, or Cancel to abort.",
        Qv_TokenSpaceSize, 4,
        Qv_TokenChild, "ListTree", Qv_TokenStoreHandle, &list,
          Qv_TokenChild, "Button", Qv_SetButtonFlat, 1, Qv_SetLabel, d.readme.c_str(), Qv_TokenEnd,
        Qv_TokenEnd,
        Qv_TokenSpaceWidth1,
      Qv_TokenEnd, 0);
  // Qv_TokenStoreHandle writes list while the tree is being made; if the tree fails, 0 is reported
  // instead of a handle nobody can use.
  if (notes) *notes = body ? list : 0;
  return body;
}

std::string Qv__UpdateProblemText(Qv_UpdateResult result, const std::string &host, const std::string &failure) {
  char text[2048];
  if (result == Qv_UpdateResult::Unreachable) {
    // The catalog string is the format, so each translation must keep three %s in this order:
    // host, cause, settings path. The other text takes two, host and settings path. Longer results
    // are cut to the buffer.
    std::snprintf(text, sizeof text,
                  Qv_GetCatalogString(kTextUpdateServerUnreachable),
                  host.c_str(), failure.empty() ? "no answer" : failure.c_str(), SettingsPath().c_str());
  } else {
    std::snprintf(text, sizeof text,
                  Qv_GetCatalogString(kTextUpdateServerNoDescription),
                  host.c_str(), SettingsPath().c_str());
  }
  return text;
}

ULONG Qv__ShowAutoUpdateRequester() {
  if (!Qv_MessageBoxA(kTitle,
                      "\n\nDo you wish to check if an updated version of Vellichrome is available for download?\n\n",
                      Qv_MessageOkCancel))
    return 0;
  Qv_UpdateCheckOptions options;
  options.confirm = &OfferUpdate;
  std::string package, failure;
  options.failure = &failure;
  const Qv_UpdateSettings settings = Qv__ReadUpdateSettings();
  const Qv_UpdateResult result = Qv__RunUpdateCheck(settings, options, nullptr, &package);
  switch (result) {
    case Qv_UpdateResult::NotSetUp:
      Qv_MessageBoxA(kTitle,
                     "The update check is not set up: no update server (and release key) is configured in "
                     "Prefs/UpdateCheck.txt.",
                     Qv_MessageWarning);
      return 1;
    case Qv_UpdateResult::Unreachable:
    case Qv_UpdateResult::BadDescription: {
      const std::string text = Qv__UpdateProblemText(result, settings.host, failure);
      Qv_MessageBoxA(kTitle, text.c_str(), Qv_MessageWarning);
      // Both cases show a message, but only an unreachable server returns 0; an unsound
      // description counts as an answer and returns 1.
      return result == Qv_UpdateResult::Unreachable ? 0 : 1;
    }
    case Qv_UpdateResult::Declined: return 1;
    case Qv_UpdateResult::NoUpdate:
      Qv_MessageBoxA(kTitle, "There are no updates to this version of Vellichrome at this time.", Qv_MessageWarning);
      return 1;
    case Qv_UpdateResult::Downloaded: {
      const std::string text = "Download complete and verified.\nThe update was saved as\n" + package +
                               "\nQuit Vellichrome and install it from there.";
      Qv_MessageBoxA(kTitle, text.c_str(), Qv_MessageWarning);
      return 1;
    }
    case Qv_UpdateResult::DownloadFailed:
    case Qv_UpdateResult::Rejected:
      Qv_MessageBoxA(kTitle, "An error occurred while downloading the update.", Qv_MessageWarning);
      return 1;
  }
  return 1;
}
