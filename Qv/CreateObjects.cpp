// The object-tree builder (see CreateObjects.h).
#include "Qv/CreateObjects.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Qv/BitMap.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/Space.h"
#include "Qv/StringEdit.h"
#include "Qv/Text.h"
#include "Qv/main.h"

namespace {

constexpr IPTR kTurned270 = 270;

// Word 0 is the top level; the list may nest one less than this deep.
constexpr size_t kStackWords = 2560;

// Appends the object to its container, as Qv_AddObjectA does. False at top
// level, inside a container that could not be made, and when the container
// takes no members.
bool TakenBy(ULONG container, ULONG object) {
  if (!container) return false;
  IPTR args[2] = {object, 0};
  return Qv_DoMethodA(container, Qv_AddTail, args) != 0;
}

// The open objects, innermost last: a slot above the top keeps the object
// last closed at that depth (0 where none was opened), so that the list's
// result is read from the slot above the top level. It grows with the
// nesting, as most lists nest a few levels: a menu item's part list, built
// thousands of times at start, then clears only a few words.
struct Builder {
  std::vector<ULONG> stack = std::vector<ULONG>(2, 0);
  size_t top = 0;
  ULONG lastMade = 0;
  bool subclassMode = false;
  bool tooDeep = false;
  std::vector<ULONG> unowned;  // objects no container took

  ULONG Innermost() const { return stack[top]; }

  // Creates an object with up to three attributes and appends it to the
  // innermost open object.
  ULONG Add(CONST_STRPTR className, std::initializer_list<TagItem> attributes) {
    TagItem tags[4] = {};
    size_t n = 0;
    for (const TagItem &tag : attributes) tags[n++] = tag;
    tags[n].ti_Tag = QvTAG_Done;
    ULONG parent = Innermost();
    ULONG handle = className ? Qv_CreateObjectA(className, tags) : 0;
    if (handle && !TakenBy(parent, handle)) unowned.push_back(handle);
    lastMade = handle;
    return handle;
  }

  // Pushes even a 0 handle: the attributes that follow then go nowhere and
  // its members are only created.
  void Open(ULONG handle) {
    if (top + 1 >= kStackWords) {
      tooDeep = true;
      return;
    }
    if (top + 2 >= stack.size()) stack.resize(std::min(kStackWords, 2 * stack.size()), 0);
    stack[++top] = handle;
  }

  // A close at top level is ignored. In subclass mode the closed object is
  // linked to the object it was closed into. (Linking the object made last
  // instead would link a container's last member, not the container, and
  // cut the member's own link.)
  void Close() {
    if (top == 0) return;
    ULONG closed = stack[top--];
    if (!subclassMode || closed == 0) return;
    if (Qv_Object *instance = Qv_LockObjectInstance(closed)) {
      instance->DerivedHandle = stack[top];
      Qv_UnlockObjectInstance(instance);
    }
  }

  void Attribute(ULONG methodId, IPTR value) {
    IPTR args[2] = {value, 0};
    Qv_DoMethodA(Innermost(), methodId, args);
  }
};

bool TakesValue(ULONG token) {
  switch (token) {
    case Qv_TokenEnd:
    case Qv_TokenHGroup:
    case Qv_TokenVGroup:
    case Qv_TokenStringEdit:
    case Qv_TokenStringEditAlt:
    case Qv_TokenNumericEdit:
    case Qv_TokenSlider:
    case Qv_TokenSpaceHeight1:
    case Qv_TokenSpaceWidth1:
      return false;
    default:
      return true;  // the value tokens and every attribute pair
  }
}

void Step(Builder &b, ULONG token, IPTR value) {
  auto text = [value] { return reinterpret_cast<CONST_STRPTR>(value); };
  switch (token) {
    case Qv_TokenChild: b.Open(b.Add(Qv_TreeClassName(text()), {})); break;
    case Qv_TokenEnd: b.Close(); break;
    case Qv_TokenLabel: b.Add("Text", {{Qv_SetLabel, value}}); break;
    case Qv_TokenTextValue: b.Add("Text", {{Qv_SetTextNumber, value}}); break;
    case Qv_TokenFreeLabel: b.Add("Text", {{Qv_SetLabel, value}, {Qv_SetObjectWeight, 0}}); break;
    case Qv_TokenRotatedLabel:
      b.Add("Text", {{Qv_SetLabel, value}, {Qv_SetTextRotation, kTurned270}, {Qv_SetObjectWeight, 0}});
      break;
    case Qv_TokenMultiLineLabel:
      b.Add("Text", {{Qv_SetLabel, value}, {Qv_SetTextMode, Qv_TextWrapped}});
      break;
    case Qv_TokenPicture: b.Add("BitMap", {{Qv_SetBitMapFileWide, value}}); break;
    case Qv_TokenHGroup: b.Open(b.Add("Group", {{Qv_SetGroupType, Qv_GroupHorizontal}})); break;
    case Qv_TokenVGroup: b.Open(b.Add("Group", {{Qv_SetGroupType, Qv_GroupVertical}})); break;
    case Qv_TokenStringEdit: b.Open(b.Add("StringEdit", {})); break;
    case Qv_TokenStringEditAlt:
      b.Open(b.Add("StringEdit", {{Qv_SetStringEditFlags, Qv_StringEditNumeric}}));
      break;
    case Qv_TokenNumericEdit: b.Open(b.Add("NumericEdit", {})); break;
    case Qv_TokenSlider: b.Open(b.Add("Slider", {})); break;
    case Qv_TokenSpaceSize: b.Add("Space", {{Qv_SetSpaceSize, value}}); break;
    case Qv_TokenSpaceHeight1: b.Add("Space", {{Qv_SetObjectHeight, 1}}); break;
    case Qv_TokenSpaceWidth1: b.Add("Space", {{Qv_SetObjectWidth, 1}}); break;
    case Qv_TokenSpaceWidth: b.Add("Space", {{Qv_SetObjectWidth, value}, {Qv_SetObjectHeight, 1}}); break;
    case Qv_TokenSpaceHeight: b.Add("Space", {{Qv_SetObjectWidth, 1}, {Qv_SetObjectHeight, value}}); break;
    case Qv_TokenStoreHandle:
      if (ULONG *variable = reinterpret_cast<ULONG *>(value)) *variable = b.lastMade;
      break;
    default: b.Attribute(token, value); break;
  }
}

}  // namespace

CONST_STRPTR Qv_TreeClassName(CONST_STRPTR name) {
  if (!name) return nullptr;
  if (std::strcmp(name, "CompactSlider") == 0) return "NumericEdit";
  if (std::strcmp(name, "Slider") == 0) return "Scroller";
  if (std::strcmp(name, "SimpleSlider") == 0) return "Slider";
  return name;
}

ULONG Qv_CreateObjectsA(const IPTR *tokens, ULONG flags) {
  if (!tokens) return 0;
  Builder b;
  b.subclassMode = (flags & Qv_CreateSubClassMode) != 0;

  const IPTR *word = tokens;
  while (Qv_Low32(*word) != 0 && !b.tooDeep) {
    ULONG token = Qv_Low32(*word);
    bool hasValue = TakesValue(token);
    Step(b, token, hasValue ? word[1] : 0);
    word += hasValue ? 2 : 1;
  }

  ULONG result = 0;
  if (b.tooDeep) {
    // Nothing of a list that cannot be built is handed back; what it made
    // would otherwise stay alive with no owner.
    for (ULONG handle : b.unowned) Qv_DisposeObject(handle);
  } else if (b.top + 1 < b.stack.size()) {
    result = b.stack[b.top + 1];
  }
  return result;
}
