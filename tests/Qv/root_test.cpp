// Root methods: geometry, colours, names, hiding, pokes, the method table.
#include <gtest/gtest.h>

#include <cstring>

#include "Qv/main.h"

namespace {

// Runs a single "Root" object through its methods, with a fresh object per test. Calls go in
// through Qv_DoMethod, and results are read from the returned word or from the Qv_ObjectBox
// fetched in SetUp. That box is the object's live state: tests write size limits straight into it
// and later calls obey them. The pointer is therefore only good until TearDown disposes the
// object, which happens before Qv_CleanUp.
class RootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_Init();
    obj = Qv_CreateObject("Root");
    box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(obj, Qv_GetObjectBox));
  }
  void TearDown() override {
    Qv_DisposeObject(obj);
    Qv_CleanUp();
  }
  ULONG obj = 0;
  Qv_ObjectBox *box = nullptr;
};

TEST_F(RootTest, NewObjectHasItsDefaults) {
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Weight, 100);
  EXPECT_EQ(box->BackgroundColour, 0xFFFFFFFFu);
  EXPECT_EQ(box->LightColour, Qv_GetGlobalData()->LightColour);
  EXPECT_EQ(box->DarkColour, 0xFFB6AAu);
  EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(obj, Qv_GetLabel)), "");
  EXPECT_EQ(Qv_DoMethod(obj, Qv_GetObjectName), 0u);
  EXPECT_EQ(Qv_DoMethod(obj, Qv_HandleIDCMP, 0), 2u);
}

TEST_F(RootTest, ObjectColourDerivesLightAndDarkShades) {
  struct Case {
    ULONG colour, light, dark;
  };
  // Each channel +0x10 (at most 0xFF) and -0x10 (0 when not above 0).
  const Case cases[] = {
      {0x808080, 0x909090, 0x707070},
      {0xF8F808, 0xFFFF18, 0xE8E800},
      {0x000000, 0x000000, 0x000000},
      {0x100F01, 0x201F11, 0x000000},
  };
  // The same object takes all the colours, so each call must replace the shades left by the one
  // before. For 0xF8F808, 0xF8 + 0x10 passes 0xFF and is capped there, while 0x08 becomes 0x18;
  // going darker, 0xF8 gives 0xE8 and 0x08 stops at 0.
  for (const Case &c : cases) {
    EXPECT_EQ(Qv_DoMethod(obj, Qv_SetObjectColour, c.colour), 1u);
    EXPECT_EQ(box->BackgroundColour, c.colour);
    EXPECT_EQ(box->LightColour, c.light) << std::hex << c.colour;
    EXPECT_EQ(box->DarkColour, c.dark) << std::hex << c.colour;
  }
}

TEST_F(RootTest, ObjectBoxSizeIsClampedToItsLimits) {
  box->MinWidth = box->MinHeight = 10;
  box->MaxWidth = box->MaxHeight = 100;
  Qv_DoMethod(obj, Qv_SetObjectBox, 0, 0, 5, 5);
  EXPECT_EQ(box->Width, 10);
  EXPECT_EQ(box->Height, 10);
  // Only the size is clamped: the negative X is kept, 500 drops to 100, and 50 already lies within
  // 10 to 100.
  Qv_DoMethod(obj, Qv_SetObjectBox, -3, 7, 500, 50);
  EXPECT_EQ(box->X, -3);
  EXPECT_EQ(box->Y, 7);
  EXPECT_EQ(box->Width, 100);
  EXPECT_EQ(box->Height, 50);
}

TEST_F(RootTest, NameIsCopiedAndFound) {
  char name[] = "Slider1";
  EXPECT_EQ(Qv_DoMethod(obj, Qv_SetObjectName, name), 1u);
  // Changing the caller's buffer after the call shows that the object keeps its own copy of the
  // name.
  name[0] = 'X';
  EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(obj, Qv_GetObjectName)), "Slider1");
  EXPECT_EQ(Qv_DoMethod(obj, Qv_FindObjectByName, "Slider1"), obj);
  // The lookup is case-sensitive.
  EXPECT_EQ(Qv_DoMethod(obj, Qv_FindObjectByName, "slider1"), 0u);
  // A zero name clears the stored one, so the old name is no longer found.
  EXPECT_EQ(Qv_DoMethod(obj, Qv_SetObjectName, 0), 1u);
  EXPECT_EQ(Qv_DoMethod(obj, Qv_FindObjectByName, "Slider1"), 0u);
}

TEST_F(RootTest, HideAndDisableCountsNest) {
  EXPECT_EQ(Qv_DoMethod(obj, Qv_HideObjectNested), 1u);
  EXPECT_EQ(Qv_DoMethod(obj, Qv_HideObjectNested), 2u);
  EXPECT_EQ(box->Flags & Qv_BoxHidden, Qv_BoxHidden);
  EXPECT_EQ(Qv_DoMethod(obj, Qv_UnhideObjectNested), 1u);
  EXPECT_EQ(Qv_DoMethod(obj, Qv_GetHideCount), 1u);
  EXPECT_EQ(Qv_DoMethod(obj, Qv_UnhideObjectNested), 0u);
  EXPECT_EQ(box->Flags & Qv_BoxHidden, 0u);
  Qv_DoMethod(obj, Qv_HideObject);
  Qv_DoMethod(obj, Qv_HideObject);
  // A single show brings the count to 0 after two hides, whereas the nested unhide steps down by
  // one. The 1 returned here is not the remaining count.
  EXPECT_EQ(Qv_DoMethod(obj, Qv_ShowObject), 1u);
  EXPECT_EQ(Qv_DoMethod(obj, Qv_GetHideCount), 0u);
  // An unhide below 0 reads as 0 and leaves the object shown.
  Qv_DoMethod(obj, Qv_UnhideObjectNested);
  EXPECT_EQ(Qv_DoMethod(obj, Qv_GetHideCount), 0u);
  EXPECT_EQ(box->Flags & Qv_BoxHidden, 0u);

  EXPECT_EQ(Qv_DoMethod(obj, Qv_DisableObject), 1u);
  EXPECT_EQ(Qv_DoMethod(obj, Qv_GetDisableCount), 1u);
  EXPECT_EQ(Qv_DoMethod(obj, Qv_EnableObject), 0u);
}

TEST_F(RootTest, PokesStoreTheLowBitsAndIgnoreAZeroAddress) {
  unsigned char bytes[8];
  // The 0xEE fill reveals any byte written beyond a poke's own width.
  std::memset(bytes, 0xEE, sizeof(bytes));
  Qv_DoMethod(obj, Qv_PokeULONG, bytes, 0x1122334455667788ull);
  ULONG word;
  std::memcpy(&word, bytes, 4);
  EXPECT_EQ(word, 0x55667788u);
  // Checked now because the next poke overwrites this byte.
  EXPECT_EQ(bytes[4], 0xEE);
  Qv_DoMethod(obj, Qv_PokeUWORD, bytes + 4, 0xABCD1234);
  UWORD half;
  std::memcpy(&half, bytes + 4, 2);
  EXPECT_EQ(half, 0x1234);
  Qv_DoMethod(obj, Qv_PokeUBYTE, bytes + 6, 0x1FF);
  EXPECT_EQ(bytes[6], 0xFF);
  EXPECT_EQ(bytes[7], 0xEE);
  Qv_DoMethod(obj, Qv_PokeULONG, 0, 5);   // nothing happens
}

TEST_F(RootTest, MethodTableListsTheStoredName) {
  const Qv_Class *root = Qv_FindClassFromName("Root");
  ASSERT_NE(root, nullptr);
  int stored = 0;
  const Qv_Method *getName = nullptr;
  // An entry with MethodID 0 ends the table.
  for (const Qv_Method *m = root->Methods; m->MethodID; ++m) {
    if (m->Kind & Qv_MethodStoredGetter) {
      ++stored;
      getName = m;
    }
  }
  // Must stop the test on failure: with no match, getName is still null and is dereferenced below.
  ASSERT_EQ(stored, 1);
  EXPECT_STREQ(getName->Name, "Qv_GetObjectName");
  EXPECT_EQ(getName->PairedID, static_cast<ULONG>(Qv_SetObjectName));
  EXPECT_EQ(getName->WriteFormat, Qv_FormatString);
}

}  // namespace
