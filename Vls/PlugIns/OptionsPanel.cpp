// The options panels' shared content group (see OptionsPanel.h).
#include "Vls/PlugIns/OptionsPanel.h"

#include <initializer_list>

#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/Space.h"
#include "Qv/main.h"

namespace {

// Members start at the top left rather than centred.
constexpr ULONG kAlignTopLeft = 0x04;

void DisposeLoose(std::initializer_list<ULONG> objects) {
  for (ULONG object : objects)
    if (object && !Qv_GetParentObject(object)) Qv_DisposeObject(object);
}

}  // namespace

ULONG Qv__AddOptionsContent(ULONG panel, ULONG frame, bool filler) {
  const ULONG content = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupAlignment,
                                        kAlignTopLeft, Qv_SetGroupFlags, Qv_GroupFixedBox);
  if (!content) return 0;
  if (frame) Qv_DoMethod(content, Qv_SetGroupFrame, frame);
  // With a filler, both go in one body: collapsing the panel takes out the
  // last object added, which is then the whole body.
  ULONG body = content, fill = 0;
  if (filler) {
    body = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical);
    fill = Qv_CreateObject("Space", Qv_SetObjectHeight, 1);
    if (!body || !fill || !Qv_DoMethod(body, Qv_AddTail, content) || !Qv_DoMethod(body, Qv_AddTail, fill)) {
      DisposeLoose({body, content, fill});
      return 0;
    }
  }
  if (!Qv_DoMethod(panel, Qv_AddTail, body)) {
    Qv_DisposeObject(body);
    return 0;
  }
  return content;
}

void Qv__ReleaseOptionsContent(ULONG panel, ULONG content, ULONG *groupField, ULONG *panelField) {
  if (content) {
    if (const ULONG first = ULONG(Qv_DoMethod(content, Qv_GetFirstItem))) Qv_DoMethod(content, Qv_Remove, first);
  }
  if (content && *groupField == content) *groupField = 0;
  if (panel && *panelField == panel) *panelField = 0;
}
