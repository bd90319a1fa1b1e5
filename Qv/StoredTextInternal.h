// Shared by the stored-object text's writer, reader and copy. Not for other
// code.
#pragma once

#include <vector>

#include "Qv/StoredText.h"
#include "Qv/main.h"

namespace qv::storedtext {

// The class records of an object's chain: its own class, then the class of
// each superclass part in turn (the object's real delegation chain, which
// also holds for classes whose superclass record was not yet registered
// when they were).
std::vector<const Qv_Class *> ClassChain(ULONG object);

// The entry with this id in the chain from `from` on.
const Qv_Method *FindInChain(const std::vector<const Qv_Class *> &chain, size_t from, ULONG id);

// The object a method of the chain's class at `level` is sent to: the
// object itself, whose dispatcher passes down its parts what it does not
// answer; but that level's part when a class nearer the top declares the
// same id for a method of its own, which the object would run instead (a
// class made on a part may number its methods as the part does).
ULONG ReceiverOf(ULONG object, const std::vector<const Qv_Class *> &chain, const Qv_Method *entry);

// A setter of the object's chain that stored-object text may call: kind
// setter, and paired with a stored getter of the same chain. Matched by name
// from the fourth character on. Null when there is none.
const Qv_Method *FindStoredSetter(const std::vector<const Qv_Class *> &chain, const char *name);

// Names are compared from their fourth character (the "Qv_" prefix is not).
bool SameMethodName(const char *a, const char *b);

}  // namespace qv::storedtext
