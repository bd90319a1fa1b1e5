// The base format class: its attributes and default answers.
#include <gtest/gtest.h>

#include "Qv/main.h"
#include "qvio/qvio_testutil.h"

namespace {

using qviotest::LibraryFixture;
using qviotest::Probe;
using RootQVIO = LibraryFixture;

// Exercises the base format class through the object system's numbered methods. One test sets
// attributes on a plain object, reads them back and checks the answers to identify, load and save.
// The other creates a probe object with its own identify and load, and shows that the preview
// methods, which it does not supply, end up there.
TEST_F(RootQVIO, AttributesRoundTripAndDefaultsAnswerNoLoader) {
  const ULONG object = Qv_CreateObject("RootQVIO", Qv_SetQVIOCapabilities, 15, Qv_SetQVIOExtension, "vls");
  ASSERT_NE(object, 0u);
  EXPECT_EQ(Qv_DoMethod(object, Qv_GetQVIOCapabilities), 15u);
  EXPECT_EQ(Qv_DoMethod(object, Qv_GetQVIOQuality), 100u);
  EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(object, Qv_GetQVIOExtension)), "vls");
  const struct {
    ULONG set, get, value;
  } pairs[] = {{Qv_SetQVIOFlags, Qv_GetQVIOFlags, 259},          {Qv_SetQVIOReserved, Qv_GetQVIOReserved, 7},
               {Qv_SetQVIOQuality, Qv_GetQVIOQuality, 42},       {Qv_SetQVIOLoadFlags, Qv_GetQVIOLoadFlags, 0x84},
               {Qv_SetQVIOCapabilities, Qv_GetQVIOCapabilities, 513}};
  // The new values differ from what the object already held (capabilities go from 15 to 513,
  // quality from 100 to 42), so a setter that did nothing would fail.
  for (const auto &p : pairs) {
    EXPECT_EQ(Qv_DoMethod(object, p.set, p.value), p.value) << p.set;  // a setter answers what it stored
    EXPECT_EQ(Qv_DoMethod(object, p.get), p.value) << p.get;
  }
  QVIO_Header header{};
  EXPECT_EQ(Qv_DoMethod(object, Qv_QVIOIdentify, &header), QVIO_NOLOADER);
  EXPECT_EQ(Qv_DoMethod(object, Qv_QVIOLoad, &header), QVIO_NOLOADER);
  EXPECT_EQ(Qv_DoMethod(object, Qv_QVIOSave, &header), QVIO_NOSAVER);
  Qv_DisposeObject(object);
}

TEST_F(RootQVIO, PreviewWithoutItsOwnAsksTheOutermostObject) {
  // Each hook answers a different code, so a preview method routed to the wrong one shows up
  // below.
  Probe().identify = [](QVIO_Header *) { return ULONG(QVIO_BADDATA); };
  Probe().load = [](QVIO_Header *) { return ULONG(QVIO_READERROR); };
  const ULONG probe = Qv_CreateObject("ProbeQVIO");
  ASSERT_NE(probe, 0u);
  QVIO_Header header{};
  EXPECT_EQ(Qv_DoMethod(probe, Qv_QVIOIdentifyPreview, &header), QVIO_BADDATA);
  EXPECT_EQ(Qv_DoMethod(probe, Qv_QVIOLoadPreview, &header), QVIO_READERROR);
  // Panels given to the base part go with the object.
  Qv_DisposeObject(probe);
  const ULONG panel = Qv_CreateObject("Text");
  const ULONG object = Qv_CreateObject("RootQVIO", Qv_SetQVIOSaveOptions, panel);
  EXPECT_EQ(Qv_DoMethod(object, Qv_GetQVIOSaveOptions), panel);
  Qv_DisposeObject(object);
  // The test never disposes the panel itself, so a null lookup of its id proves that the owner
  // did.
  EXPECT_EQ(Qv_GetObjectInstance(panel), nullptr);
}

}  // namespace
