// What the format classes that open their own files share: the new file a
// save writes beside its target, the progress rule of a row loop, the
// header's preferred types, and the controls of their options panels.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>

#include "host/exec/types.h"
#include "qvio/qvio_buffer.h"

namespace qvio {

// A save's output: a new file beside the target, renamed over it only by
// Commit(true); dropped (deleted) otherwise, also when it goes away.
class ReplacementFile {
 public:
  explicit ReplacementFile(const char *target);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile &) = delete;
  ReplacementFile &operator=(const ReplacementFile &) = delete;

  // The stream open for writing ("wb"), or null when none could be made.
  FILE *Stream() const { return stream_; }
  // The new file's name (for libraries that open by name), "" when none.
  const char *Name() const { return name_.c_str(); }
  // Closes the stream (when still open) and, with ok, renames the file over
  // the target. 1 when the target now holds the new file.
  ULONG Commit(bool ok);
  // Ends a save with the class's own result: the new file replaces the
  // target only when result is QVIO_OK and every byte reached the disk. The
  // save's answer: result, or QVIO_WRITEERROR when the data did not arrive.
  ULONG Finish(ULONG result);
  // Closes the stream without committing (a library closed it already).
  void ForgetStream() { stream_ = nullptr; }

 private:
  std::string target_, name_;
  FILE *stream_ = nullptr;
  bool done_ = false;
};

// Counts rows that come one or several at a time and takes the library's
// progress step (qvio/formatio.h) each time a multiple of rows_per_step is
// passed.
struct RowProgress {
  QVIO_Header *header;
  ULONG total;
  ULONG done = 0;
  // `rows` more rows done; false when the user cancelled.
  bool Step(ULONG rows = 1);
};

// The header's preferred types, with the plain planar types behind a 0.
inline ULONG PreferredRGB(const QVIO_Header *h) { return h->pref_rgb_type ? h->pref_rgb_type : QVIO_BUF_RGB8PLANAR; }
inline ULONG PreferredGrey(const QVIO_Header *h) { return h->pref_grey_type ? h->pref_grey_type : QVIO_BUF_GREY8; }

// Options panels are built with one Qv_CreateObjects list; these set a
// control made there to the object's setting and wire it, so that each
// change of its value sends `method` with the new value to the format
// object `target`. A control that could not be made (0) is passed over.
void SetupSlider(ULONG slider, LONG min, LONG max, LONG value, CONST_STRPTR format, ULONG target, ULONG method);
void SetupCheckBox(ULONG box, ULONG state, ULONG target, ULONG method);
void SetupPopUp(ULONG popup, ULONG active, ULONG target, ULONG method);

// A save setting stored for this object and as the class-wide value that
// later objects start with; returns the value.
inline ULONG StoreSetting(ULONG &own, std::atomic<ULONG> &classWide, ULONG value) {
  own = value;
  classWide.store(value);
  return value;
}

}  // namespace qvio
