// The shared pieces of the mode classes (modekit.h).
#include "modes/modekit.h"

#include <cmath>
#include <cstring>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/CheckBox.h"
#include "Qv/LinkedList.h"
#include "Qv/NumericEdit.h"
#include "Qv/ValueProtocol.h"
#include "Vls/lib/compose/below.h"

namespace qv::modes {

namespace {

// Gives mode classes their common plumbing: answering the band protocol, fetching input rows and
// building settings panels. Answer lets a class's prepare function fill a pass and then hands out
// its band function, or makes a temporary pass when a band arrives without one. The fetch
// functions fill the pass's own row lock, which the bands read later. Panel rows are created with
// the mode's current values, wired to its setters and then handed to a group, which takes over the
// members and evens out their number fields.
template <class T>
void PassThroughOf(const Qv_ModeBandMsg &msg) {
  const Qv_BandView<T> v = Qv_ViewOfBand<T>(msg);
  const size_t bytes = size_t(std::max<LONG>(v.Count(), 0)) * sizeof(T);
  for (LONG y = v.y1; y <= v.y2; ++y) {
    for (int c = 0; c < 3; ++c)
      if (v.in[c] && v.out[c]) std::memcpy(v.OutRow(c, y), v.InRow(c, y) + v.x1, bytes);
    if (v.in_single && v.out_single) std::memcpy(v.OutSingle(y), v.InSingle(y) + v.x1, bytes);
  }
}

}  // namespace

// The depth picks the element type: 8 and 24 copy bytes, 32 and 96 copy floats. At another depth,
// or without a band or image, nothing is written.
void PassThrough(const Qv_ModeBandMsg &msg) {
  if (!msg.band || !msg.band->image) return;
  const ULONG depth = msg.band->image->depth;
  if (depth == 8 || depth == 24)
    PassThroughOf<UBYTE>(msg);
  else if (depth == 32 || depth == 96)
    PassThroughOf<float>(msg);
}

// The return value says whether the id was handled, not whether the work succeeded; that is in
// *result. A failed prepare therefore gives *result 0 but returns true, which keeps the caller
// from passing the message on to its superclass.
bool Answer(Qv_Object *self, ULONG id, IPTR *args, const BandFunctions &fns, IPTR *result) {
  switch (id) {
    case Qv_GetModeBandCall: {
      auto *pass = reinterpret_cast<Qv_ModePass *>(args[0]);
      if (!pass) return (*result = 0), true;
      if (fns.prepare && !fns.prepare(self, *pass)) return (*result = 0), true;
      // Set after prepare has succeeded, so a refused pass gets no band function from here.
      pass->func = fns.band;
      pass->part = self;
      *result = 1;
      return true;
    }
    case Qv_ProcessModeBand: {
      Qv_ModeBandMsg *msg = Qv_ModeBandFromWords(args);
      if (!msg || !msg->band || !msg->band->image) return (*result = 0), true;
      // A class without prepare needs no pass, and a message that brings one has already been
      // prepared; both go straight to the band function.
      if (!fns.prepare || msg->pass) {
        *result = fns.band(self, msg);
        return true;
      }
      // Sent without a pass: the band is its own pass.
      const Qv_ImageLock *b = msg->band;
      // Zeroed first, so the fields not copied from the band start out empty for prepare.
      Qv_ModePass pass{};
      pass.image = b->image, pass.layer = b->layer, pass.frame = b->frame;
      pass.x1 = b->x1, pass.y1 = b->y1, pass.x2 = b->x2, pass.y2 = b->y2;
      if (fns.prepare(self, pass)) {
        msg->pass = &pass;
        *result = fns.band(self, msg);
        // The pass lives on this stack frame, so the caller's message must not keep pointing to
        // it.
        msg->pass = nullptr;
      } else {
        // Nothing to read it from: the input goes through, and the band failed.
        PassThrough(*msg);
        *result = 0;
      }
      // Reached on failure too, so whatever prepare put in the pass before giving up is also
      // ended.
      Qv_EndModePass(&pass);
      return true;
    }
    default: return false;
  }
}

Qv_Object *RootPart(Qv_Object *obj) {
  // The parts below a mode class are its own class's ancestors; RootMode is
  // the one whose class id is 0x800 and whose superclass part is Root.
  ULONG part = obj ? obj->SuperHandle : 0;
  // Follows the superclass handles upwards and matches by class name. The walk stops after eight
  // parts, or earlier at a zero handle or an instance that can't be locked, and then gives null.
  for (int depth = 0; part && depth < 8; ++depth) {
    Qv_Object *instance = Qv_LockObjectInstance(part);
    if (!instance) return nullptr;
    const bool root_mode = instance->Class && std::strcmp(instance->Class->Name, "RootMode") == 0;
    const ULONG next = instance->SuperHandle;
    Qv_UnlockObjectInstance(instance);
    if (root_mode) return instance;
    part = next;
  }
  return nullptr;
}

// Sent to the superclass part rather than to the object itself, so the message skips the mode
// class's own dispatcher.
void ModeChanged(Qv_Object *obj) {
  if (obj) Qv_DoMethod(obj->SuperHandle, Qv_ModeChanged);
}

Qv_Image *BoundImage(Qv_Object *obj) {
  return obj ? reinterpret_cast<Qv_Image *>(Qv_DoMethod(obj->SuperHandle, Qv_GetModeImage)) : nullptr;
}

bool CoreRows::Get(Qv_ImageLock *lock) { return Qv_GetImageDataBelowLayer(lock) != nullptr; }
void CoreRows::Free(Qv_ImageLock *lock) { Qv_FreeImageLock(lock); }

bool FetchPassRows(Qv_ModePass &pass, ULONG frame, LONG x1, LONG y1, LONG x2, LONG y2,
                   RowSource &source) {
  Qv_Image *image = pass.image;
  if (!image) return false;
  Qv_ImageLock &lock = pass.rows;
  // For the whole image at its current frame the lock simply points to the image's undo rows:
  // nothing is requested from the source, so there is nothing to free.
  if (pass.whole_image && frame == image->frame) {
    lock.image = image, lock.layer = nullptr, lock.frame = frame;
    lock.x1 = x1, lock.y1 = y1, lock.x2 = x2, lock.y2 = y2;
    lock.rows_r = image->undo_r, lock.rows_g = image->undo_g, lock.rows_b = image->undo_b;
    lock.rows_single = image->undo_single;
    lock.frows_r = image->fundo_r, lock.frows_g = image->fundo_g, lock.frows_b = image->fundo_b;
    lock.frows_single = image->fundo_single;
    return true;
  }
  // A whole-image pass at another frame comes here as well, with a null layer; other passes name
  // their layer so that the source can fetch relative to it.
  lock.image = image, lock.layer = pass.whole_image ? nullptr : pass.layer, lock.frame = frame;
  lock.x1 = x1, lock.y1 = y1, lock.x2 = x2, lock.y2 = y2;
  if (!source.Get(&lock)) return false;
  source.Free(&lock);  // the rows stay in the lock's buffers until the pass ends
  return true;
}

// Puts the layer itself in the lock's image field, so the source reads the layer's rows. It fills
// the same pass.rows as FetchPassRows, so a second fetch in one pass replaces what the lock
// described.
bool FetchLayerRows(Qv_ModePass &pass, LONG x1, LONG y1, LONG x2, LONG y2, RowSource &source) {
  Qv_ImageLock &lock = pass.rows;
  if (!pass.layer) return false;
  lock.image = pass.layer, lock.layer = nullptr, lock.frame = pass.frame;
  lock.x1 = x1, lock.y1 = y1, lock.x2 = x2, lock.y2 = y2;
  if (!source.Get(&lock)) return false;
  source.Free(&lock);
  return true;
}

// ---- panels -----------------------------------------------------------------------

namespace {

// Links both directions: a change in the control calls the mode's setter, and a call of the setter
// updates the control. The 2 counts the words after it, method and value.
void Wire(ULONG control, ULONG control_attr, ULONG mode, ULONG setter) {
  if (!control || !mode) return;
  Qv_AddNotify(control, control_attr, Qv_EveryValue, mode, 2, setter, Qv_TriggerValue);
  Qv_AddNotify(mode, setter, Qv_EveryValue, control, 2, control_attr, Qv_TriggerValue);
}

}  // namespace

// Returns the row even when the field inside it could not be made; *control is then 0, and nothing
// is set or wired.
ULONG ValueRow(ULONG mode, const char *label, const ValueControl &c, ULONG setter,
               ULONG *control) {
  ULONG field = 0;
  const ULONG row = Qv_CreateObjects(0, Qv_TokenHGroup, Qv_TokenLabel, label, Qv_TokenChild,
                                     c.class_name, Qv_TokenStoreHandle, &field, Qv_TokenEnd,
                                     Qv_TokenEnd, 0);
  if (control) *control = field;
  if (!field) return row;
  // Attribute values travel as integer words: a float is passed through Qv_FloatToULONG, and an
  // integer is rounded, so 2.6 becomes 3 where a plain cast would give 2.
  auto word = [&](double v) -> IPTR {
    return c.is_float ? IPTR(Qv_FloatToULONG(float(v))) : qv::ToWord(LONG(std::lround(v)));
  };
  if (c.is_float) Qv_DoMethod(field, Qv_SetNumericFlags, 2);
  Qv_DoMethod(field, Qv_SetSliderMin, word(c.min));
  Qv_DoMethod(field, Qv_SetSliderMax, word(c.max));
  Qv_DoMethod(field, Qv_SetSliderFormat, c.format ? c.format : c.is_float ? "%g" : "%ld");
  Qv_DoMethod(field, Qv_SetContinuousNotify, 1);
  {
    // The starting value is set quietly and before Wire, so building the panel does not reach the
    // mode as a change by the user.
    Qv_QuietSets quiet;
    Qv_DoMethod(field, Qv_SetSliderValue, word(c.value));
  }
  Wire(field, Qv_SetSliderValue, mode, setter);
  return row;
}

ULONG CheckRow(ULONG mode, const char *label, ULONG state, ULONG setter) {
  ULONG box = 0;
  // The box's own label: beside it, left-aligned, and a click on it
  // toggles the box.
  const ULONG row = Qv_CreateObjects(0, Qv_TokenHGroup, Qv_TokenChild, "CheckBox", Qv_SetLabel, label,
                                     Qv_TokenStoreHandle, &box, Qv_TokenEnd, Qv_TokenEnd, 0);
  if (!box) return row;
  {
    Qv_QuietSets quiet;
    Qv_DoMethod(box, Qv_SetCheckBoxState, state);
  }
  Wire(box, Qv_SetCheckBoxState, mode, setter);
  return row;
}

ULONG MethodButtonRow(ULONG mode, const char *label, ULONG method) {
  ULONG button = 0;
  const ULONG row = Qv_CreateObjects(0, Qv_TokenHGroup, Qv_TokenChild, "Button", Qv_TokenStoreHandle,
                                     &button, Qv_TokenLabel, label, Qv_TokenEnd, Qv_TokenEnd, 0);
  // One way only, since a button has no value to show; the count is 1 because the method is sent
  // without an argument.
  if (button) Qv_AddNotify(button, Qv_ButtonPressed, Qv_EveryValue, mode, 1, method);
  return row;
}

namespace {

// The number fields of a panel's own groups and rows (not those inside
// other controls).
void CollectFields(ULONG object, std::vector<ULONG> &fields) {
  const ULONG cls = Qv_GetObjectClassID(object);
  if (cls == Qv_NumericEditClassID) fields.push_back(object);
  if (cls != Qv_GroupClassID) return;
  for (ULONG m = ULONG(Qv_DoMethod(object, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(object, Qv_GetNextItem, m)))
    CollectFields(m, fields);
}

}  // namespace

// Needs two passes, as the widest field is known only after all have been asked: widths of 4, 6
// and 5 characters all become 6. A zero panel leaves the list empty and does nothing.
void LineUpFields(ULONG panel) {
  std::vector<ULONG> fields;
  if (panel) CollectFields(panel, fields);
  ULONG widest = 0;
  for (ULONG field : fields) widest = std::max(widest, ULONG(Qv_DoMethod(field, Qv_GetNumericFieldChars)));
  for (ULONG field : fields) Qv_DoMethod(field, Qv_SetNumericFieldChars, widest);
}

namespace {

// Takes ownership of the members: they end up in the group or are disposed of, so callers must not
// dispose of them again, even when the result is 0.
template <class Members>
ULONG GroupOf(const char *title, const Members &members) {
  const ULONG group = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenEnd, 0);
  if (!group) {
    for (ULONG m : members) Qv_DisposeObject(m);
    return 0;
  }
  if (title) {
    // Made directly: an object list hands back no lone label.
    const ULONG text = Qv_CreateObject("Text", Qv_SetLabel, title);
    if (text && !Qv_DoMethod(group, Qv_AddTail, text)) Qv_DisposeObject(text);
  }
  // Zero handles, from rows that could not be made, are skipped; a member the group refuses would
  // have no owner and is disposed of.
  for (ULONG m : members)
    if (m && !Qv_DoMethod(group, Qv_AddTail, m)) Qv_DisposeObject(m);
  // Must follow the adding, because the fields are found by walking the group's items.
  LineUpFields(group);
  return group;
}

template <class Members>
ULONG FramedGroupOf(const char *label, const Members &members) {
  const ULONG group = GroupOf(label, members);
  if (group) Qv_DoMethod(group, Qv_SetGroupFrame, 1);
  return group;
}

}  // namespace

ULONG PanelGroup(const char *title, std::initializer_list<ULONG> members) {
  return GroupOf(title, members);
}

ULONG FramedGroup(const char *label, std::initializer_list<ULONG> members) {
  return FramedGroupOf(label, members);
}

// Calls rows with 0, 1 and 2 for red, green and blue. The outer PanelGroup lines up fields through
// the nested groups, so widths match across the three channels and not just within each.
ULONG ChannelPanel(const char *title, const std::function<std::vector<ULONG>(int channel)> &rows) {
  static constexpr Qv_CatalogText kNames[3] = {kTextRed, kTextGreen, kTextBlue};
  ULONG groups[3] = {};
  for (int c = 0; c < 3; ++c) groups[c] = FramedGroupOf(Qv_GetCatalogString(kNames[c]), rows(c));
  return PanelGroup(title, {groups[0], groups[1], groups[2]});
}

}  // namespace qv::modes
