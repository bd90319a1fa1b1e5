// The text of an edit the window's thread types into, as its listeners
// hear it: the test confirms the typed text and takes the copy the edit
// hands its listeners, never reading the buffer typing still changes.
#pragma once

#include <mutex>
#include <string>

#include "Qv/StringEdit.h"
#include "Qv/main.h"

namespace x11dialog {

class HeardText {
 public:
  explicit HeardText(ULONG edit)
      : edit_(edit),
        entry_(Qv_AddCallBackNotify(edit, Qv_SetStringEditText, Qv_EveryValue, &Heard, reinterpret_cast<IPTR>(this))) {}
  ~HeardText() { Qv_RemoveNotify(edit_, entry_); }
  HeardText(const HeardText &) = delete;
  HeardText &operator=(const HeardText &) = delete;

  // Confirms what has been typed (the listeners hear it when it changed)
  // and answers the text last heard.
  std::string operator()() {
    Qv_DoMethod(edit_, Qv_SyncStringEditText);
    std::lock_guard<std::mutex> guard(lock_);
    return text_;
  }

 private:
  static void Heard(IPTR self, ULONG, ULONG, IPTR *values) {
    HeardText *heard = reinterpret_cast<HeardText *>(self);
    const char *text = Qv_WordToPtr<const char>(values[0]);
    std::lock_guard<std::mutex> guard(heard->lock_);
    heard->text_ = text ? text : "";
  }

  ULONG edit_;
  IPTR entry_;
  std::mutex lock_;
  std::string text_;  // under lock_
};

}  // namespace x11dialog
