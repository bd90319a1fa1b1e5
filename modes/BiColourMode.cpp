// BiColourMode: paint with two colours (BiColourMode.h).
#include "modes/BiColourMode.h"

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/ColourEdit.h"
#include "Qv/CreateObjects.h"
#include "Vls/lib/record/imageids.h"
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

// Paints with the layer's own colour and a second colour kept in this object. An 8-bit layer mixes
// the two by its coverage, a 24-bit layer combines its pixels with the first colour alone, and
// other depths or bands pass through. The panel's first edit notifies the layer's image and its
// second edit notifies this mode, whose dispatcher stores the colour that Band reads.
struct BiColourModeObject {
  Qv_Object header;
  ULONG second;       // 0x00BBGGRR
  ULONG first_edit;   // the panel's edit of the layer's colour
};

BiColourModeObject *Self(Qv_Object *obj) { return SelfOf<BiColourModeObject>(obj); }

// Answers false when it has written nothing, so that Band can pass the picture through. The
// picture's own input rows are not read in either branch: the output comes from the layer and the
// colours.
bool TwoColours(const Qv_BandView<UBYTE> &v, ULONG second) {
  const Qv_Image *layer = v.layer;
  if (!v.HasColour() || !layer) return false;
  UBYTE c1[3];
  PaintColour(layer, c1);
  // Red is the low byte: 0x00336699 gives 153, 102, 51.
  const LONG c2[3] = {LONG(second & 0xFF), LONG((second >> 8) & 0xFF), LONG((second >> 16) & 0xFF)};
  const LONG n = v.Count();
  if (layer->depth == 8) {
    const LayerPlane<UBYTE> cover = Coverage<UBYTE>(layer);
    for (LONG y = v.y1; y <= v.y2; ++y) {
      const UBYTE *row = cover.Row(y);
      for (int c = 0; c < 3; ++c) {
        UBYTE *out = v.OutRow(c, y);
        for (LONG i = 0; i < n; ++i) {
          const LONG a = cover.At(row, v.x1 + i);
          // Adding 1, multiplying by 257 and shifting by 16 divides by 255, rounded down, over the
          // whole range. Coverage 255 gives exactly the first colour and 0 exactly the second; 128
          // between 200 and 100 gives 38300 / 255 = 150.
          out[i] = UBYTE(((LONG(c1[c]) * a + c2[c] * (255 - a) + 1) * 257) >> 16);
        }
      }
    }
    return true;
  }
  // The second colour plays no part here.
  if (layer->depth == 24) {
    for (int c = 0; c < 3; ++c) {
      const LayerPlane<UBYTE> s = ColourPlane<UBYTE>(layer, c);
      for (LONG y = v.y1; y <= v.y2; ++y) {
        const UBYTE *row = s.Row(y);
        UBYTE *out = v.OutRow(c, y);
        for (LONG i = 0; i < n; ++i) out[i] = Arith<UBYTE>::Fire(s.At(row, v.x1 + i), c1[c]);
      }
    }
    return true;
  }
  return false;
}

IPTR Band(Qv_Object *obj, Qv_ModeBandMsg *msg) {
  const bool done = DepthOf(msg->band->image) == Depth::Colour8 &&
                    TwoColours(Qv_ViewOfBand<UBYTE>(*msg), Self(obj)->second);
  if (!done) PassThrough(*msg);
  return 1;
}

constexpr BandFunctions kBands{&Band};

// The inverse of the unpacking in TwoColours, with red in the low byte.
ULONG ColourWord(const UBYTE rgb[3]) { return ULONG(rgb[0]) | ULONG(rgb[1]) << 8 | ULONG(rgb[2]) << 16; }

// Two framed colour edits: the first drives the layer's paint colour, the
// second this mode's second colour.
ULONG Panel(Qv_Object *obj) {
  BiColourModeObject *self = Self(obj);
  ULONG first = 0, second = 0;
  const ULONG g1 = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenChild, "ColourEdit",
                                    Qv_TokenStoreHandle, &first, Qv_TokenEnd, Qv_TokenEnd, 0);
  const ULONG g2 = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenChild, "ColourEdit",
                                    Qv_TokenStoreHandle, &second, Qv_TokenEnd, Qv_TokenEnd, 0);
  self->first_edit = first;
  Qv_QuietSets quiet;
  if (second) {
    // The edit gets its starting colour before the notification is attached, so filling the panel
    // does not call back into the setter.
    Qv_DoMethod(second, Qv_SetColourEditRGB, self->second);
    Qv_AddNotify(second, Qv_SetColourEditRGB, Qv_EveryValue, obj->Handle, 2, Qv_SetBiColourSecond,
                 Qv_TriggerValue);
  }
  // Without a bound layer the first edit has no colour to show and no target to notify, so it is
  // left unconnected.
  if (const Qv_Image *layer = BoundImage(obj); first && layer) {
    Qv_DoMethod(first, Qv_SetColourEditRGB, ColourWord(layer->colour));
    Qv_AddNotify(first, Qv_SetColourEditRGB, Qv_EveryValue, Qv_GetImageHandle(layer), 2,
                 Qv_SetLayerColourRGB, Qv_TriggerValue);
  }
  return PanelGroup(ModeTitle(obj), {FramedGroup(Qv_GetCatalogString(kTextFirstColour), {g1}),
                                 FramedGroup(Qv_GetCatalogString(kTextSecondColour), {g2})});
}

IPTR DoBiColour(Qv_Object *obj, ULONG id, IPTR *args) {
  BiColourModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  switch (id) {
    // Sent to this mode, Qv_SetLayerColourRGB changes the second colour, not the layer's paint
    // colour; the two ids differ only in their answer.
    case Qv_SetBiColourSecond:
    case Qv_SetLayerColourRGB: {
      // The top byte is dropped, keeping the stored word in the form 0x00BBGGRR.
      const IPTR word = IPTR(ULONG(args[0]) & 0xFFFFFF);
      SetSetting<Qv_BiColourModeMethods, Qv_SetBiColourSecond>(obj, self->second, word);
      return id == Qv_SetLayerColourRGB ? 0 : self->second;
    }
    case Qv_GetBiColourSecond: return self->second;
    case Qv_CreateModePanel: return Panel(obj);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kInfo{.Name = "BiColourMode",
                              .Super = "RootMode",
                              .ClassID = 0x804,
                              .InstanceSize = sizeof(BiColourModeObject),
                              .Do = DoBiColour,
                              .Methods = Qv_BiColourModeMethods};
using BiColourModeClass = qv::ClassOf<kInfo>;
}  // namespace

ULONG Qv_InitBiColourModeClass(Qv_GlobalData *gd) { return BiColourModeClass::Init(gd); }
void Qv_CleanupBiColourModeClass() { BiColourModeClass::Cleanup(); }
