// The paint medium's editor (see MediaEditorPlugin.h).
#include "Vls/PlugIns/MediaEditorPlugin.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/NumericEdit.h"
#include "Qv/Space.h"
#include "Qv/ValueProtocol.h"
#include "Qv/main_class.h"
#include "Vls/ImageView.h"
#include "Vls/PlugIns/MediaPlugin.h"
#include "Vls/PlugIns/PanelThread.h"
#include "Vls/PlugIns/classes.h"
#include "Vls/PlugIns/panelvalues.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "media/RootMedia.h"
#include "media/mediaengine.h"

namespace {

constexpr char kTabPicture[] = "Data/Images/Tabs/Media";

constexpr std::array<ULONG, 4> kRootEvents{Qv_SetCurrentLayer, Qv_SetGlobalImageMediaName, Qv_SetMediaPressure,
                                           Qv_SetMediaSize};

// The five edits: the attribute each edits is its user data.
struct EditRow {
  ULONG attribute;
  Qv_CatalogText label;
  const char *format;
  LONG minimum, maximum, initial;
};
constexpr std::array<EditRow, 5> kEdits{{
    {Qv_SetMediaSize, kTextSize, "%ld", 1, 250, 170},
    {Qv_SetMediaPressure, kTextPressure, "%ld%%", 1, 100, 10},
    {Qv_SetMediaSquash, Qv_UncataloguedText("Stretch"), "%ld%%", -100, 100, 0},
    {Qv_SetMediaAngle, kTextRotate, "%ld", -180, 180, 0},
    {Qv_SetMediaSoftness, Qv_UncataloguedText("Smoothness"), "%ld", 0, 100, 0},
}};
enum { kSizeEdit, kPressureEdit };

struct Qv_MediaEditorPluginObject {
  Qv_Object Header;
  ULONG BrushView;
  std::array<ULONG, kEdits.size()> Edits;
  std::array<IPTR, kRootEvents.size()> Notify;
  ULONG EchoGuard;
  Qv_Image *Brush;  // the view's copy of the medium's brush
};

Qv_MediaEditorPluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_MediaEditorPluginObject *>(obj); }

ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, Qv_GetCatalogString(kTextMedia),
                         Qv_SetPluginTabImage, kTabPicture);
}

ULONG MakeEdit(ULONG content, const EditRow &row) {
  const ULONG edit = Qv_CreateObject("NumericEdit", Qv_SetSliderMin, row.minimum, Qv_SetSliderMax, row.maximum,
                                     Qv_SetSliderValue, row.initial, Qv_SetSliderFormat, row.format,
                                     Qv_SetContinuousNotify, 1);
  const ULONG group = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenEnd, 0);
  if (!edit || !group) {
    Qv_DisposeObject(edit);
    Qv_DisposeObject(group);
    return 0;
  }
  Qv_DoMethod(edit, Qv_SetUserData, row.attribute);
  const char *label = Qv_GetCatalogString(row.label);
  Qv_DoMethod(group, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, label));
  Qv_DoMethod(group, Qv_AddTail, edit);
  Qv_DoMethod(content, Qv_AddTail, group);
  return edit;
}

// The brush view's own square: a stacked group as large as a fixed strut,
// showing only the view. A view asks for no more than one pixel, so laid
// out on its own it would keep the box of the brush it showed first and
// draw a larger one over the edits below; the square keeps its size
// whatever the brush, which is zoomed down to fit it.
ULONG BrushCell(ULONG view) {
  const ULONG cell = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupStacked, Qv_SetGroupFrame, Qv_FrameNoLine,
                                     Qv_SetObjectWeight, 0);
  const ULONG strut = Qv_CreateObject("Space", Qv_SetObjectWidth, Qv_MediaEditorBrushSide, Qv_SetObjectHeight,
                                      Qv_MediaEditorBrushSide);
  // The member added last is the one shown.
  if (!cell || !strut || !Qv_DoMethod(cell, Qv_AddTail, strut) || !Qv_DoMethod(cell, Qv_AddTail, view)) {
    Qv_DisposeObject(cell);
    return 0;
  }
  return cell;
}

bool MediaEditorPlugin_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_MediaEditorPluginObject *self = PanelOf(obj);
  const IPTR panel = obj->Handle;
  const ULONG content = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenEnd, 0);
  self->BrushView = Qv_CreateObject("ImageView");
  const ULONG cell = self->BrushView ? BrushCell(self->BrushView) : 0;
  if (!content || !cell) return false;
  Qv_DoMethod(content, Qv_AddTail, cell);
  for (size_t i = 0; i < kEdits.size(); ++i) {
    self->Edits[i] = MakeEdit(content, kEdits[i]);
    if (!self->Edits[i]) return false;
    // The edit tells the panel by the attribute's own id.
    Qv_AddNotify(self->Edits[i], Qv_SetSliderValue, Qv_EveryValue, panel, 2, kEdits[i].attribute, Qv_TriggerValue);
  }
  if (const ULONG root = Qv_RootImageHandle())
    for (size_t i = 0; i < kRootEvents.size(); ++i)
      self->Notify[i] = Qv_AddCallBackNotify(root, kRootEvents[i], Qv_EveryValue, Qv__MediaCallBack, panel);
  return Qv_DoMethod(obj->SuperHandle, Qv_AddTail, content) != 0;
}

void ShowMedium(Qv_MediaEditorPluginObject *self, bool brush);

// A new panel shows the medium as it is.
bool MediaEditorPlugin_Ready(Qv_Object *obj, struct TagItem *tags) {
  if (!MediaEditorPlugin_Setup(obj, tags)) return false;
  ShowMedium(PanelOf(obj), true);
  return true;
}

void MediaEditorPlugin_Release(Qv_Object *obj) {
  Qv_MediaEditorPluginObject *self = PanelOf(obj);
  Qv_RemoveRootNotifies(self->Notify.data(), self->Notify.size());
  Qv_DoMethod(self->BrushView, Qv_ImageViewImage, 0);
  if (self->Brush) Qv_DisposeImageObject(self->Brush);
  self->Brush = nullptr;
}

// The medium's brush as it stands: its size and, per pixel, one coverage
// byte or three colour bytes. The medium rebuilds its brush on other
// threads under its semaphore, so the bytes are taken under it; the view's
// image is made afterwards, with no medium lock held (images come first in
// the lock order).
struct BrushSnapshot {
  ULONG width = 0, height = 0;
  bool colour = false;
  std::vector<UBYTE> bytes;
};

BrushSnapshot TakeBrush(ULONG media) {
  BrushSnapshot shot;
  Qv_RootMediaObject *part = Qv_LockMediaPart(media);
  if (!part) return shot;
  {
    Qv_MediaHold hold(part);
    const Qv_Image *brush = part->brush;
    const bool colour = brush && brush->depth == 24;
    if (brush && brush->width && brush->height && (colour || (brush->depth == 8 && brush->data_single))) {
      shot.width = brush->width;
      shot.height = brush->height;
      shot.colour = colour;
      shot.bytes.reserve(size_t(brush->width) * brush->height * (colour ? 3 : 1));
      for (ULONG y = 0; y < brush->height; ++y)
        for (ULONG x = 0; x < brush->width; ++x) {
          if (colour) {
            shot.bytes.push_back(brush->data_r[y][x]);
            shot.bytes.push_back(brush->data_g[y][x]);
            shot.bytes.push_back(brush->data_b[y][x]);
          } else {
            shot.bytes.push_back(brush->data_single[y][x]);
          }
        }
    }
  }
  Qv_UnlockObjectInstance(&part->header);
  return shot;
}

// The view's copy of a brush: coverage shown dark on light (a colour brush
// as it is), or null.
Qv_Image *BrushImage(const BrushSnapshot &shot) {
  if (shot.bytes.empty()) return nullptr;
  auto *copy = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  if (!copy) return nullptr;
  if (!Qv_AllocImage(copy, shot.width, shot.height, shot.colour ? 24 : 8, 0)) {
    Qv_DisposeImageObject(copy);
    return nullptr;
  }
  const UBYTE *byte = shot.bytes.data();
  for (ULONG y = 0; y < shot.height; ++y)
    for (ULONG x = 0; x < shot.width; ++x) {
      if (shot.colour) {
        copy->data_r[y][x] = copy->undo_r[y][x] = *byte++;
        copy->data_g[y][x] = copy->undo_g[y][x] = *byte++;
        copy->data_b[y][x] = copy->undo_b[y][x] = *byte++;
      } else {
        copy->data_single[y][x] = UBYTE(255 - *byte++);
        if (copy->undo_single) copy->undo_single[y][x] = copy->data_single[y][x];
      }
    }
  return copy;
}

void ShowBrush(Qv_MediaEditorPluginObject *self, ULONG media) {
  Qv_Image *copy = BrushImage(TakeBrush(media));
  Qv_DoMethod(self->BrushView, Qv_ImageViewImage, copy);
  if (self->Brush) Qv_DisposeImageObject(self->Brush);
  self->Brush = copy;
  if (copy) {
    const LONG side = LONG(std::max(copy->width, copy->height));
    Qv_DoMethod(self->BrushView, Qv_SetImageViewZoom, side > Qv_MediaEditorBrushSide
                                                          ? Qv_MediaEditorBrushSide * 100 / side : 100, 1);
  }
  // The square centres the new brush and clears what the last one left.
  const ULONG cell = Qv_GetParentObject(self->BrushView);
  Qv_RelayoutAndRedrawObject(cell ? cell : self->BrushView);
}

// The edits show the global medium; the guard keeps them from sending.
void ShowMedium(Qv_MediaEditorPluginObject *self, bool brush) {
  const ULONG media = Qv_GetGlobalMedia(Qv_ImageBase);
  if (!media) return;
  ++self->EchoGuard;
  Qv_DoMethod(self->Edits[kPressureEdit], Qv_SetSliderValue,
              Qv__MediaPressurePercent(LONG(Qv_DoMethod(media, Qv_GetMediaPressure))));
  Qv_DoMethod(self->Edits[kSizeEdit], Qv_SetSliderValue, Qv_DoMethod(media, Qv_GetMediaSize));
  --self->EchoGuard;
  if (brush) ShowBrush(self, media);
}

// The size maximum follows the active image.
void ShowLayer(Qv_MediaEditorPluginObject *self) {
  Qv_ImageRef image = Qv_PinActiveImage();
  if (!image || !Qv_LockImage(image.get(), QvImageLock_Shared)) return;
  const ULONG size = self->Edits[kSizeEdit];
  ++self->EchoGuard;
  const LONG current = LONG(Qv_DoMethod(size, Qv_GetSliderValue));
  Qv_DoMethod(size, Qv_SetSliderMax, Qv__BrushSizeMaximum(image->width, image->height, current));
  --self->EchoGuard;
  Qv_UnlockImage(image.get(), QvImageLock_Shared);
}

void SendAttribute(Qv_MediaEditorPluginObject *self, ULONG attribute, IPTR value) {
  if (self->EchoGuard) return;
  Qv_ImageRef image = Qv_PinActiveImage();
  if (!image) return;
  if (attribute == Qv_SetMediaPressure) value = IPTR(Qv__MediaPressureFromPercent(Qv_WordToLONG(value)));
  Qv_DoImageMethod(image.get(), Qv_SetImageMediaAttribute, attribute, value);
}

bool IsEdited(ULONG attribute) {
  return std::any_of(kEdits.begin(), kEdits.end(), [attribute](const EditRow &r) { return r.attribute == attribute; });
}

}  // namespace

LONG Qv__MediaPressureFromPercent(LONG percent) {
  return (std::clamp<LONG>(percent, 0, 100) * 255 + 50) / 100;
}

LONG Qv__MediaPressurePercent(LONG pressure) { return (std::clamp<LONG>(pressure, 0, 255) * 100 + 127) / 255; }

ULONG Qv_GetMediaEditorEdit(ULONG panel, ULONG attribute) {
  const auto edit = [attribute](const Qv_MediaEditorPluginObject *self) {
    for (size_t i = 0; i < kEdits.size(); ++i)
      if (kEdits[i].attribute == attribute) return self->Edits[i];
    return ULONG(0);
  };
  return Qv__ReadPanel<Qv_MediaEditorPluginObject>(panel, Qv_MediaEditorPluginClassID, ULONG(0), edit);
}

Qv_Image *Qv_GetMediaEditorBrush(ULONG panel) {
  return Qv__ReadPanel<Qv_MediaEditorPluginObject>(panel, Qv_MediaEditorPluginClassID,
                                                   static_cast<Qv_Image *>(nullptr),
                                                   [](auto *self) { return self->Brush; });
}

static IPTR Qv_DoMediaEditorPluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_MediaEditorPluginObject *self = PanelOf(obj);
  if (IsEdited(id)) {
    SendAttribute(self, id, args[0]);
    return 0;
  }
  switch (id) {
    case Qv_MediaRootNotice:
      switch (ULONG(args[0])) {
        case Qv_SetCurrentLayer: ShowLayer(self); break;
        case Qv_SetGlobalImageMediaName: ShowMedium(self, true); break;
        // A new size is a new brush.
        case Qv_SetMediaSize: ShowMedium(self, true); break;
        default: ShowMedium(self, false); break;
      }
      return 0;
    case Qv_StoreChildObjects: return 1;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

namespace {

constexpr qv::ClassInfo kMediaEditorPluginInfo{.Name = "MediaEditorPlugin",
                                               .Super = "RootPlugin",
                                               .ClassID = Qv_MediaEditorPluginClassID,
                                               .InstanceSize = sizeof(Qv_MediaEditorPluginObject),
                                               .Do = Qv_DoMediaEditorPluginClassMethod,
                                               .Setup = MediaEditorPlugin_Ready,
                                               .Release = MediaEditorPlugin_Release,
                                               .MakeSuper = MakeSuper};
using MediaEditorPluginClass = qv::ClassOf<kMediaEditorPluginInfo>;

}  // namespace

ULONG Qv_InitMediaEditorPluginClass(Qv_GlobalData *gd) { return MediaEditorPluginClass::Init(gd); }
void Qv_CleanupMediaEditorPluginClass() { MediaEditorPluginClass::Cleanup(); }
