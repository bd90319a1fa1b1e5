// A library loaded when a feature first needs it rather than at start
// (curlcalls.h, the printing's CUPS calls): the library and the libraries
// it needs would otherwise be mapped and relocated before the first
// window, for a feature most runs never use. Its calls go into a table of
// pointers filled once from the loaded library.
#pragma once

#include <dlfcn.h>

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
