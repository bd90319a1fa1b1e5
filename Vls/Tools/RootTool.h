// RootTool (class id 0x17710000, version 2, superclass Group): the base
// part of every tool, the object that turns pointer input on an image view
// into editing steps.
//
// One tool is current for the whole application (the image base's
// CurrentTool). The image view hands every input event over the image to it
// first (Qv_HandleToolInput), asks whether to draw the medium's outline
// under the pointer (Qv_GetToolUsesBrush) and which pointer shape to show
// (Qv_GetToolPointer). A tool sits in the toolbar as a horizontal group
// holding its ToolButton; pressing the button selects the tool.
//
// RootTool keeps the options panel and its show counter, the active flag,
// the brush answer and the pointer shape, implements selection, and holds
// the pointer grab of a drag. It does not handle Qv_HandleToolInput itself
// (the id reaches Root, which answers 0): every tool class does.
//
// | id         | name                   | argument        | result and effect                           |
// |------------|------------------------|-----------------|---------------------------------------------|
// | 0x1771000A | Qv_GetToolUsesBrush    | -               | the stored answer                           |
// | 0x17710014 | Qv_SetToolUsesBrush    | value           | stores it; returns it                       |
// | 0x17710028 | Qv_SetToolOptions      | group or 0      | the options panel; returns it               |
// | 0x17710029 | Qv_GetToolOptions      | -               | the options panel                           |
// | 0x17710032 | Qv_ShowToolOptions     | -               | counter - 1; at -1 the panel goes to the    |
// |            |                        |                 | head of the tool-options container, and the |
// |            |                        |                 | tool-options panel comes to the front;      |
// |            |                        |                 | returns the counter (no panel: unchanged)   |
// | 0x1771003C | Qv_HideToolOptions     | -               | counter + 1; at 0 the panel leaves its      |
// |            |                        |                 | container; returns the counter              |
// | 0x17710046 | Qv_SetToolPointer      | shape           | stores it; returns it                       |
// | 0x17710050 | Qv_GetToolPointer      | -               | the shape (1 or 3 over the image)           |
// | 0x1771006E | Qv_GrabToolPointer     | Qv_Image *      | a drag begins: the pointer is grabbed by    |
// |            |                        |                 | the window of the image's current view;     |
// |            |                        |                 | 1 when held                                 |
// | 0x17710078 | Qv_ReleaseToolPointer  | -               | the drag ends: the grab is let go; 1 when   |
// |            |                        |                 | one was held                                |
// | 0x100E6    | Qv_SelectObject        | event or 0      | the tool becomes current (below), then the  |
// |            |                        |                 | Group part (the button shows pressed)       |
// | 0x100F0    | Qv_DeselectObject      | event or 0      | the tool stops being current, then forwarded |
// | 0x47001E   | Qv_AddTail             | object          | a tool keeps one member: the first member   |
// |            |                        |                 | is removed and disposed, then it is added   |
// | 0x138900D2 | Qv_ActionSelected      | action          | 0                                           |
//
// Selection: when not active, the tool becomes active and current (the
// previous current tool is deselected first), its counter is set to 0 and
// its options are shown. In every case Qv_CurrentToolChanged is fired on
// the root image with the current tool. Deselection hides the options (the
// counter is set to -1 first, so one hide takes the panel out) and lets go
// of a drag's grab. Showing and hiding nest otherwise: a panel shown twice
// leaves after the second hide.
//
// A drag grabs the pointer and the keyboard for the view's window and lets
// them go on every way out: the button released, the window made inactive,
// the tool deselected or disposed; when the view's window is gone the grab
// went with it (the handle is looked up again, never kept as a pointer).
//
// Qv_HandleToolInput's image is the image's handle (Qv_ImageFromHandle),
// as the view sends it.
//
// Threads: tool methods run on the window thread of the view that sends
// input, or on the main thread for selection.
#pragma once

#include <initializer_list>

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/imageids.h"  // Qv_ToolDragging, fired on the root image

struct Qv_Image;
struct Qv_InputEvent;

// The tool ids the image core does not send (those are in actionids.h).
enum : ULONG {
  QvClassID_RootTool = 0x17710000,
  Qv_SetToolUsesBrush = 0x17710014,
  Qv_SetToolOptions = 0x17710028,
  Qv_GetToolOptions = 0x17710029,
  Qv_ShowToolOptions = 0x17710032,
  Qv_HideToolOptions = 0x1771003C,
  Qv_SetToolPointer = 0x17710046,
  // Notification on the root image when a tool is selected (again), value:
  // the current tool.
  Qv_CurrentToolChanged = 0x1771005A,
  Qv_GrabToolPointer = 0x1771006E,
  Qv_ReleaseToolPointer = 0x17710078,
  // Posted to the tool-options window's thread: the options (argument 1)
  // go into the container (argument 2 = 1) or out of it (0).
  Qv__PlaceToolOptions = 0x17710082,
};

// Ids of the shell's objects that tools send by number (tools do not see
// the panel and preference classes; these numbers are the contract): a
// plug-in panel comes to the front; the preferences' live-redraw switch of
// the magnify tool.
constexpr ULONG Qv_ToolPanelToFront = 0x3E8008C;
constexpr ULONG Qv_ToolMagnifyRedrawPrefs = 0x3E80090;

// Pointer shapes tools show over the image.
enum : ULONG {
  QvToolPointer_Move = 1,
  QvToolPointer_Crosshair = 3,
};

struct Qv_RootToolObject {
  Qv_Object header;       // header.SuperHandle: the horizontal Group part
  ULONG options;          // the options panel (a Group), or 0
  WORD show_counter;      // -1 while the panel is shown; 0 or more hidden
  ULONG active;           // 1 while the tool is current
  ULONG uses_brush;       // answer of Qv_GetToolUsesBrush
  ULONG pointer;          // pointer shape over the image
  ULONG grab_window;      // the Window object a drag grabbed, 0 none
  ULONG selecting;        // guards selection against the button's echo
};

// Builds the RootTool part of a tool class (its MakeSuper): a RootTool
// holding a ToolButton with the catalog text as tooltip and one picture per
// button state (files under Data/Images/ToolBar/). 0 when it cannot be
// made.
ULONG Qv_NewRootToolPart(const Qv_CatalogText &tooltip, std::initializer_list<CONST_STRPTR> pictures);

// The ToolButton of a tool made with Qv_NewRootToolPart (the RootTool
// part's one member), or 0.
ULONG Qv_ToolButtonOf(const Qv_Object *tool);

// Wires the button to its tool: a press selects the tool, and with
// `states` every new button state is sent to the tool as
// Qv_SetToolButtonState.
void Qv_ConnectToolButton(ULONG tool, ULONG button, bool states);

// The set-up every tool class shares: its button (0 when it has none, and
// then the set-up fails) wired to the tool, and the pointer shape shown
// over the image.
ULONG Qv_SetupToolButton(Qv_Object *tool, bool states, ULONG pointer);

// A labelled group holding a compact slider (min..max, shown with "%ld",
// set to value without telling anyone) whose every new value is sent to
// the tool as `setter`; the slider's handle goes to *slider (0 when it
// could not be made).
ULONG Qv_ToolSliderGroup(ULONG tool, CONST_STRPTR label, LONG min, LONG max, LONG value, ULONG setter,
                         ULONG *slider);

// The newest step of the image's history when it is a plain RootAction
// (the stroke a painting tool is building), else 0.
ULONG Qv_ToolNewestStroke(const Qv_Image *image);

// A new stroke step of the tool (a "RootAction" with the button as its
// qualifier and the point style), not yet recorded; 0 when it cannot be
// made.
ULONG Qv_NewToolStroke(ULONG tool, ULONG button, ULONG style);

// Adds a point to a step (method Qv_AddActionPoint or
// Qv_AddActionPointAndDraw).
void Qv_AddToolPoint(ULONG action, ULONG method, LONG x, LONG y, ULONG pressure);

// The pressure word a point gets for the event: the pen's pressure from
// its tablet data, 0 ("none", full pressure) for mouse input.
ULONG Qv_ToolPressureWord(const Qv_InputEvent *event);

// True for the Escape key pressed.
bool Qv_ToolEscape(const Qv_InputEvent *event);

// True for an event that ends a drag: a button released, the window made
// inactive, or Escape.
bool Qv_ToolDragEnds(const Qv_InputEvent *event);

// The two-state tools (normal and filled): in the filled state (button
// state 2) the image base's fill-gradient panel is the tool's options and
// shown; another state hides it and clears the options. The state is then
// shown on the button (whose echo is ignored). `part` is the tool's
// RootTool part.
struct Qv_FilledToolState {
  ULONG options_shown;
  ULONG in_state;
};
IPTR Qv_SetFilledToolState(Qv_FilledToolState *state, ULONG part, ULONG button, LONG value);
// Takes a tool's options group out of the tool-options container and frees
// it, on the container window's thread behind what it was asked before.
void Qv_DisposeToolOptions(ULONG options);

// The panel leaves with a disposed tool but is shared, so never freed.
void Qv_ReleaseFilledToolState(Qv_FilledToolState *state, ULONG part);

// The same, labelled with a language-catalog text.
ULONG Qv_ToolSliderGroup(ULONG tool, const Qv_CatalogText &label, LONG min, LONG max, LONG value, ULONG setter,
                         ULONG *slider);
