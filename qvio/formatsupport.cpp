// Helpers of the format classes that open their own files (qvio/formatsupport.h).
#include "qvio/formatsupport.h"

#include "Qv/CheckBox.h"
#include "Qv/Group.h"
#include "Qv/ValueProtocol.h"
#include "Qv/main.h"
#include "qvio/formatio.h"
#include "qvio/qvio.h"

namespace qvio {

// Writes a save into a separate file and prepares option controls. A ReplacementFile opens its
// stream when constructed; Finish or Commit closes it and hands the outcome to
// QVIO_CommitReplacement, and the destructor drops a file that was not committed. RowProgress
// turns row counts into polls, and the Setup functions load a control before Wire connects it.
ReplacementFile::ReplacementFile(const char *target) : target_(target ? target : "") {
  char name[4096];
  if (target && QVIO_MakeReplacementName(target, name, sizeof name)) {
    name_ = name;
    stream_ = std::fopen(name, "wb");
  }
}

ReplacementFile::~ReplacementFile() {
  if (!done_) Commit(false);
}

ULONG ReplacementFile::Commit(bool ok) {
  if (done_) return 0;
  done_ = true;
  // fclose writes out what is still buffered, so a failure here must turn ok false before the
  // rename is decided.
  if (stream_ && std::fclose(stream_) != 0) ok = false;
  stream_ = nullptr;
  if (name_.empty()) return 0;
  return QVIO_CommitReplacement(name_.c_str(), target_.c_str(), ok ? 1 : 0);
}

ULONG ReplacementFile::Finish(ULONG result) {
  // The error flag has to be read before Commit, which closes the stream.
  if (result == QVIO_OK && (!stream_ || std::ferror(stream_))) result = QVIO_WRITEERROR;
  const ULONG kept = Commit(result == QVIO_OK);
  return result == QVIO_OK && !kept ? QVIO_WRITEERROR : result;
}

bool RowProgress::Step(ULONG rows) {
  const ULONG step = header && header->rows_per_step ? header->rows_per_step : 32;
  const ULONG before = done;
  done += rows;
  // With a step of 32 and 30 rows done, 5 more poll with 32; 70 more pass 32, 64 and 96 but poll
  // once, with 96.
  if (!header || before / step == done / step) return true;
  // The library's one progress step, at the multiple of the step passed.
  return qvio::StepProgress(header, done / step * step, total);
}

namespace {

void Wire(ULONG control, ULONG attribute, ULONG target, ULONG method) {
  if (target) Qv_AddNotify(control, attribute, Qv_EveryValue, target, 2, method, Qv_TriggerValue);
}

}  // namespace

void SetupSlider(ULONG slider, LONG min, LONG max, LONG value, CONST_STRPTR format, ULONG target, ULONG method) {
  if (!slider) return;
  Qv_DoMethod(slider, Qv_SetSliderMin, min);
  Qv_DoMethod(slider, Qv_SetSliderMax, max);
  Qv_DoMethod(slider, Qv_SetSliderFormat, format);
  Qv_DoMethod(slider, Qv_SetSliderValue, value);
  // Wired last, so setting the initial value does not call the target's method.
  Wire(slider, Qv_SetSliderValue, target, method);
}

void SetupCheckBox(ULONG box, ULONG state, ULONG target, ULONG method) {
  if (!box) return;
  Qv_DoMethod(box, Qv_SetCheckBoxState, state);
  Wire(box, Qv_SetCheckBoxState, target, method);
}

void SetupPopUp(ULONG popup, ULONG active, ULONG target, ULONG method) {
  if (!popup) return;
  Qv_DoMethod(popup, Qv_SetActivePage, active);
  Wire(popup, Qv_SetActivePage, target, method);
}

}  // namespace qvio
