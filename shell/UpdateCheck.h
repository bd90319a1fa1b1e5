// The update check: the update server's description of the newest release
// is fetched over HTTPS (the server's certificate verified, no redirect
// followed); when it offers a newer release, the package it names is
// fetched from that same host, its size compared with the announced one
// and its detached Ed25519 signature checked against the release key. The
// verified package stays in the per-user cache folder ("Updates") and the
// user is shown where: nothing downloaded is ever run.
//
// Settings ("Prefs/UpdateCheck.txt", lines "Host: <name>" and
// "Key: <64 hex digits>"): the update server's host name (none by default,
// so the check says it is not set up) and the release key (the program's
// built-in key by default).
//
// The description is a text of key lines, each key found by its first
// occurrence: "AU_Release:" (number), "AU_Server:" (host name; must be the
// configured host), "AU_Object:" (the package's path on it),
// "AU_ObjectSize:" (bytes), "AU_Readme:" (the release notes, to the end).
// The signature is fetched from the package's path with ".sig" appended
// (64 bytes).
#pragma once

#include <cstdint>
#include <string>

#include "host/exec/types.h"

// The program's own release.
constexpr long Qv_ProgramRelease = 178;
// The built-in release key (hex).
extern const char Qv_BuiltInReleaseKey[];

// The longest host name and package path taken from a description.
constexpr std::size_t Qv_UpdateMaxHost = 253, Qv_UpdateMaxPath = 1024;

struct Qv_UpdateSettings {
  std::string host;  // may carry ":port"
  std::string key;   // 64 hex digits
};
// The settings from their file (defaults for what it lacks).
Qv_UpdateSettings Qv__ReadUpdateSettings();
// Whether the settings name an update server and a usable release key; the
// menu's "Check for Updates..." is grey until they do.
bool Qv__UpdateCheckSetUp(const Qv_UpdateSettings &settings);

// The number after the key: 1 and *value, or 0 with *value 0 when the key
// is missing or no number follows.
ULONG Qv__GetAutoUpdateNumber(const std::string &text, const char *key, long *value);
// The one word after the key (blanks before it skipped): 1, or 0 with the
// word empty when the key is missing, the word is empty or longer than
// `limit`.
ULONG Qv__GetAutoUpdateWord(const std::string &text, const char *key, std::size_t limit, std::string *word);

struct Qv_UpdateDescription {
  long release = 0;
  std::string server, object, readme;
  long objectSize = 0;
};
// 1 when the description is sound (a release number, and for a newer release a
// server, an object path starting with '/' and a size above 0, each within
// its limit), else 0.
ULONG Qv__ParseUpdateDescription(const std::string &text, Qv_UpdateDescription *out);

// How a check ended.
enum class Qv_UpdateResult {
  NotSetUp,       // no host or no usable key
  Unreachable,    // the description could not be fetched
  BadDescription, // refused: overlong or missing values, another host
  NoUpdate,       // nothing newer than this release
  Declined,       // the user did not want the offered release
  Downloaded,     // verified package at *packagePath
  DownloadFailed, // the package or its signature did not arrive
  Rejected,       // size or signature wrong: the file was removed
};

struct Qv_UpdateCheckOptions {
  bool plainHttp = false;  // tests only: a loopback server without TLS
  // Asked before the package is fetched, with the description; false stops
  // there (the result is then Declined).
  bool (*confirm)(const Qv_UpdateDescription &description, void *data) = nullptr;
  void *confirmData = nullptr;
  // When not null, receives why the description could not be fetched.
  std::string *failure = nullptr;
};

// The whole check, on the calling thread. description and packagePath may
// be null.
Qv_UpdateResult Qv__RunUpdateCheck(const Qv_UpdateSettings &settings, const Qv_UpdateCheckOptions &options,
                                   Qv_UpdateDescription *description, std::string *packagePath);

// The body of the offer of a newer release: the explanation above a
// scrollable list holding the release notes (a flat button whose label
// they are). The list's handle goes to *notes when it is not null. 0 when
// it cannot be made.
ULONG Qv__MakeUpdateOffer(const Qv_UpdateDescription &d, ULONG *notes);

// What the user is told when the update server named `host` cannot be
// reached (`failure`: why, in the download's words) or does not answer with
// a sound description (any other result): the host, the cause, and the
// settings file that names the host.
std::string Qv__UpdateProblemText(Qv_UpdateResult result, const std::string &host, const std::string &failure);

// The menu command: asks first, then tells the outcome. 0 when the user
// declined or the description could not be had, else 1.
ULONG Qv__ShowAutoUpdateRequester();
