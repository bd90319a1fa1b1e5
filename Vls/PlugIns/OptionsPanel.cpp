// The options panels' shared parts (see OptionsPanel.h).
#include "Vls/PlugIns/OptionsPanel.h"

#include <initializer_list>

#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/Space.h"

namespace {

// Members start at the top left rather than centred.
constexpr ULONG kAlignTopLeft = 0x04;

// Passes over zero handles and objects that already sit in a group, so a half-built set can be
// handed to it.
void DisposeLoose(std::initializer_list<ULONG> objects) {
  for (ULONG object : objects)
    if (object && !Qv_GetParentObject(object)) Qv_DisposeObject(object);
}

ULONG AddContent(ULONG panel, const Qv_OptionsPanelKind &kind) {
  const ULONG content = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupAlignment,
                                        kAlignTopLeft, Qv_SetGroupFlags, Qv_GroupFixedBox);
  if (!content) return 0;
  if (kind.Frame) Qv_DoMethod(content, Qv_SetGroupFrame, kind.Frame);
  // With a filler, both go in one body: collapsing the panel takes out the
  // last object added, which is then the whole body.
  ULONG body = content;
  if (kind.Filler) {
    body = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical);
    const ULONG fill = Qv_CreateObject("Space", Qv_SetObjectHeight, 1);
    // Both creations are checked before either add. Content goes in first, which places the filler
    // after it in the vertical body.
    if (!body || !fill || !Qv_DoMethod(body, Qv_AddTail, content) || !Qv_DoMethod(body, Qv_AddTail, fill)) {
      DisposeLoose({body, content, fill});
      return 0;
    }
  }
  // Without a filler, body is content itself, so the one dispose below covers both layouts.
  if (!Qv_DoMethod(panel, Qv_AddTail, body)) {
    Qv_DisposeObject(body);
    return 0;
  }
  // The inner group is returned, not body, because the tool or mode puts its settings there.
  return content;
}

}  // namespace

bool Qv__SetUpOptionsPanel(Qv_Object *panel, const Qv_OptionsPanelKind &kind, ULONG *content) {
  *content = AddContent(panel->SuperHandle, kind);
  if (!*content) return false;
  // Without an image base the panel is still made and counts as set up; it is just not published.
  if (Qv_ImageBaseData *base = Qv_ImageBase) {
    base->*kind.GroupField = *content;
    base->*kind.PanelField = panel->Handle;
  }
  return true;
}

void Qv__ReleaseOptionsPanel(Qv_Object *panel, const Qv_OptionsPanelKind &kind, ULONG content) {
  if (content) {
    if (const ULONG first = ULONG(Qv_DoMethod(content, Qv_GetFirstItem))) Qv_DoMethod(content, Qv_Remove, first);
  }
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return;
  // The comparison protects a newer panel: if A is made, then B, the fields name B, and releasing
  // A leaves them alone.
  if (content && base->*kind.GroupField == content) base->*kind.GroupField = 0;
  if (base->*kind.PanelField == panel->Handle) base->*kind.PanelField = 0;
}

IPTR Qv__DoOptionsPanelMethod(Qv_Object *panel, ULONG id, IPTR *args) {
  if (id == Qv_StoreChildObjects) return 1;
  return Qv_DoMethodA(panel->SuperHandle, id, args);
}
