// Stored-object text: the reader.
//
// The text is stripped and split in place, then its fields are walked once
// with a stack of open blocks. Attribute lines go to the innermost open
// block's object; keyword lines add simple members to it; a block line (a
// name followed by the field "{") makes an object inside it.
//
// The text is outside input. The reader
//  - takes class names only when they are plain identifiers (any other
//    name is an unknown class, and never names a class library);
//  - calls only setters of the object's own class chain that are paired
//    with a stored getter; a name it knows from another table is refused
//    and its value skipped, an unknown name is skipped alone;
//  - refuses damaged or truncated text as a whole (unterminated comment or
//    quote, a "}" without a block, a block left open, a missing value, too
//    deep a nesting) and disposes everything it made from it;
//  - gives a block whose object could not be made no lines (they would go
//    to nobody), but still makes the blocks nested in it, unattached.
//
// Setters receive text values as pointers into the parsed text. A text read
// from a file is therefore shared by every object made from it: each holds
// a reference, and the text goes with the last of them.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Qv/BitMap.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/PopUp.h"
#include "Qv/StoredText.h"
#include "Qv/StoredTextInternal.h"
#include "Qv/StoredTextSyntax.h"
#include "Qv/Text.h"
#include "Qv/main_internal.h"
#include "host/dos/dos.h"

using namespace qv::storedtext;

namespace {

// Appends the object to its container (as Qv_AddObjectA does). False at top
// level and when the container takes no members: a block inside an object
// that is no container makes an object that nobody owns.
bool TakenBy(ULONG container, ULONG object) {
  if (!container) return false;
  IPTR args[2] = {object, 0};
  return Qv_DoMethodA(container, Qv_AddTail, args) != 0;
}

struct Reader {
  std::vector<char *> fields;
  size_t at = 0;
  std::vector<ULONG> stack{0};          // open blocks; word 0 is the top level
  std::vector<ULONG> unowned;           // objects that no container took
  std::vector<ULONG> made;              // every object made, in order
  ULONG first = 0;
  Qv_StoredTextError error = Qv_StoredTextOK;
  std::string reason;

  ULONG Current() const { return stack.back(); }
  bool AtTopLevel() const { return stack.size() == 1; }

  const char *Field(size_t i) const { return i < fields.size() ? fields[i] : nullptr; }

  void Fail(Qv_StoredTextError code, std::string why) {
    if (error != Qv_StoredTextOK) return;
    error = code;
    reason = std::move(why);
  }

  ULONG Make(CONST_STRPTR className, std::initializer_list<TagItem> attributes) {
    TagItem tags[4] = {};
    size_t n = 0;
    for (const TagItem &tag : attributes) tags[n++] = tag;
    tags[n].ti_Tag = QvTAG_Done;
    ULONG handle = Qv_CreateObjectA(className, tags);
    if (!handle) return 0;
    made.push_back(handle);
    if (!TakenBy(Current(), handle)) unowned.push_back(handle);
    return handle;
  }
};

// A short, printable excerpt of a field for the log.
std::string Excerpt(const char *field) {
  std::string out;
  for (const char *p = field; p && *p && out.size() < 40; ++p) {
    out += (*p >= 0x20 && *p < 0x7F) ? *p : '?';
  }
  return out;
}

// A picture named by a text stays inside the picture folders: no absolute
// path and no ".." part.
bool IsSafePictureName(const char *name) {
  if (!name || !*name || name[0] == '/' || name[0] == '\\') return false;
  const char *part = name;
  while (true) {
    size_t length = std::strcspn(part, "/\\");
    if (length == 2 && part[0] == '.' && part[1] == '.') return false;
    if (part[length] == '\0') return true;
    part += length + 1;
  }
}

void OpenBlock(Reader &r, const char *name) {
  if (r.stack.size() > Qv_StoredTextMaxDepth) {
    r.Fail(Qv_StoredTextTooDeep, "blocks nested too deep");
    return;
  }
  // Inside a block whose object could not be made the current object is 0:
  // the new object is made all the same and belongs to nobody. A name that
  // is no plain identifier names no class (and never a class library): its
  // block is an unknown class's.
  ULONG handle = 0;
  if (!IsPlainIdentifier(name)) {
    handle = 0;
  } else if (std::strcmp(name, "HGroup") == 0) {
    handle = r.Make("Group", {{Qv_SetGroupType, Qv_GroupHorizontal}});
  } else if (std::strcmp(name, "VGroup") == 0) {
    handle = r.Make("Group", {{Qv_SetGroupType, Qv_GroupVertical}});
  } else {
    handle = r.Make(name, {});
  }
  if (!r.first) r.first = handle;
  r.stack.push_back(handle);
}

// Keyword lines. Returns false when the field is no keyword.
bool Keyword(Reader &r, const char *keyword) {
  enum { kText, kMultiLineText, kFreeText, kPicture, kPictureNoMask, kStartPop, kEndPop } kind;
  if (std::strcmp(keyword, "Qv_Text") == 0) kind = kText;
  else if (std::strcmp(keyword, "Qv_MultiLineText") == 0) kind = kMultiLineText;
  else if (std::strcmp(keyword, "Qv_FText") == 0) kind = kFreeText;
  else if (std::strcmp(keyword, "Qv_Picture") == 0) kind = kPicture;
  else if (std::strcmp(keyword, "Qv_PictureNoMask") == 0) kind = kPictureNoMask;
  else if (std::strcmp(keyword, "Qv_StartPopObject") == 0) kind = kStartPop;
  else if (std::strcmp(keyword, "Qv_EndPopObject") == 0) kind = kEndPop;
  else return false;

  r.at++;
  // Members need a container: at top level or in a dead block nothing is
  // made (it would belong to nobody).
  bool haveContainer = r.Current() != 0;
  if (kind == kStartPop || kind == kEndPop) {
    IPTR args[2] = {kind == kStartPop ? IPTR(1) : IPTR(0), 0};
    if (haveContainer) Qv_DoMethodA(r.Current(), Qv_SetPopUpChildMode, args);
    return true;
  }
  char *value = r.at < r.fields.size() ? r.fields[r.at] : nullptr;
  if (!value) {
    r.Fail(Qv_StoredTextMissingValue, std::string("text ends after ") + keyword);
    return true;
  }
  r.at++;
  if (!haveContainer) return true;
  IPTR label = reinterpret_cast<IPTR>(value);
  switch (kind) {
    case kText:
      label = reinterpret_cast<IPTR>(UnquoteInPlace(value));
      r.Make("Text", {{Qv_SetLabel, label}});
      break;
    case kMultiLineText:
      label = reinterpret_cast<IPTR>(UnquoteInPlace(value));
      r.Make("Text", {{Qv_SetLabel, label}, {Qv_SetTextMode, Qv_TextWrapped}});
      break;
    case kFreeText: r.Make("Text", {{Qv_SetLabel, label}, {Qv_SetObjectWeight, 0}}); break;
    case kPicture:
    case kPictureNoMask:
      if (!IsSafePictureName(value)) break;  // refused, like an unknown picture
      if (kind == kPicture) r.Make("BitMap", {{Qv_SetBitMapFileWide, label}});
      else r.Make("BitMap", {{Qv_SetBitMapTransparency, 0}, {Qv_SetBitMapFileWide, label}});
      break;
    default: break;
  }
  return true;
}

IPTR ParseValue(Qv_ValueFormat format, char *field) {
  switch (format) {
    case Qv_FormatString: return reinterpret_cast<IPTR>(UnquoteInPlace(field));
    case Qv_FormatLong: return ParseDecimalWord(field);
    case Qv_FormatHex: return ParseHexWord(field);
    case Qv_FormatFloat: return ParseFloatWord(field);
    case Qv_FormatNone: return 0;
  }
  return 0;
}

// An attribute line: name, value (unless the setter takes none), the empty
// field of the trailing comma.
void Attribute(Reader &r, const char *name) {
  const Qv_Method *setter = nullptr;
  std::vector<const Qv_Class *> chain;
  if (r.Current() != 0) {
    chain = ClassChain(r.Current());
    setter = FindStoredSetter(chain, name);
  }
  const Qv_Method *known = setter ? setter : Qv_FindMethodFromString(nullptr, name);
  if (!known) {
    r.at++;  // unknown: skip the name alone
    return;
  }
  size_t values = known->ReadFormat != Qv_FormatNone ? 1 : 0;
  if (values && r.at + 1 >= r.fields.size()) {
    r.Fail(Qv_StoredTextMissingValue, "text ends before the value of " + Excerpt(name));
    return;
  }
  IPTR args[16] = {};
  if (values) args[0] = setter ? ParseValue(setter->ReadFormat, r.fields[r.at + 1]) : 0;
  r.at += 1 + values;
  // The empty field of the trailing comma belongs to the line. A line that
  // lacks its trailing comma (or lost it to a "//" inside a raw value) does
  // not take the next line's first field with it.
  if (r.at < r.fields.size() && r.fields[r.at][0] == '\0') r.at++;
  if (setter) Qv_DoMethodA(ReceiverOf(r.Current(), chain, setter), setter->MethodID, args);
}

void Walk(Reader &r) {
  while (r.at < r.fields.size() && r.error == Qv_StoredTextOK) {
    char *field = r.fields[r.at];
    if (field[0] == '\0') {
      r.at++;
      continue;
    }
    if (field[0] == '}') {
      if (r.AtTopLevel()) {
        r.Fail(Qv_StoredTextUnbalancedClose, "a \"}\" closes no block");
        return;
      }
      r.stack.pop_back();
      r.at++;
      continue;
    }
    const char *next = r.Field(r.at + 1);
    if (next && std::strcmp(next, "{") == 0) {
      OpenBlock(r, field);
      r.at += 2;
      continue;
    }
    if (Keyword(r, field)) continue;
    Attribute(r, field);
  }
  if (r.error == Qv_StoredTextOK && !r.AtTopLevel()) r.Fail(Qv_StoredTextUnclosedBlock, "text ends inside a block");
}

Qv_StoredTextError FromSyntax(SyntaxError error) {
  switch (error) {
    case SyntaxError::UnterminatedComment: return Qv_StoredTextUnterminatedComment;
    case SyntaxError::UnterminatedQuote: return Qv_StoredTextUnterminatedQuote;
    case SyntaxError::None: break;
  }
  return Qv_StoredTextOK;
}

void Log(const Qv_StoredTextResult &result, const char *source) {
  if (result.Error == Qv_StoredTextOK) return;
  std::fprintf(stderr, "Vellichrome: stored-object text%s%s refused: %s\n", source ? " " : "",
               source ? source : "", result.Reason.c_str());
}

}  // namespace

namespace {

// Builds the objects of a text; `made` receives every object made when the
// text is accepted.
Qv_StoredTextResult Build(STRPTR text, std::vector<ULONG> *made) {
  Qv_StoredTextResult result{0, Qv_StoredTextOK, {}, {}};
  if (!text) return result;
  StripResult stripped = Strip(text, std::strlen(text));
  if (stripped.error != SyntaxError::None) {
    result.Error = FromSyntax(stripped.error);
    result.Reason = stripped.error == SyntaxError::UnterminatedComment ? "a comment is not closed"
                                                                       : "a quote is not closed";
    return result;
  }
  Reader r;
  SyntaxError splitError = SyntaxError::None;
  r.fields = SplitFields(text, stripped.length, &splitError);
  if (splitError != SyntaxError::None) {
    result.Error = FromSyntax(splitError);
    result.Reason = "a quote is not closed";
    return result;
  }
  Walk(r);
  if (r.error != Qv_StoredTextOK) {
    for (ULONG handle : r.unowned) Qv_DisposeObject(handle);
    result.Error = r.error;
    result.Reason = r.reason;
    return result;
  }
  result.Object = r.first;
  result.Unowned = std::move(r.unowned);
  if (made) *made = std::move(r.made);
  return result;
}

// A text shared by the objects made from it.
struct SharedText {
  std::atomic<long> references{0};
  std::vector<unsigned char> bytes;
};

void ReleaseSharedText(void *block) {
  auto *shared = static_cast<SharedText *>(block);
  if (shared->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete shared;
}

// Gives the object a reference to the text, kept by its Root part.
void ShareWith(ULONG object, SharedText *shared) {
  Qv_Object *instance = Qv_LockObjectInstance(object);
  while (instance && instance->SuperHandle) {
    Qv_Object *inner = Qv_LockObjectInstance(instance->SuperHandle);
    Qv_UnlockObjectInstance(instance);
    instance = inner;
  }
  if (!instance) return;
  shared->references.fetch_add(1, std::memory_order_relaxed);
  if (!qv::KeepAlive(instance, shared, ReleaseSharedText)) ReleaseSharedText(shared);
  Qv_UnlockObjectInstance(instance);
}

}  // namespace

Qv_StoredTextResult Qv_CreateObjectsFromStringResult(STRPTR text) { return Build(text, nullptr); }



ULONG Qv_CreateObjectsFromString(STRPTR text) {
  Qv_StoredTextResult result = Qv_CreateObjectsFromStringResult(text);
  Log(result, nullptr);
  return result.Object;
}

Qv_StoredTextResult Qv_RestoreObjectFromDiskResult(CONST_STRPTR fileName) {
  Qv_StoredTextResult result{0, Qv_StoredTextCannotRead, "cannot read the file", {}};
  if (!fileName) return result;
  auto *shared = new (std::nothrow) SharedText;
  if (!shared) {
    result.Reason = "out of memory";
    return result;
  }
  if (!Qv_ReadRegularFile(fileName, Qv_StoredTextMaxFileSize, &shared->bytes)) {
    if (errno == EFBIG) {
      result.Error = Qv_StoredTextTooLarge;
      result.Reason = "the file is too large";
    }
    delete shared;
    return result;
  }
  // An empty file has no bytes to look through (and no address for them).
  if (!shared->bytes.empty() && std::memchr(shared->bytes.data(), '\0', shared->bytes.size()) != nullptr) {
    delete shared;
    result.Error = Qv_StoredTextBadByte;
    result.Reason = "the file holds a zero byte";
    return result;
  }
  shared->bytes.push_back('\0');
  // The reader's own reference, dropped once every object holds one.
  shared->references = 1;
  std::vector<ULONG> made;
  result = Build(reinterpret_cast<STRPTR>(shared->bytes.data()), &made);
  for (ULONG object : made) ShareWith(object, shared);
  ReleaseSharedText(shared);
  return result;
}

ULONG Qv_RestoreObjectFromDisk(CONST_STRPTR fileName) {
  Qv_StoredTextResult result = Qv_RestoreObjectFromDiskResult(fileName);
  if (result.Error != Qv_StoredTextCannotRead) Log(result, fileName);
  return result.Object;
}
