// A library loaded when a feature first needs it rather than at start
// (curlcalls.h, the printing's CUPS calls): the library and the libraries
// it needs would otherwise be mapped and relocated before the first
// window, for a feature most runs never use. Its calls go into a table of
// pointers filled once from the loaded library.
#pragma once

#include <dlfcn.h>

#include <mutex>
#include <string>

// Loads `library` (a soname or path), named `what` in the error, which
// says to install `package` when it is missing; null with *error set when
// it cannot be loaded.
inline void *Qv_LoadCallLibrary(const char *library, const char *what, const char *package, std::string *error) {
  void *handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char *why = dlerror();
    *error = std::string(what) + " could not be loaded (" + library + "): " + (why ? why : "not found") +
             "; install the package " + package;
  }
  return handle;
}

// One call of a loaded library into its slot of a table; false with
// *error naming the missing call.
template <typename Call>
bool Qv_FindLibraryCall(void *library, const char *what, const char *symbol, Call *call, std::string *error) {
  *call = reinterpret_cast<Call>(dlsym(library, symbol));
  if (*call) return true;
  *error = std::string(what) + " has no " + symbol;
  return false;
}

// Fills *calls from `library` (named as in Qv_LoadCallLibrary) by
// findAll(handle, &table), which finds each call with Qv_FindLibraryCall;
// the library stays loaded when every call is found, and *calls is left
// as it was when one is missing.
template <typename Calls, typename FindAll>
bool Qv_LoadCallTable(const char *library, const char *what, const char *package, Calls *calls,
                      std::string *error, FindAll findAll) {
  void *handle = Qv_LoadCallLibrary(library, what, package, error);
  if (!handle) return false;
  Calls found{};
  if (!findAll(handle, &found)) {
    dlclose(handle);
    return false;
  }
  *calls = found;
  return true;
}

// A table loaded by its first user: load(&calls, &error) runs once, under
// std::call_once; after that the table is read without a lock.
template <typename Calls>
class Qv_LoadedCalls {
 public:
  // The table, or null when the load failed; *error (may be null) then
  // says why.
  template <typename Load>
  const Calls *Get(Load load, std::string *error) {
    std::call_once(once_, [&] { ok_ = load(&calls_, &error_); });
    if (!ok_ && error) *error = error_;
    return ok_ ? &calls_ : nullptr;
  }

 private:
  std::once_flag once_;
  Calls calls_{};
  bool ok_ = false;
  std::string error_;
};
