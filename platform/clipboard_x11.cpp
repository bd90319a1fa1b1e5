// The desktop's clipboard under X11: the CLIPBOARD selection, with
// UTF8_STRING offered and asked for first and STRING (Latin-1) as the
// fallback, or data in forms named by their MIME type (images). Data
// larger than one request goes by the incremental (INCR) protocol both
// ways. A small thread with its own connection to the X server owns
// the selection and answers other programs' requests; callers hand it
// jobs and wait a bounded time for the answer, so a stuck owner elsewhere
// cannot hang the program.
//
// Lock order: lock_ is a leaf; it is never held while a job runs or while
// the X connection is used.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"

namespace qv::platform {
namespace {

constexpr auto kOwnerAnswerTime = std::chrono::seconds(1);
// A whole incremental transfer may take longer; each of its steps is still
// bounded by kOwnerAnswerTime.
constexpr auto kDataAnswerTime = std::chrono::seconds(30);
constexpr size_t kIncrementBytes = 64 * 1024;  // one step of a transfer we send

class X11Clipboard final : public Clipboard {
 public:
  // Opens the connection and starts the thread; nullptr when no X server.
  static std::unique_ptr<X11Clipboard> Open(const std::string &displayName) {
    Display *display = XOpenDisplay(displayName.c_str());
    if (!display) return nullptr;
    auto clipboard = std::unique_ptr<X11Clipboard>(new X11Clipboard(display));
    if (pipe(clipboard->wake_) != 0) return nullptr;
    clipboard->thread_ = std::thread([c = clipboard.get()] { c->Run(); });
    return clipboard;
  }

  ~X11Clipboard() override {
    if (thread_.joinable()) {
      {
        std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
      }
      Wake();
      thread_.join();
    }
    if (wake_[0] >= 0) close(wake_[0]);
    if (wake_[1] >= 0) close(wake_[1]);
    XCloseDisplay(display_);
  }

  bool setText(const std::string &text) override {
    return RunOnThread([this, text] {
      owned_ = text;
      forms_.clear();
      return TakeOwnership();
    });
  }

  bool setData(const std::vector<ClipboardForm> &forms) override {
    auto copy = std::make_shared<std::vector<ClipboardForm>>(forms);
    return RunOnThread([this, copy] {
      owned_.clear();
      forms_.clear();
      for (ClipboardForm &form : *copy) {
        OwnedForm owned;
        owned.atom = XInternAtom(display_, form.type.c_str(), False);
        owned.data = std::make_shared<const std::string>(std::move(form.data));
        forms_.push_back(std::move(owned));
      }
      return TakeOwnership();
    });
  }

  bool getData(const std::vector<std::string> &types, size_t *which, std::string *data) override {
    struct Answer {
      size_t which = 0;
      std::string data;
    };
    auto answer = std::make_shared<Answer>();
    if (!RunOnThread([this, types, answer] { return FetchData(types, &answer->which, &answer->data); },
                     kDataAnswerTime)) {
      return false;
    }
    *which = answer->which;
    data->swap(answer->data);
    return true;
  }

  bool getText(std::string *text) override {
    // The answer lands in a block of its own: a caller that gave up waiting
    // must not be written to later.
    auto answer = std::make_shared<std::string>();
    if (!RunOnThread([this, answer] { return Fetch(answer.get()); })) return false;
    *text = *answer;
    return true;
  }

 private:
  explicit X11Clipboard(Display *display) : display_(display) {
    // A lost server leaves the clipboard idle instead of ending the process
    // through Xlib; the GUI threads report the loss.
    XSetIOErrorExitHandler(display, [](Display *, void *self) { static_cast<X11Clipboard *>(self)->lost_ = true; },
                           this);
    window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    clipboard_ = XInternAtom(display, "CLIPBOARD", False);
    utf8_ = XInternAtom(display, "UTF8_STRING", False);
    targets_ = XInternAtom(display, "TARGETS", False);
    textAtom_ = XInternAtom(display, "TEXT", False);
    incr_ = XInternAtom(display, "INCR", False);
    property_ = XInternAtom(display, "VELLICHROME_CLIPBOARD", False);
    // Incremental transfers to us arrive as property changes.
    XSelectInput(display, window_, PropertyChangeMask);
    XFlush(display);
  }

  void Wake() {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(wake_[1], &byte, 1);
  }

  bool TakeOwnership() {
    XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
    owning_ = XGetSelectionOwner(display_, clipboard_) == window_;
    return owning_;
  }

  // Runs job on the clipboard thread and waits for its answer (bounded).
  bool RunOnThread(std::function<bool()> job, std::chrono::seconds within = kOwnerAnswerTime * 2) {
    auto done = std::make_shared<std::pair<bool, bool>>(false, false);  // finished, result
    {
      std::lock_guard<std::mutex> guard(lock_);
      jobs_.push_back([job, done, this] {
        const bool result = job();
        std::lock_guard<std::mutex> inner(lock_);
        *done = {true, result};
        answered_.notify_all();
      });
    }
    Wake();
    std::unique_lock<std::mutex> guard(lock_);
    answered_.wait_for(guard, within, [&] { return done->first; });
    return done->first && done->second;
  }

  void Run() {
    for (;;) {
      std::deque<std::function<void()>> jobs;
      {
        std::lock_guard<std::mutex> guard(lock_);
        if (stop_) return;
        jobs.swap(jobs_);
      }
      for (auto &job : jobs) job();
      while (!lost_ && XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        Handle(event);
      }
      // Sleeps until the server sends or a job (or the stop) wakes it; after
      // a loss only the wake-up counts.
      pollfd fds[2] = {{lost_ ? -1 : ConnectionNumber(display_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) > 0) {
        if (fds[0].revents & (POLLHUP | POLLERR)) lost_ = true;
        if (fds[1].revents & POLLIN) {
          char drain[64];
          [[maybe_unused]] ssize_t n = read(wake_[0], drain, sizeof drain);
        }
      }
    }
  }

  void Handle(XEvent &event) {
    if (event.type == SelectionClear && event.xselectionclear.selection == clipboard_) {
      owning_ = false;
    } else if (event.type == SelectionRequest) {
      Answer(event.xselectionrequest);
    } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
      SendNextStep(event.xproperty.window, event.xproperty.atom);
    }
  }

  // ---- data we own ------------------------------------------------------

  struct OwnedForm {
    Atom atom = None;
    std::shared_ptr<const std::string> data;
  };

  // An incremental transfer to another program: each time it deletes the
  // property we put the next step there; an empty step ends it.
  struct Transfer {
    ::Window requestor = 0;
    Atom property = None, type = None;
    std::shared_ptr<const std::string> data;
    size_t sent = 0;
  };

  const OwnedForm *FormFor(Atom target) const {
    for (const OwnedForm &form : forms_)
      if (form.atom == target) return &form;
    return nullptr;
  }

  // Puts the form on the requestor's property, whole or by INCR.
  void Offer(const XSelectionRequestEvent &request, Atom property, const OwnedForm &form, long maxBytes) {
    if (static_cast<long>(form.data->size()) <= maxBytes) {
      XChangeProperty(display_, request.requestor, property, form.atom, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char *>(form.data->data()),
                      static_cast<int>(form.data->size()));
      return;
    }
    Transfer transfer;
    transfer.requestor = request.requestor;
    transfer.property = property;
    transfer.type = form.atom;
    transfer.data = form.data;
    XSelectInput(display_, request.requestor, PropertyChangeMask);
    const long size = static_cast<long>(form.data->size());
    XChangeProperty(display_, request.requestor, property, incr_, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&size), 1);
    transfers_.push_back(std::move(transfer));
  }

  void SendNextStep(::Window window, Atom property) {
    for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
      if (it->requestor != window || it->property != property) continue;
      const size_t step = std::min(kIncrementBytes, it->data->size() - it->sent);
      XChangeProperty(display_, window, property, it->type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char *>(it->data->data() + it->sent), static_cast<int>(step));
      it->sent += step;
      if (step == 0) {  // the empty step has gone: done
        XSelectInput(display_, window, NoEventMask);
        transfers_.erase(it);
      }
      XFlush(display_);
      return;
    }
  }

  // Another program asks for the text we own.
  void Answer(const XSelectionRequestEvent &request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    const Atom property = request.property != None ? request.property : request.target;  // old clients
    const long maxBytes = XMaxRequestSize(display_) * 4 - 256;
    if (owning_ && request.selection == clipboard_) {
      const OwnedForm *form = FormFor(request.target);
      if (request.target == targets_) {
        std::vector<Atom> offered = {targets_};
        if (forms_.empty()) offered.insert(offered.end(), {utf8_, XA_STRING, textAtom_});
        for (const OwnedForm &f : forms_) offered.push_back(f.atom);
        XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(offered.data()), static_cast<int>(offered.size()));
        reply.property = property;
      } else if (form) {
        Offer(request, property, *form, maxBytes);
        reply.property = property;
      } else if (forms_.empty() &&
                 (request.target == utf8_ || request.target == textAtom_ || request.target == XA_STRING) &&
                 static_cast<long>(owned_.size()) <= maxBytes) {
        // STRING is Latin-1; our text is UTF-8, which is what such clients get
        // from most programs today.
        XChangeProperty(display_, request.requestor, property, request.target == XA_STRING ? XA_STRING : utf8_, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(owned_.data()),
                        static_cast<int>(owned_.size()));
        reply.property = property;
      }
    }
    XSendEvent(display_, request.requestor, False, 0, reinterpret_cast<XEvent *>(&reply));
    XFlush(display_);
  }

  bool Fetch(std::string *text) {
    if (owning_) {
      *text = owned_;
      return true;
    }
    if (XGetSelectionOwner(display_, clipboard_) == None) return false;
    return Convert(utf8_, text) || Convert(XA_STRING, text);
  }

  // ---- data another program owns -----------------------------------------

  bool FetchData(const std::vector<std::string> &types, size_t *which, std::string *data) {
    std::vector<Atom> wanted;
    for (const std::string &type : types) wanted.push_back(XInternAtom(display_, type.c_str(), False));
    // Asked of the server: another program may have taken the selection
    // before its notice reached us.
    if (owning_ && XGetSelectionOwner(display_, clipboard_) != window_) owning_ = false;
    if (owning_) {
      for (size_t i = 0; i < wanted.size(); ++i) {
        if (const OwnedForm *form = FormFor(wanted[i])) {
          *which = i;
          *data = *form->data;
          return true;
        }
      }
      return false;
    }
    if (XGetSelectionOwner(display_, clipboard_) == None) return false;
    // The owner's list of forms decides which we ask for; without one, each
    // in turn.
    std::vector<Atom> offered;
    std::string list;
    if (Request(targets_, &list, XA_ATOM)) {
      offered.resize(list.size() / sizeof(Atom));
      std::memcpy(offered.data(), list.data(), offered.size() * sizeof(Atom));
    }
    for (size_t i = 0; i < wanted.size(); ++i) {
      if (!list.empty() && std::find(offered.begin(), offered.end(), wanted[i]) == offered.end()) continue;
      if (Request(wanted[i], data, AnyPropertyType)) {
        *which = i;
        return true;
      }
    }
    return false;
  }

  // Waits for the next event of our window that pred accepts, handling
  // the others; false on time-out or a lost server.
  template <class Pred>
  bool WaitFor(XEvent *event, Pred pred) {
    const auto deadline = std::chrono::steady_clock::now() + kOwnerAnswerTime;
    while (!lost_ && std::chrono::steady_clock::now() < deadline) {
      while (!lost_ && XPending(display_)) {
        XNextEvent(display_, event);
        if (pred(*event)) return true;
        Handle(*event);
      }
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      poll(&fd, 1, 20);
    }
    return false;
  }

  // Asks the owner for the selection as target and reads the answer whole,
  // following an incremental transfer; format-32 data (atoms) comes as the
  // client's longs. At most kMaxClipboardDataBytes.
  bool Request(Atom target, std::string *data, Atom wantedType) {
    XDeleteProperty(display_, window_, property_);
    XConvertSelection(display_, clipboard_, target, property_, window_, CurrentTime);
    XFlush(display_);
    XEvent event;
    if (!WaitFor(&event, [this](const XEvent &e) {
          return e.type == SelectionNotify && e.xselection.requestor == window_;
        })) {
      return false;
    }
    if (event.xselection.property == None) return false;
    Atom type = None;
    if (!TakeProperty(data, &type)) return false;
    if (type != incr_) return wantedType == AnyPropertyType || type == wantedType;
    // Incremental: each new value of the property is the next step, an
    // empty one the end.
    data->clear();
    for (;;) {
      if (!WaitFor(&event, [this](const XEvent &e) {
            return e.type == PropertyNotify && e.xproperty.window == window_ && e.xproperty.atom == property_ &&
                   e.xproperty.state == PropertyNewValue;
          })) {
        return false;
      }
      std::string step;
      if (!TakeProperty(&step, &type)) return false;
      if (step.empty()) return true;
      if (data->size() + step.size() > kMaxClipboardDataBytes) return false;
      data->append(step);
    }
  }

  // Reads and deletes our property.
  bool TakeProperty(std::string *data, Atom *type) {
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *bytes = nullptr;
    if (XGetWindowProperty(display_, window_, property_, 0, static_cast<long>(kMaxClipboardDataBytes / 4), True,
                           AnyPropertyType, type, &format, &count, &after, &bytes) != Success) {
      return false;
    }
    const size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
    bool ok = after == 0;
    if (ok) {
      try {
        if (bytes) data->assign(reinterpret_cast<const char *>(bytes), count * unit);
        else data->clear();
      } catch (const std::bad_alloc &) {
        ok = false;
      }
    }
    if (bytes) XFree(bytes);
    return ok;
  }

  // Asks the owner for the text in one form and waits for its answer.
  bool Convert(Atom target, std::string *text) {
    XDeleteProperty(display_, window_, property_);
    XConvertSelection(display_, clipboard_, target, property_, window_, CurrentTime);
    XFlush(display_);
    const auto deadline = std::chrono::steady_clock::now() + kOwnerAnswerTime;
    while (!lost_ && std::chrono::steady_clock::now() < deadline) {
      while (!lost_ && XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == SelectionNotify && event.xselection.requestor == window_) {
          return event.xselection.property != None && ReadProperty(target, text);
        }
        Handle(event);
      }
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      poll(&fd, 1, 20);
    }
    return false;
  }

  bool ReadProperty(Atom target, std::string *text) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const long words = static_cast<long>(kMaxClipboardBytes / 4);
    if (XGetWindowProperty(display_, window_, property_, 0, words, True, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success) {
      return false;
    }
    // Incremental transfers are for texts far beyond what an edit field
    // takes; they are refused.
    bool ok = data && format == 8 && type != incr_;
    if (ok) {
      if (target == XA_STRING && type == XA_STRING) {
        text->clear();
        for (unsigned long i = 0; i < count; ++i) {  // Latin-1 to UTF-8
          const unsigned char c = data[i];
          if (c < 0x80) {
            text->push_back(static_cast<char>(c));
          } else {
            text->push_back(static_cast<char>(0xC0 | (c >> 6)));
            text->push_back(static_cast<char>(0x80 | (c & 0x3F)));
          }
        }
      } else {
        text->assign(reinterpret_cast<char *>(data), count);
      }
    }
    if (data) XFree(data);
    return ok;
  }

  Display *display_;
  ::Window window_ = 0;
  Atom clipboard_ = 0, utf8_ = 0, targets_ = 0, textAtom_ = 0, incr_ = 0, property_ = 0;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable answered_;
  std::deque<std::function<void()>> jobs_;
  bool stop_ = false;
  // Used on the clipboard thread only.
  std::string owned_;
  std::vector<OwnedForm> forms_;  // data we own in place of a text
  std::vector<Transfer> transfers_;
  bool owning_ = false;
  bool lost_ = false;  // the server went away (clipboard thread)
};

}  // namespace

std::unique_ptr<Clipboard> MakeX11Clipboard(const std::string &displayName) {
  return X11Clipboard::Open(displayName);
}

}  // namespace qv::platform
