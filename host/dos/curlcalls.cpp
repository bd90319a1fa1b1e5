// libcurl's call table, loaded on first use (see curlcalls.h).
#include "host/dos/curlcalls.h"

#include <mutex>

#include "host/dos/librarycalls.h"

namespace {

// One row per call: its symbol and where the table keeps it.
template <typename Call>
bool Find(void *library, const char *symbol, Call *call, std::string *error) {
  return Qv_FindLibraryCall(library, "libcurl", symbol, call, error);
}

struct LoadedCurl {
  QvCurlCalls calls{};
  bool ok = false;
  std::string error;
};

}  // namespace

bool Qv_LoadCurlCalls(const char *library, QvCurlCalls *calls, std::string *error) {
  void *handle = Qv_LoadCallLibrary(library, "libcurl", "libcurl4", error);
  if (!handle) return false;
  QvCurlCalls found{};
  const bool ok = Find(handle, "curl_global_init", &found.global_init, error) &&
                  Find(handle, "curl_easy_init", &found.easy_init, error) &&
                  Find(handle, "curl_easy_setopt", &found.easy_setopt, error) &&
                  Find(handle, "curl_easy_perform", &found.easy_perform, error) &&
                  Find(handle, "curl_easy_cleanup", &found.easy_cleanup, error) &&
                  Find(handle, "curl_easy_strerror", &found.easy_strerror, error) &&
                  Find(handle, "curl_slist_append", &found.slist_append, error) &&
                  Find(handle, "curl_slist_free_all", &found.slist_free_all, error);
  if (!ok) {
    dlclose(handle);
    return false;
  }
  *calls = found;
  return true;
}

const QvCurlCalls *Qv_CurlCalls(std::string *error) {
  static std::once_flag loaded;
  static LoadedCurl curl;
  std::call_once(loaded, [] {
    curl.ok = Qv_LoadCurlCalls(Qv_CurlLibraryName, &curl.calls, &curl.error);
    if (curl.ok && curl.calls.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      curl.ok = false;
      curl.error = "libcurl could not start";
    }
  });
  if (!curl.ok && error) *error = curl.error;
  return curl.ok ? &curl.calls : nullptr;
}
