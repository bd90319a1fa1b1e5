// HTTP file download (libcurl): one GET of one resource, into a file or,
// without a file name, into the log stream, with a progress display that
// can cancel it.
//
// Streams: the log stream (response headers, and the body when no file is
// given) is standard output; the diagnostic stream (errors) is standard
// error. Neither ever carries a password: credentials are handed to libcurl
// only, and the request's own headers are never logged.
//
// Failures: the caller learns only 1 (the whole resource arrived) or 0.
// An HTTP error status (400 and above, after any authentication retry), a
// body cut off before its announced length, a failed write, a cancel in the
// progress display and every connection failure give 0 and a line on the
// diagnostic stream. A partly written file stays on disk, closed.
//
// The progress display and the question for a user name and password live
// above the host layer: they are reached through QvDownloadHooks, which the
// shell's start-up sets. Without them there is no display (the calling
// task's break signals still cancel, as the display's update would) and a
// server that asks for a password gets no second try.
#pragma once

#include "host/exec/types.h"

struct Qv_ProgressDisplay;

struct QvDownloadHooks {
  // The progress window (title, text); null when it cannot be made.
  Qv_ProgressDisplay *(*BeginProgress)(CONST_STRPTR title, CONST_STRPTR text);
  // done out of total on the display (null when there is none); 0 when the
  // download is to stop.
  LONG (*SetProgress)(Qv_ProgressDisplay *display, LONG done, LONG total);
  void (*EndProgress)(Qv_ProgressDisplay *display);
  // Asks the user for a name and password for host (the server's realm
  // text, may be empty). Fills the two buffers (sizes with the zero) and
  // answers 1 to send the request again, 0 to go on without.
  LONG (*AskCredentials)(CONST_STRPTR host, CONST_STRPTR realm, char *user, ULONG userSize,
                         char *password, ULONG passwordSize);
};

// Replaces the table (null clears it); the table's lock is a leaf.
void Qv_SetDownloadHooks(const QvDownloadHooks *hooks);
QvDownloadHooks Qv_GetDownloadHooks();

// Downloads http://host/path (host may carry ":port"; path starts with
// '/'). fileName empty or null: the body goes to the log stream. proxy
// empty or null: a direct connection, else through that proxy.
// expectedLength 0 (or below): no progress display; otherwise one titled "Downloading"
// with "Downloading <n>KB file from <host>" (n = expectedLength / 1024, at
// least 1). 1 when the whole resource was received, 0 on any failure or a
// cancel. The file is created anew (mode 0644).
LONG http_download_file(CONST_STRPTR host, CONST_STRPTR path, CONST_STRPTR fileName,
                        CONST_STRPTR proxy, LONG expectedLength);

// Writes "<operation> error code: <code>\nMessage: <text>\n" for a libcurl
// error code to the diagnostic stream. 1, or 0 for a code libcurl does not
// know (the line then says so).
ULONG report_internet_error(ULONG errorCode, CONST_STRPTR operation);
