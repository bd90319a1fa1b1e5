// The end-user agreement window and its acceptance marker (see EULA.h).
#include "shell/EULA.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/ModalWait.h"
#include "Qv/Screen.h"
#include "Qv/ShortcutKey.h"
#include "Qv/Window.h"
#include "Qv/WindowThreadCall.h"
#include "Qv/main.h"
#include "Vls/lib/record/imagebase.h"
#include "host/dos/dos.h"
#include "host/graphics/rastport.h"
#include "host/windows/windows.h"
#include "Vls/Qv/prefsfolder.h"

namespace {

// Asks for agreement to a text once and remembers a yes in a marker file. Qv__DoEULA finds the
// paths and the screen, and Qv__ShowEULA does the rest: an existing marker answers 1 at once,
// otherwise the text is read, measured, built into a window and shown by Run. The answer travels
// through the accept button's user data, which Accepted sets and Run reads after the wait. A
// failure before the window is shown counts as a refusal, so the caller sees 0.
constexpr const char *kEulaFile = "Data/Lingua/EULA.txt";
constexpr const char *kMarkerFile = "IAgreeToTheVellichromeEULA";
constexpr const char *kTitle = "Vellichrome EULA";
constexpr LONG kWindowX = 100, kWindowY = 50;
constexpr LONG kHeightWithoutScreen = 300;
// The text's lines are shown whole (the scroller, the frame and the
// window's border come beside them), but never narrower than this.
constexpr LONG kMinTextWidth = 360, kBesideText = 64;
// The largest agreement text read (a data file of the program).
constexpr ULONG kMaxTextBytes = 1u << 20;
constexpr char kMarker[4] = {'Y', 'e', 's', '\0'};

// The objects Run needs. A handle still 0 after Build means the tree was not made whole, and
// Qv__ShowEULA then disposes the window and answers 0.
struct AgreementWindow {
  ULONG window = 0, accept = 0, decline = 0;
};

// The width of the text's longest line in the default font (0 without a
// font).
LONG LongestLineWidth(const char *text) {
  Qv_Font *font = Qv_DefaultFont();
  LONG widest = 0;
  // Each pass measures one line without its newline, then steps over both. For "ab\ncde" the
  // lengths are 2 and 3; the last line has no newline to skip, so the step lands on the closing
  // zero and ends the loop. An empty line has length 0 and moves on by its newline alone.
  for (const char *line = text; font && *line;) {
    const char *end = std::strchr(line, '\n');
    const size_t length = end ? size_t(end - line) : std::strlen(line);
    widest = std::max(widest, Qv_FontTextLength(font, line, ULONG(length)));
    line += length + (end ? 1 : 0);
  }
  return widest;
}

// Answers -1 without a screen, the mark the size functions test for. Zero could not serve, as it
// would be reckoned as a real size: a height of 0 gives (0 - 50) * 3 / 4 = -37.
LONG ScreenWidth(ULONG screen) {
  auto *host = screen ? Qv_WordToPtr<Screen>(Qv_DoMethod(screen, Qv_GetHostScreen)) : nullptr;
  return host ? host->Width : -1;
}

// Both buttons start with user data 0. For the accept button this is the refusal that Run finds
// unless Accepted has changed it.
AgreementWindow Build(const char *text, LONG width, LONG height) {
  AgreementWindow w;
  const ULONG spacing = Qv_GetGlobalData()->DialogBorder;
  w.window = Qv_CreateObjects(0,
      Qv_TokenChild, "Window", Qv_SetWindowX, kWindowX, Qv_SetWindowY, kWindowY, Qv_SetWindowDefaultW, width,
          Qv_SetWindowDefaultH, height,
          Qv_SetWindowTitle, kTitle, Qv_SetWindowType, Qv_WindowTopLevel, Qv_SetGroupFrame, 0,
          Qv_SetGroupBorder, spacing,
        Qv_TokenVGroup, Qv_SetGroupSpacing, spacing,
          Qv_TokenHGroup,
            Qv_TokenChild, "VirtualGroup",
              Qv_TokenMultiLineLabel, text,
            Qv_TokenEnd,
          Qv_TokenEnd,
          Qv_TokenHGroup, Qv_SetObjectWeight, 0,
            Qv_TokenChild, "Button", Qv_SetUserData, 0, Qv_SetShortcutKey, Qv_ShortcutReturn,
                Qv_TokenStoreHandle, &w.accept,
              Qv_TokenLabel, Qv_GetCatalogString(kTextIAccept),
            Qv_TokenEnd,
            Qv_SpaceHFill,
            Qv_TokenChild, "Button", Qv_SetUserData, 0, Qv_SetShortcutKey, Qv_ShortcutEscape,
                Qv_TokenStoreHandle, &w.decline,
              Qv_TokenLabel, Qv_GetCatalogString(kTextIDecline),
            Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  return w;
}

LONG ScreenHeight(ULONG screen) {
  auto *host = screen ? Qv_WordToPtr<Screen>(Qv_DoMethod(screen, Qv_GetHostScreen)) : nullptr;
  return host ? host->Height : -1;
}

// The accept button records its answer before the wait ends.
void Accepted(IPTR answer, ULONG source, ULONG, IPTR *) {
  // This must come before Finish: once the wait ends, Run goes on to read this value and to
  // dispose the button.
  Qv_DoMethod(source, Qv_SetUserData, 1);
  auto *note = reinterpret_cast<Qv_ModalAnswer *>(answer);
  note->wait->Finish(1);
}

// The wait and both answers live on this stack frame while the notifications hold their addresses,
// so the window has to be disposed before the function returns. The wait is begun before any
// button can report to it.
ULONG Run(const AgreementWindow &w, ULONG screen) {
  Qv_ModalWait wait;
  Qv_ModalAnswer accept{&wait, 1}, refuse{&wait, 0};
  wait.Begin();
  if (screen) Qv_DoMethod(screen, Qv_AddTail, w.window);
  Qv_AddCallBackNotify(w.accept, Qv_ButtonPressed, Qv_EveryValue, Accepted, reinterpret_cast<IPTR>(&accept));
  Qv_AddCallBackNotify(w.decline, Qv_ButtonPressed, Qv_EveryValue, Qv_ModalAnswer::OnNotify,
                       reinterpret_cast<IPTR>(&refuse));
  Qv_AddCallBackNotify(w.window, Qv_CloseWindow, Qv_EveryValue, Qv_ModalAnswer::OnNotify,
                       reinterpret_cast<IPTR>(&refuse));
  Qv_DoMethod(w.window, Qv_OpenObject);
  Qv_DoMethod(w.window, Qv_OpenWindow);
  wait.Wait();
  Qv_CloseWindowAndWait(w.window);
  if (screen) Qv_DoMethod(screen, Qv_Remove, w.window);
  // The button is asked, not the wait, so a wait that ends without a press of accept gives 0. It
  // has to be asked before the window, which holds the button, is disposed.
  const ULONG answer = Qv_DoMethod(w.accept, Qv_GetUserData) ? 1 : 0;
  // The notifications that point at the wait go with the window.
  Qv_DisposeObject(w.window);
  return answer;
}

}  // namespace

LONG Qv__EULAWindowHeight(LONG screenHeight) {
  // A screen 1050 high gives (1050 - 50) * 3 / 4 = 750. Multiplying first keeps the precision: 768
  // gives 2154 / 4 = 538.
  return screenHeight < 0 ? kHeightWithoutScreen : (screenHeight - 50) * 3 / 4;
}

LONG Qv__EULAWindowWidth(LONG lineWidth, LONG screenWidth) {
  // A line of 200 pixels is raised to 360 and gives 424; one of 500 gives 564. The margin kWindowX
  // is then kept free on both sides, so a screen 640 wide limits the second to 440.
  const LONG wanted = std::max<LONG>(lineWidth, kMinTextWidth) + kBesideText;
  return screenWidth < 0 ? wanted : std::min(wanted, screenWidth - 2 * kWindowX);
}

ULONG Qv__WriteEULAMarker(CONST_STRPTR markerPath) {
  if (!markerPath || !*markerPath) return 0;
  // The size is that of the array, so the closing zero is written as the fourth byte.
  return Qv_ReplaceFileContents(markerPath, kMarker, sizeof kMarker);
}

ULONG Qv__ShowEULA(CONST_STRPTR textPath, CONST_STRPTR markerPath, ULONG screen) {
  // A null marker path means that acceptance cannot be remembered: the question is asked, and
  // nothing is written afterwards.
  if (markerPath && Qv_DoesFileExist(markerPath)) return 1;
  const LONG height = Qv__EULAWindowHeight(ScreenHeight(screen));
  std::vector<unsigned char> text;
  if (!textPath || !Qv_ReadRegularFile(textPath, kMaxTextBytes, &text) || text.empty()) return 0;
  // The file's bytes carry no terminator, and the measuring and the label both take a C string.
  // The buffer lives until this function returns, which is after Run has disposed the window.
  text.push_back('\0');
  const char *agreement = reinterpret_cast<const char *>(text.data());
  const LONG width = Qv__EULAWindowWidth(LongestLineWidth(agreement), ScreenWidth(screen));
  const AgreementWindow w = Build(agreement, width, height);
  if (!w.window || !w.accept || !w.decline) {
    Qv_DisposeObject(w.window);
    return 0;
  }
  const ULONG answer = Run(w, screen);
  // A marker that cannot be written only means the question comes again.
  if (answer && markerPath) Qv__WriteEULAMarker(markerPath);
  return answer;
}

ULONG Qv__DoEULA() {
  char text[QvMAX_PATH], marker[QvMAX_PATH];
  if (!Qv_GetDataPath(kEulaFile, text)) return 0;
  const bool haveMarker = Qv__PrefsFilePath(kMarkerFile, marker) != 0;
  const Qv_ImageBaseData *base = Qv_ImageBase;
  return Qv__ShowEULA(text, haveMarker ? marker : nullptr, base ? base->Screen : 0);
}
