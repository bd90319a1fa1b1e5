// Start and stop of the window system, and the state the window
// procedures share: the open-window list, the active and hovered window,
// the qualifier word, the frame sizes and the hooks into the toolkit.
#include <cstdio>

#include "host/windows/windows_private.h"

namespace {

// Opens the platform backend, then publishes gIntuition as the toolkit's IntuitionBase, and undoes
// both at shutdown. In between, window code changes the shared state through the references that
// OpenWindows, HoveredWindow and QualifierWord return. Those accessors take no lock, so the caller
// holds Forbid while using the reference. The Qv_ getters take Forbid themselves and return
// copies.
struct IntuitionBase gIntuition{};
QvWindowHooks gHooks{};
// Under Forbid.
List gOpenWindows;
bool gListReady = false;
Window *gHovered = nullptr;
UWORD gQualifier = 0;
uint64_t gStacking = 0;
BYTE gBorders[4] = {0, 0, 0, 0};  // left, right, top, bottom of the last framed window

}  // namespace

struct IntuitionBase *IntuitionBase = &gIntuition;
ULONG Qv_DisplayBitsPerPixel = 24;

namespace qv::win {

List &OpenWindows() {
  if (!gListReady) {
    NewList(&gOpenWindows);
    gListReady = true;
  }
  return gOpenWindows;
}
Window *&HoveredWindow() { return gHovered; }
UWORD &QualifierWord() { return gQualifier; }
// Counts up before returning, so the first value is 1 and 0 can mean "not stacked yet".
uint64_t NextStacking() { return ++gStacking; }
QvWindowHooks Hooks() {
  Forbid();
  // Copied under Forbid so that a caller sees one consistent set and can run a hook after Permit.
  QvWindowHooks hooks = gHooks;
  Permit();
  return hooks;
}
platform::Backend *Backend() { return platform::Current(); }

void FrameSizes(BYTE &left, BYTE &top, BYTE &right, BYTE &bottom) {
  left = right = bottom = kBorder;
  top = kBorder + kCaption;
  Forbid();
  // Stored as left, right, top, bottom, unlike the parameter order; Qv_GetWindowBorderSizes reads
  // by these indexes.
  gBorders[0] = left;
  gBorders[1] = right;
  gBorders[2] = top;
  gBorders[3] = bottom;
  Permit();
}

}  // namespace qv::win

ULONG Qv_InitGraphicsBackend(const char *backend) {
  std::string error;
  if (!qv::platform::Open(backend, &error)) {
    std::fprintf(stderr, "vellichrome: %s\n", error.c_str());
    return 0;
  }
  Forbid();
  // Called for its side effect: the list is set up here, under Forbid, because the gListReady test
  // has no lock of its own.
  qv::win::OpenWindows();
  gIntuition.ActiveWindow = nullptr;
  gHovered = nullptr;
  Permit();
  Qv_DisplayBitsPerPixel = ULONG(qv::platform::Current()->desktop().depth);
  Qv__SetIntuitionBase(reinterpret_cast<Library *>(&gIntuition));
  return 1;
}

ULONG init_graphics() { return Qv_InitGraphicsBackend(nullptr); }

void cleanup_graphics() {
  // Goes first: it joins the server thread, which uses the default screen to raise the frame after
  // a hand-over.
  Qv_StopHandOverServer();
  qv::win::TearDownDefaultScreen();
  Qv__SetIntuitionBase(nullptr);
  qv::platform::Close();
}

void Qv_SetWindowHooks(const QvWindowHooks *hooks) {
  Forbid();
  // Null resets every hook to empty.
  gHooks = hooks ? *hooks : QvWindowHooks{};
  Permit();
}

QvWindowHooks Qv_GetWindowHooks() { return qv::win::Hooks(); }

Window *Qv_GetHoveredWindow() {
  Forbid();
  Window *hovered = gHovered;
  Permit();
  return hovered;
}

void Qv_GetWindowBorderSizes(LONG *left, LONG *right, LONG *top, LONG *bottom) {
  Forbid();
  if (left) *left = gBorders[0];
  if (right) *right = gBorders[1];
  if (top) *top = gBorders[2];
  if (bottom) *bottom = gBorders[3];
  Permit();
}

UWORD Qv_GetHostQualifier() {
  Forbid();
  UWORD qualifier = gQualifier;
  Permit();
  return qualifier;
}

void Qv_PostMenuCommand(UWORD command) {
  QvWindowHooks hooks = qv::win::Hooks();
  Window *main = hooks.MainHostWindow ? hooks.MainHostWindow() : nullptr;
  if (!main) return;
  Forbid();
  post_idcmp_message(main, QvIDCMP_MenuCommand, command, gQualifier, TRUE, 0, 0, 0, 0);
  Permit();
}
