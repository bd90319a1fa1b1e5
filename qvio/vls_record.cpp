// The layer record of the native layered format (qvio/vls_record.h).
#include "qvio/vls_record.h"

#include <cstdlib>
#include <cstring>

#include "Qv/Root.h"
#include "Qv/StoredText.h"
#include "Qv/StoredTextSyntax.h"
#include "Qv/main.h"

namespace qvio::vls {
namespace {

// The array holds eleven letters and the terminating zero, so sizeof gives 12 and both writing and
// comparing include the zero byte.
constexpr char kMagic[12] = "Vellichrome";
constexpr ULONG kHeadWord1 = 5, kHeadWord2 = 1;
constexpr std::size_t kPlacementBytes = 3 * QV_IMAGEPOS_STORED_SIZE;
// 1048576 bytes; the parser cuts a longer mode text here rather than refusing the record.
constexpr std::size_t kMaxModeText = 1 << 20;

// Lowest byte first whatever the host's order: 704 (0x2C0) is stored as C0 02 00 00.
void Put32(std::vector<UBYTE> &out, ULONG v) {
  for (int i = 0; i < 4; ++i) out.push_back(UBYTE(v >> (8 * i)));
}
void PutFloat(std::vector<UBYTE> &out, float f) { Put32(out, Qv_FloatToULONG(f)); }
// Reads byte by byte, so p needs no alignment. A mode text of 13 bytes makes an entry of 21, and
// whatever follows it starts at an odd offset.
ULONG Get32(const UBYTE *p) { return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24; }

void PutHead(std::vector<UBYTE> &out) {
  out.insert(out.end(), kMagic, kMagic + sizeof kMagic);
  Put32(out, kHeadWord1);
  Put32(out, kHeadWord2);
}

void PutKind(std::vector<UBYTE> &out, ULONG kind, ULONG index) {
  Put32(out, kEntryKind);
  Put32(out, 16);
  Put32(out, kind);
  Put32(out, index);
}

void PutEnd(std::vector<UBYTE> &out) {
  Put32(out, 0);
  Put32(out, 0);
}

// Copies the entry (from its type word on) into descriptor words starting
// at `word`, as little-endian words; at most `words` words and never past
// the entry.
void CopyWords(const UBYTE *entry, std::size_t length, ULONG *descriptor, ULONG word, std::size_t words) {
  // Only whole words count: an entry of 14 bytes yields 3. Words a short entry lacks keep what the
  // descriptor held, zero after the parser's clearing.
  const std::size_t n = std::min(words, length / 4);
  for (std::size_t i = 0; i < n; ++i) descriptor[word + i] = Get32(entry + 4 * i);
}

bool IsModeClass(const Qv_Class *cl) {
  for (; cl; cl = cl->SuperClass) {
    if (std::strcmp(cl->Name, "RootMode") == 0) return true;
  }
  return false;
}

bool EndsWithMode(const char *name) {
  const std::size_t n = std::strlen(name);
  return n > 4 && std::strcmp(name + n - 4, "Mode") == 0;
}

}  // namespace

// The memcpy sizes come from LayerSettings, so the layer's arrays must be at least as large.
// Writer::Layer adds the mode text afterwards.
LayerSettings SettingsOf(const Qv_Image *layer) {
  LayerSettings s;
  std::memcpy(s.colour, layer->colour, sizeof s.colour);
  std::memcpy(s.fcolour, layer->fcolour, sizeof s.fcolour);
  s.pos = layer->pos;
  s.secondary_pos = layer->secondary_pos;
  s.alpha_pos = layer->alpha_pos;
  std::memcpy(s.opacity, layer->opacity, sizeof s.opacity);
  s.vignette[0] = layer->vignette_mode;
  s.vignette[1] = layer->vignette_size;
  s.vignette[2] = layer->vignette_softness;
  s.vignette[3] = layer->vignette_invert;
  return s;
}

std::vector<UBYTE> ShortRecord(ULONG kind, ULONG index) {
  std::vector<UBYTE> out;
  out.reserve(kShortRecordSize);
  PutHead(out);
  PutKind(out, kind, index);
  PutEnd(out);
  return out;
}

// Each length word counts its own 8-byte type and length, and must match the bytes pushed after
// it, since the parser steps by it. Without a mode text the record is 20 + 16 + 12 + 20 + 704 + 44
// + 8 = 824 bytes.
std::vector<UBYTE> FullRecord(ULONG kind, ULONG index, const LayerSettings &s) {
  std::vector<UBYTE> out;
  PutHead(out);
  PutKind(out, kind, index);
  Put32(out, kEntryColour);
  Put32(out, 12);
  out.insert(out.end(), {s.colour[0], s.colour[1], s.colour[2], 0});
  Put32(out, kEntryFloatColour);
  Put32(out, 20);
  for (float f : s.fcolour) PutFloat(out, f);
  Put32(out, kEntryPlacements);
  Put32(out, ULONG(8 + kPlacementBytes));
  for (const Qv_ImagePos *pos : {&s.pos, &s.secondary_pos, &s.alpha_pos}) {
    UBYTE stored[QV_IMAGEPOS_STORED_SIZE];
    Qv_WriteImagePos(pos, stored);
    out.insert(out.end(), stored, stored + sizeof stored);
  }
  Put32(out, kEntryOpacities);
  // 8 + 10 * 2 + 4 * 4: right only while QvOpacity_Count is 10.
  Put32(out, 44);
  for (UWORD o : s.opacity) out.insert(out.end(), {UBYTE(o), UBYTE(o >> 8)});
  for (ULONG v : s.vignette) Put32(out, v);
  if (!s.mode_text.empty()) {
    Put32(out, kEntryMode);
    // The text goes in without a zero byte; the entry's length alone marks its end.
    Put32(out, ULONG(8 + s.mode_text.size()));
    out.insert(out.end(), s.mode_text.begin(), s.mode_text.end());
  }
  PutEnd(out);
  return out;
}

bool ParseLayerRecord(const UBYTE *data, std::size_t length, QVIOLayerDescriptor *descriptor, ParsedRecord *out) {
  *out = ParsedRecord{};
  *descriptor = QVIOLayerDescriptor{};
  // The length test comes first so that memcmp stays inside the data. Both outputs are already
  // cleared when this fails.
  if (!data || length < kHeadSize || std::memcmp(data, kMagic, sizeof kMagic) != 0) return false;
  ULONG *words = descriptor->words;
  for (std::size_t at = kHeadSize; at + 8 <= length;) {
    const ULONG type = Get32(data + at), entryLength = Get32(data + at + 4);
    if (type == 0 || entryLength == 0) break;
    // At least 8 guarantees that the walk advances; the subtraction cannot wrap because at is
    // below length. Entries taken before the break are kept and the result is still true.
    if (entryLength < 8 || entryLength > length - at) break;  // does not fit: the rest is damaged
    const UBYTE *entry = data + at;
    switch (type) {
      case kEntryKind:
        CopyWords(entry, entryLength, words, QVIO_LD_Type1, 4);
        // A shorter entry leaves kind at 0, which Load skips. If the entry is repeated, the last
        // complete one wins.
        if (entryLength >= 16) out->kind = Get32(entry + 8), out->index = Get32(entry + 12);
        break;
      case kEntryColour: CopyWords(entry, entryLength, words, QVIO_LD_Colour, 3); break;
      case kEntryPlacements: CopyWords(entry, entryLength, words, QVIO_LD_Placements, 176); break;
      case kEntryOpacities: CopyWords(entry, entryLength, words, QVIO_LD_Opacities, 11); break;
      case kEntryFloatColour: CopyWords(entry, entryLength, words, QVIO_LD_FColour, 5); break;
      case kEntryMode: {
        // Only the type and length words are copied. The object's word is filled in later by
        // LayerWalk::TakeSettings, from mode_text.
        CopyWords(entry, entryLength, words, QVIO_LD_Mode, 2);
        const char *text = reinterpret_cast<const char *>(entry + 8);
        const std::size_t textLength = std::min<std::size_t>(entryLength - 8, kMaxModeText);
        out->mode_text.assign(text, strnlen(text, textLength));
        break;
      }
      default: break;  // unknown entries are stepped over
    }
    at += entryLength;
  }
  return true;
}

// Works on a zero-terminated copy because the syntax helpers take a writable buffer; the fields
// point into that copy.
bool IsRegisteredModeText(const std::string &text) {
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back(0);
  const auto stripped = qv::storedtext::Strip(copy.data(), text.size());
  if (stripped.error != qv::storedtext::SyntaxError::None) return false;
  qv::storedtext::SyntaxError error{};
  const std::vector<char *> fields = qv::storedtext::SplitFields(copy.data(), stripped.length, &error);
  if (error != qv::storedtext::SyntaxError::None) return false;
  int blocks = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (std::strncmp(fields[i], "Qv_Text", 7) == 0 || std::strncmp(fields[i], "Qv_Picture", 10) == 0 ||
        std::strcmp(fields[i], "Qv_MultiLineText") == 0 || std::strcmp(fields[i], "Qv_FText") == 0)
      return false;
    // A field directly before "{" is taken as a class name. It passes if its class chain contains
    // RootMode or its registered name ends in "Mode".
    if (i + 1 < fields.size() && std::strcmp(fields[i + 1], "{") == 0) {
      const Qv_Class *cl = Qv_FindClassFromName(fields[i]);
      if (!cl || !(IsModeClass(cl) || EndsWithMode(cl->Name))) return false;
      ++blocks;
    }
  }
  // Text with no block, or with a second one beside or inside the first, is refused.
  return blocks == 1;
}

ULONG CreateModeObject(const std::string &text) {
  if (!IsRegisteredModeText(text)) return 0;
  // The setters keep pointers into the text: it lives as long as the object.
  char *copy = static_cast<char *>(std::malloc(text.size() + 1));
  if (!copy) return 0;
  std::memcpy(copy, text.c_str(), text.size() + 1);
  const ULONG object = Qv_CreateObjectsFromString(copy);
  // Until the attach succeeds the copy is still owned here. On failure the object goes first, as
  // it may point into the text, and the copy is freed after it.
  if (!object || !Qv_DoMethod(object, Qv_AttachMemory, copy)) {
    Qv_DisposeObject(object);
    std::free(copy);
    return 0;
  }
  return object;
}

}  // namespace qvio::vls
