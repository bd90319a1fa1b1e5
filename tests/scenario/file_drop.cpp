/*
 * Plays the source side of an XDND drop with client messages of its own. Drop finds the window to
 * address, takes the XdndSelection with a small window, sends XdndEnter and XdndPosition, and goes
 * on to XdndDrop only when the status that comes back accepts. Send writes the messages, while
 * Await reads the replies and hands out the URI list to whoever asks for the selection. The source
 * window has to live through the whole exchange, as it owns the selection and is where replies are
 * addressed.
 */
#include "file_drop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cctype>
#include <cstdio>


namespace scenario {
namespace {

Atom AtomOf(::Display *dpy, const char *name) { return XInternAtom(dpy, name, False); }

}  // namespace

std::string FileDrop::UriList(const std::vector<std::string> &paths) {
  std::string list;
  for (const std::string &path : paths) {
    list += "file://";
    // Unsigned, because isalnum must not get a negative value and %02X would print a negative one
    // with eight digits. A space becomes %20, the byte 0xC3 becomes %C3.
    for (unsigned char c : path) {
      if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
        list += char(c);
      } else {
        char escaped[4];
        std::snprintf(escaped, sizeof(escaped), "%%%02X", c);
        list += escaped;
      }
    }
    list += "\r\n";
  }
  return list;
}

// The topmost shown child of the root at the point that announces
// XdndAware (the program's screen, which hands the drop to its window
// there).
unsigned long FileDrop::TargetAt(Point at) const {
  ::Display *dpy = server_.Handle();
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(dpy, server_.Root(), &root, &parent, &children, &count)) return None;
  unsigned long target = None;
  // XQueryTree lists children from bottom to top, so counting down meets the topmost first; the
  // body sees count - 1 down to 0.
  for (unsigned i = count; i-- > 0 && target == None;) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable ||
        !Box{a.x, a.y, a.width, a.height}.Contains(at)) {
      continue;
    }
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = nullptr;
    // Only the presence of the property counts. For a missing one the call still returns Success
    // but gives no data, hence both tests.
    if (XGetWindowProperty(dpy, children[i], AtomOf(dpy, "XdndAware"), 0, 1, False, AnyPropertyType, &type, &format,
                           &items, &after, &data) == Success && data) {
      target = children[i];
    }
    if (data) XFree(data);
  }
  if (children) XFree(children);
  return target;
}

void FileDrop::Send(unsigned long target, const char *type, const long (&data)[5]) const {
  ::Display *dpy = server_.Handle();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = AtomOf(dpy, type);
  // Items of format 32 are passed to Xlib as longs, also where a long has 64 bits.
  event.xclient.format = 32;
  for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
  XSendEvent(dpy, target, False, NoEventMask, &event);
  XFlush(dpy);
}

// Waits for the target's message of the type to the source, giving the
// list to every selection request meanwhile; its second data word.
bool FileDrop::Await(unsigned long source, const char *type, const std::string &uriList, long *word, Ms limit) const {
  ::Display *dpy = server_.Handle();
  return WaitUntil(
      [&] {
        // Empties the queue on each try; events that are neither a selection request nor the
        // awaited message are dropped.
        while (XPending(dpy)) {
          XEvent event;
          XNextEvent(dpy, &event);
          if (event.type == SelectionRequest) {
            const XSelectionRequestEvent &request = event.xselectionrequest;
            // The data must be in the requestor's property before SelectionNotify tells it to look
            // there.
            XChangeProperty(dpy, request.requestor, request.property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(uriList.data()), int(uriList.size()));
            XEvent notify{};
            notify.xselection.type = SelectionNotify;
            notify.xselection.requestor = request.requestor;
            notify.xselection.selection = request.selection;
            notify.xselection.target = request.target;
            notify.xselection.property = request.property;
            notify.xselection.time = request.time;
            XSendEvent(dpy, request.requestor, False, NoEventMask, &notify);
            XFlush(dpy);
          } else if (event.type == ClientMessage && event.xclient.window == source &&
                     event.xclient.message_type == AtomOf(dpy, type)) {
            *word = event.xclient.data.l[1];
            return true;
          }
        }
        return false;
      },
      limit);
}

bool FileDrop::Drop(Point at, const std::vector<std::string> &paths, Ms limit) const {
  ::Display *dpy = server_.Handle();
  const unsigned long target = dpy ? TargetAt(at) : None;
  if (target == None) return false;
  const std::string uriList = UriList(paths);
  // Never mapped, so it does not show on the screen.
  const ::Window source = XCreateSimpleWindow(dpy, server_.Root(), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(dpy, AtomOf(dpy, "XdndSelection"), source, CurrentTime);
  const long copy = long(AtomOf(dpy, "XdndActionCopy"));
  long word = 0;
  // The top byte of the second word is the protocol version, 5. Its lowest bit is clear: there are
  // at most three types, and they stand in the words after it.
  Send(target, "XdndEnter", {long(source), 5L << 24, long(AtomOf(dpy, "text/uri-list")), 0, 0});
  // The root position is packed as x in the high 16 bits and y in the low ones: (100, 50) gives
  // 6553650.
  Send(target, "XdndPosition", {long(source), 0, (long(at.x) << 16) | at.y, CurrentTime, copy});
  // Await only says that the reply came; bit 0 of its second word says whether the target accepts.
  bool accepted = Await(source, "XdndStatus", uriList, &word, limit) && (word & 1);
  if (accepted) {
    Send(target, "XdndDrop", {long(source), 0, CurrentTime, 0, 0});
    accepted = Await(source, "XdndFinished", uriList, &word, limit) && (word & 1);
  } else {
    // Sent after a refusal and also when no status came in time, so that the target can forget the
    // drag.
    Send(target, "XdndLeave", {long(source), 0, 0, 0, 0});
  }
  XDestroyWindow(dpy, source);
  XSync(dpy, False);
  return accepted;
}

}  // namespace scenario
