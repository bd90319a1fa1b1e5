/*
 * Gives the action tests a running object system, images with a layer, strokes, and a medium that
 * notes what it is told to draw. SetUp makes that medium the global one; each draw message it gets
 * becomes an element of one list, which the tests read through Received(). Images and strokes made
 * through the fixture are remembered and disposed in TearDown, before the classes they need are
 * cleaned up.
 */
#include "Actions/action_testutil.h"

#include <chrono>

#include "Qv/main_class.h"
#include "Vls/Actions/classes.h"
#include "host/windows/idcmp.h"
#include "support/wait_until.h"

namespace actiontest {

// One list for the whole process, made at the first call; it outlives each fixture, which is why
// SetUp empties it.
std::vector<Element> &Received() {
  static std::vector<Element> elements;
  return elements;
}

namespace {

struct RecordingMediaObject {
  Qv_Object header;
};

// Draw messages end here with 0 and paint nothing; every other method goes on to the superclass.
IPTR DoRecordingMedia(Qv_Object *object, ULONG id, IPTR *args) {
  if (id != Qv_DrawMedia) return Qv_DoMethodA(object->SuperHandle, id, args);
  const auto *msg = reinterpret_cast<const Qv_MediaDrawMsg *>(args[0]);
  // The fields are copied, so a test can check them after the call has returned. A pressure of -1
  // means that the message carried no tablet data, which keeps it apart from a real pressure of 0.
  Received().push_back({msg->op, msg->button, msg->draw_flags, msg->x0, msg->y0, msg->x1, msg->y1, msg->x2, msg->y2,
                        msg->tablet ? Qv_MediaTabletPressure(msg->tablet) : -1, msg->target});
  return 0;
}

constexpr qv::ClassInfo kRecordingMediaInfo{.Name = "RecordingMedia",
                                            .Super = "Root",
                                            .ClassID = 0x7E010000,
                                            .InstanceSize = sizeof(RecordingMediaObject),
                                            .Do = DoRecordingMedia};
using RecordingMediaClass = qv::ClassOf<kRecordingMediaInfo>;

}  // namespace

ULONG RegisterRecordingMedia() { return RecordingMediaClass::Init(Qv_GetGlobalData()); }
void UnregisterRecordingMedia() { RecordingMediaClass::Cleanup(); }

void ActionFixture::SetUp() {
  Qv_Init();
  ASSERT_EQ(Qv_InitImageClass(Qv_GetGlobalData()), 1u);
  ASSERT_EQ(Qv_InitPointActionClass(Qv_GetGlobalData()), 1u);
  ASSERT_EQ(Qv_InitRootActionClass(Qv_GetGlobalData()), 1u);
  ASSERT_EQ(RegisterRecordingMedia(), 1u);
  medium = Qv_CreateObject("RecordingMedia", QvTAG_Done);
  ASSERT_NE(medium, 0u);
  Qv_ImageBase->GlobalMedia = medium;
  Received().clear();
}

// Strokes go before the images, since they were given layers of those images. The global medium is
// reset before the medium is disposed, so that the image base never names a dead object. The
// classes wait until the pending work is done, then go in the reverse order of their registration.
void ActionFixture::TearDown() {
  for (ULONG action : actions) Qv_DisposeObject(action);
  for (Qv_Image *image : images) Qv_DisposeImageObject(image);
  Qv_ImageBase->GlobalMedia = 0;
  Qv_DisposeObject(medium);
  WaitForPendingWork();
  UnregisterRecordingMedia();
  Qv_CleanupRootActionClass();
  Qv_CleanupPointActionClass();
  Qv_CleanupImageClass();
  Qv_CleanUp();
}

// Waits at most ten seconds for the count to reach zero; the load is atomic because other threads
// may change it.
void ActionFixture::WaitForPendingWork() {
  testsupport::WaitUntil([] { return __atomic_load_n(&Qv_GetGlobalData()->PendingWork, __ATOMIC_SEQ_CST) <= 0; },
                         std::chrono::seconds(10));
}

Qv_Image *ActionFixture::NewImageWithLayer(ULONG width, ULONG height, ULONG depth) {
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  if (!image) return nullptr;
  if (!Qv_AllocImage(image, width, height, depth, 0)) {
    Qv_DisposeImageObject(image);
    return nullptr;
  }
  // Listed before the layer is made: if that fails the caller gets nullptr, but TearDown still
  // disposes the image.
  images.push_back(image);
  // Depths 32 and 96 get 32-bit coverage, others 8: a 24-bit image has a layer with 8-bit
  // coverage.
  const ULONG coverage = depth == 96 || depth == 32 ? 32 : 8;
  auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, 1, width, height, coverage));
  return layer ? image : nullptr;
}

// Returns 0 when the action cannot be made. `layer` may be null, and the image is then null too.
// TearDown disposes the stroke, so the caller must not; the points are added in the order given,
// all with the same pressure.
ULONG ActionFixture::NewStroke(Qv_Image *layer, ULONG flags, ULONG qualifier,
                               const std::vector<std::pair<LONG, LONG>> &points, ULONG pressure) {
  const ULONG action = Qv_CreateObject("RootAction", Qv_SetActionQualifier, qualifier, Qv_SetActionFlags, flags,
                                       Qv_SetActionLayer, layer, Qv_SetActionImage, layer ? layer->owner : nullptr,
                                       QvTAG_Done);
  if (!action) return 0;
  actions.push_back(action);
  for (auto [x, y] : points) {
    TagItem tags[] = {{Qv_SetActionX, qv::ToWord(x)}, {Qv_SetActionY, qv::ToWord(y)},
                      {Qv_SetActionPressure, pressure}, {QvTAG_Done, 0}};
    Qv_DoMethod(action, Qv_AddActionPoint, tags);
  }
  return action;
}

}  // namespace actiontest
