// The common picture formats' classes against the class table: record id,
// capabilities, class flags, extension and a save-options panel; class-wide
// settings carry over to objects made later.
#include <gtest/gtest.h>

#include <cstring>

#include "Qv/main.h"
#include "qvio/GIFQVIO.h"
#include "qvio/JPEGQVIO.h"
#include "qvio/PNGQVIO.h"
#include "qvio/TIFFQVIO.h"
#include "qvio/webfmt_testutil.h"

namespace {

using webtest::WebFixture;
using WebFormatClasses = WebFixture;

// Checks the TIFF, JPEG, PNG and GIF classes, found by name, against tables of expected values.
// One test compares each class's fixed answers, the other changes a setting through one object and
// expects an object made later to start with it. Both need the library that the fixture starts,
// and dispose of the objects they create.
TEST_F(WebFormatClasses, EachClassStandsInTheTable) {
  struct Row {
    const char *name;
    ULONG classId, capabilities, flags;
    const char *extension;
  } rows[] = {
      {"TIFFQVIO", 7003, 15, 3, "tif"},
      {"JPEGQVIO", 7003, 15, 259, "jpg"},
      {"PNGQVIO", 7010, 15, 3, "png"},
      {"GIFQVIO", 7003, 15, 1, "gif"},
  };
  for (const Row &row : rows) {
    const Qv_Class *cl = Qv_FindClassFromName(row.name);
    // This must be fatal, as cl is dereferenced next.
    ASSERT_NE(cl, nullptr) << row.name;
    EXPECT_EQ(cl->ClassID, row.classId) << row.name;
    const ULONG object = Qv_CreateObject(row.name);
    ASSERT_NE(object, 0u) << row.name;
    EXPECT_EQ(Qv_DoMethod(object, Qv_GetQVIOCapabilities), IPTR(row.capabilities)) << row.name;
    EXPECT_EQ(Qv_DoMethod(object, Qv_GetQVIOFlags), IPTR(row.flags)) << row.name;
    EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(object, Qv_GetQVIOExtension)), row.extension) << row.name;
    EXPECT_NE(Qv_DoMethod(object, Qv_GetQVIOSaveOptions), 0) << row.name;
    Qv_DisposeObject(object);
  }
}

TEST_F(WebFormatClasses, SettingsAreClassWideAndClamped) {
  // value is what the setter gets and stored what both the setter and a later getter must answer.
  // Out-of-range values move to the nearest limit: compression 12 becomes 9, 1 colour becomes 2,
  // dither 150 becomes 100.
  struct Row {
    const char *name;
    ULONG set, get, value, stored, start;
  } rows[] = {
      {"JPEGQVIO", Qv_SetJPEGQVIOQuality, Qv_GetJPEGQVIOQuality, 55, 55, 90},
      {"JPEGQVIO", Qv_SetJPEGQVIOProgressive, Qv_GetJPEGQVIOProgressive, 0, 0, 1},
      {"PNGQVIO", Qv_SetPNGQVIOCompression, Qv_GetPNGQVIOCompression, 12, 9, 6},
      {"GIFQVIO", Qv_SetGIFQVIOColours, Qv_GetGIFQVIOColours, 1, 2, 256},
      {"GIFQVIO", Qv_SetGIFQVIODither, Qv_GetGIFQVIODither, 150, 100, 70},
      {"TIFFQVIO", Qv_SetQVIOFlags, Qv_GetTIFFQVIOCompression, 3, 3, 0},
  };
  for (const Row &row : rows) {
    const ULONG first = Qv_CreateObject(row.name);
    EXPECT_EQ(Qv_DoMethod(first, row.get), IPTR(row.start)) << row.name << " " << row.set;
    EXPECT_EQ(Qv_DoMethod(first, row.set, row.value), IPTR(row.stored)) << row.name << " " << row.set;
    // The first object is still alive here, so the value must be shared while both exist, not
    // handed over on disposal.
    const ULONG later = Qv_CreateObject(row.name);
    EXPECT_EQ(Qv_DoMethod(later, row.get), IPTR(row.stored)) << "a later object starts with it";
    // Disposing of the objects is not relied on to undo a class-wide setting, so the start value
    // is put back explicitly.
    Qv_DoMethod(later, row.set, row.start);
    Qv_DisposeObject(first);
    Qv_DisposeObject(later);
  }
}

}  // namespace
