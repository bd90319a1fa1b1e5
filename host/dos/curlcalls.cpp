// libcurl's call table, loaded on first use (see curlcalls.h).
#include "host/dos/curlcalls.h"

#include "host/dos/librarycalls.h"

namespace {

// One row per call: its symbol and where the table keeps it.
template <typename Call>
bool Find(void *library, const char *symbol, Call *call, std::string *error) {
  // Call is deduced from the table field, so the pointer takes that field's type; nothing checks
  // that the symbol's text names the same function, so keep each pair matched.
  return Qv_FindLibraryCall(library, "libcurl", symbol, call, error);
}

}  // namespace

bool Qv_LoadCurlCalls(const char *library, QvCurlCalls *calls, std::string *error) {
  return Qv_LoadCallTable(library, "libcurl", "libcurl4", calls, error, [error](void *handle, QvCurlCalls *found) {
    // The && chain stops at the first symbol not found: without curl_easy_perform, the four after
    // it are never looked up.
    return Find(handle, "curl_global_init", &found->global_init, error) &&
           Find(handle, "curl_easy_init", &found->easy_init, error) &&
           Find(handle, "curl_easy_setopt", &found->easy_setopt, error) &&
           Find(handle, "curl_easy_perform", &found->easy_perform, error) &&
           Find(handle, "curl_easy_cleanup", &found->easy_cleanup, error) &&
           Find(handle, "curl_easy_strerror", &found->easy_strerror, error) &&
           Find(handle, "curl_slist_append", &found->slist_append, error) &&
           Find(handle, "curl_slist_free_all", &found->slist_free_all, error);
  });
}

const QvCurlCalls *Qv_CurlCalls(std::string *error) {
  static Qv_LoadedCalls<QvCurlCalls> curl;
  return curl.Get(
      [](QvCurlCalls *calls, std::string *why) {
        if (!Qv_LoadCurlCalls(Qv_CurlLibraryName, calls, why)) return false;
        // libcurl needs its global set-up before other calls, so it runs here, as part of loading;
        // a failure counts as a failed load even though every symbol was found.
        if (calls->global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) return true;
        *why = "libcurl could not start";
        return false;
      },
      error);
}
