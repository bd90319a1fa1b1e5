// IPTC datasets and the image-resource block (qvio/iptc.h).
#include "qvio/iptc.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Qv/DynamicMemory.h"
#include "Vls/lib/record/imagebase.h"
#include "qvio/qvio.h"

namespace {

// Converts between the fixed IPTCInfo record and its stored form, a run of tagged datasets inside
// an image-resource block. One table, kFields, ties a record and dataset number to a member, so
// reading and writing share the same layout. Reading goes from WalkIPTCResources to WalkDatasets,
// whose callback stores each value through FindField; the wholeness check uses the same walkers
// with a callback that stores nothing. Writing appends to a Qv_DynamicMemory through Writer, whose
// ok flag turns later writes into no-ops after a failure, and fills in the block's size last.
constexpr UBYTE kDatasetMark = 0x1C;
constexpr char kResourceHead[] = "Photoshop 3.0";  // written with its zero byte
constexpr size_t kResourceHeadSize = sizeof kResourceHead;  // 14
constexpr UWORD kIPTCResource = 0x0404;
constexpr ULONG kMinimumData = 30;  // a block with less says nothing
constexpr char kProductName[] = "Vellichrome";

// Where a dataset's text lives in the record.
struct Field {
  // The member is kept as an offset and a size, not a pointer, so one constant table serves
  // whichever record is passed in. The size includes the terminating zero.
  UBYTE record, dataset;
  size_t offset, size;
  bool list;
};

// The member must be a char array inside IPTCInfo itself: sizeof has to give its capacity, which a
// pointer member would not.
#define IPTC_FIELD(rec, ds, member, isList) \
  Field { rec, ds, offsetof(IPTCInfo, member), sizeof(IPTCInfo::member), isList }

// A row here is enough for a dataset to be read. To be written it also needs a call in
// Qv_DynamicWriteIPTCInfo, which fixes the order of the output. The two rows marked true hold
// several items in one member and are written through Qv__WriteIPTCMarkerList.
const Field kFields[] = {
    IPTC_FIELD(2, 5, object_name, false),
    IPTC_FIELD(2, 7, edit_status, false),
    IPTC_FIELD(2, 10, urgency, false),
    IPTC_FIELD(2, 15, category, false),
    IPTC_FIELD(2, 20, supplemental_categories, true),
    IPTC_FIELD(2, 22, fixture_identifier, false),
    IPTC_FIELD(2, 25, keywords, true),
    IPTC_FIELD(2, 30, release_date, false),
    IPTC_FIELD(2, 35, release_time, false),
    IPTC_FIELD(2, 40, special_instructions, false),
    IPTC_FIELD(2, 55, date_created, false),
    IPTC_FIELD(2, 60, time_created, false),
    IPTC_FIELD(2, 65, originating_program, false),
    IPTC_FIELD(2, 75, object_cycle, false),
    IPTC_FIELD(2, 80, byline, false),
    IPTC_FIELD(2, 85, byline_title, false),
    IPTC_FIELD(2, 90, city, false),
    IPTC_FIELD(2, 95, province_state, false),
    IPTC_FIELD(2, 100, country_code, false),
    IPTC_FIELD(2, 101, country_name, false),
    IPTC_FIELD(2, 103, original_transmission_ref, false),
    IPTC_FIELD(2, 105, headline, false),
    IPTC_FIELD(2, 110, credit, false),
    IPTC_FIELD(2, 115, source, false),
    IPTC_FIELD(2, 116, copyright_notice, false),
    IPTC_FIELD(2, 120, caption, false),
    IPTC_FIELD(2, 122, writer_editor, false),
    IPTC_FIELD(1, 5, destination, false),
    IPTC_FIELD(1, 30, service_identifier, false),
    IPTC_FIELD(1, 40, envelope_number, false),
    IPTC_FIELD(1, 50, product_identifier, false),
    IPTC_FIELD(1, 60, envelope_priority, false),
    IPTC_FIELD(1, 70, date_sent, false),
};
#undef IPTC_FIELD

const Field *FindField(UBYTE record, UBYTE dataset) {
  for (const Field &f : kFields)
    if (f.record == record && f.dataset == dataset) return &f;
  return nullptr;
}

char *FieldText(IPTCInfo *info, const Field &f) { return reinterpret_cast<char *>(info) + f.offset; }
const char *FieldText(const IPTCInfo *info, const Field &f) { return reinterpret_cast<const char *>(info) + f.offset; }

// A plain field: the value cut to the field.
void StoreText(char *field, size_t size, const UBYTE *data, size_t length) {
  // One byte is kept for the zero, so a 9-byte field takes at most 8 bytes of the value. The field
  // is overwritten, so when a dataset is repeated the last one stays, and an empty one clears the
  // field.
  const size_t n = length < size - 1 ? length : size - 1;
  std::memcpy(field, data, n);
  field[n] = 0;
}

// A list field: the item joined with CR LF, dropped when it does not fit.
void AppendItem(char *field, size_t size, const UBYTE *data, size_t length) {
  // An item longer than the whole field is cut first, so it can still be stored in an empty list.
  const size_t item = length < size - 1 ? length : size - 1;
  const size_t used = strnlen(field, size - 1);
  const size_t separator = used ? 2 : 0;
  // Counts the separator and the final zero. In a 64-byte field holding 60 characters, an item of
  // 2 needs 60 + 2 + 2 + 1 = 65 bytes and is dropped, while an item of 1 just fits.
  if (used + separator + item + 1 > size) return;
  char *at = field + used;
  if (separator) *at++ = '\r', *at++ = '\n';
  std::memcpy(at, data, item);
  at[item] = 0;
}

// Each high byte is widened before its shift; as a plain int, a first byte of 0x80 or more would
// be shifted into the sign bit.
ULONG Big32(const UBYTE *p) { return ULONG(p[0]) << 24 | ULONG(p[1]) << 16 | ULONG(p[2]) << 8 | p[3]; }

// ---- writing -------------------------------------------------------------

struct Writer {
  // The buffer is borrowed: Writer neither creates nor frees it.
  Qv_DynamicMemory *out;
  bool ok = true;

  // The length goes out as 16 bits, so callers must keep it at 65535 or less.
  void Head(UBYTE record, UBYTE dataset, size_t length) {
    ok = ok && Qv_WriteDynamicMemoryUBYTE(out, kDatasetMark) && Qv_WriteDynamicMemoryUBYTE(out, record) &&
         Qv_WriteDynamicMemoryUBYTE(out, dataset) && Qv_WriteDynamicMemoryUWORD(out, ULONG(length));
  }
  void Word(UBYTE record, UBYTE dataset, ULONG value) {
    Head(record, dataset, 2);
    ok = ok && Qv_WriteDynamicMemoryUWORD(out, value);
  }
  void Text(UBYTE record, UBYTE dataset, const char *text, size_t size) {
    const size_t length = strnlen(text, size);
    // An empty text produces no dataset at all, not one of length zero.
    if (!length) return;
    Head(record, dataset, length);
    ok = ok && Qv_WriteDynamicMemory(out, text, length);
  }
  void Field(const IPTCInfo *info, UBYTE record, UBYTE dataset) {
    // The leading :: is needed because this method hides the struct of the same name. The lookup
    // is not tested, so the pair passed in must have a row in kFields.
    const ::Field *f = FindField(record, dataset);
    Text(record, dataset, FieldText(info, *f), f->size);
  }
};

// Hands each dataset of raw dataset bytes to `take` (record, dataset, its
// bytes, how many of them are there); bytes between datasets are stepped
// over. False when a dataset's length runs past the end of the data.
template <class Take>
bool WalkDatasets(const UBYTE *data, ULONG length, Take take) {
  bool whole = true;
  ULONG at = 0;
  while (at < length) {
    // A mark counts only with its full five-byte head present. Anything else moves on by a single
    // byte, which finds the next mark after padding or stray bytes.
    if (data[at] != kDatasetMark || length - at < 5) {
      ++at;
      continue;
    }
    const UBYTE record = data[at + 1], dataset = data[at + 2];
    const ULONG size = ULONG(data[at + 3]) << 8 | data[at + 4];
    at += 5;
    // Compared as a remainder, so a large announced size cannot overflow the sum. With 10 bytes
    // announced and 6 left, the callback gets 6, the result becomes false and the loop ends.
    const ULONG available = length - at < size ? length - at : size;
    if (available < size) whole = false;
    take(record, dataset, data + at, available);
    at += available;
  }
  return whole;
}

// What a walk over an image-resource block found.
struct ResourceWalk {
  bool found = false;  // an IPTC resource
  bool whole = true;   // no resource ran past the end of the data
};

// Hands the data of each IPTC resource (id 0x0404) of an image-resource
// block (with or without its "Photoshop 3.0" head) to `take`.
template <class Take>
ResourceWalk WalkIPTCResources(const UBYTE *data, ULONG length, Take take) {
  ResourceWalk walk;
  ULONG at = 0;
  if (length >= kResourceHeadSize && std::memcmp(data, kResourceHead, kResourceHeadSize) == 0) at = kResourceHeadSize;
  // Each resource: "8BIM", id, a Pascal name padded to an even length, a
  // size and the data padded to an even length.
  while (length - at >= 12 && std::memcmp(data + at, "8BIM", 4) == 0) {
    const UWORD id = UWORD(data[at + 4] << 8 | data[at + 5]);
    // Covers the length byte and the name, rounded up to even: an empty name takes 2 bytes, a name
    // of 3 takes 4 and a name of 4 takes 6.
    const ULONG nameBytes = (ULONG(data[at + 6]) + 2) & ~1u;
    // The loop condition guarantees 12 bytes, so subtracting 6 cannot wrap. The name and the four
    // size bytes must both fit before the size is read.
    if (length - at - 6 < nameBytes + 4) {
      walk.whole = false;
      break;
    }
    at += 6 + nameBytes;
    const ULONG size = Big32(data + at);
    at += 4;
    const ULONG available = length - at < size ? length - at : size;
    if (id == kIPTCResource) {
      take(data + at, available);
      walk.found = true;
    }
    // The part that is there has already been handed on, so a cut resource still yields its
    // datasets.
    if (available < size) {
      walk.whole = false;
      break;
    }
    at += available;
    // The pad byte is not part of the size: a resource of 3 bytes is followed by one more before
    // the next "8BIM". A missing pad at the very end does not count as damage.
    if (size & 1) {
      if (at >= length) break;
      ++at;
    }
  }
  return walk;
}

}  // namespace

extern "C" {

ULONG Qv_ExtractIPTCInfo(IPTCInfo *info, const UBYTE *data, ULONG length) {
  // The result is 1 even for null arguments, so it does not tell whether a dataset was found.
  // Nothing is cleared here either: members without a dataset keep their text, and list items join
  // those already in the record.
  if (!info || !data) return 1;
  WalkDatasets(data, length, [info](UBYTE record, UBYTE dataset, const UBYTE *bytes, ULONG count) {
    if (const Field *f = FindField(record, dataset)) {
      if (f->list) AppendItem(FieldText(info, *f), f->size, bytes, count);
      else StoreText(FieldText(info, *f), f->size, bytes, count);
    }
  });
  return 1;
}

ULONG Qv_ExtractIPTCFromResources(IPTCInfo *info, const UBYTE *data, ULONG length) {
  if (!info || !data) return 0;
  const ResourceWalk walk =
      WalkIPTCResources(data, length, [info](const UBYTE *bytes, ULONG count) { Qv_ExtractIPTCInfo(info, bytes, count); });
  return walk.found ? 1 : 0;
}

ULONG Qv__IPTCDataIsWhole(const UBYTE *data, ULONG length) {
  if (!data) return 0;
  const auto skip = [](UBYTE, UBYTE, const UBYTE *, ULONG) {};
  bool datasetsWhole = true;
  const ResourceWalk walk = WalkIPTCResources(
      data, length, [&](const UBYTE *bytes, ULONG count) { datasetsWhole &= WalkDatasets(bytes, count, skip); });
  // Without an IPTC resource the bytes are taken as raw datasets and walked again from the start.
  if (!walk.found) return WalkDatasets(data, length, skip) ? 1 : 0;
  return walk.whole && datasetsWhole ? 1 : 0;
}

ULONG Qv__WriteIPTCMarkerList(Qv_DynamicMemory *buffer, ULONG dataset, const char *list, ULONG fieldSize) {
  if (!buffer || !list) return 0;
  Writer w{buffer};
  const size_t length = strnlen(list, fieldSize);
  size_t start = 0;
  while (start < length) {
    size_t end = start;
    while (end < length && list[end] != '\n') ++end;
    // The item without its CR characters.
    char item[2048];
    // Lines are split at LF and lose their CR characters, so "a", CR LF, CR LF, "b" gives two
    // datasets and the empty line none. An item stops at 2048 characters and has no terminating
    // zero, which is why its count is passed to Text.
    size_t n = 0;
    for (size_t i = start; i < end && n < sizeof item; ++i)
      if (list[i] != '\r') item[n++] = list[i];
    if (n) w.Text(2, UBYTE(dataset), item, n);
    start = end + 1;
  }
  return w.ok;
}

ULONG Qv_DynamicWriteIPTCInfo(Qv_DynamicMemory *buffer, const IPTCInfo *info) {
  if (!buffer || !info) return 0;
  Writer w{buffer};
  // The start is kept for undoing a failed write, which cuts the buffer's length back to this
  // point. The position should therefore be at the end of the buffer on entry.
  const size_t blockStart = buffer->position;
  w.ok = Qv_WriteDynamicMemory(buffer, kResourceHead, kResourceHeadSize) && Qv_WriteDynamicMemory(buffer, "8BIM", 4) &&
         Qv_WriteDynamicMemoryUWORD(buffer, kIPTCResource) && Qv_WriteDynamicMemoryUWORD(buffer, 0) &&
         Qv_WriteDynamicMemoryULONG(buffer, 0);
  // The size just written is a zero placeholder; its place is remembered because the length of the
  // datasets is known only once they are written.
  const size_t sizeAt = buffer->position - 4;
  const size_t dataStart = buffer->position;

  // Eight digits and the zero; Text sends only the digits.
  char today[9];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(today, sizeof today, "%Y%m%d", &local);

  w.Word(1, 0, 4);
  w.Field(info, 1, 5);
  w.Word(1, 20, 11);
  w.Word(1, 22, 1);
  w.Field(info, 1, 30);
  w.Text(1, 40, today, sizeof today);
  w.Field(info, 1, 50);
  w.Field(info, 1, 60);
  w.Text(1, 70, today, sizeof today);

  w.Word(2, 0, 2);
  for (UBYTE ds : {120, 5, 7, 10, 15}) w.Field(info, 2, ds);
  w.ok = w.ok && Qv__WriteIPTCMarkerList(buffer, 20, info->supplemental_categories, sizeof info->supplemental_categories);
  w.Field(info, 2, 22);
  w.ok = w.ok && Qv__WriteIPTCMarkerList(buffer, 25, info->keywords, sizeof info->keywords);
  for (UBYTE ds : {30, 35, 40, 55, 60}) w.Field(info, 2, ds);
  // The product name is written here whatever originating_program holds in the record.
  w.Text(2, 65, kProductName, sizeof kProductName);
  char version[16];
  std::snprintf(version, sizeof version, "%lu", Qv_ImageBase ? (unsigned long)Qv_ImageBase->Version : 6ul);
  w.Text(2, 70, version, sizeof version);
  for (UBYTE ds : {75, 80, 85, 90, 95, 100, 101, 103, 105, 110, 115, 116, 122}) w.Field(info, 2, ds);

  // The pad byte is counted in the stored size, so 45 bytes of datasets are announced as 46.
  // Reading such a block back, WalkDatasets steps over the extra zero.
  size_t dataSize = buffer->position - dataStart;
  if (dataSize & 1) {
    w.ok = w.ok && Qv_WriteDynamicMemoryUBYTE(buffer, 0);
    ++dataSize;
  }
  const size_t end = buffer->position;
  buffer->position = sizeAt;
  w.ok = w.ok && Qv_WriteDynamicMemoryULONG(buffer, ULONG(dataSize));
  // Back to the end, so that whatever the caller appends next follows the block instead of
  // overwriting its datasets.
  buffer->position = end;
  if (!w.ok) {
    buffer->position = buffer->length = blockStart;  // nothing half written
    return 0;
  }
  return dataSize > kMinimumData;
}

ULONG Qv_WriteIPTCInfoToFile(const char *fileName, const IPTCInfo *info) {
  if (!fileName || !info) return 0;
  Qv_DynamicMemory *block = Qv_InitDynamicMemory(QvDYNMEM_BigEndian);
  if (!block) return 0;
  ULONG written = 0;
  char replacement[4096];
  if (Qv_DynamicWriteIPTCInfo(block, info) && QVIO_MakeReplacementName(fileName, replacement, sizeof replacement)) {
    FILE *file = std::fopen(replacement, "wb");
    bool ok = file && std::fwrite(block->data, 1, block->length, file) == block->length;
    // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed
    // write. The outcome, good or bad, is passed to QVIO_CommitReplacement, also when the file
    // could not be opened.
    if (file && std::fclose(file) != 0) ok = false;
    written = QVIO_CommitReplacement(replacement, fileName, ok);
  }
  Qv_CleanupDynamicMemory(block);
  return written;
}

}  // extern "C"
