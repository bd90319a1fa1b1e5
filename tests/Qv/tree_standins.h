// Stand-in classes for the tree builder and stored-object text tests.
//
// The builder and the reader make objects of the toolkit's member classes by
// name (Group, Text, Space, BitMap, StringEdit, NumericEdit, Scroller,
// Slider; Button for the examples). A fixture registers a small stand-in
// under each of those names that is not registered yet: a container (its superclass part is a
// LinkedList, so it takes members, owns them and writes them as child
// blocks) that records every attribute of its own class word. When the real
// class is registered, the real one is used and the checks read it through
// its getter (setter id + 10).
//
// StoredProbe is a class with a stored attribute in every value format, a
// setter without a stored getter, and counters that show which setters ran.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/main.h"

namespace standin {

// ---------------------------------------------------------------------------
// Member-class stand-ins

struct StandInObject {
  Qv_Object Header;
  ULONG Ids[16];
  IPTR Values[16];
  ULONG Count;
};

// Own-class ids (and the BitMap's 0x8000xxxx file id) are recorded.
inline IPTR DoStandIn(Qv_Object *instance, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<StandInObject *>(instance);
  // The builder also sets the object's width and height (Root words that
  // only layout classes answer).
  bool own = (id >> 16) == (instance->Class->ClassID >> 16) || (id >> 16) == 0x8000 ||
             id == 0x1012C || id == 0x10136;
  if (own && self->Count < 16) {
    self->Ids[self->Count] = id;
    self->Values[self->Count] = args ? args[0] : 0;
    self->Count++;
    return 1;
  }
  return Qv_DoMethodA(instance->SuperHandle, id, args);
}

struct StandInName {
  const char *name;
  ULONG classId;
};

inline constexpr StandInName kStandIns[] = {
    {"Group", 0x20000},      {"Button", 0x30000},      {"Text", 0x40000},
    {"Space", 0xE0000},      {"BitMap", 0x80000},      {"StringEdit", 0x1E0000},
    {"NumericEdit", 0x180000}, {"Scroller", 0x170000}, {"Slider", 0x160000},
};
constexpr int kStandInCount = int(std::size(kStandIns));

template <int I>
inline constexpr qv::ClassInfo kStandInInfo{.Name = kStandIns[I].name,
                                            .Super = "LinkedList",
                                            .ClassID = kStandIns[I].classId,
                                            .InstanceSize = sizeof(StandInObject),
                                            .Do = DoStandIn};
template <int I>
using StandInClass = qv::ClassOf<kStandInInfo<I>>;

// Which stand-ins this fixture registered (the others are real classes).
inline bool gStandInRegistered[kStandInCount];

template <int... I>
bool IsStandInOf(const Qv_Class *cl, std::integer_sequence<int, I...>) {
  return ((cl == &StandInClass<I>::Record) || ...);
}
inline bool IsStandIn(const Qv_Class *cl) {
  return IsStandInOf(cl, std::make_integer_sequence<int, kStandInCount>());
}

template <int... I>
void RegisterStandInsOf(std::integer_sequence<int, I...>) {
  ((gStandInRegistered[I] = !Qv_FindClassFromName(kStandIns[I].name) && StandInClass<I>::Init() != 0), ...);
}
inline void RegisterStandIns() { RegisterStandInsOf(std::make_integer_sequence<int, kStandInCount>()); }

template <int... I>
void UnregisterStandInsOf(std::integer_sequence<int, I...>) {
  ((gStandInRegistered[I] ? StandInClass<I>::Cleanup() : void()), ...);
  ((gStandInRegistered[I] = false), ...);
}
inline void UnregisterStandIns() { UnregisterStandInsOf(std::make_integer_sequence<int, kStandInCount>()); }

// The value an attribute was set to: recorded by a stand-in, or read back
// through the real class's getter where that getter is known (the group
// type). Nothing when a real class is in use whose getter is not known here:
// real classes check their own attributes in their own tests.
inline std::optional<IPTR> Attr(ULONG object, ULONG setterId) {
  Qv_Object *instance = Qv_GetObjectInstance(object);
  if (!instance) return IPTR(0);
  if (IsStandIn(instance->Class)) {
    auto *self = reinterpret_cast<StandInObject *>(instance);
    for (ULONG i = self->Count; i-- > 0;) {
      if (self->Ids[i] == setterId) return self->Values[i];
    }
    return IPTR(0);
  }
  if (setterId == Qv_SetGroupType) return Qv_DoMethod(object, Qv_GetGroupType);
  return std::nullopt;
}

#define EXPECT_ATTR(object, setterId, expected)                                  \
  do {                                                                           \
    if (std::optional<IPTR> attr_ = standin::Attr((object), (setterId))) {       \
      EXPECT_EQ(*attr_, static_cast<IPTR>(expected)) << #object " " #setterId; \
    }                                                                            \
  } while (0)

inline std::string ClassName(ULONG object) {
  Qv_Object *instance = Qv_GetObjectInstance(object);
  return instance && instance->Class && instance->Class->Name ? instance->Class->Name : "";
}

inline std::vector<ULONG> Members(ULONG container) {
  std::vector<ULONG> out;
  for (ULONG item = Qv_DoMethod(container, Qv_GetFirstItem); item && out.size() < 100;
       item = Qv_DoMethod(container, Qv_GetNextItem, item)) {
    out.push_back(item);
  }
  return out;
}

inline std::string Label(ULONG object) {
  auto text = reinterpret_cast<const char *>(Qv_DoMethod(object, Qv_GetLabel));
  return text ? text : "";
}

// ---------------------------------------------------------------------------
// StoredProbe: one stored attribute per value format.

enum : ULONG {
  kProbeClassID = 0x7E0000,
  kSetProbeText = 0x7E000A,
  kGetProbeText = 0x7E0014,
  kSetProbeNumber = 0x7E001E,
  kGetProbeNumber = 0x7E0028,
  kSetProbeColour = 0x7E0032,
  kGetProbeColour = 0x7E003C,
  kSetProbeRatio = 0x7E0046,
  kGetProbeRatio = 0x7E0050,
  kSetProbeSecret = 0x7E005A,   // a setter whose getter is not stored
  kGetProbeSecret = 0x7E0064,
  kProbeCalls = 0x7E006E,       // -> how many setters ran
  kOtherClassID = 0x7D0000,
  kSetOtherValue = 0x7D000A,    // a stored setter of another class
  kGetOtherValue = 0x7D0014,
};

struct ProbeObject {
  Qv_Object Header;
  char Text[128];
  ULONG HasText;
  LONG Number;
  ULONG Colour;
  ULONG RatioBits;
  LONG Secret;
  ULONG SetterCalls;
  ULONG UnknownCalls;  // ids of the other class that reached the probe
};

inline constexpr Qv_Method kProbeMethods[] = {
    {kSetProbeText, "Qv_SetProbeText", Qv_MethodSetter, kGetProbeText, Qv_FormatString, Qv_FormatNone},
    {kGetProbeText, "Qv_GetProbeText", Qv_MethodStoredGetter, kSetProbeText, Qv_FormatNone, Qv_FormatString},
    {kSetProbeNumber, "Qv_SetProbeNumber", Qv_MethodSetter, kGetProbeNumber, Qv_FormatLong, Qv_FormatNone},
    {kGetProbeNumber, "Qv_GetProbeNumber", Qv_MethodStoredGetter, kSetProbeNumber, Qv_FormatNone, Qv_FormatLong},
    {kSetProbeColour, "Qv_SetProbeColour", Qv_MethodSetter, kGetProbeColour, Qv_FormatHex, Qv_FormatNone},
    {kGetProbeColour, "Qv_GetProbeColour", Qv_MethodStoredGetter, kSetProbeColour, Qv_FormatNone, Qv_FormatHex},
    {kSetProbeRatio, "Qv_SetProbeRatio", Qv_MethodSetter, kGetProbeRatio, Qv_FormatFloat, Qv_FormatNone},
    {kGetProbeRatio, "Qv_GetProbeRatio", Qv_MethodStoredGetter, kSetProbeRatio, Qv_FormatNone, Qv_FormatFloat},
    {kSetProbeSecret, "Qv_SetProbeSecret", Qv_MethodSetter, kGetProbeSecret, Qv_FormatLong, Qv_FormatNone},
    {kGetProbeSecret, "Qv_GetProbeSecret", Qv_MethodPlain, kSetProbeSecret, Qv_FormatNone, Qv_FormatLong},
    {0, nullptr, 0, 0, Qv_FormatNone, Qv_FormatNone},
};

inline constexpr Qv_Method kOtherMethods[] = {
    {kSetOtherValue, "Qv_SetOtherValue", Qv_MethodSetter, kGetOtherValue, Qv_FormatLong, Qv_FormatNone},
    {kGetOtherValue, "Qv_GetOtherValue", Qv_MethodStoredGetter, kSetOtherValue, Qv_FormatNone, Qv_FormatLong},
    {0, nullptr, 0, 0, Qv_FormatNone, Qv_FormatNone},
};

inline IPTR DoProbe(Qv_Object *instance, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<ProbeObject *>(instance);
  switch (id) {
    case kSetProbeText: {
      self->SetterCalls++;
      auto text = reinterpret_cast<const char *>(args[0]);
      self->HasText = text != nullptr;
      std::strncpy(self->Text, text ? text : "", sizeof self->Text - 1);
      return 1;
    }
    case kGetProbeText: return self->HasText ? reinterpret_cast<IPTR>(self->Text) : 0;
    case kSetProbeNumber: self->SetterCalls++; self->Number = Qv_WordToLONG(args[0]); return 1;
    case kGetProbeNumber: return static_cast<IPTR>(static_cast<SIPTR>(self->Number));
    case kSetProbeColour: self->SetterCalls++; self->Colour = Qv_Low32(args[0]); return 1;
    case kGetProbeColour: return self->Colour;
    case kSetProbeRatio: self->SetterCalls++; self->RatioBits = Qv_Low32(args[0]); return 1;
    case kGetProbeRatio: return self->RatioBits;
    case kSetProbeSecret: self->SetterCalls++; self->Secret = Qv_WordToLONG(args[0]); return 1;
    case kGetProbeSecret: return static_cast<IPTR>(static_cast<SIPTR>(self->Secret));
    case kProbeCalls: return self->SetterCalls;
    default:
      if ((id >> 16) == (kOtherClassID >> 16)) {
        self->UnknownCalls++;
        return 0;
      }
      return Qv_DoMethodA(instance->SuperHandle, id, args);
  }
}

inline constexpr qv::ClassInfo kProbeInfo{.Name = "StoredProbe",
                                          .Super = "Root",
                                          .ClassID = kProbeClassID,
                                          .InstanceSize = sizeof(ProbeObject),
                                          .Do = DoProbe,
                                          .Methods = kProbeMethods};
inline constexpr qv::ClassInfo kOtherInfo{.Name = "OtherProbe",
                                          .Super = "Root",
                                          .ClassID = kOtherClassID,
                                          .InstanceSize = sizeof(Qv_Object),
                                          .Do = Qv_DoPassThroughMethod,
                                          .Methods = kOtherMethods};
using ProbeClass = qv::ClassOf<kProbeInfo>;
using OtherClass = qv::ClassOf<kOtherInfo>;
inline Qv_Class &gProbeClass = ProbeClass::Record;

inline void RegisterProbes() {
  ASSERT_TRUE(ProbeClass::Init());
  ASSERT_TRUE(OtherClass::Init());
}

inline void UnregisterProbes() {
  OtherClass::Cleanup();
  ProbeClass::Cleanup();
}

inline ProbeObject *Probe(ULONG handle) {
  Qv_Object *instance = Qv_GetObjectInstance(handle);
  return instance && instance->Class == &gProbeClass ? reinterpret_cast<ProbeObject *>(instance) : nullptr;
}

// Starts the object system with the stand-ins and probes for each test.
class ObjectSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_Init();
    RegisterStandIns();
    RegisterProbes();
  }
  void TearDown() override {
    UnregisterProbes();
    UnregisterStandIns();
    Qv_CleanUp();
  }
};

}  // namespace standin
