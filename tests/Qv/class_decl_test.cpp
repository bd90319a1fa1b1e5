// Class declarations: the compile-time table checks, the one attribute path
// (creation-only refusal, clamping, unchanged values, redraw and
// notification, quiet sets) and the class functions written once.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Qv/main.h"

namespace {

constexpr ULONG kDialClassID = 0x7E40000;

#define DIAL_METHODS(M, A)                                                                         \
  A(kSetDialLevel, 0x7E4000A, Qv_MethodSetter | Qv_MethodRedraws, kGetDialLevel, Qv_FormatLong, -10, \
    10)                                                                                            \
  A(kGetDialLevel, 0x7E40014, Qv_MethodStoredGetter, kSetDialLevel, Qv_FormatLong, QV_ANY)          \
  A(kSetDialGain, 0x7E4001E, Qv_MethodSetter, 0, Qv_FormatFloat, 0, 1)                             \
  A(kDialSize, 0x7E40028, Qv_MethodCreationOnly, 0, Qv_FormatLong, 1, 4096)                        \
  A(kSetDialStep, 0x7E40032, Qv_MethodSetter, 0, Qv_FormatHex, 0, 255)                             \
  M(kCountDraws, 0x7E4003C)                                                                        \
  M(kTurnDial, 0x7E40046)

QV_DECLARE_METHODS(DIAL_METHODS);
QV_METHOD_TABLE(kDialMethods, kDialClassID, DIAL_METHODS);

// What the compile-time check refuses: an id of another class, an id twice,
// a pair that is not declared, a range upside down.
constexpr Qv_Method kForeignId[] = {qv::MethodRow(0x7E5000A, "X", Qv_MethodPlain, 0, Qv_FormatNone, QV_ANY),
                                    qv::MethodRow()};
constexpr Qv_Method kTwice[] = {qv::MethodRow(0x7E4000A, "X", Qv_MethodPlain, 0, Qv_FormatNone, QV_ANY),
                                qv::MethodRow(0x7E4000A, "Y", Qv_MethodPlain, 0, Qv_FormatNone, QV_ANY),
                                qv::MethodRow()};
constexpr Qv_Method kLonePair[] = {qv::MethodRow(0x7E4000A, "X", Qv_MethodSetter, 0x7E40014, Qv_FormatLong, QV_ANY),
                                   qv::MethodRow()};
constexpr Qv_Method kUpsideDown[] = {qv::MethodRow(0x7E4000A, "X", Qv_MethodSetter, 0, Qv_FormatLong, 5, 1),
                                     qv::MethodRow()};
static_assert(!qv::WellFormedTable(kForeignId, kDialClassID));
static_assert(!qv::WellFormedTable(kTwice, kDialClassID));
static_assert(!qv::WellFormedTable(kLonePair, kDialClassID));
static_assert(!qv::WellFormedTable(kUpsideDown, kDialClassID));
// The names are the identifiers, and a creation-only attribute is a setter.
static_assert(qv::Attributes<kDialMethods>::Row(kDialSize).Kind & Qv_MethodSetter);

struct DialObject {
  Qv_Object Header;
  LONG Level;
  float Gain;
  LONG Size;
  UBYTE Step;
  ULONG Draws;
};

using DialAttributes = qv::Attributes<kDialMethods>;

bool Dial_Setup(Qv_Object *obj, TagItem *) {
  reinterpret_cast<DialObject *>(obj)->Size = 16;
  return true;
}

IPTR DoDial(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<DialObject *>(obj);
  switch (id) {
    case kSetDialLevel: return DialAttributes::Set<kSetDialLevel>(obj, self->Level, args[0]);
    case kGetDialLevel: return qv::ToWord(self->Level);
    case kSetDialGain: return DialAttributes::Set<kSetDialGain>(obj, self->Gain, args[0]);
    case kDialSize: return DialAttributes::Set<kDialSize>(obj, self->Size, args[0]);
    case kSetDialStep: return DialAttributes::Set<kSetDialStep>(obj, self->Step, args[0]);
    case kCountDraws: return self->Draws;
    // One notch on through the setter, from the top round to the bottom:
    // every turn is a change.
    case kTurnDial: return DialAttributes::Set<kSetDialLevel>(obj, self->Level, qv::ToWord(self->Level >= 10 ? -10 : self->Level + 1));
    case Qv_DrawObject: ++self->Draws; return 0;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kDialInfo{.Name = "TestDial",
                                  .Super = "Root",
                                  .ClassID = kDialClassID,
                                  .InstanceSize = sizeof(DialObject),
                                  .Do = DoDial,
                                  .Methods = kDialMethods,
                                  .Setup = Dial_Setup};
using DialClass = qv::ClassOf<kDialInfo>;

class ClassDeclTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_Init();
    ASSERT_TRUE(DialClass::Init());
  }
  void TearDown() override {
    DialClass::Cleanup();
    Qv_CleanUp();
  }
  static DialObject *Dial(ULONG handle) {
    return reinterpret_cast<DialObject *>(Qv_GetObjectInstance(handle));
  }
  // Counts the notifications of an attribute and keeps the last value.
  struct Listener {
    int fired = 0;
    IPTR last = 0;
    static void Hear(IPTR self, ULONG, ULONG, IPTR *values) {
      auto *l = reinterpret_cast<Listener *>(self);
      ++l->fired;
      l->last = values[0];
    }
  };
};

TEST_F(ClassDeclTest, CreationOnlyAttributeIsTakenAsCreationTagAndRefusedAfter) {
  const ULONG dial = Qv_CreateObject("TestDial", kDialSize, 640);
  ASSERT_NE(dial, 0u);
  EXPECT_EQ(Dial(dial)->Size, 640);
  EXPECT_FALSE(Qv_IsObjectInConstruction(Qv_GetObjectInstance(dial)));
  EXPECT_EQ(Qv_DoMethod(dial, kDialSize, 8), IPTR(Qv_SetRefused));
  EXPECT_EQ(Dial(dial)->Size, 640);
  // An object made without tags is finished when Qv_NewObjectA returns.
  const ULONG bare = Qv_NewObjectA("TestDial", nullptr);
  EXPECT_EQ(Qv_DoMethod(bare, kDialSize, 8), IPTR(Qv_SetRefused));
  EXPECT_EQ(Dial(bare)->Size, 16);
  // The superclass part of a finished object is not in construction either.
  EXPECT_FALSE(Qv_IsObjectInConstruction(Qv_GetObjectInstance(Qv_GetRootPart(dial))));
  Qv_DisposeObject(dial);
  Qv_DisposeObject(bare);
}

TEST_F(ClassDeclTest, ValuesAreClampedToTheDeclaredRangeAndTheField) {
  const ULONG dial = Qv_CreateObject("TestDial");
  struct Case {
    ULONG id;
    IPTR word;
    double expected;
  } cases[] = {
      {kSetDialLevel, qv::ToWord(LONG(99)), 10},   {kSetDialLevel, qv::ToWord(LONG(-99)), -10},
      {kSetDialLevel, qv::ToWord(LONG(-3)), -3},   {kSetDialGain, Qv_FloatToULONG(2.5f), 1.0},
      {kSetDialGain, Qv_FloatToULONG(-1.0f), 0.0}, {kSetDialGain, Qv_FloatToULONG(0.25f), 0.25},
      {kSetDialStep, 0xFFFFFFFFu, 255},            {kSetDialStep, 7, 7},
      {kDialSize, 5, 16},  // refused after creation: the default stays
  };
  for (const Case &c : cases) {
    Qv_DoMethod(dial, c.id, c.word);
    DialObject *d = Dial(dial);
    const double got = c.id == kSetDialLevel ? d->Level
                       : c.id == kSetDialGain ? d->Gain
                       : c.id == kSetDialStep ? d->Step
                                              : d->Size;
    EXPECT_EQ(got, c.expected) << std::hex << c.id << " " << c.word;
  }
  // A float that is not a number is refused and changes nothing.
  EXPECT_EQ(Qv_DoMethod(dial, kSetDialGain, Qv_FloatToULONG(std::nanf(""))), IPTR(Qv_SetRefused));
  EXPECT_EQ(Dial(dial)->Gain, 0.25f);
  Qv_DisposeObject(dial);
}

TEST_F(ClassDeclTest, AChangeRedrawsAndNotifiesOnceAndAnUnchangedValueDoesNeither) {
  const ULONG dial = Qv_CreateObject("TestDial");
  Listener heard;
  ASSERT_NE(Qv_AddCallBackNotify(dial, kSetDialLevel, Qv_EveryValue, &Listener::Hear,
                                 reinterpret_cast<IPTR>(&heard)),
            0u);
  EXPECT_EQ(Qv_DoMethod(dial, kSetDialLevel, 4), IPTR(Qv_SetChanged));
  EXPECT_EQ(heard.fired, 1);
  EXPECT_EQ(heard.last, 4u);
  EXPECT_EQ(Qv_DoMethod(dial, kCountDraws), 1u);
  EXPECT_EQ(Qv_DoMethod(dial, kSetDialLevel, 4), IPTR(Qv_SetUnchanged));
  // Clamped to a value it already has: unchanged as well.
  Qv_DoMethod(dial, kSetDialLevel, 10);
  EXPECT_EQ(Qv_DoMethod(dial, kSetDialLevel, 50), IPTR(Qv_SetUnchanged));
  EXPECT_EQ(heard.fired, 2);
  EXPECT_EQ(heard.last, 10u);   // the clamped value is what listeners hear
  EXPECT_EQ(Qv_DoMethod(dial, kCountDraws), 2u);
  {
    Qv_QuietSets quiet;
    EXPECT_EQ(Qv_DoMethod(dial, kSetDialLevel, -2), IPTR(Qv_SetChanged));
  }
  EXPECT_EQ(Dial(dial)->Level, -2);
  EXPECT_EQ(heard.fired, 2);
  EXPECT_EQ(Qv_DoMethod(dial, kCountDraws), 2u);
  Qv_DisposeObject(dial);
}

// Every answer is a change here (b's change turns a one notch on), so only
// the notification guard ends the loop: a's delivery to b is still running
// when a fires again.
TEST_F(ClassDeclTest, TwoDialsWiredToEachOtherSettleThroughTheGuard) {
  const ULONG a = Qv_CreateObject("TestDial");
  const ULONG b = Qv_CreateObject("TestDial");
  ASSERT_NE(Qv_AddNotify(a, kSetDialLevel, Qv_EveryValue, b, 2, kSetDialLevel, Qv_TriggerValue), 0u);
  ASSERT_NE(Qv_AddNotify(b, kSetDialLevel, Qv_EveryValue, a, 1, kTurnDial), 0u);
  Listener heardA, heardB;
  ASSERT_NE(Qv_AddCallBackNotify(a, kSetDialLevel, Qv_EveryValue, &Listener::Hear, reinterpret_cast<IPTR>(&heardA)), 0u);
  ASSERT_NE(Qv_AddCallBackNotify(b, kSetDialLevel, Qv_EveryValue, &Listener::Hear, reinterpret_cast<IPTR>(&heardB)), 0u);
  Qv_DoMethod(a, kSetDialLevel, 7);
  EXPECT_EQ(Dial(b)->Level, 7);
  EXPECT_EQ(Dial(a)->Level, 8);  // turned once by b's change, and no further
  EXPECT_EQ(heardA.fired, 2);
  EXPECT_EQ(heardB.fired, 1);
  Qv_DisposeObject(a);
  Qv_DisposeObject(b);
}

TEST_F(ClassDeclTest, TheTableServesStoredTextAndLookUps) {
  const Qv_Class *cl = Qv_FindClassFromName("TestDial");
  ASSERT_NE(cl, nullptr);
  EXPECT_EQ(cl->Methods, kDialMethods);
  EXPECT_EQ(cl->SuperClass, Qv_FindClassFromName("Root"));
  EXPECT_STREQ(kDialMethods[0].Name, "kSetDialLevel");
  EXPECT_EQ(kDialMethods[0].ReadFormat, Qv_FormatLong);
  EXPECT_EQ(kDialMethods[1].WriteFormat, Qv_FormatLong);
  EXPECT_EQ(kDialMethods[1].ReadFormat, Qv_FormatNone);
}

}  // namespace
