// libcurl's calls, loaded on the first download rather than at start: the
// library and the two dozen it needs (TLS, Kerberos, LDAP, SSH...) would
// otherwise be mapped and relocated before the first window, for a
// feature most runs never use.
//
// The table is filled once, by the first caller, under std::call_once;
// after that it is read without a lock. A missing library or call leaves
// no table and an error text naming what is missing.
#pragma once

#include <curl/curl.h>

#include <string>

struct QvCurlCalls {
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
};

// The library's soname, as Debian's libcurl4 package installs it.
inline constexpr const char *Qv_CurlLibraryName = "libcurl.so.4";

// The calls of libcurl (loaded and globally initialised on the first call),
// or null when it cannot be loaded; *error then says why.
const QvCurlCalls *Qv_CurlCalls(std::string *error);

// Loads a fresh table from `library` (a soname or path) into *calls; false
// with *error set when the library or one of its calls is missing. The
// library stays loaded.
bool Qv_LoadCurlCalls(const char *library, QvCurlCalls *calls, std::string *error);
