// DirTreeNode: one folder of the folder tree (see DirTreeNode.h).
#include "Qv/DirTreeNode.h"

#include <new>
#include <string>
#include <vector>

#include "Qv/DirTree.h"
#include "Qv/Group.h"
#include "Qv/FolderTreeModel.h"
#include "Qv/ListTreeNode.h"
#include "Qv/classes.h"
#include "Qv/main.h"

namespace {

// Keeps one folder's item and turns its sub-folders into child nodes on the first expansion. The
// callback registered in Setup leads to Populate, which hands the path to the enclosing tree or,
// without one, reads the folder on the spot. Fill then makes a child object per item, either
// straight from Populate or when a list arrives through Qv_DirTreeNodeFill. The methods use Item
// without a null test, so they depend on Setup having made it.
struct Qv_DirTreeNodeObject {
  Qv_Object Header;
  ULONG Populated;
  Qv_FolderItem *Item;   // owned: path, title, identity, loop mark
};

Qv_DirTreeNodeObject *NodeOf(Qv_Object *obj) { return reinterpret_cast<Qv_DirTreeNodeObject *>(obj); }

// The identities of this folder and of every folder above it in the tree.
std::vector<Qv_FolderId> Ancestors(Qv_DirTreeNodeObject *self) {
  std::vector<Qv_FolderId> ids;
  // The walk starts at this node, so its own identity comes first and the outermost folder's last.
  for (ULONG node = self->Header.Handle; node; node = Qv_SearchHierachyForClassId(node, Qv_DirTreeNodeClassID)) {
    if (auto *item = Qv_WordToPtr<Qv_FolderItem>(Qv_DoMethod(node, Qv_GetDirTreeNodeItem))) ids.push_back(item->id);
  }
  return ids;
}

IPTR Fill(Qv_DirTreeNodeObject *self, const std::vector<Qv_FolderItem> *items) {
  const ULONG me = self->Header.Handle;
  // A null list and an empty one mean the same here: no children, so the node stops being
  // expandable. Returning before Qv_BeginGroupChange keeps the begin and end calls paired.
  if (!items || items->empty()) {
    Qv_DoMethod(me, Qv_SetListNodeExpandable, 0);
    return 0;
  }
  Qv_DoMethod(me, Qv_BeginGroupChange);
  for (const Qv_FolderItem &item : *items) {
    // The child gets the address of a list element; SetItem copies it, so the list need not
    // outlive this call.
    const ULONG child = Qv_CreateObject("DirTreeNode", Qv_SetDirTreeNodeItem, &item);
    // A child that the node did not accept has no parent to dispose of it, so it is disposed of
    // here.
    if (child && !Qv_DoMethod(me, Qv_AddTail, child)) Qv_DisposeObject(child);
  }
  Qv_DoMethod(me, Qv_EndGroupChange, 1);
  return 1;
}

// The first expansion reads the folder: through the tree's worker when the
// node is in a tree, else here.
IPTR Populate(Qv_DirTreeNodeObject *self) {
  if (self->Populated) return 0;
  // Set before the read starts, so a second expansion while the tree is still working on the
  // folder does not ask for it again and add the children twice.
  self->Populated = 1;
  // Fill with a null list only takes the expandability away; nothing is read.
  if (self->Item->loop || self->Item->path.empty()) return Fill(self, nullptr);
  const ULONG tree = Qv_SearchHierachyForClassId(self->Header.Handle, Qv_DirTreeClassID);
  if (tree) return Qv_DoMethod(tree, Qv_DirTreeListNode, self->Header.Handle, &self->Item->path);
  std::vector<Qv_FolderItem> items;
  Qv_ReadSubFolders(self->Item->path, Ancestors(self), &items);
  return Fill(self, &items);
}

// Null leaves the node as it was. A loop item must switch expandability off, because
// MakeDirTreeNodePart creates every node expandable.
IPTR SetItem(Qv_DirTreeNodeObject *self, const Qv_FolderItem *item) {
  if (!item) return 0;
  *self->Item = *item;
  Qv_DoMethod(self->Header.SuperHandle, Qv_SetListNodeTitle, item->title.c_str());
  if (item->loop) Qv_DoMethod(self->Header.SuperHandle, Qv_SetListNodeExpandable, 0);
  return 1;
}

void OnExpand(IPTR user, ULONG, ULONG, IPTR *) { Qv_DoMethod(static_cast<ULONG>(user), Qv_PopulateDirTreeNode); }

// Expandable from the start, since nobody knows yet whether there are sub-folders; Fill withdraws
// it once the folder proves empty.
ULONG MakeDirTreeNodePart(TagItem *) {
  return Qv_CreateObject("ListTreeNode", Qv_SetListNodePicture, Qv_ListNodeFolderGlyph, Qv_SetListNodeExpandable, 1);
}

bool DirTreeNode_Setup(Qv_Object *obj, TagItem *) {
  Qv_DirTreeNodeObject *self = NodeOf(obj);
  self->Item = new (std::nothrow) Qv_FolderItem;
  if (!self->Item) return false;
  // The node hears its own expansion before the list is laid out again, so
  // a folder read at once is laid out with its children.
  Qv_AddCallBackNotify(obj->SuperHandle, Qv_ExpandListNode, Qv_EveryValue, OnExpand, obj->Handle);
  return true;
}

void DirTreeNode_Release(Qv_Object *obj) {
  Qv_DirTreeNodeObject *self = NodeOf(obj);
  delete self->Item;
  self->Item = nullptr;
}

IPTR Qv_DoDirTreeNodeClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_DirTreeNodeObject *self = NodeOf(obj);
  switch (id) {
    case Qv_SetDirTreeNodePath:  // a copy: the attribute path compares pointers, not texts
      // Null becomes an empty path, which Populate never reads. The returned pointer holds only
      // until the path or item is next set.
      self->Item->path = Qv_WordToPtr<const char>(args[0]) ? Qv_WordToPtr<const char>(args[0]) : "";
      return reinterpret_cast<IPTR>(self->Item->path.c_str());
    case Qv_GetDirTreeNodePath: return reinterpret_cast<IPTR>(self->Item->path.c_str());
    case Qv_SetDirTreeNodeItem: return SetItem(self, Qv_WordToPtr<const Qv_FolderItem>(args[0]));
    // The live record, not a copy: it stays the node's property and goes away in Release.
    case Qv_GetDirTreeNodeItem: return reinterpret_cast<IPTR>(self->Item);
    case Qv_PopulateDirTreeNode: return Populate(self);
    case Qv_DirTreeNodeFill: return Fill(self, Qv_WordToPtr<const std::vector<Qv_FolderItem>>(args[0]));
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

namespace {
constexpr qv::ClassInfo kDirTreeNodeInfo{.Name = "DirTreeNode",
                                         .Super = "ListTreeNode",
                                         .ClassID = Qv_DirTreeNodeClassID,
                                         .InstanceSize = sizeof(Qv_DirTreeNodeObject),
                                         .Do = Qv_DoDirTreeNodeClassMethod,
                                         .Methods = Qv_DirTreeNodeMethods,
                                         .Setup = DirTreeNode_Setup,
                                         .Release = DirTreeNode_Release,
                                         .MakeSuper = MakeDirTreeNodePart};
using DirTreeNodeClass = qv::ClassOf<kDirTreeNodeInfo>;
}  // namespace

ULONG Qv_InitDirTreeNodeClass(Qv_GlobalData *gd) { return DirTreeNodeClass::Init(gd); }
void Qv_CleanupDirTreeNodeClass() { DirTreeNodeClass::Cleanup(); }
