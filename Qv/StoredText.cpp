// Stored-object text: method-table look-ups, the writer and the copy of
// attributes between two objects. The reader is StoredTextRead.cpp.
#include "Qv/StoredText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Qv/StoredTextInternal.h"
#include "Qv/StoredTextSyntax.h"
#include "host/dos/dos.h"
#include "host/dos/replacement.h"

namespace qv::storedtext {

namespace {
// Far more levels than any class has; stops a damaged chain from looping.
constexpr size_t kMaxChainLength = 64;
}  // namespace

// Walks from the object's own part up through SuperHandle, so an index in the result equals the
// number of SuperHandle steps to that part. ReceiverOf depends on this. An invalid handle gives an
// empty chain, and each part is locked only while its class and next handle are read.
std::vector<const Qv_Class *> ClassChain(ULONG object) {
  std::vector<const Qv_Class *> chain;
  ULONG part = object;
  while (part && chain.size() < kMaxChainLength) {
    Qv_Object *instance = Qv_LockObjectInstance(part);
    if (!instance) break;
    chain.push_back(instance->Class);
    part = instance->SuperHandle;
    Qv_UnlockObjectInstance(instance);
  }
  return chain;
}

// Searches from level `from` upwards, so the nearest declaration wins and rows of classes below
// that level are not seen. An id of 0 finds nothing, because 0 ends a table; attributes without a
// partner are skipped this way.
const Qv_Method *FindInChain(const std::vector<const Qv_Class *> &chain, size_t from, ULONG id) {
  for (size_t level = from; level < chain.size(); ++level) {
    const Qv_Method *entry = chain[level] ? chain[level]->Methods : nullptr;
    for (; entry && entry->MethodID != 0; ++entry) {
      if (entry->MethodID == id) return entry;
    }
  }
  return nullptr;
}

// Picks the handle to call so that the method of the entry's own class runs. If a subclass table
// declares the same id earlier in the chain, calling the object itself would reach the subclass
// method. With the entry at level 2 and its id also at level 0, the result is the part two
// SuperHandle steps up; without such a repeat it is the object itself.
ULONG ReceiverOf(ULONG object, const std::vector<const Qv_Class *> &chain, const Qv_Method *entry) {
  size_t level = 0;
  bool declaredAbove = false;
  for (; level < chain.size(); ++level) {
    const Qv_Method *row = chain[level] ? chain[level]->Methods : nullptr;
    for (; row && row->MethodID; ++row) {
      // Rows are compared by address, not by id, since the same id may stand at several levels.
      if (row == entry) break;
      if (row->MethodID == entry->MethodID) declaredAbove = true;
    }
    if (row && row->MethodID) break;  // the entry's own level
  }
  if (!declaredAbove || level == chain.size()) return object;
  ULONG part = object;
  for (size_t down = 0; down < level && part; ++down) {
    Qv_Object *instance = Qv_LockObjectInstance(part);
    part = instance ? instance->SuperHandle : 0;
    Qv_UnlockObjectInstance(instance);
  }
  return part ? part : object;
}

// Skips the first three characters of both names. The length test keeps a + 3 inside the string
// and leaves at least one character to compare.
bool SameMethodName(const char *a, const char *b) {
  if (!a || !b || std::strlen(a) < 4 || std::strlen(b) < 4) return false;
  return std::strcmp(a + 3, b + 3) == 0;
}

namespace {

// The whole chain is searched because the getter may be declared at another level than its setter.
bool PairedWithStoredGetter(const std::vector<const Qv_Class *> &chain, ULONG setterId) {
  for (const Qv_Class *cl : chain) {
    for (const Qv_Method *entry = cl ? cl->Methods : nullptr; entry && entry->MethodID; ++entry) {
      if ((entry->Kind & Qv_MethodStoredGetter) && entry->PairedID == setterId) return true;
    }
  }
  return false;
}

}  // namespace

// A row that matches by name but is no setter, or has no stored getter, does not end the search; a
// later level may still hold a usable one.
const Qv_Method *FindStoredSetter(const std::vector<const Qv_Class *> &chain, const char *name) {
  for (const Qv_Class *cl : chain) {
    for (const Qv_Method *entry = cl ? cl->Methods : nullptr; entry && entry->MethodID; ++entry) {
      if (!SameMethodName(entry->Name, name)) continue;
      if ((entry->Kind & Qv_MethodSetter) && PairedWithStoredGetter(chain, entry->MethodID)) return entry;
    }
  }
  return nullptr;
}

}  // namespace qv::storedtext

using namespace qv::storedtext;

// ---------------------------------------------------------------------------
// Method tables

const Qv_Method *Qv_FindMethodFromId(const Qv_Class *cl, ULONG methodId) {
  size_t levels = 0;
  for (; cl && levels < 64; cl = cl->SuperClass, ++levels) {
    for (const Qv_Method *entry = cl->Methods; entry && entry->MethodID; ++entry) {
      if (entry->MethodID == methodId) return entry;
    }
  }
  return nullptr;
}

const Qv_Method *Qv_FindMethodFromString(const Qv_Class *, CONST_STRPTR name) {
  if (!name || std::strlen(name) < 4) return nullptr;
  Qv_GlobalData *gd = Qv_GetGlobalData();
  const Qv_Method *found = nullptr;
  ObtainSemaphore(&gd->Lock);
  for (const Qv_Class *cl = gd->FirstClass; cl && !found; cl = cl->Succ) {
    for (const Qv_Method *entry = cl->Methods; entry && entry->MethodID; ++entry) {
      if (SameMethodName(entry->Name, name)) {
        // This leaves only the inner loop; the test of `found` in the outer loop ends the walk
        // over the classes.
        found = entry;
        break;
      }
    }
  }
  ReleaseSemaphore(&gd->Lock);
  return found;
}

// ---------------------------------------------------------------------------
// Writer

namespace {

// A failure only sets Failed, and the flag is not cleared here. The writer carries on to the end
// and StoreTo looks at the flag once, so callers need not test each piece.
void Put(Qv_StoreObjectData *data, std::string_view text) {
  if (data->File) {
    if (std::fwrite(text.data(), 1, text.size(), data->File) != text.size()) data->Failed = 1;
  } else if (data->Memory) {
    data->Memory->append(text);
  } else {
    data->Failed = 1;
  }
}

void PutIndent(Qv_StoreObjectData *data) {
  for (LONG i = 0; i < data->Depth; ++i) Put(data, "\t");
}

// The value as the getter's format writes it; false when there is nothing to
// write (a text getter that answers 0).
bool FormatValue(Qv_ValueFormat format, IPTR value, std::string *out) {
  switch (format) {
    case Qv_FormatString:
      if (value == 0) return false;
      *out = QuoteValue(reinterpret_cast<const char *>(value));
      return true;
    case Qv_FormatLong: *out = FormatDecimal(value); return true;
    case Qv_FormatHex: *out = FormatHex(value); return true;
    case Qv_FormatFloat: *out = FormatFloat(value); return true;
    // The value is empty but the attribute line is still written, unlike a null text, which drops
    // the line.
    case Qv_FormatNone: out->clear(); return true;
  }
  return false;
}

// The stored attributes of every class level, in table order.
void StoreAttributes(ULONG object, Qv_StoreObjectData *data) {
  std::vector<const Qv_Class *> chain = ClassChain(object);
  for (size_t level = 0; level < chain.size(); ++level) {
    for (const Qv_Method *getter = chain[level]->Methods; getter && getter->MethodID; ++getter) {
      if (!(getter->Kind & Qv_MethodStoredGetter)) continue;
      // The search starts at the getter's own level, so a subclass row with the same id does not
      // replace the setter this getter was paired with.
      const Qv_Method *setter = FindInChain(chain, level, getter->PairedID);
      if (!setter || !setter->Name) continue;
      // Getters take no arguments here, but the words are zeroed so that one which reads them
      // finds zeros.
      IPTR noArgs[16] = {};
      IPTR value = Qv_DoMethodA(ReceiverOf(object, chain, getter), getter->MethodID, noArgs);
      std::string text;
      if (!FormatValue(getter->WriteFormat, value, &text)) continue;
      PutIndent(data);
      Put(data, setter->Name);
      Put(data, ",\t\t\t");
      Put(data, text);
      Put(data, ",\n");
    }
  }
}

IPTR StoreObjectHook(ULONG object, APTR data) {
  return Qv__InternalStoreObject(object, static_cast<Qv_StoreObjectData *>(data));
}

void InstallStoreHook() { Qv_SetStoreObjectHook(&StoreObjectHook); }

}  // namespace

void Qv_StoreAttributeLine(Qv_StoreObjectData *data, CONST_STRPTR setterName, CONST_STRPTR value) {
  if (!data || !setterName || !value) return;
  PutIndent(data);
  Put(data, setterName);
  Put(data, ",\t\t\t");
  Put(data, value);
  Put(data, ",\n");
}

IPTR Qv__InternalStoreObject(ULONG object, Qv_StoreObjectData *data) {
  if (!data) return 0;
  // Storing any part of an object writes the whole object, starting from its top-most class.
  ULONG top = Qv_GetTopMostObject(object);
  Qv_Object *instance = Qv_LockObjectInstance(top);
  if (!instance) return 0;

  PutIndent(data);
  Put(data, instance->Class->Name ? instance->Class->Name : "");
  Put(data, "\n");
  PutIndent(data);
  Put(data, "{\n");
  // Attributes and member blocks are written one TAB deeper. The level must be taken back before
  // the closing brace, or that brace and all later blocks would be indented wrongly.
  data->Depth++;
  StoreAttributes(top, data);
  Qv_UnlockObjectInstance(instance);

  // The same context goes to the members, so they share its output, depth and Failed flag. The
  // return value of 1 below does not tell whether the writes worked.
  IPTR args[2] = {reinterpret_cast<IPTR>(data), 0};
  Qv_DoMethodA(top, Qv_StoreChildObjects, args);

  data->Depth--;
  PutIndent(data);
  Put(data, "}\n");
  return 1;
}

namespace {

// Writes the object's text through the Root class's Qv_StoreObject.
bool StoreTo(ULONG object, Qv_StoreObjectData *data) {
  // The hook must be in place before Qv_StoreObject is sent, since that method reaches the writer
  // in this file through it.
  InstallStoreHook();
  IPTR args[2] = {reinterpret_cast<IPTR>(data), 0};
  if (!Qv_DoMethodA(object, Qv_StoreObject, args)) return false;
  return !data->Failed;
}

}  // namespace

ULONG Qv_StoreObjectToDisk(ULONG object, CONST_STRPTR fileName, IPTR) {
  if (!fileName || !Qv_GetObjectInstance(object)) return 0;
  return Qv_WriteReplacing(fileName, Qv_NewFileMode(), [object](int fd) {
    // The stream has a descriptor of its own: the writer closes the one it gave.
    const int copy = dup(fd);
    FILE *file = copy >= 0 ? fdopen(copy, "w") : nullptr;
    if (!file) {
      // Without a stream nothing else owns the duplicate, so it is closed by hand; otherwise
      // fclose closes it.
      if (copy >= 0) close(copy);
      return false;
    }
    Qv_StoreObjectData data = {file, 0, 1, nullptr, 0};
    const bool stored = StoreTo(object, &data);
    // fclose stands first so that it runs even after a failed store. Its result counts too,
    // because buffered text may only fail to reach the file at this point.
    return std::fclose(file) == 0 && stored;
  });
}

STRPTR Qv_StoreObjectToBuffer(ULONG object, ULONG *size, IPTR) {
  std::string text;
  Qv_StoreObjectData data = {nullptr, 0, 1, &text, 0};
  if (!StoreTo(object, &data)) return nullptr;
  // The size a text file of this text has with two-byte line ends; the
  // block is that large and zero after the text.
  size_t lineEnds = 0;
  // For the text "Space\n{\n}\n" there are 10 bytes and 3 line ends, so the reported size is 13
  // and the block has 14 bytes, the last 4 of them zero.
  for (char c : text) lineEnds += c == '\n';
  size_t blockSize = text.size() + lineEnds;
  // Keeps the size within the 32 bits of *size, with room for the extra zero byte.
  if (blockSize > 0xFFFFFFFEu) return nullptr;
  auto *block = static_cast<char *>(std::calloc(blockSize + 1, 1));
  if (!block) return nullptr;
  std::memcpy(block, text.data(), text.size());
  if (size) *size = static_cast<ULONG>(blockSize);
  return block;
}

void Qv_FreeStoredObjectBuffer(void *block) { std::free(block); }

// ---------------------------------------------------------------------------
// Copy

ULONG Qv_CopyObjectToObject(ULONG to, ULONG from) {
  Qv_Object *target = Qv_LockObjectInstance(to);
  Qv_Object *source = Qv_LockObjectInstance(from);
  // The classes must be identical, not merely related, because the one chain built from `from` is
  // also used to find the receivers in `to`.
  bool sameClass = target && source && target->Class == source->Class;
  Qv_UnlockObjectInstance(source);
  Qv_UnlockObjectInstance(target);
  if (!sameClass) return 0;

  std::vector<const Qv_Class *> chain = ClassChain(from);
  for (size_t level = 0; level < chain.size(); ++level) {
    for (const Qv_Method *setter = chain[level]->Methods; setter && setter->MethodID; ++setter) {
      // The walk goes by setters and does not ask for a stored getter, so attributes that the text
      // writer leaves out are copied as well if they have a paired getter.
      if (!(setter->Kind & Qv_MethodSetter)) continue;
      const Qv_Method *getter = FindInChain(chain, level, setter->PairedID);
      if (!getter) continue;
      IPTR noArgs[16] = {};
      // The getter's word goes to the setter unchanged, without passing through text; for a text
      // attribute that word is the pointer itself. The remaining arguments are zero.
      IPTR args[16] = {Qv_DoMethodA(ReceiverOf(from, chain, getter), getter->MethodID, noArgs)};
      Qv_DoMethodA(ReceiverOf(to, chain, setter), setter->MethodID, args);
    }
  }
  return 1;
}
