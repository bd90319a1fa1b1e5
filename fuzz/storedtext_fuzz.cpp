// Fuzz target: stored-object text (Qv_CreateObjectsFromStringResult).
//
// The object system is started once with small stand-ins for the member
// classes the reader makes by name (those not registered for real) and a
// probe class with one stored attribute in every value format. Each input is
// parsed; an accepted text is written back out and must read again, and
// everything it made is disposed, after which no probe or stand-in may be
// left alive (a leak or a double disposal shows here or under the
// sanitizers).
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Qv/BitMap.h"
#include "Qv/Button.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/NumericEdit.h"
#include "Qv/Scroller.h"
#include "Qv/Slider.h"
#include "Qv/Space.h"
#include "Qv/StoredText.h"
#include "Qv/StringEdit.h"
#include "Qv/Text.h"
#include "Qv/main.h"

namespace {

// ---- member-class stand-ins --------------------------------------------------

// Attributes of the stand-in's own class word (and the picture file word of
// 0x8000) are accepted and forgotten; everything else goes on. A LinkedList
// part: the stand-in takes, owns and writes members.
IPTR DoMember(Qv_Object *instance, ULONG id, IPTR *args) {
  ULONG word = id >> 16;
  if (word == (instance->Class->ClassID >> 16) || word == 0x8000) return 1;
  return Qv_DoMethodA(instance->SuperHandle, id, args);
}

struct MemberName {
  const char *name;
  ULONG classId;
};

constexpr MemberName kMembers[] = {
    {"Group", Qv_GroupClassID},           {"Button", Qv_ButtonClassID},
    {"Text", Qv_TextClassID},             {"Space", Qv_SpaceClassID},
    {"BitMap", Qv_BitMapClassID},         {"StringEdit", Qv_StringEditClassID},
    {"NumericEdit", Qv_NumericEditClassID}, {"Scroller", Qv_ScrollerClassID},
    {"Slider", Qv_SliderClassID},
};
constexpr size_t kMemberCount = std::size(kMembers);

template <size_t I>
constexpr qv::ClassInfo kMemberInfo{.Name = kMembers[I].name,
                                    .Super = "LinkedList",
                                    .ClassID = kMembers[I].classId,
                                    .InstanceSize = sizeof(Qv_Object),
                                    .Do = DoMember};
template <size_t I>
using MemberClass = qv::ClassOf<kMemberInfo<I>>;

// The stand-ins registered (the others are real classes).
bool gMemberRegistered[kMemberCount];

template <size_t... I>
void RegisterMembersOf(std::index_sequence<I...>) {
  ((gMemberRegistered[I] = !Qv_FindClassFromName(kMembers[I].name) && MemberClass<I>::Init() != 0), ...);
}
void RegisterMembers() { RegisterMembersOf(std::make_index_sequence<kMemberCount>()); }

template <size_t... I>
bool MembersLeftAlive(std::index_sequence<I...>) {
  return ((gMemberRegistered[I] && MemberClass<I>::Record.LiveObjects != 0) || ...);
}

// ---- probe: one stored attribute per value format -----------------------------

enum : ULONG {
  kProbeClassID = 0x7E0000,
  kSetText = 0x7E000A,
  kGetText = 0x7E0014,
  kSetNumber = 0x7E001E,
  kGetNumber = 0x7E0028,
  kSetColour = 0x7E0032,
  kGetColour = 0x7E003C,
  kSetRatio = 0x7E0046,
  kGetRatio = 0x7E0050,
  kSetSecret = 0x7E005A,  // a setter without a stored getter: never called
  kGetSecret = 0x7E0064,
};

struct Probe {
  Qv_Object Header;
  char Text[64];
  ULONG HasText;
  IPTR Number;
  IPTR Colour;
  IPTR Ratio;
};

constexpr Qv_Method kProbeMethods[] = {
    {kSetText, "Qv_SetProbeText", Qv_MethodSetter, kGetText, Qv_FormatString, Qv_FormatNone},
    {kGetText, "Qv_GetProbeText", Qv_MethodStoredGetter, kSetText, Qv_FormatNone, Qv_FormatString},
    {kSetNumber, "Qv_SetProbeNumber", Qv_MethodSetter, kGetNumber, Qv_FormatLong, Qv_FormatNone},
    {kGetNumber, "Qv_GetProbeNumber", Qv_MethodStoredGetter, kSetNumber, Qv_FormatNone, Qv_FormatLong},
    {kSetColour, "Qv_SetProbeColour", Qv_MethodSetter, kGetColour, Qv_FormatHex, Qv_FormatNone},
    {kGetColour, "Qv_GetProbeColour", Qv_MethodStoredGetter, kSetColour, Qv_FormatNone, Qv_FormatHex},
    {kSetRatio, "Qv_SetProbeRatio", Qv_MethodSetter, kGetRatio, Qv_FormatFloat, Qv_FormatNone},
    {kGetRatio, "Qv_GetProbeRatio", Qv_MethodStoredGetter, kSetRatio, Qv_FormatNone, Qv_FormatFloat},
    {kSetSecret, "Qv_SetProbeSecret", Qv_MethodSetter, kGetSecret, Qv_FormatLong, Qv_FormatNone},
    {kGetSecret, "Qv_GetProbeSecret", Qv_MethodPlain, kSetSecret, Qv_FormatNone, Qv_FormatLong},
    {0, nullptr, 0, 0, Qv_FormatNone, Qv_FormatNone},
};

IPTR DoProbe(Qv_Object *instance, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<Probe *>(instance);
  switch (id) {
    case kSetText: {
      auto text = reinterpret_cast<const char *>(args[0]);
      self->HasText = text != nullptr;
      std::snprintf(self->Text, sizeof self->Text, "%s", text ? text : "");
      return 1;
    }
    case kGetText: return self->HasText ? reinterpret_cast<IPTR>(self->Text) : 0;
    case kSetNumber: self->Number = args[0]; return 1;
    case kGetNumber: return self->Number;
    case kSetColour: self->Colour = args[0]; return 1;
    case kGetColour: return self->Colour;
    case kSetRatio: self->Ratio = args[0]; return 1;
    case kGetRatio: return self->Ratio;
    case kSetSecret: std::abort();  // stored text must never reach it
    default: return Qv_DoMethodA(instance->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kProbeInfo{.Name = "StoredProbe",
                                   .Super = "Root",
                                   .ClassID = kProbeClassID,
                                   .InstanceSize = sizeof(Probe),
                                   .Do = DoProbe,
                                   .Methods = kProbeMethods};
using ProbeClass = qv::ClassOf<kProbeInfo>;

void RegisterProbe() {
  if (!ProbeClass::Init()) std::abort();
}

bool NothingLeftAlive() {
  return ProbeClass::Record.LiveObjects == 0 && !MembersLeftAlive(std::make_index_sequence<kMemberCount>());
}

// Parses a zero-terminated copy; on success writes the first object back
// out and, when asked, checks that the written text reads again.
void ParseOnce(const char *data, size_t size, bool checkRoundTrip) {
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  Qv_StoredTextResult result = Qv_CreateObjectsFromStringResult(text.data());
  if (result.Error != Qv_StoredTextOK && !result.Unowned.empty()) std::abort();
  if (result.Object && checkRoundTrip) {
    ULONG written = 0;
    STRPTR block = Qv_StoreObjectToBuffer(result.Object, &written, 0);
    if (block) {
      std::string again(block);
      Qv_FreeStoredObjectBuffer(block);
      std::vector<char> copy(again.begin(), again.end());
      copy.push_back('\0');
      Qv_StoredTextResult reread = Qv_CreateObjectsFromStringResult(copy.data());
      if (reread.Error != Qv_StoredTextOK || !reread.Object) {
        std::fprintf(stderr, "written text does not read back (%s):\n%s\n", reread.Reason.c_str(),
                     again.c_str());
        std::abort();
      }
      for (ULONG made : reread.Unowned) Qv_DisposeObject(made);
    }
  }
  for (ULONG made : result.Unowned) Qv_DisposeObject(made);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  if (!Qv_Init()) std::abort();
  RegisterMembers();
  RegisterProbe();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 64 * 1024) return 0;  // big texts only repeat what small ones reach
  ParseOnce(reinterpret_cast<const char *>(data), size, true);
  if (!NothingLeftAlive()) std::abort();
  return 0;
}
