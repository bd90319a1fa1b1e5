// DirTree: the folder tree (see DirTree.h).
//
// The tree's worker thread reads folders for nodes of a tree in an open
// window. Requests and results pass through the lister's queues under its
// mutex (a leaf lock: nothing else is taken or called while it is held);
// the worker tells the window's thread with one posted call per result,
// and the window's thread adds the nodes. A result for a node that is gone
// by then is dropped.
#include "Qv/DirTree.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Qv/DirTreeNode.h"
#include "Qv/DrawInfo.h"
#include "Qv/FolderTreeModel.h"
#include "Qv/Group.h"
#include "Qv/ListTree.h"
#include "Qv/ListTreeNode.h"
#include "Qv/Text.h"
#include "Qv/classes.h"
#include "Qv/main.h"

namespace {

class FolderLister {
 public:
  struct Result {
    ULONG node;
    std::vector<Qv_FolderItem> items;
  };

  ~FolderLister() { Stop(); }

  void Ask(ULONG tree, ULONG window, ULONG node, std::string path, std::vector<Qv_FolderId> ancestors) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
    requests_.push_back({tree, window, node, std::move(path), std::move(ancestors)});
    ++pending_;
    wake_.notify_one();
  }

  std::vector<Result> Take() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<Result> taken;
    taken.swap(done_);
    pending_ -= static_cast<LONG>(taken.size());
    return taken;
  }

  bool Idle() {
    std::lock_guard<std::mutex> guard(lock_);
    return pending_ == 0;
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      stop_ = true;
      wake_.notify_all();
    }
    if (worker_.joinable()) worker_.join();
  }

 private:
  struct Request {
    ULONG tree, window, node;
    std::string path;
    std::vector<Qv_FolderId> ancestors;
  };

  void Run() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
      wake_.wait(guard, [this] { return stop_ || !requests_.empty(); });
      if (stop_) return;
      Request request = std::move(requests_.front());
      requests_.pop_front();
      guard.unlock();
      Result result{request.node, {}};
      Qv_ReadSubFolders(request.path, request.ancestors, &result.items);
      guard.lock();
      done_.push_back(std::move(result));
      guard.unlock();
      Qv_DoAsyncMethod(request.window, Qv_PostAsyncMethod, request.tree, Qv_DirTreeTakeListings, 0);
      guard.lock();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Request> requests_;
  std::vector<Result> done_;
  LONG pending_ = 0;
  bool stop_ = false;
  std::thread worker_;
};

struct TreeState {
  std::string current;   // the path shown last
  std::string pending;   // the path still to open down to
  ULONG reveal = 0;      // the shown folder's node, to scroll into view once laid out
  FolderLister lister;
};

struct Qv_DirTreeObject {
  Qv_Object Header;
  TreeState *State;  // owned
};

Qv_DirTreeObject *TreeOf(Qv_Object *obj) { return reinterpret_cast<Qv_DirTreeObject *>(obj); }

std::string WithoutTrailingSeparator(std::string path) {
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// folder is path itself or a folder that holds it.
bool Holds(const std::string &folder, const std::string &path) {
  if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

const Qv_FolderItem *ItemOf(ULONG node) { return Qv_WordToPtr<Qv_FolderItem>(Qv_DoMethod(node, Qv_GetDirTreeNodeItem)); }

Qv_ObjectBox *BoxOf(ULONG object) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)); }

// Scrolls the tree so that the shown folder's row is in view, unless it is
// already: at once when the tree and the row are laid out, else at the
// tree's next layout.
void Reveal(Qv_DirTreeObject *self) {
  const ULONG node = self->State->reveal;
  if (!node) return;
  if (!Qv_GetObjectInstance(node)) {
    self->State->reveal = 0;
    return;
  }
  const ULONG tree = self->Header.Handle;
  const Qv_ObjectBox *treeBox = BoxOf(tree), *rowBox = BoxOf(node);
  if (!treeBox || treeBox->Width <= 0 || treeBox->Height <= 0 || !rowBox || rowBox->Height <= 0) return;
  self->State->reveal = 0;
  const LONG row = static_cast<LONG>(Qv_DoMethod(tree, Qv_GetListTreeScrollStep));
  if (rowBox->Y >= treeBox->Y && rowBox->Y + row <= treeBox->Y + treeBox->Height) return;
  const LONG top = Qv_WordToLONG(Qv_DoMethod(tree, Qv_GetVirtualY));
  const LONG mostTop =
      std::max<LONG>(static_cast<LONG>(Qv_DoMethod(tree, Qv_GetVirtualHeight)) - treeBox->Height, 0);
  // The row comes to the middle, its parents above it as far as they fit.
  const LONG wanted = top + rowBox->Y + row / 2 - (treeBox->Y + treeBox->Height / 2);
  Qv_DoMethod(tree, Qv_SetVirtualY, std::clamp<LONG>(wanted, 0, mostTop));
}

// A folder chosen in the tree stays marked only while it is the one shown:
// a folder reached otherwise (a typed path, a folder row) leaves none marked.
void DropOtherChoice(Qv_DirTreeObject *self, const std::string &path) {
  const ULONG active = static_cast<ULONG>(Qv_DoMethod(self->Header.Handle, Qv_GetListTreeActiveNode));
  const Qv_FolderItem *item = active ? ItemOf(active) : nullptr;
  if (item && WithoutTrailingSeparator(item->path) != path) Qv_DoMethod(active, Qv_DeselectObject);
}

// Among the nodes of a group, the one that holds the path most closely.
ULONG BestHolder(ULONG group, const std::string &path) {
  ULONG best = 0;
  size_t bestLength = 0;
  for (ULONG n = static_cast<ULONG>(Qv_DoMethod(group, Qv_GetFirstItem)); n;
       n = static_cast<ULONG>(Qv_DoMethod(group, Qv_GetNextItem, n))) {
    const Qv_FolderItem *item = ItemOf(n);
    if (item && Holds(item->path, path) && item->path.size() >= bestLength) best = n, bestLength = item->path.size();
  }
  return best;
}

// Opens the tree down towards the pending path as far as the folders are
// read; continues when the next listing arrives.
void ContinueShow(Qv_DirTreeObject *self) {
  std::string &pending = self->State->pending;
  ULONG group = self->Header.Handle;
  while (!pending.empty()) {
    const ULONG node = BestHolder(group, pending);
    if (!node) {
      pending.clear();
      break;
    }
    Qv_DoMethod(node, Qv_ExpandListNode);
    if (ItemOf(node)->path == pending) {
      pending.clear();
      self->State->reveal = node;
      Reveal(self);
      break;
    }
    if (Qv_DoMethod(node, Qv_GetItemCount) == 0) break;  // still being read
    group = node;
  }
}

IPTR Show(Qv_DirTreeObject *self, const char *text) {
  const std::string path = WithoutTrailingSeparator(text ? text : "");
  if (path == self->State->current) return 0;
  self->State->current = path;
  self->State->pending = path;
  DropOtherChoice(self, path);
  ContinueShow(self);
  return 1;
}

void BuildRoots(Qv_DirTreeObject *self) {
  for (const Qv_FolderItem &root : Qv_FolderTreeRoots()) {
    const ULONG node = Qv_CreateObject("DirTreeNode", Qv_SetDirTreeNodeItem, &root);
    if (node && !Qv_DoMethod(self->Header.Handle, Qv_AddTail, node)) Qv_DisposeObject(node);
  }
}

IPTR Refresh(Qv_DirTreeObject *self) {
  const std::string shown = self->State->current;
  self->State->lister.Take();  // listings of the old nodes are of no use
  Qv_DoMethod(self->Header.Handle, Qv_BeginGroupChange);
  Qv_DoMethod(self->Header.Handle, Qv_DisposeListMembers);
  BuildRoots(self);
  Qv_DoMethod(self->Header.Handle, Qv_EndGroupChange);
  self->State->current.clear();
  self->State->reveal = 0;
  return Show(self, shown.c_str());
}

// Reads a node's folder: on the worker when the tree is in an open window,
// else at once.
IPTR ListNode(Qv_DirTreeObject *self, ULONG node) {
  const Qv_FolderItem *item = ItemOf(node);
  if (!item) return 0;
  std::vector<Qv_FolderId> ancestors;
  for (ULONG n = node; n; n = Qv_SearchHierachyForClassId(n, Qv_DirTreeNodeClassID)) {
    if (const Qv_FolderItem *i = ItemOf(n)) ancestors.push_back(i->id);
  }
  Qv_DrawInfo *di = Qv_WordToPtr<Qv_DrawInfo>(Qv_DoMethod(self->Header.Handle, Qv_GetDrawInfo));
  if (di && di->windowObject && di->windowTask) {
    self->State->lister.Ask(self->Header.Handle, static_cast<ULONG>(di->windowObject), node, item->path,
                            std::move(ancestors));
    return 1;
  }
  std::vector<Qv_FolderItem> items;
  Qv_ReadSubFolders(item->path, ancestors, &items);
  return Qv_DoMethod(node, Qv_DirTreeNodeFill, &items);
}

IPTR TakeListings(Qv_DirTreeObject *self) {
  std::vector<FolderLister::Result> results = self->State->lister.Take();
  if (results.empty()) return 0;
  for (FolderLister::Result &r : results) {
    if (Qv_GetObjectInstance(r.node)) Qv_DoMethod(r.node, Qv_DirTreeNodeFill, &r.items);
  }
  Qv_RelayoutAndRedrawObject(self->Header.Handle);
  ContinueShow(self);
  return 1;
}

bool DirTree_Setup(Qv_Object *obj, TagItem *) {
  Qv_DirTreeObject *self = TreeOf(obj);
  self->State = new (std::nothrow) TreeState;
  if (!self->State) return false;
  BuildRoots(self);
  return true;
}

// The worker stops (a folder being read is finished) before the nodes go.
void DirTree_Release(Qv_Object *obj) {
  Qv_DirTreeObject *self = TreeOf(obj);
  if (!self->State) return;
  self->State->lister.Stop();
  delete self->State;
  self->State = nullptr;
}

IPTR Qv_DoDirTreeClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_DirTreeObject *self = TreeOf(obj);
  switch (id) {
    case Qv_ShowDirTreePath: return Show(self, Qv_WordToPtr<const char>(args[0]));
    case Qv_RefreshDirTree: return Refresh(self);
    case Qv_GetDirTreePath: return reinterpret_cast<IPTR>(self->State->current.c_str());
    case Qv_DirTreeIdle: return self->State->lister.Idle() ? 1 : 0;
    case Qv_DirTreeListNode: return ListNode(self, static_cast<ULONG>(args[0]));
    case Qv_DirTreeTakeListings: return TakeListings(self);
    case Qv_AskObjectSize: {
      Qv_DrawInfo *measuring = Qv_LockDrawInfoForInspection(obj->Handle);
      const LONG step = measuring ? std::max<LONG>(Qv_TextLineHeight(measuring), 16) : 16;
      Qv_DoMethod(obj->SuperHandle, Qv_SetListTreeScrollStep, step);
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    }
    case Qv_SetObjectBox: {
      const IPTR result = Qv_DoMethodA(obj->SuperHandle, id, args);
      Reveal(self);
      return result;
    }
    case Qv_SelectObject:
    case Qv_DeselectObject: return 0;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

namespace {
constexpr qv::ClassInfo kDirTreeInfo{.Name = "DirTree",
                                     .Super = "ListTree",
                                     .ClassID = Qv_DirTreeClassID,
                                     .InstanceSize = sizeof(Qv_DirTreeObject),
                                     .Do = Qv_DoDirTreeClassMethod,
                                     .Methods = Qv_DirTreeMethods,
                                     .Setup = DirTree_Setup,
                                     .Release = DirTree_Release};
using DirTreeClass = qv::ClassOf<kDirTreeInfo>;
}  // namespace

ULONG Qv_InitDirTreeClass(Qv_GlobalData *gd) { return DirTreeClass::Init(gd); }
void Qv_CleanupDirTreeClass() { DirTreeClass::Cleanup(); }
