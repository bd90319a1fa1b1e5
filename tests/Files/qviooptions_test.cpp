// The save-format chooser: its list of savers, the chosen format's object
// and options, the buffer it hands on, and the name field that follows the
// format's extension.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/save_testutil.h"
#include "Qv/FileRequester.h"
#include "Qv/Group.h"
#include "Qv/PopUpList.h"
#include "Qv/StringEdit.h"
#include "Qv/main.h"
#include "Vls/Qv/QVIOOptions.h"
#include "Vls/lib/record/imagebase.h"
#include "qvio/RootQVIO.h"
#include "qvio/qvio.h"

namespace savetest {
namespace {

// Walks the list from its first item until the next-item call answers 0. Each label is copied into
// a string, so the result stays valid when the list is refilled later. Every item must answer a
// label, since a string can't be built from null.
std::vector<std::string> LabelsOf(ULONG list) {
  std::vector<std::string> labels;
  for (ULONG item = ULONG(Qv_DoMethod(list, Qv_GetFirstItem)); item;
       item = ULONG(Qv_DoMethod(list, Qv_GetNextItem, item)))
    labels.emplace_back(Qv_WordToPtr<const char>(Qv_DoMethod(item, Qv_GetLabel)));
  return labels;
}

// A null answer becomes "", so the result can always be compared as text.
std::string Chosen(ULONG options) {
  const char *label = Qv_WordToPtr<const char>(Qv_DoMethod(options, Qv_GetSaveFormat));
  return label ? label : "";
}

// A handle without an instance gives "", which is what the BMP row below expects for a format that
// has no object.
std::string ClassOf(ULONG object) {
  Qv_Object *instance = Qv_GetObjectInstance(object);
  return instance && instance->Class ? instance->Class->Name : "";
}

TEST_F(SaveFixture, ListsTheSaversAndChoosesTheFormatAsked) {
  QVIO_ImageBuffer buffer{};
  const ULONG options = Qv_CreateObject("QVIOOptions", Qv_SetQVIOBuffer, &buffer, Qv_SetSaveFormat, "PNG");
  ASSERT_NE(options, 0u);
  const ULONG list = FindDescendant(options, Qv_PopUpListClassID);
  ASSERT_NE(list, 0u);
  // Compares whole vectors, so the chooser must show the same labels in the same order as the
  // global savers list.
  EXPECT_EQ(LabelsOf(list), LabelsOf(Qv_ImageBase->QVIOGlobal->savers_list));

  struct Case {
    const char *asked, *chosen, *objectClass;  // "" : a format without save options
  };
  // All rows run on one chooser, so each starts from the format the row before left: BMP after
  // JPEG must drop JPEG's object. Names match by case: "jpeg" finds no saver and falls back to
  // Vellichrome.
  const Case cases[] = {{"PNG", "PNG", "PNGQVIO"},    {"JPEG", "JPEG", "JPEGQVIO"}, {"BMP", "BMP", ""},
                        {"jpeg", "Vellichrome", "VellichromeQVIO"}, {nullptr, "Vellichrome", "VellichromeQVIO"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.asked ? c.asked : "(none)");
    Qv_DoMethod(options, Qv_SetSaveFormat, c.asked);
    EXPECT_EQ(Chosen(options), c.chosen);
    const ULONG object = ULONG(Qv_DoMethod(options, Qv_GetSaveFormatObject));
    EXPECT_EQ(ClassOf(object), c.objectClass);
    if (object) {
      // Compares addresses: the format object must hand on the caller's own buffer, not a copy.
      EXPECT_EQ(Qv_WordToPtr<QVIO_ImageBuffer>(Qv_DoMethod(object, Qv_GetQVIOBuffer)), &buffer);
      EXPECT_NE(Qv_DoMethod(object, Qv_GetQVIOSaveOptions), 0u);
    }
    // Refilling keeps one entry per saver.
    EXPECT_EQ(LabelsOf(list).size(), LabelsOf(Qv_ImageBase->QVIOGlobal->savers_list).size());
  }
  Qv_DisposeObject(options);
}

TEST_F(SaveFixture, ChoosingTheSameFormatChangesNothing) {
  const ULONG options = Qv_CreateObject("QVIOOptions", Qv_SetSaveFormat, "JPEG");
  ASSERT_NE(options, 0u);
  const ULONG object = ULONG(Qv_DoMethod(options, Qv_GetSaveFormatObject));
  ASSERT_NE(object, 0u);
  // Counted once the first object exists. A second object made and left alive would raise the
  // count even if the chooser still answered the old handle.
  const LONG made = Qv_FindClassFromName("JPEGQVIO")->LiveObjects;
  Qv_DoMethod(options, Qv_SetSaveFormat, "JPEG");
  EXPECT_EQ(ULONG(Qv_DoMethod(options, Qv_GetSaveFormatObject)), object);
  EXPECT_EQ(Qv_FindClassFromName("JPEGQVIO")->LiveObjects, made);
  Qv_DisposeObject(options);
  EXPECT_EQ(Qv_GetObjectInstance(object), nullptr);  // the format object goes with the chooser
}

TEST_F(SaveFixture, NameFieldFollowsTheChosenFormat) {
  const ULONG edit = Qv_CreateObject("StringEdit");
  ASSERT_NE(edit, 0u);
  const ULONG options = Qv_CreateObject("QVIOOptions", Qv_SetSaveFormat, "BMP");
  ASSERT_NE(options, 0u);
  // A file requester that embeds the chooser stores its name field in the slot.
  auto *slot = Qv_WordToPtr<ULONG>(Qv_DoMethod(options, Qv_GetFileRequesterNameEdit));
  ASSERT_NE(slot, nullptr);
  *slot = edit;
  Qv_DoMethod(edit, Qv_SetStringEditText, "picture.bmp");

  struct Case {
    const char *format, *name;
  };
  // Each name is the starting point of the next row: picture.bmp, .jpg, .jpg again, .tif, .ppm.
  // The old extension is replaced, not added to, and the repeated JPEG leaves the name as it was.
  const Case cases[] = {{"JPEG", "picture.jpg"}, {"JPEG", "picture.jpg"}, {"TIFF", "picture.tif"}, {"PPM", "picture.ppm"}};
  for (const Case &c : cases) {
    Qv_DoMethod(options, Qv_SetSaveFormat, c.format);
    EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(edit, Qv_GetStringEditText)), c.name) << c.format;
  }
  // A choice made in the list (its notification) rebuilds too.
  const ULONG list = FindDescendant(options, Qv_PopUpListClassID);
  // Pages count from 0, so 2 is PNG, a real change from the PPM chosen last.
  Qv_DoMethod(list, Qv_SetActivePage, 2);  // Vellichrome, JPEG, PNG, ...
  EXPECT_EQ(Chosen(options), "PNG");
  EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(edit, Qv_GetStringEditText)), "picture.png");
  EXPECT_EQ(ClassOf(ULONG(Qv_DoMethod(options, Qv_GetSaveFormatObject))), "PNGQVIO");

  // An empty name stays empty.
  Qv_DoMethod(edit, Qv_SetStringEditText, "");
  // GIF differs from the PNG chosen before, so the format does change, yet no bare extension may
  // appear.
  Qv_DoMethod(options, Qv_SetSaveFormat, "GIF");
  EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(edit, Qv_GetStringEditText)), "");
  // The chooser goes first, while the field whose handle it holds still exists. The field was
  // created apart from it and is disposed separately.
  Qv_DisposeObject(options);
  Qv_DisposeObject(edit);
}

}  // namespace
}  // namespace savetest
