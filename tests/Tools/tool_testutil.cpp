/*
 * Drives tool tests from class registration to injected pointer input. The base fixture registers
 * the tool classes and points the shared image globals at a root image and an options container,
 * and its teardown clears those globals again. The view fixture adds a headless screen, and Show
 * must succeed before any pointer helper is used, because they all reach the window through view.
 * Those helpers turn image pixels into window positions, inject the event and then wait for it to
 * be handled, so a test can check results as soon as the call returns.
 */
#include "Tools/tool_testutil.h"

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/Screen.h"
#include "Qv/Window.h"
#include "Qv/WindowThreadCall.h"
#include "Vls/Tools/classes.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/record/currenttool.h"
#include "Vls/lib/record/image.h"
#include "host/windows/windows_inject.h"
#include "platform/backend.h"
#include "support/wait_until.h"

namespace tooltest {

namespace {
// user must be the address of a vector of IPTR, as registered in SetUp; the first value of each
// notification is appended.
void Announced(IPTR user, ULONG, ULONG, IPTR *values) {
  reinterpret_cast<std::vector<IPTR> *>(user)->push_back(values[0]);
}
}  // namespace

void ToolFixture::SetUp() {
  ActionFixture::SetUp();
  // The root tool class comes first and TearDown cleans up in the reverse order, so a class added
  // here needs its cleanup at the mirrored place there.
  for (auto init : {Qv_InitRootToolClass, Qv_InitDrawToolClass, Qv_InitSymmetryToolClass, Qv_InitMagnifyToolClass,
                    Qv_InitColourPickerToolClass, Qv_InitLineToolClass, Qv_InitRectangleToolClass,
                    Qv_InitEllipseToolClass, Qv_InitCurveToolClass, Qv_InitPolygonToolClass,
                    Qv_InitPositionActionToolClass})
    ASSERT_EQ(init(Qv_GetGlobalData()), 1u);
  Qv_Image *root = NewImageWithLayer(8, 8, 24);
  ASSERT_NE(root, nullptr);
  Qv_ImageBase->RootImage = root;
  Qv_AddCallBackNotify(Qv_GetImageHandle(root), Qv_CurrentToolChanged, Qv_EveryValue, Announced,
                       reinterpret_cast<IPTR>(&announced));
  container = Qv_CreateObject("Group", QvTAG_Done);
  ASSERT_NE(container, 0u);
  Qv_ImageBase->ToolOptionsGroup = container;
}

void ToolFixture::TearDown() {
  // Newest first, so an object kept later is gone before the ones it may have been built on.
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) Qv_DisposeObject(*it);
  Qv_SetCurrentTool(0);
  // The globals are cleared before the container goes, so none of them is left naming a disposed
  // object.
  Qv_ImageBase->ToolOptionsGroup = 0;
  Qv_ImageBase->TransGradientPanel = 0;
  Qv_ImageBase->RootImage = nullptr;
  Qv_DisposeObject(container);
  Qv_ImageBase->DrawTool = 0;
  Qv_CleanupPositionActionToolClass();
  Qv_CleanupPolygonToolClass();
  Qv_CleanupCurveToolClass();
  Qv_CleanupEllipseToolClass();
  Qv_CleanupRectangleToolClass();
  Qv_CleanupLineToolClass();
  Qv_CleanupColourPickerToolClass();
  Qv_CleanupMagnifyToolClass();
  Qv_CleanupSymmetryToolClass();
  Qv_CleanupDrawToolClass();
  Qv_CleanupRootToolClass();
  ActionFixture::TearDown();
}

// Zero is passed through without being kept, so callers can wrap a creation call and still test
// the result.
ULONG ToolFixture::Keep(ULONG object) {
  if (object) kept.push_back(object);
  return object;
}

namespace {
constexpr ULONG kWait = 30000;  // far beyond a loaded machine's time, under the thread checker too
ULONG StateOf(ULONG button) { return button == kLeft ? qv::platform::kStateButton1 : qv::platform::kStateButton3; }
}  // namespace

void ViewToolFixture::SetUp() {
  ToolFixture::SetUp();
  ASSERT_EQ(Qv_InitImageViewClass(Qv_GetGlobalData()), 1u);
  ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
  screen = Qv_CreateObjects(0, Qv_TokenChild, "Screen", Qv_TokenEnd, 0);
  ASSERT_NE(screen, 0u);
  Qv_DoMethod(screen, Qv_OpenObject);
}

void ViewToolFixture::TearDown() {
  CloseImage();
  // The tools are only deselected here, while the screen still exists; the base TearDown disposes
  // them later.
  for (ULONG t : kept) Qv_DoMethod(t, Qv_DeselectObject, 0);
  Qv_DisposeObject(screen);
  WaitForPendingWork();
  cleanup_graphics();
  Qv_GetGlobalData()->TabletSeen = 0;
  Qv_CleanupImageViewClass();
  ToolFixture::TearDown();
}

void ViewToolFixture::Show(ULONG depth) {
  image = NewImageWithLayer(40, 30, depth);
  ASSERT_NE(image, nullptr);
  layer = image->current_layer;
  view = reinterpret_cast<Qv_ImageView *>(Qv_DoImageMethod(image, Qv_NewImageView));
  ASSERT_TRUE(view && view->head.window);
  // The host window may appear only after the view object has been returned, and the helpers need
  // it.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Host() != nullptr; }, std::chrono::seconds(30)));
  Zoom(200);
}

void ViewToolFixture::CloseImage() {
  // Makes a second call harmless: a test may close its image early, and TearDown calls this again.
  if (!image) return;
  // Taken off the list first, so the list never holds a disposed image.
  std::erase(images, image);
  Qv_DisposeImageObject(image);
  WaitForPendingWork();
  image = nullptr, view = nullptr, layer = nullptr;
}

// On the view window's thread, which lays the view out and reads its zoom
// for every input event.
void ViewToolFixture::Zoom(LONG percent) {
  Qv_DoOnWindowThread(view->head.window, view->head.handle, Qv_SetImageViewZoom, IPTR(percent));
  Settle();
}

Window *ViewToolFixture::Host() const { return Qv_WindowHostWindow(view->head.window); }

void ViewToolFixture::Settle() {
  ASSERT_TRUE(Qv_SyncWindow(Host()));
  ASSERT_TRUE(Qv_SyncWindowObject(view->head.window, kWait));
  ASSERT_TRUE(Qv_SyncWindowObject(view->head.window, kWait));
}

// A point beyond the right edge fails the test but is still converted; the check is non-fatal
// because fatal assertions need a function returning void.
WORD ViewToolFixture::WX(LONG x) const {
  EXPECT_LT(ImageToImageViewX(view, x), view->head.box->X + view->head.scroll_x + view->head.visible_width);
  return WORD(ImageToImageViewX(view, x));
}

WORD ViewToolFixture::WY(LONG y) const {
  EXPECT_LT(ImageToImageViewY(view, y), view->head.box->Y + view->head.scroll_y + view->head.visible_height);
  return WORD(ImageToImageViewY(view, y));
}

// The pointer is moved to the point before the button goes down. held is the state before the
// press, so it does not include the button itself.
void ViewToolFixture::Press(LONG x, LONG y, ULONG button, ULONG held) {
  ASSERT_TRUE(Qv_InjectMotion(Host(), WX(x), WY(y), held));
  ASSERT_TRUE(Qv_InjectButton(Host(), WX(x), WY(y), button, TRUE, held));
  Settle();
}

// The button is reported as held even when no Press came before or a Release already has.
void ViewToolFixture::MoveTo(LONG x, LONG y, ULONG button, ULONG modifiers) {
  ASSERT_TRUE(Qv_InjectMotion(Host(), WX(x), WY(y), StateOf(button) | modifiers));
  Settle();
}

// A zero action, or one without a point group, gives an empty list.
std::vector<std::pair<LONG, LONG>> ViewToolFixture::PointsOf(ULONG action) {
  std::vector<std::pair<LONG, LONG>> found;
  const ULONG group = action ? ULONG(Qv_DoMethod(action, Qv_GetActionPoints)) : 0;
  for (ULONG p = group ? ULONG(Qv_DoMethod(group, Qv_GetFirstItem)) : 0; p; p = ULONG(Qv_DoMethod(group, Qv_GetNextItem, p)))
    found.emplace_back(Qv_WordToLONG(Qv_DoMethod(p, Qv_GetActionX)), Qv_WordToLONG(Qv_DoMethod(p, Qv_GetActionY)));
  return found;
}

void ViewToolFixture::Release(LONG x, LONG y, ULONG button, ULONG modifiers) {
  // The state still includes the button being released, since it describes the moment before the
  // event.
  ASSERT_TRUE(Qv_InjectButton(Host(), WX(x), WY(y), button, FALSE, StateOf(button) | modifiers));
  Settle();
}

}  // namespace tooltest
