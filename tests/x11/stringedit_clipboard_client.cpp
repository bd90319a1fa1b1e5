// Another X client for the clipboard test: its own connection and window,
// kept apart from the host layer's headers (whose Window and Screen are
// not Xlib's).
#include "stringedit_clipboard_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace clipclient {
namespace {

// Another program: its own connection and window.
struct OtherClient {
  // Stays null when no server can be reached; the constructor then makes nothing and Open returns
  // false.
  Display *display = XOpenDisplay(nullptr);
  ::Window window = 0;
  Atom clipboard = 0, utf8 = 0, property = 0;
  OtherClient() {
    if (!display) return;
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    clipboard = XInternAtom(display, "CLIPBOARD", False);
    utf8 = XInternAtom(display, "UTF8_STRING", False);
    property = XInternAtom(display, "OTHER_CLIENT_PROPERTY", False);
  }
  ~OtherClient() {
    if (display) XCloseDisplay(display);
  }
  // Asks the clipboard's owner for UTF-8 text; "<none>" when refused or
  // no answer came within twenty seconds (a loaded machine answers in far
  // less).
  std::string Read() {
    // The owner is asked to store the text in this property of our window; a SelectionNotify then
    // tells that it is there.
    XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
    XFlush(display);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      // Xlib's queue is emptied before the poll, since events it has already read no longer make
      // the socket readable.
      while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        // A refusal carries no property and is passed over, so Read then waits out its limit.
        if (event.type != SelectionNotify || event.xselection.property == None) continue;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        std::string text = "<none>";
        // The length is in 32-bit units, so up to 262144 bytes are read. True deletes the property
        // once it has been read whole.
        if (XGetWindowProperty(display, window, property, 0, 1 << 16, True, AnyPropertyType, &type, &format, &count,
                               &after, &data) == Success && data) {
          text.assign(reinterpret_cast<char *>(data), count);
        }
        if (data) XFree(data);
        return text;
      }
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, 20);
    }
    return "<none>";
  }
};


OtherClient *gClient = nullptr;
std::atomic<bool> gStop{false};
std::thread gServer;
std::string gTheirs;

}  // namespace

bool Open() {
  gClient = new OtherClient;
  return gClient->display != nullptr;
}

void Close() {
  // The serving thread uses gClient, so it must have ended before the client is deleted.
  StopOwning();
  delete gClient;
  gClient = nullptr;
}

std::string Read() { return gClient->Read(); }

// Takes the clipboard and answers requests for it on a thread. Open must have succeeded, and a
// second Own needs StopOwning first: assigning to a std::thread that is still joinable ends the
// process. The text is set before the thread starts, which then reads it without a lock.
void Own(const std::string &text) {
  gTheirs = text;
  OtherClient &other = *gClient;
  XSetSelectionOwner(other.display, other.clipboard, other.window, CurrentTime);
  XFlush(other.display);
  gStop = false;
  gServer = std::thread([] {
    OtherClient &other = *gClient;
    while (!gStop) {
      while (XPending(other.display)) {
        XEvent event;
        XNextEvent(other.display, &event);
        if (event.type != SelectionRequest) continue;
        const XSelectionRequestEvent &request = event.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // None means refused, and stays so for each target but UTF8_STRING.
        reply.property = None;
        if (request.target == other.utf8) {
          // The text is stored before the reply is sent, so the requestor finds it when the
          // notification arrives.
          XChangeProperty(other.display, request.requestor, request.property, other.utf8, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char *>(gTheirs.data()), int(gTheirs.size()));
          reply.property = request.property;
        }
        XSendEvent(other.display, request.requestor, False, 0, reinterpret_cast<XEvent *>(&reply));
        XFlush(other.display);
      }
      pollfd fd{ConnectionNumber(other.display), POLLIN, 0};
      // The 20 ms limit lets the loop notice gStop when no request comes.
      poll(&fd, 1, 20);
    }
  });
}

// Does nothing harmful when no thread runs, so Close can call it without a prior Own. The
// selection is not given up here; requests just go unanswered.
void StopOwning() {
  gStop = true;
  if (gServer.joinable()) gServer.join();
}

}  // namespace clipclient
