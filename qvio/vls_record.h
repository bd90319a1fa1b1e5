// The layer record of the native layered format: the private TIFF tag 50256
// that every directory of a native file carries and that says what the
// directory is. Written and read field by field, little-endian, every read
// bounded by the record's length.
//
//   offset  size  field
//   0       12    magic: "Vellichrome" and a zero byte
//   12      4     5     (written as these constants, ignored on reading)
//   16      4     1
//   20      ...   entries {u32 type, u32 length of the whole entry, payload},
//                 ended by an entry whose type and length are 0
//
//   type  length     payload
//   1     16         u32 kind, u32 index of the layer among the image's layers
//   2     12         paint colour: bytes red, green, blue, 0
//   6     20         paint colour as floats red, green, blue
//   4     704        three 232-byte placements: the layer's, its secondary
//                    image's, its alpha image's (Qv_WriteImagePos)
//   5     44         ten u16 opacities (256 opaque), four u32 vignette words
//                    (mode, size, softness, invert)
//   3     8 + text   the stored-object text of the layer's mode object
//
// The short form is the head, the type-1 entry and the end entry (48
// bytes); the full form has entries 1, 2, 6, 4, 5 and, when the mode object
// can be stored, 3, then the end entry.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Vls/lib/record/image.h"
#include "host/exec/types.h"
#include "qvio/qvio_buffer.h"

namespace qvio::vls {

// Directory kinds.
enum : ULONG {
  kKindBase = 1,         // the base image (the planes beneath the layers)
  kKindPaintLayer = 2,   // a paint layer's coverage
  kKindImageLayer = 3,   // an image layer's pixels
  kKindMask = 4,         // the mask of the image layer before it
  kKindNestedPaint = 5,  // the paint layer nested in the image layer before it
  kKindAlpha = 6,        // the alpha image of the layer before it
  kKindSecondary = 7,    // the secondary image of the layer before it
  kKindPreview = 8,      // a 24-bit thumbnail
};

// Entry types.
enum : ULONG {
  kEntryKind = 1,
  kEntryColour = 2,
  kEntryMode = 3,
  kEntryPlacements = 4,
  kEntryOpacities = 5,
  kEntryFloatColour = 6,
};

constexpr std::size_t kHeadSize = 20;
constexpr std::size_t kShortRecordSize = kHeadSize + 16 + 8;

// What a full record carries of a layer.
struct LayerSettings {
  UBYTE colour[3] = {};
  float fcolour[3] = {};
  Qv_ImagePos pos, secondary_pos, alpha_pos;
  UWORD opacity[QvOpacity_Count] = {};
  ULONG vignette[4] = {};
  std::string mode_text;  // the mode's stored-object text; empty: no type-3 entry
};

// The settings of a layer record (colours, placements, opacities,
// vignette); the mode text is left empty.
LayerSettings SettingsOf(const Qv_Image *layer);

std::vector<UBYTE> ShortRecord(ULONG kind, ULONG index);
std::vector<UBYTE> FullRecord(ULONG kind, ULONG index, const LayerSettings &settings);

// What a parsed record said.
struct ParsedRecord {
  ULONG kind = 0, index = 0;  // from the type-1 entry; kind 0 when it had none
  std::string mode_text;      // the type-3 text, cut at its first zero byte
};

// Parses a record into a cleared descriptor (each entry at its fixed word,
// see qvio_buffer.h) and out. False when the magic is wrong or the record
// is shorter than its head; entries that do not fit end the walk.
bool ParseLayerRecord(const UBYTE *data, std::size_t length, QVIOLayerDescriptor *descriptor, ParsedRecord *out);

// Whether a mode text may be turned into an object: one block, naming a
// registered mode class (never one that would have to be loaded from a
// class library), and no member lines.
bool IsRegisteredModeText(const std::string &text);
// The mode object of a text, or 0 when it is refused or cannot be built.
// The text's copy goes with the object.
ULONG CreateModeObject(const std::string &text);

}  // namespace qvio::vls
