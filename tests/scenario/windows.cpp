/*
 * Answers questions about windows by reading the X server's window tree afresh each time; nothing
 * is cached, so a WindowInfo is a snapshot that ages. Children gives the ids in stacking order,
 * Describe turns an id into a WindowInfo, and TopLevels joins the two into the list that the
 * searches, the pop-up list and the covering check start from. The waits repeat such a search
 * until it holds, and the assertion checks look at the window again before they judge it.
 */
#include "windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace scenario {
namespace {

// compare() stops at the end of the text, so a title shorter than the prefix does not match, while
// an empty prefix matches any title.
bool StartsWith(const std::string &text, const std::string &prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

std::ostream &operator<<(std::ostream &out, const WindowInfo &window) {
  return out << "window 0x" << std::hex << window.id << std::dec << " \"" << window.title << "\" at " << window.box
             << (window.viewable ? "" : " (not shown)");
}

std::vector<WindowId> Windows::Children(WindowId parent) const {
  std::vector<WindowId> ids;
  ::Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  if (!server_.Handle() || !XQueryTree(server_.Handle(), parent, &root, &up, &children, &count)) return ids;
  // XQueryTree lists the bottommost child first; TopLevels, the searches and Covering depend on
  // that order.
  ids.assign(children, children + count);
  if (children) XFree(children);
  return ids;
}

WindowInfo Windows::Describe(WindowId id, WindowId topLevel) const {
  WindowInfo info;
  ::Display *dpy = server_.Handle();
  XWindowAttributes a;
  // A window that has gone leaves the default info: id 0 and not viewable, which Mapped reads as
  // gone.
  if (!dpy || !XGetWindowAttributes(dpy, id, &a)) return info;
  info.id = id;
  info.topLevel = topLevel ? topLevel : id;
  info.viewable = a.map_state == IsViewable;
  info.popUp = a.override_redirect;
  int x = 0, y = 0;
  ::Window child = 0;
  // The attributes give a position relative to the parent, so the window's own origin is
  // translated to root coordinates instead.
  XTranslateCoordinates(dpy, id, server_.Root(), 0, 0, &x, &y, &child);
  info.box = {x, y, a.width, a.height};
  char *name = nullptr;
  if (XFetchName(dpy, id, &name) && name) info.title = name;
  if (name) XFree(name);
  return info;
}

// A full-screen window without children does not count as the frame, so TopLevels lists it as a
// window itself.
bool Windows::IsScreenFrame(const WindowInfo &window) const {
  return window.viewable && !window.popUp && window.box == server_.Screen() && !Children(window.id).empty();
}

std::vector<WindowInfo> Windows::TopLevels() const {
  std::vector<WindowInfo> shown;
  for (WindowId id : Children(server_.Root())) {
    const WindowInfo info = Describe(id, id);
    if (!info.viewable) continue;
    if (!IsScreenFrame(info)) {
      shown.push_back(info);
      continue;
    }
    // The frame's children take its place in the list, which keeps the stacking order: a root
    // holding a frame with A and B, then a menu, gives A, B, menu.
    for (WindowId inner : Children(id)) {
      const WindowInfo window = Describe(inner, inner);
      if (window.viewable) shown.push_back(window);
    }
  }
  return shown;
}

std::optional<WindowInfo> Windows::FindInside(WindowId parent, WindowId topLevel, const std::string &prefix) const {
  const std::vector<WindowId> children = Children(parent);
  // Backwards means topmost first. Each shown child is tried before its own descendants, and a
  // hidden one is skipped with all it holds.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const WindowInfo info = Describe(*it, topLevel);
    if (!info.viewable) continue;
    if (StartsWith(info.title, prefix)) return info;
    if (auto inside = FindInside(*it, topLevel, prefix)) return inside;
  }
  return std::nullopt;
}

std::optional<WindowInfo> Windows::Find(const std::string &prefix) const {
  const std::vector<WindowInfo> tops = TopLevels();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    if (StartsWith(it->title, prefix)) return *it;
  }
  // Only when no top-level title matches are the insides searched, so a top-level match wins even
  // over an inner one in a higher window.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    if (auto inside = FindInside(it->id, it->id, prefix)) return inside;
  }
  return std::nullopt;
}

std::optional<WindowInfo> Windows::WaitFor(const std::string &prefix, Ms limit) const {
  std::optional<WindowInfo> found;
  // Each poll overwrites found, so a time-out leaves it empty.
  WaitUntil([&] { return (found = Find(prefix)).has_value(); }, limit);
  return found;
}

bool Windows::WaitGone(const std::string &prefix, Ms limit) const {
  return WaitUntil([&] { return !Find(prefix); }, limit);
}

WindowInfo Windows::Now(const WindowInfo &window) const { return Describe(window.id, window.topLevel); }

std::vector<WindowInfo> Windows::PopUps() const {
  std::vector<WindowInfo> found;
  for (const WindowInfo &top : TopLevels()) {
    if (top.popUp) found.push_back(top);
  }
  // Pop-ups with the same left edge keep their stacking order, bottom to top.
  std::stable_sort(found.begin(), found.end(), [](const WindowInfo &a, const WindowInfo &b) { return a.box.x < b.box.x; });
  return found;
}

bool Windows::WaitNoPopUps(Ms limit) const {
  return WaitUntil([&] { return PopUps().empty(); }, limit);
}

std::vector<WindowInfo> Windows::Covering(const WindowInfo &window) const {
  std::vector<WindowInfo> above;
  const WindowInfo now = Now(window);
  const std::vector<WindowInfo> tops = TopLevels();
  // An inner window is placed in the stacking order by its top-level window. If that one is hidden
  // or gone, the result is empty, just as when nothing covers it.
  auto it = std::find_if(tops.begin(), tops.end(), [&](const WindowInfo &top) { return top.id == now.topLevel; });
  if (it == tops.end()) return above;
  for (++it; it != tops.end(); ++it) {
    if (it->box.Overlaps(now.box)) above.push_back(*it);
  }
  return above;
}

std::optional<WindowInfo> Windows::Focus() const {
  ::Display *dpy = server_.Handle();
  if (!dpy) return std::nullopt;
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy, &focus, &revert);
  // None and PointerRoot are special values rather than windows, and focus on the root belongs to
  // no top-level window.
  if (focus == None || focus == PointerRoot || focus == server_.Root()) return std::nullopt;
  // Up to the top-level window that holds it.
  for (::Window w = focus;;) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &count)) return std::nullopt;
    if (children) XFree(children);
    // The climb stops below the root or below the screen frame, matching what TopLevels counts as
    // top-level.
    if (parent == root || IsScreenFrame(Describe(parent, parent))) return Describe(w, w);
    w = parent;
  }
}

::testing::AssertionResult Windows::Mapped(const WindowInfo &window) const {
  const WindowInfo now = Now(window);
  if (now.viewable) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << window << " is not shown" << (now.id ? "" : " (it is gone)");
}

::testing::AssertionResult Windows::OnScreen(const WindowInfo &window) const {
  const WindowInfo now = Now(window);
  if (server_.Screen().Contains(now.box)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << now << " does not lie wholly on the screen " << server_.Screen();
}

::testing::AssertionResult Windows::Uncovered(const WindowInfo &window) const {
  const std::vector<WindowInfo> above = Covering(window);
  if (above.empty()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << Now(window) << " is covered by";
  for (const WindowInfo &cover : above) failure << "\n  " << cover;
  return failure;
}

::testing::AssertionResult Windows::Visible(const WindowInfo &window) const {
  // Mapped comes first because Uncovered also succeeds for a window missing from the top-level
  // list; the first failure is the one reported.
  for (auto check : {&Windows::Mapped, &Windows::OnScreen, &Windows::Uncovered}) {
    ::testing::AssertionResult result = (this->*check)(window);
    if (!result) return result;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace scenario
