// The links to the window server that the GUI threads' connections share.
//
// A window server serves a few hundred clients in all (an X server 256 by
// default), for every program on the desktop. Each GUI thread keeps its
// own Connection, but connections are multiplexed over at most kMaxLinks
// links: a new connection shares the least used link while that serves
// fewer than kConnectionsPerLink (a new link costs the server a round of
// replies, which the start's first windows would wait for), else takes a
// new link while fewer than kMaxLinks are open, else shares the least used
// one. A link goes when its last connection does.
//
// Lock: the pool lock is held while a link is opened, chosen, released or
// closed (closing a link joins its reader thread). It comes after the
// backend lock and before every lock of a link.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qv::platform {

inline constexpr size_t kMaxLinks = 4;
inline constexpr int kConnectionsPerLink = 8;

// Link: any type with `bool usable() const` (false once the server is gone).
template <class Link>
class LinkPool {
 public:
  explicit LinkPool(std::function<std::unique_ptr<Link>()> open) : open_(std::move(open)) {}

  // A link for one more connection; nullptr when none can be had.
  Link *acquire() {
    std::lock_guard lock(lock_);
    Entry *least = leastUsed();
    if ((!least || least->users >= kConnectionsPerLink) && usableCount() < kMaxLinks) {
      if (std::unique_ptr<Link> link = open_()) {
        links_.push_back({std::move(link), 1});
        return links_.back().link.get();
      }
    }
    // Room on an open link, all links open, or the server takes no more
    // clients: share the least used.
    if (!least) return nullptr;
    ++least->users;
    return least->link.get();
  }

  // Gives back a link that acquire handed out; the last user closes it.
  void release(Link *link) {
    std::unique_ptr<Link> closing;
    std::lock_guard lock(lock_);
    for (auto it = links_.begin(); it != links_.end(); ++it) {
      if (it->link.get() != link) continue;
      if (--it->users == 0) {
        closing = std::move(it->link);
        links_.erase(it);
      }
      break;
    }
    closing.reset();  // under the pool lock, so that a close never races an open
  }

  // Links open now (tests check the bound with it).
  size_t openLinks() {
    std::lock_guard lock(lock_);
    return links_.size();
  }

 private:
  struct Entry {
    std::unique_ptr<Link> link;
    int users = 0;
  };

  Entry *leastUsed() {
    Entry *least = nullptr;
    for (Entry &entry : links_) {
      if (entry.link->usable() && (!least || entry.users < least->users)) least = &entry;
    }
    return least;
  }

  size_t usableCount() const {
    return size_t(std::count_if(links_.begin(), links_.end(), [](const Entry &entry) { return entry.link->usable(); }));
  }

  std::function<std::unique_ptr<Link>()> open_;
  std::mutex lock_;
  std::vector<Entry> links_;  // under lock_
};

}  // namespace qv::platform
