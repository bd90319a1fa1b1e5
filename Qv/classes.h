// Class registry tables, and the list of the classes built into Qv/.
//
// Every folder that holds classes declares its own list as an X-macro in its
// classes.h (this one for Qv/; Vls/, modes/, media/, Vls/Tools/,
// Vls/Actions/, Vls/PlugIns/, qvio/ and Vls/Qv/appclasses.h for the
// application's). A class takes
// part by defining its two functions with exactly these signatures in its
// own source file:
//
//   ULONG Qv_Init<Name>Class(Qv_GlobalData *gd);   // 1 when registered, else 0
//   void Qv_Cleanup<Name>Class();                  // removes it when registered
//
// A table refers to them weakly, so a class whose file is not built yet is
// simply absent; nobody edits a table to add a class. Include the folder's
// classes.h in the class's file so that the compiler checks the signatures:
// a function of another signature would never be found.
//
// The built-in table (Qv/builtinclasses.cpp, a toolkit file) names itself to
// the object system when the library is loaded; Qv_Init registers it in the
// order of QV_BUILTIN_CLASSES (App first, because its Init starts the host
// layer's task services; Root before every class that derives from it) and
// Qv_CleanUp removes it in the reverse order.
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

// X(Name): the built-in classes in registration order.
#define QV_BUILTIN_CLASSES(X)                                                                  \
  X(App) X(Root) X(Group) X(Button) X(Text) X(Space) X(FileListEntry) X(LinkedList) X(BitMap) \
  X(CheckBox) X(CompactSlider) X(Pages) X(PopUp) X(Scroller) X(Slider) X(VectorImage)         \
  X(StringEdit) X(PopUpList) X(PopUpToolList) X(ColourBox) X(ColourEdit) X(ColourSpace)       \
  X(Menu) X(MenuBar) X(MenuItem) X(MutualExclude) X(ListTree) X(ListTreeItem)                 \
  X(ListTreeNode) X(NumericEdit) X(MeasurementEdit) X(MeasurementUnitsPrefs) X(ToolButton)    \
  X(ShortcutKey) X(VerticalPages) X(ProgressBar) X(Thread) X(Window) X(VirtualGroup) X(Knob)  \
  X(Angle) X(LUTEdit) X(DirTree) X(DirTreeNode) X(FileRequester) X(TipOfTheDay) X(Cycle)      \
  X(Screen)

#define QV_DECLARE_CLASS_FUNCTIONS(Name) \
  ULONG Qv_Init##Name##Class(Qv_GlobalData *gd); \
  void Qv_Cleanup##Name##Class();
QV_BUILTIN_CLASSES(QV_DECLARE_CLASS_FUNCTIONS)

// One row of a class registry table.
struct Qv_ClassRegistration {
  CONST_STRPTR Name;
  ULONG (*Init)(Qv_GlobalData *gd);   // null when the class is not built in
  void (*Cleanup)();
};

// Runs the Init functions of a table in order; stops at the first that
// answers 0 when stopAtFailure is set. Returns how many answered 1.
ULONG Qv_RunClassInits(const Qv_ClassRegistration *table, ULONG count, Qv_GlobalData *gd,
                       BOOL stopAtFailure);
// Runs the Cleanup functions of a table in reverse order.
void Qv_RunClassCleanups(const Qv_ClassRegistration *table, ULONG count);

// Names the built-in table (done once, by the toolkit, at load time).
void Qv_SetBuiltInClassTable(const Qv_ClassRegistration *table, ULONG count);

// The built-in classes (Qv_Init, Qv_CleanUp); nothing without a table.
ULONG Qv_InitBuiltInClasses(Qv_GlobalData *gd);
void Qv_CleanupBuiltInClasses();
// The built-in table (null and 0 before it is named), for tests and the
// debug report.
const Qv_ClassRegistration *Qv_GetBuiltInClassTable(ULONG *count);
