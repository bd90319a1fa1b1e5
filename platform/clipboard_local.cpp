// A clipboard inside the process: the headless backend's clipboard, and the
// one the toolkit keeps when no desktop clipboard can be reached.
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
    return true;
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
};

}  // namespace

std::unique_ptr<Clipboard> MakeLocalClipboard() { return std::make_unique<LocalClipboard>(); }

}  // namespace qv::platform
