// A clipboard inside the process: the headless backend's clipboard, and the
// one the toolkit keeps when no desktop clipboard can be reached. It holds
// either a text or data in one or more forms.
#include <mutex>
#include <new>
#include <string>

#include "platform/backend.h"

namespace qv::platform {
namespace {

class LocalClipboard final : public Clipboard {
 public:
  bool setText(const std::string &text) override {
    std::lock_guard<std::mutex> guard(lock_);  // a leaf lock
    try {
      text_.assign(text, 0, kMaxClipboardBytes);
    } catch (const std::bad_alloc &) {
      return false;
    }
    hasText_ = true;
    forms_.clear();
    return true;
  }

  bool setData(const std::vector<ClipboardForm> &forms) override {
    std::lock_guard<std::mutex> guard(lock_);
    try {
      forms_ = forms;
    } catch (const std::bad_alloc &) {
      forms_.clear();
      return false;
    }
    hasText_ = false;
    text_.clear();
    return true;
  }

  bool getData(const std::vector<std::string> &types, size_t *which, std::string *data) override {
    std::lock_guard<std::mutex> guard(lock_);
    for (size_t i = 0; i < types.size(); ++i) {
      for (const ClipboardForm &form : forms_) {
        if (form.type != types[i] || form.data.size() > kMaxClipboardDataBytes) continue;
        try {
          *data = form.data;
        } catch (const std::bad_alloc &) {
          return false;
        }
        *which = i;
        return true;
      }
    }
    return false;
  }

  bool getText(std::string *text) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (!hasText_) return false;
    try {
      *text = text_;
    } catch (const std::bad_alloc &) {
      return false;
    }
    return true;
  }

 private:
  std::mutex lock_;
  std::string text_;
  bool hasText_ = false;
  std::vector<ClipboardForm> forms_;  // data in place of the text
};

}  // namespace

std::unique_ptr<Clipboard> MakeLocalClipboard() { return std::make_unique<LocalClipboard>(); }

}  // namespace qv::platform
