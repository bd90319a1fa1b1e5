// The transparency step: it sets the medium's size and pressure (only
// those set, the size first), is undone through the history and comes back
// the same from its stored text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Actions/action_testutil.h"
#include "Qv/StoredText.h"
#include "Vls/Actions/TransparencyAction.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/imagehistory.h"

namespace {

// A medium that logs each setting it is given, in order.
struct TransparencyProbeMedia {
  Qv_Object header;
};
// The log is a function-local static and outlives each test, so tests clear it just before the
// call they measure.
std::vector<std::pair<ULONG, LONG>> &SettingsLog() {
  static std::vector<std::pair<ULONG, LONG>> log;
  return log;
}
// Both settings are recorded and answered here without reaching the superclass, so the log keeps
// their arrival order. The argument word is turned back into a signed LONG, so a negative setting
// is logged as negative.
IPTR DoTransparencyProbeMedia(Qv_Object *object, ULONG id, IPTR *args) {
  if (id == Qv_SetMediaSize || id == Qv_SetMediaPressure) {
    SettingsLog().emplace_back(id, Qv_WordToLONG(args[0]));
    return 0;
  }
  return Qv_DoMethodA(object->SuperHandle, id, args);
}
constexpr qv::ClassInfo kTransparencyProbeMediaInfo{.Name = "TransparencyProbeMedia",
                                                    .Super = "Root",
                                                    .ClassID = 0x7FE70000,
                                                    .InstanceSize = sizeof(TransparencyProbeMedia),
                                                    .Do = DoTransparencyProbeMedia};
using TransparencyProbeMediaClass = qv::ClassOf<kTransparencyProbeMediaInfo>;

class TransparencyActionTest : public actiontest::ActionFixture {
 protected:
  // Both classes must be registered before an object of either is created by name. The probe then
  // becomes the image's medium, which is how settings made by a step on this image end up in the
  // log.
  void SetUp() override {
    ActionFixture::SetUp();
    ASSERT_EQ(Qv_InitTransparencyActionClass(Qv_GetGlobalData()), 1u);
    ASSERT_EQ(TransparencyProbeMediaClass::Init(Qv_GetGlobalData()), 1u);
    image = NewImageWithLayer(16, 8, 24);
    ASSERT_NE(image, nullptr);
    probe = Qv_CreateObject("TransparencyProbeMedia", QvTAG_Done);
    ASSERT_NE(probe, 0u);
    image->media = probe;
    SettingsLog().clear();
  }
  // The probe is taken off the image before it is disposed, so the image keeps no handle to a dead
  // object. Objects go before their classes, and the base fixture comes last, mirroring SetUp.
  void TearDown() override {
    image->media = 0;
    Qv_DisposeObject(probe);
    for (ULONG action : actions) Qv_DisposeObject(action);
    actions.clear();
    Qv_CleanupTransparencyActionClass();
    TransparencyProbeMediaClass::Cleanup();
    ActionFixture::TearDown();
  }
  // A value of -1 means leave that setting out: NewStep(12, -1) sends only the size. A real
  // setting of -1 therefore can't be asked for here.
  ULONG NewStep(LONG size, LONG pressure) {
    const ULONG step = Qv_CreateObject("TransparencyAction", Qv_SetActionImage, image, QvTAG_Done);
    if (size != -1) Qv_DoMethod(step, Qv_SetMediaSize, size);
    if (pressure != -1) Qv_DoMethod(step, Qv_SetMediaPressure, pressure);
    return step;
  }
  Qv_Image *image = nullptr;
  ULONG probe = 0;
};

TEST_F(TransparencyActionTest, SetsOnlyTheSettingsItWasGivenSizeFirst) {
  using Log = std::vector<std::pair<ULONG, LONG>>;
  const struct {
    LONG size, pressure;
    Log expected;
  } cases[] = {
      {40, 128, Log{{Qv_SetMediaSize, 40}, {Qv_SetMediaPressure, 128}}},
      {12, -1, Log{{Qv_SetMediaSize, 12}}},
      {-1, 7, Log{{Qv_SetMediaPressure, 7}}},
      {-1, -1, Log{}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << "," << c.pressure);
    const ULONG step = NewStep(c.size, c.pressure);
    ASSERT_NE(step, 0u);
    // Emptied after the step is built, so the entries compared below come only from performing it.
    SettingsLog().clear();
    EXPECT_EQ(Qv_DoMethod(step, Qv_PerformAction), 1u);
    EXPECT_EQ(SettingsLog(), c.expected);
    EXPECT_EQ(Qv_DoMethod(step, Qv_GetActionFlags), 0x201u);
    EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(step, Qv_GetActionName)), "Transparency");
    Qv_DisposeObject(step);
  }
}

TEST_F(TransparencyActionTest, IsUndoneAndRedoneThroughTheHistory) {
  const ULONG step = NewStep(30, 90);
  ASSERT_EQ(Qv_AddImageAction(image, step, 0), 1u);
  ASSERT_EQ(Qv_DoMethod(step, Qv_PerformAction), 1u);
  // Drops what the first perform logged, so the emptiness check below speaks for the undo alone
  // and the later comparison for the redo alone.
  SettingsLog().clear();
  Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
  EXPECT_EQ(Qv_DoMethod(image->history2, Qv_GetFirstItem), step) << "the step waits on the redo list";
  EXPECT_TRUE(SettingsLog().empty()) << "undoing sets nothing: the step has no undo of its own";
  ASSERT_EQ(Qv__RedoHistoryAction(image), 1u);
  const std::vector<std::pair<ULONG, LONG>> again{{Qv_SetMediaSize, 30}, {Qv_SetMediaPressure, 90}};
  EXPECT_EQ(SettingsLog(), again) << "redo performs it again";
}

TEST_F(TransparencyActionTest, ComesBackTheSameFromItsStoredText) {
  // A negative size has to keep its sign through the text, and the quotes inside the name below
  // have to come back unchanged.
  const ULONG step = NewStep(-200, 255);
  Qv_DoMethod(step, Qv_SetMediaActionName, "Soft Eraser \"big\"");
  ULONG size = 0;
  STRPTR block = Qv_StoreObjectToBuffer(step, &size, 0);
  ASSERT_NE(block, nullptr);
  // Copied before the buffer is freed, since the search, the parse and the failure messages use
  // the text afterwards.
  std::string text(block);
  Qv_FreeStoredObjectBuffer(block);
  EXPECT_NE(text.find("TransparencyAction"), std::string::npos) << text;
  // The parser is given its own writable, zero-terminated copy, so text stays intact for the
  // failure message.
  std::vector<char> parse(text.begin(), text.end());
  parse.push_back('\0');
  const ULONG copy = Qv_CreateObjectsFromString(parse.data());
  ASSERT_NE(copy, 0u) << text;
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(copy, Qv_GetMediaSize)), -200);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(copy, Qv_GetMediaPressure)), 255);
  EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(copy, Qv_GetMediaActionName)), "Soft Eraser \"big\"");
  // The preset name is stored but never applied to the image.
  Qv_DoMethod(copy, Qv_SetActionImage, image);
  SettingsLog().clear();
  Qv_DoMethod(copy, Qv_PerformAction);
  EXPECT_EQ(SettingsLog().size(), 2u);
  Qv_DisposeObject(copy);
  Qv_DisposeObject(step);
}

TEST_F(TransparencyActionTest, StoredValuesOutsideSixteenBitsAreBounded) {
  // Both numbers lie outside -32768 to 32767 and must stop at the nearer end. Merely cutting them
  // to sixteen bits would give -31073 for 99999 and -4464 for -70000, so the expected values tell
  // clamping from wrapping.
  std::string text = "TransparencyAction\n{\n\tQv_SetMediaSize,\t99999,\n\tQv_SetMediaPressure,\t-70000,\n}\n";
  std::vector<char> parse(text.begin(), text.end());
  parse.push_back('\0');
  const ULONG copy = Qv_CreateObjectsFromString(parse.data());
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(copy, Qv_GetMediaSize)), 32767);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(copy, Qv_GetMediaPressure)), -32768);
  Qv_DisposeObject(copy);
}

}  // namespace
