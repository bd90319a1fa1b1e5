// Message boxes, requesters and opening documents with the desktop (see
// Requester.h).
#include "Qv/Requester.h"

#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "Qv/Button.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/ModalWait.h"
#include "Qv/VectorImage.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "host/exec/exec.h"
#include "host/windows/windows.h"

extern char **environ;

namespace {

constexpr LONG kDefaultSize = 230;
constexpr LONG kBesideMainX = 70, kBesideMainY = 14;

// One button of a dialog's row: its label and shortcut key; it answers
// `answer` (stored in the row's answer word) and ends the dialog.
struct ButtonSpec {
  const char *label;
  IPTR key;
  ULONG answer;
};

// The answers of a dialog: one per button and one for the close box.
struct Dialog {
  static constexpr size_t kMaxButtons = 2;
  Qv_ModalWait wait;
  std::array<Qv_ModalAnswer, kMaxButtons + 1> answers{};
  size_t used = 0;

  // The callback data of an answer (null when every slot is taken).
  IPTR Answer(ULONG answer) {
    if (used == answers.size()) return 0;
    answers[used] = {&wait, answer};
    return reinterpret_cast<IPTR>(&answers[used++]);
  }
};

// Wires a button: its press ends the dialog with the answer.
bool WireButton(ULONG button, Dialog &dialog, ULONG answer) {
  const IPTR note = dialog.Answer(answer);
  return note && Qv_AddCallBackNotify(button, Qv_ButtonPressed, Qv_EveryValue, Qv_ModalAnswer::OnNotify, note);
}

// A row of buttons, spaced evenly; null when it cannot be made.
ULONG MakeButtonRow(const ButtonSpec *specs, size_t count, Dialog &dialog, ULONG *first) {
  const ULONG row = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupSpacing, 8);
  if (!row) return 0;
  for (size_t i = 0; i < count; ++i) {
    ULONG button = Qv_CreateObjects(0, Qv_TokenChild, "Button", Qv_SetShortcutKey, specs[i].key, Qv_TokenLabel,
                                    specs[i].label, Qv_TokenEnd);
    if (!button || !Qv_DoMethod(row, Qv_AddTail, button)) {
      Qv_DisposeObject(button);
      Qv_DisposeObject(row);
      return 0;
    }
    if (first && i == 0) *first = button;
    if (!WireButton(button, dialog, specs[i].answer)) {
      Qv_DisposeObject(row);
      return 0;
    }
  }
  return row;
}

// A framed top-level window centred on the screen, holding a vertical
// group with the dialog border; the content group is returned too. It
// waits for an answer, so it stays above the program's other windows;
// hostFlags adds QvWFLG_MessageBox for a message box.
ULONG MakeDialogWindow(CONST_STRPTR title, LONG width, LONG height, ULONG id, ULONG hostFlags, ULONG *content) {
  const LONG border = static_cast<LONG>(Qv_GetGlobalData()->DialogBorder ? Qv_GetGlobalData()->DialogBorder : 8);
  return Qv_CreateObjects(0, Qv_TokenChild, "Window", Qv_SetWindowX, Qv_WindowCentred, Qv_SetWindowY,
                          Qv_WindowCentred, Qv_SetWindowDefaultW, width, Qv_SetWindowDefaultH, height,
                          Qv_SetWindowID, id, Qv_SetWindowTitle, title ? title : "", Qv_SetGroupFrame, 0,
                          Qv_SetGroupBorder, border, Qv_SetWindowType, Qv_WindowTopLevel,
                          Qv_SetWindowHostFlags, QvWFLG_Modal | hostFlags, Qv_TokenVGroup,
                          Qv_SetGroupFrame, Qv_FrameNoLine, Qv_SetGroupSpacing, border, Qv_TokenStoreHandle, content,
                          Qv_TokenEnd, Qv_TokenEnd);
}

// Opens the window and sleeps until a button or the close box (answering
// closeAnswer) ends it, or the calling task is asked to stop (answer 0).
// The window's notifications go with the window, before the dialog does.
void RunModal(ULONG window, Dialog &dialog, ULONG closeAnswer) {
  dialog.wait.Begin();
  const IPTR note = dialog.Answer(closeAnswer);
  if (note) Qv_AddCallBackNotify(window, Qv_CloseWindow, Qv_EveryValue, Qv_ModalAnswer::OnNotify, note);
  Qv_DoMethod(window, Qv_OpenObject);
  Qv_DoMethod(window, Qv_OpenWindow);
  dialog.wait.Wait();
}

// Lines of a message longer than this are folded: a box stays well inside
// the smallest screen, whatever path or text it names.
constexpr size_t kMessageColumns = 60;

// Breaks each line longer than `columns` at its last blank within them
// (the blank goes), else after its last '/' (a path keeps whole folder
// names), else at the limit.
std::string FoldLongLines(const std::string &text, size_t columns) {
  std::string folded;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    while (line.size() > columns) {
      const size_t blank = line.rfind(' ', columns);
      const size_t slash = line.rfind('/', columns - 1);
      if (blank != std::string_view::npos && blank > 0) {
        folded.append(line.substr(0, blank)).push_back('\n');
        line.remove_prefix(blank + 1);
      } else {
        const size_t cut = slash != std::string_view::npos && slash > 0 ? slash + 1 : columns;
        folded.append(line.substr(0, cut)).push_back('\n');
        line.remove_prefix(cut);
      }
    }
    folded.append(line);
    if (end == text.size()) break;
    folded.push_back('\n');
    start = end + 1;
  }
  return folded;
}

bool ScreenExists() { return Qv_GetDefaultScreen() != nullptr && Qv_GetGlobalData()->InitCount > 0; }

}  // namespace

std::string Qv__FoldMessageText(const std::string &text) { return FoldLongLines(text, kMessageColumns); }

ULONG Qv_MessageBoxA(CONST_STRPTR title, CONST_STRPTR text, ULONG type) {
  const bool okOnly = type == Qv_MessageWarning || type == Qv_MessageWarning2;
  if (!ScreenExists()) {
    std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
    return okOnly ? 1 : 0;
  }
  Dialog dialog;
  ULONG content = 0;
  const ULONG window = MakeDialogWindow(title, 0, 0, 0, QvWFLG_MessageBox, &content);
  const std::string lines = Qv__FoldMessageText(text ? text : "");
  static const ButtonSpec kOk[] = {{"OK", Qv_ShortcutReturnOrEscape, 1}};
  static const ButtonSpec kYesNo[] = {{"Yes", Qv_ShortcutReturn, 1}, {"No", Qv_ShortcutEscape, 0}};
  static const ButtonSpec kOkCancel[] = {{"OK", Qv_ShortcutReturn, 1}, {"Cancel", Qv_ShortcutEscape, 0}};
  const ButtonSpec *specs = okOnly ? kOk : type == Qv_MessageYesNo ? kYesNo : kOkCancel;
  const size_t count = okOnly ? 1 : 2;
  const ULONG body = Qv_CreateObjects(0, Qv_TokenHGroup, Qv_SetGroupSpacing, 12, Qv_TokenChild, "VectorImage",
                                      Qv_SetVectorImageType, okOnly ? Qv_VectorBlank : Qv_VectorQuestion,
                                      Qv_SetObjectWidth, 24, Qv_SetObjectHeight, 24, Qv_TokenEnd,
                                      Qv_TokenLabel, lines.c_str(), Qv_TokenEnd);
  // The text keeps its lines as given (a message names its file on a line
  // of its own), folded only where one is too long: a wrapped text would
  // ask for no width, and the box, sized to what its members ask, would
  // show a letter a line.
  const ULONG row = MakeButtonRow(specs, count, dialog, nullptr);
  if (!window || !content || !body || !row || !Qv_DoMethod(content, Qv_AddTail, body) ||
      !Qv_DoMethod(content, Qv_AddTail, row)) {
    std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
    Qv_DisposeObject(window);
    return okOnly ? 1 : 0;
  }
  // With OK only, Escape and the close box acknowledge as well.
  RunModal(window, dialog, okOnly ? 1 : 0);
  Qv_DisposeObject(window);
  return dialog.wait.Answer();
}

ULONG Qv_ShowRequesterA(CONST_STRPTR title, ULONG object, ULONG type, ULONG parent, ULONG flags,
                        const TagItem *tags) {
  const LONG width = static_cast<LONG>(GetTagData(Qv_SetWindowDefaultW, kDefaultSize, tags));
  const LONG height = static_cast<LONG>(GetTagData(Qv_SetWindowDefaultH, kDefaultSize, tags));
  const ULONG id = static_cast<ULONG>(GetTagData(Qv_SetWindowID, 0, tags));
  Dialog dialog;
  ULONG content = 0;
  const ULONG window = MakeDialogWindow(title, width, height, id, 0, &content);
  static const ButtonSpec kButtons[] = {{"Ok", Qv_ShortcutReturn, 1}, {"Cancel", Qv_ShortcutEscape, 0}};
  // With Ok alone, Escape closes the requester as Ok does.
  static const ButtonSpec kOkOnly[] = {{"Ok", Qv_ShortcutReturnOrEscape, 1}};
  const bool okOnly = type == Qv_RequesterOkOnly;
  ULONG ok = 0;
  const ULONG row = MakeButtonRow(okOnly ? kOkOnly : kButtons, okOnly ? 1 : 2, dialog, &ok);
  if (!window || !content || !row || !Qv_DoMethod(content, Qv_AddTail, object)) {
    Qv_DisposeObject(row);
    Qv_DisposeObject(window);
    if (flags & (Qv_RequesterDisposeOnCancel | Qv_RequesterDisposeAfter)) Qv_DisposeObject(object);
    return 0;
  }
  Qv_DoMethod(content, Qv_AddTail, row);
  if (parent) Qv_DoMethod(parent, Qv_AddTail, window);
  if (id) Qv_AlignRequestorPosition(window);
  RunModal(window, dialog, 0);
  const ULONG answer = dialog.wait.Answer();
  // The window goes; the object stays with the caller.
  Qv_DoMethod(window, Qv_CloseWindow);
  Qv_TakeBackFromWindow(window, object);
  if (parent) Qv_DoMethod(parent, Qv_Remove, window);
  Qv_DisposeObject(window);
  if ((flags & Qv_RequesterDisposeAfter) || ((flags & Qv_RequesterDisposeOnCancel) && answer != 1)) {
    Qv_DisposeObject(object);
  }
  return answer == 1 ? 1 : 0;
}

// Beside the main window: the program's main window fills the screen from
// its top-left corner, so the requester goes to (70, 14) of the screen.
void Qv_AlignRequestorPosition(ULONG window) {
  if (!window || !Qv_GetGlobalData()->ImageBase) return;
  Qv_DoMethod(window, Qv_SetWindowX, kBesideMainX);
  Qv_DoMethod(window, Qv_SetWindowY, kBesideMainY);
}

ULONG Qv_TakeBackFromWindow(ULONG window, ULONG object) {
  constexpr ULONG kSyncMs = 2000;
  const ULONG parent = Qv_GetParentObject(object);
  if (!parent) return 0;
  if (Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, parent, Qv_Remove, object, 0)) Qv_SyncWindowObject(window, kSyncMs);
  // Without a thread, or one that did not get to it in time: removed here,
  // under the group lock that the window thread takes to draw.
  if (Qv_GetParentObject(object) == parent) Qv_DoMethod(parent, Qv_Remove, object);
  return 1;
}

ULONG Qv_ExecuteCommand(CONST_STRPTR target, IPTR) {
  if (!target || !*target || target[0] == '-') return 0;
  char opener[] = "xdg-open";
  char *argv[] = {opener, const_cast<char *>(target), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) return 0;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
}
