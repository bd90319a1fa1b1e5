// MutualExclude: radio choices (see MutualExclude.h).
#include "Qv/MutualExclude.h"

#include "Qv/BitMap.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/VectorImage.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"

namespace {

constexpr LONG kGlyphSide = 14;
constexpr LONG kGlyphGap = 4;
// Lies just outside the range 0 to 0xFFFE that the setter accepts, so it differs from every index
// a caller can set.
constexpr UWORD kNoRow = 0xFFFF;

// Active identifies the row itself, while ActiveIndex is the index last announced. The two can
// drift apart when earlier rows are removed, so getters ask the group for Active's current index.
struct Qv_MutualExcludeObject {
  Qv_Object Header;   // Header.SuperHandle: the vertical Group part
  ULONG Active;       // the active row, 0 none
  UWORD ActiveIndex;  // its index (the attribute); kNoRow before the first
};

using MutualExcludeAttributes = qv::Attributes<Qv_MutualExcludeMethods>;

// Valid only while Header stays the first member of the struct.
Qv_MutualExcludeObject *ExcludeOf(Qv_Object *obj) { return reinterpret_cast<Qv_MutualExcludeObject *>(obj); }

// Goes straight to the group part, past this class's own dispatcher; Exclude_AddRow can therefore
// send Qv_AddTail without ending up in itself again.
IPTR GroupDo(Qv_MutualExcludeObject *self, ULONG id, IPTR value = 0) {
  return Qv_DoMethod(self->Header.SuperHandle, id, value);
}

// The row's glyph (its first member) shows radio-on or radio-off.
void SetGlyph(ULONG row, bool on) {
  const ULONG glyph = static_cast<ULONG>(Qv_DoMethod(row, Qv_GetFirstItem));
  Qv_DoMethod(glyph, Qv_SetVectorImageType, on ? Qv_VectorRadioOn : Qv_VectorRadioOff);
  Qv_DoMethod(glyph, Qv_DrawObject);
}

// The row turned on is announced with its index.
void Activate(Qv_MutualExcludeObject *self, ULONG row) {
  // Covers a lookup that found no row, and keeps a click on the active row from being announced
  // again.
  if (!row || row == self->Active) return;
  const IPTR index = GroupDo(self, Qv_GetItemIndex, row);
  auto swap = [self, row] {
    // The old glyph must go off before Active is overwritten, as Active is the only record of
    // which row was on.
    if (self->Active) SetGlyph(self->Active, false);
    self->Active = row;
    SetGlyph(row, true);
  };
  // Rows before the active one may have gone, so another row can have the
  // index already held: it still takes over, without a notification.
  if (MutualExcludeAttributes::Set<Qv_SetMutualExcludeActive>(&self->Header, self->ActiveIndex, index, 0, swap) ==
      Qv_SetUnchanged) {
    // Example: B at index 1 is active in A, B, C. A is removed, so C now has index 1, and choosing
    // C compares 1 with 1.
    swap();
  }
}

// Wraps the object in a row whose glyph comes first, where SetGlyph looks for it. The glyph starts
// off, so adding a row never activates it. Returns 1 when added, 0 on failure.
IPTR Exclude_AddRow(Qv_MutualExcludeObject *self, ULONG object) {
  if (!object) return 0;
  const ULONG row = Qv_CreateObjects(0, Qv_TokenHGroup, Qv_TokenChild, "VectorImage", Qv_SetVectorImageType,
                                     Qv_VectorRadioOff, Qv_SetObjectWidth, kGlyphSide, Qv_SetObjectHeight, kGlyphSide,
                                     Qv_TokenEnd, QV_TOKENS_HGAP(kGlyphGap), Qv_AddTail, object, Qv_SpaceHFill,
                                     Qv_TokenEnd);
  if (!row) return 0;
  if (!GroupDo(self, Qv_AddTail, row)) {
    Qv_DoMethod(row, Qv_Remove, object);  // the caller keeps its object
    Qv_DisposeObject(row);
    return 0;
  }
  return 1;
}

// Returns the index read back from the group, which may differ from the one asked for; 0 means
// either the first row or none.
IPTR Exclude_SetActive(Qv_MutualExcludeObject *self, IPTR index) {
  Activate(self, static_cast<ULONG>(GroupDo(self, Qv_GetItemAtIndex, index)));
  return self->Active ? GroupDo(self, Qv_GetItemIndex, self->Active) : 0;
}

IPTR Exclude_Input(Qv_MutualExcludeObject *self, IPTR *args) {
  const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[0]);
  if (event && event->Class == QvIDCMP_MouseButtons && event->Code == QvCODE_LeftButtonDown &&
      Qv_IsCoordOverObject(self->Header.Handle, event->MouseX, event->MouseY)) {
    for (ULONG row = static_cast<ULONG>(GroupDo(self, Qv_GetFirstItem)); row;
         row = static_cast<ULONG>(GroupDo(self, Qv_GetNextItem, row))) {
      if (!Qv_IsCoordOverObject(row, event->MouseX, event->MouseY)) continue;
      Activate(self, row);
      // The press ends here, even on the row already active, and is not passed to the group.
      // Presses between rows and other events are.
      return 1;
    }
  }
  return Qv_DoMethodA(self->Header.SuperHandle, Qv_HandleIDCMP, args);
}

bool MutualExclude_Setup(Qv_Object *obj, TagItem *) {
  Qv_DoMethod(obj->SuperHandle, Qv_SetGroupType, Qv_GroupVertical);
  // With 0 here, activating the first row would look unchanged and go unannounced.
  reinterpret_cast<Qv_MutualExcludeObject *>(obj)->ActiveIndex = kNoRow;
  return true;
}

IPTR Qv_DoMutualExcludeClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_MutualExcludeObject *self = ExcludeOf(obj);
  static IPTR zeros[4] = {};
  // Lets the cases below read args[0] when a call brings no arguments.
  if (!args) args = zeros;
  switch (id) {
    case Qv_AddTail: return Exclude_AddRow(self, static_cast<ULONG>(args[0]));
    case Qv_SetMutualExcludeActive: return Exclude_SetActive(self, args[0]);
    case Qv_GetMutualExcludeActive: return self->Active ? GroupDo(self, Qv_GetItemIndex, self->Active) : 0;
    case Qv_HandleIDCMP: return Exclude_Input(self, args);
    case Qv_Remove:
      // Forgets the row before the group lets it go, so no later swap touches its glyph. No other
      // row takes over, and the next choice is announced even at the same index.
      if (static_cast<ULONG>(args[0]) == self->Active) self->Active = 0, self->ActiveIndex = kNoRow;
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

namespace {
constexpr qv::ClassInfo kMutualExcludeInfo{.Name = "MutualExclude",
                                           .Super = "Group",
                                           .ClassID = Qv_MutualExcludeClassID,
                                           .InstanceSize = sizeof(Qv_MutualExcludeObject),
                                           .Do = Qv_DoMutualExcludeClassMethod,
                                           .Methods = Qv_MutualExcludeMethods,
                                           .Setup = MutualExclude_Setup};
using MutualExcludeClass = qv::ClassOf<kMutualExcludeInfo>;
}  // namespace

ULONG Qv_InitMutualExcludeClass(Qv_GlobalData *gd) { return MutualExcludeClass::Init(gd); }
void Qv_CleanupMutualExcludeClass() { MutualExcludeClass::Cleanup(); }
