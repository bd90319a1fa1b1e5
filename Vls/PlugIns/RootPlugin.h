// RootPlugin (class id 0x3E80000, superclass Group): the base of every
// panel. A panel is a vertical group: a header row (a title on a coloured
// bar, the handle by which the panel is dragged, and a small menu button)
// above a content group that holds the panel's own controls.
//
// Making a panel of your own (a mode's or tool's options, a panel class):
// create a "RootPlugin" object - as a plain object, or as the superclass
// part of a panel class (ClassInfo Super = "RootPlugin") - give it a title
// with Qv_SetPluginTitle (also a creation tag) and Qv_AddTail the controls
// to it: every member lands in the content group, and the last one added is
// the content object that collapsing takes away. A panel never stores its
// content: the layout snapshot writes it as its class name, and its class's
// New builds the content again.
//
// | id        | name                   | argument     | effect; result                          |
// |-----------|------------------------|--------------|-----------------------------------------|
// | 0x3E8000A | Qv_SetPluginTitle      | text (kept)  | the title bar's label; creation tag     |
// | 0x3E80014 | Qv_GetPluginTitle      | -            | the title ("" at first)                 |
// | 0x3E80028 | Qv_FloatPlugin         | -            | into a new panel window; 1, 0 when none |
// |           |                        |              | could be made. Creation tag with 1      |
// | 0x3E80032 | Qv_SetPluginTabLabel   | text (kept)  | the page tab's label (else the title)   |
// | 0x3E8003C | Qv_GetPluginTabLabel   | -            | the tab label ("" at first)             |
// | 0x3E80046 | Qv_ClosePlugin         | -            | takes the panel out now and disposes it |
// |           |                        |              | once the event that asked has ended; 0  |
// | 0x3E80050 | Qv_HidePluginHeader    | -            | hides the header row (nested)           |
// | 0x3E8005A | Qv_ShowPluginHeader    | -            | shows it again                          |
// | 0x3E80064 | Qv_CollapsePlugin      | -            | takes the content object out; 0         |
// | 0x3E8006E | Qv_ExpandPlugin        | -            | puts it back; 0                         |
// | 0x3E80078 | Qv_SetPluginTabImage   | file (kept)  | the page tab's picture                  |
// | 0x3E80082 | Qv_GetPluginTabImage   | -            | the picture's name, or 0                |
// | 0x3E8008C | Qv_BringPluginToFront  | -            | every stacked group above shows the     |
// |           |                        |              | page that holds the panel; 1            |
// | 0x3E80350 | Qv__DockPluginAt       | group, x, y  | (posted to the group's window) inserts  |
// |           |                        |              | the panel at the point and lays out     |
// Group ids with a meaning of their own: Qv_AddTail adds to the content
// group (the content object), Qv_SetGroupFrame sets the content group's
// frame, Qv_StoreChildObjects writes nothing, Qv_HandleIDCMP starts drags
// from the title and runs the hover expansion. Nothing is stored.
//
// Dragging: a left press on the title starts a drag; dropped at least 6
// pixels away along one axis from where it started, the panel moves into
// the drop-accepting group under the pointer (after the member there), or,
// dropped where no group takes it, floats into a window of its own at that
// place - unless it is the only panel of its window.
//
// The header's menu offers the choices of Qv__RootPluginCallBack: 2 float,
// 3 collapse or expand, 4 expand while the pointer is over the header
// (toggle), 5 a second panel of the same kind in a window of its own,
// 6 close.
//
// Threads: a panel's methods run on the thread of the window that holds it.
// The hover panel and the hover nesting counter are process-wide atomics.
#pragma once

#include "Qv/main.h"
#include "Vls/PlugIns/classes.h"
#include "Vls/lib/record/imageids.h"  // Qv_ClosePlugin, which the root image answers too
#include "host/exec/types.h"

constexpr ULONG Qv_RootPluginClassID = 0x3E80000;
// Panel classes carry class ids from here up to, not including, this one.
constexpr ULONG Qv_PanelClassIDEnd = 0x3E803E8;
// The class word the shell's panel and window ids carry.
constexpr ULONG Qv_PanelMethodWord = 0x3E80000;

#define QV_ROOTPLUGIN_METHODS(M, A)                                                                  \
  A(Qv_SetPluginTitle, 0x3E8000A, Qv_MethodSetter, Qv_GetPluginTitle, Qv_FormatString, QV_ANY)        \
  A(Qv_GetPluginTitle, 0x3E80014, Qv_MethodGetter, Qv_SetPluginTitle, Qv_FormatString, QV_ANY)        \
  M(Qv_FloatPlugin, 0x3E80028)                                                                       \
  A(Qv_SetPluginTabLabel, 0x3E80032, Qv_MethodSetter, Qv_GetPluginTabLabel, Qv_FormatString, QV_ANY)  \
  A(Qv_GetPluginTabLabel, 0x3E8003C, Qv_MethodGetter, Qv_SetPluginTabLabel, Qv_FormatString, QV_ANY)  \
  M(Qv_HidePluginHeader, 0x3E80050)                                                                  \
  M(Qv_ShowPluginHeader, 0x3E8005A)                                                                  \
  M(Qv_CollapsePlugin, 0x3E80064)                                                                    \
  M(Qv_ExpandPlugin, 0x3E8006E)                                                                      \
  A(Qv_SetPluginTabImage, 0x3E80078, Qv_MethodSetter, Qv_GetPluginTabImage, Qv_FormatString, QV_ANY)  \
  A(Qv_GetPluginTabImage, 0x3E80082, Qv_MethodGetter, Qv_SetPluginTabImage, Qv_FormatString, QV_ANY)  \
  M(Qv_BringPluginToFront, 0x3E8008C)                                                                \
  M(Qv__DockPluginAt, 0x3E80350)

QV_DECLARE_METHODS(QV_ROOTPLUGIN_METHODS);
QV_METHOD_TABLE(Qv_RootPluginMethods, Qv_PanelMethodWord, QV_ROOTPLUGIN_METHODS);

// The header menu's choices (user data of its items).
enum : ULONG {
  Qv_PluginChoiceFloat = 2,
  Qv_PluginChoiceCollapse = 3,
  Qv_PluginChoiceHover = 4,
  Qv_PluginChoiceDuplicate = 5,
  Qv_PluginChoiceClose = 6,
};

// The header callback (user data: the panel's handle): Qv_DragDrop with
// (accepting group or 0, x, y) ends a drag; otherwise the choice is the user
// data of the source (Qv_ButtonPressed) or of the first fired value (the
// item chosen in a pop-up).
void Qv__RootPluginCallBack(IPTR panel, ULONG source, ULONG attribute, IPTR *values);

// True when the object's class id lies in the panel range.
bool Qv_IsPanelObject(ULONG object);

// The panel whose header currently expands by hovering (0 for none).
ULONG Qv_GetHoverPanel();
