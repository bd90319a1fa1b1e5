// HTTP file download through libcurl (see httpdownload.h), loaded on the
// first download (curlcalls.h).
//
// The body goes into a hidden file beside the target (".<name>.XXXXXX")
// that is renamed over the target only when the whole resource arrived, so
// a failed or cancelled download never destroys a file of the same name.
#include "host/dos/httpdownload.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "host/dos/curlcalls.h"
#include "host/exec/signals.h"
#include "host/exec/tasks.h"

namespace {

std::mutex g_hooks_lock;  // a leaf: held only to copy the table
QvDownloadHooks g_hooks{};

constexpr long kMaxRedirects = 5;
constexpr ULONG kCredentialSize = 256;

// A host name (with an optional port) and a path that cannot change what
// the request addresses: no user part, no second path, no blanks.
bool PlainHost(const std::string &host) {
  if (host.empty()) return false;
  for (unsigned char c : host) {
    if (c <= ' ' || c >= 0x7F || std::strchr("/\\@?#", c)) return false;
  }
  return true;
}
bool PlainPath(const std::string &path) {
  if (path.empty() || path[0] != '/') return false;
  for (unsigned char c : path) {
    if (c <= ' ' || c >= 0x7F || c == '#') return false;
  }
  return true;
}

// The state of one download, shared with libcurl's callbacks.
struct Transfer {
  QvDownloadHooks hooks{};
  Qv_ProgressDisplay *display = nullptr;
  LONG expected = 0;
  int fd = -1;                  // the hidden file, or -1 for the log stream
  long status = 0;              // status of the newest response
  std::string headers;          // raw headers of the newest response
  std::string realm;            // from its WWW-Authenticate / Proxy-Authenticate
  bool headers_logged = false;
  bool cancelled = false;
  bool write_failed = false;
  int write_errno = 0;
  curl_off_t received = 0;      // body bytes kept

  bool Failing() const { return status >= 400; }
  bool AskingForPassword() const { return status == 401 || status == 407; }

  void Restart() {
    status = 0;
    headers.clear();
    realm.clear();
    headers_logged = false;
    received = 0;
    if (fd >= 0) {
      if (ftruncate(fd, 0) == 0) lseek(fd, 0, SEEK_SET);
    }
  }

  // One update of the display: false when the download is to stop.
  bool Poll() {
    if (hooks.SetProgress) return hooks.SetProgress(display, LONG(received), expected) != 0;
    return (SetSignal(0, 0) & (QvSIGF_Stop | QvSIGF_Wake)) == 0;
  }

  void LogHeaders() {
    if (headers_logged) return;
    headers_logged = true;
    std::fwrite(headers.data(), 1, headers.size(), stdout);
    std::fputs("\r\n", stdout);
  }
};

void ReadRealm(Transfer *t, const std::string &line) {
  const bool www = strncasecmp(line.c_str(), "WWW-Authenticate:", 17) == 0;
  const bool proxy = strncasecmp(line.c_str(), "Proxy-Authenticate:", 19) == 0;
  if (!www && !proxy) return;
  const size_t at = line.find("realm=\"");
  if (at == std::string::npos) return;
  const size_t end = line.find('"', at + 7);
  if (end != std::string::npos) t->realm = line.substr(at + 7, end - at - 7);
}

size_t OnHeader(char *data, size_t size, size_t count, void *user) {
  auto *t = static_cast<Transfer *>(user);
  const size_t n = size * count;
  std::string line(data, n);
  // A status line starts a new response (a redirect or a retry).
  int code = 0;
  if (line.rfind("HTTP/", 0) == 0 && std::sscanf(line.c_str(), "HTTP/%*s %d", &code) == 1) {
    t->status = code;
    t->headers.clear();
    t->realm.clear();
  }
  t->headers.append(line);
  ReadRealm(t, line);
  return n;
}

bool WriteAll(int fd, const char *data, size_t n) {
  while (n > 0) {
    const ssize_t done = write(fd, data, n);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += done;
    n -= size_t(done);
  }
  return true;
}

size_t OnBody(char *data, size_t size, size_t count, void *user) {
  auto *t = static_cast<Transfer *>(user);
  const size_t n = size * count;
  // The body of an error answer is read away, not kept.
  if (t->Failing()) return n;
  t->LogHeaders();
  if (t->fd >= 0) {
    if (!WriteAll(t->fd, data, n)) {
      t->write_failed = true;
      t->write_errno = errno;
      return 0;
    }
  } else {
    std::fwrite(data, 1, n, stdout);
  }
  t->received += curl_off_t(n);
  if (!t->Poll()) {
    t->cancelled = true;
    return 0;
  }
  return n;
}

// Also called while nothing arrives, so that a stalled server can be
// cancelled.
int OnTick(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto *t = static_cast<Transfer *>(user);
  if (t->Poll()) return 0;
  t->cancelled = true;
  return 1;
}

void Configure(const QvCurlCalls &api, CURL *curl, Transfer *t, const std::string &url, CONST_STRPTR proxy,
               curl_slist *headers, char *error) {
  api.easy_setopt(curl, CURLOPT_URL, url.c_str());
  api.easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  api.easy_setopt(curl, CURLOPT_USERAGENT, "Vellichrome");
  // An empty proxy means a direct connection, whatever the environment says.
  api.easy_setopt(curl, CURLOPT_PROXY, proxy ? proxy : "");
  api.easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
  api.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  api.easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  api.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  api.easy_setopt(curl, CURLOPT_HEADERDATA, t);
  api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  api.easy_setopt(curl, CURLOPT_WRITEDATA, t);
  api.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnTick);
  api.easy_setopt(curl, CURLOPT_XFERINFODATA, t);
  api.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

// Asks for a name and password after a 401 or 407 and hands them to libcurl
// only; the buffers are wiped. True to send the request again.
bool AskAgain(const QvCurlCalls &api, CURL *curl, Transfer *t, const std::string &host) {
  if (!t->AskingForPassword() || !t->hooks.AskCredentials) return false;
  char user[kCredentialSize] = {};
  char password[kCredentialSize] = {};
  const bool again = t->hooks.AskCredentials(host.c_str(), t->realm.c_str(), user, sizeof user,
                                             password, sizeof password) != 0;
  user[sizeof user - 1] = password[sizeof password - 1] = '\0';
  if (again) {
    const bool proxy = t->status == 407;
    api.easy_setopt(curl, proxy ? CURLOPT_PROXYUSERNAME : CURLOPT_USERNAME, user);
    api.easy_setopt(curl, proxy ? CURLOPT_PROXYPASSWORD : CURLOPT_PASSWORD, password);
    api.easy_setopt(curl, proxy ? CURLOPT_PROXYAUTH : CURLOPT_HTTPAUTH, long(CURLAUTH_ANY));
  }
  explicit_bzero(user, sizeof user);
  explicit_bzero(password, sizeof password);
  return again;
}

// The hidden file beside the target; -1 (reported) when it cannot be made.
int CreateHidden(const std::string &target, std::string *hidden) {
  const size_t slash = target.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  *hidden = target.substr(0, start) + "." + target.substr(start) + ".XXXXXX";
  const int fd = mkostemp(hidden->data(), O_CLOEXEC);
  if (fd < 0 || fchmod(fd, 0644) != 0) {
    std::fprintf(stderr, "Can't open file: %s Error: %d\n", target.c_str(), errno);
    if (fd >= 0) {
      close(fd);
      unlink(hidden->c_str());
    }
    return -1;
  }
  return fd;
}

// Runs the request until it ends without a new password; the libcurl code.
CURLcode Perform(const QvCurlCalls &api, CURL *curl, Transfer *t, const std::string &host) {
  for (;;) {
    const CURLcode code = api.easy_perform(curl);
    if (code != CURLE_OK || !AskAgain(api, curl, t, host)) return code;
    t->Restart();
  }
}

// Reports how a finished transfer failed; true when it did not.
bool Succeeded(CURLcode code, const Transfer &t, const std::string &target, const std::string &url) {
  if (t.cancelled) {
    std::fprintf(stderr, "Download of %s cancelled\n", url.c_str());
    return false;
  }
  if (t.write_failed) {
    std::fprintf(stderr, "WriteFile to %s failed: %d\n", target.c_str(), t.write_errno);
    return false;
  }
  if (code != CURLE_OK) {
    report_internet_error(code, t.status ? "InternetReadFile" : "HttpSendRequest");
    return false;
  }
  if (t.Failing()) {
    std::fprintf(stderr, "HttpSendRequest error: status %ld from %s\n", t.status, url.c_str());
    return false;
  }
  return true;
}

}  // namespace

void Qv_SetDownloadHooks(const QvDownloadHooks *hooks) {
  std::lock_guard<std::mutex> hold(g_hooks_lock);
  g_hooks = hooks ? *hooks : QvDownloadHooks{};
}

QvDownloadHooks Qv_GetDownloadHooks() {
  std::lock_guard<std::mutex> hold(g_hooks_lock);
  return g_hooks;
}

ULONG report_internet_error(ULONG errorCode, CONST_STRPTR operation) {
  std::string missing;
  const QvCurlCalls *api = Qv_CurlCalls(&missing);
  if (errorCode >= ULONG(CURL_LAST) || !api) {
    std::fprintf(stderr, "%s error code: %lu\nUnable to get Internet error. Error code: %lu\n",
                 operation ? operation : "", static_cast<unsigned long>(errorCode),
                 static_cast<unsigned long>(errorCode));
    return 0;
  }
  std::fprintf(stderr, "%s error code: %lu\nMessage: %s\n", operation ? operation : "",
               static_cast<unsigned long>(errorCode), api->easy_strerror(CURLcode(errorCode)));
  return 1;
}

LONG http_download_file(CONST_STRPTR host, CONST_STRPTR path, CONST_STRPTR fileName,
                        CONST_STRPTR proxy, LONG expectedLength) {
  const std::string hostName = host ? host : "", resource = path ? path : "";
  if (!PlainHost(hostName) || !PlainPath(resource)) {
    std::fprintf(stderr, "Download refused: not a plain host and path\n");
    return 0;
  }
  const std::string url = "http://" + hostName + resource;
  const std::string target = fileName ? fileName : "";
  Transfer t;
  t.hooks = Qv_GetDownloadHooks();
  t.expected = expectedLength;
  std::string hidden;
  if (!target.empty() && (t.fd = CreateHidden(target, &hidden)) < 0) return 0;

  // A length below 0 is no length either: there is nothing to show it against.
  if (expectedLength > 0 && t.hooks.BeginProgress) {
    char text[512];
    const long kb = expectedLength / 1024 > 0 ? long(expectedLength / 1024) : 1L;
    std::snprintf(text, sizeof text, "Downloading %ldKB file from %s", kb, hostName.c_str());
    t.display = t.hooks.BeginProgress("Downloading", text);
  }

  std::string missing;
  const QvCurlCalls *api = Qv_CurlCalls(&missing);
  CURL *curl = api ? api->easy_init() : nullptr;
  curl_slist *headers = nullptr;
  if (curl) {
    headers = api->slist_append(nullptr, "Accept: */*");
    headers = api->slist_append(headers, "Cache-Control: no-cache");
    headers = api->slist_append(headers, "Pragma: no-cache");
  }
  bool ok = false;
  if (!api) {
    std::fprintf(stderr, "InternetOpen error: %s\n", missing.c_str());
  } else if (!curl || !headers) {
    std::fprintf(stderr, "InternetOpen error: libcurl could not start\n");
  } else {
    char error[CURL_ERROR_SIZE] = {};
    Configure(*api, curl, &t, url, proxy, headers, error);
    const CURLcode code = Perform(*api, curl, &t, hostName);
    ok = Succeeded(code, t, target, url);
    if (ok) {
      t.LogHeaders();  // an empty body: the headers still go to the log
      std::fputs("\n", stdout);
    }
  }
  if (headers) api->slist_free_all(headers);
  if (curl) api->easy_cleanup(curl);
  std::fflush(stdout);

  if (t.fd >= 0) {
    ok = close(t.fd) == 0 && ok;
    if (ok && rename(hidden.c_str(), target.c_str()) != 0) {
      std::fprintf(stderr, "WriteFile to %s failed: %d\n", target.c_str(), errno);
      ok = false;
    }
    if (!ok) unlink(hidden.c_str());
  }
  if (t.display && t.hooks.EndProgress) t.hooks.EndProgress(t.display);
  return ok ? 1 : 0;
}
