// Layout and byte step of language catalog files (see Qv/CatalogFormat.h).
// This file is built twice: into the program for the reader and into the
// build's catalog writer, so it uses nothing but the standard library.
#include "Qv/CatalogFormat.h"

#include <cctype>
#include <cstdint>
#include <limits>

namespace {

// Encoding XORs with the mask, rotates left and adds the addend; decoding undoes these in reverse
// order. A file written with one set of values is unreadable with another, so the reader and the
// catalog writer must be built with the same ones.
constexpr UBYTE kXorMask = 0x5C;
constexpr UBYTE kAddend = 0x2B;
constexpr unsigned kRotation = 3;
constexpr UBYTE kCarriageReturn = '\r';
constexpr UBYTE kBlank = ' ';

// The shifts work on a promoted int, so the cast back to UBYTE drops the bits that were carried
// round: 0x1D by 3 gives 0xE8.
UBYTE RotateLeft(UBYTE value, unsigned count) {
  return static_cast<UBYTE>((value << count) | (value >> (8 - count)));
}

UBYTE RotateRight(UBYTE value, unsigned count) {
  return static_cast<UBYTE>((value >> count) | (value << (8 - count)));
}

// Low byte first whatever the host's byte order, as the reader's ReadU16 expects.
void PutU16(std::vector<UBYTE> &out, UWORD value) {
  out.push_back(static_cast<UBYTE>(value & 0xFF));
  out.push_back(static_cast<UBYTE>(value >> 8));
}

void PutU32(std::vector<UBYTE> &out, ULONG value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<UBYTE>((value >> shift) & 0xFF));
}

// Overwrites four bytes that must already exist in out; it never grows the vector.
void PutU32At(std::vector<UBYTE> &out, size_t at, ULONG value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<UBYTE>((value >> (8 * i)) & 0xFF);
}

// Always returns false, so a caller can report and leave in one statement; error may be null.
bool Fail(std::string *error, const std::string &reason) {
  if (error) *error = reason;
  return false;
}

bool FailAt(std::string *error, size_t line, const std::string &reason) {
  return Fail(error, "line " + std::to_string(line) + ": " + reason);
}

// The text after the tab with its escapes resolved; false on a bad escape.
bool Unescape(const std::string &raw, std::string &text, std::string &reason) {
  text.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      text += raw[i];
      continue;
    }
    if (i + 1 == raw.size()) {
      reason = "backslash at the end of the line";
      return false;
    }
    // Stepping past the escaped character keeps it from being read again: two backslashes and an n
    // give a backslash and an n, not a line feed.
    char next = raw[++i];
    if (next == 't') {
      text += '\t';
    } else if (next == 'n') {
      text += '\n';
    } else if (next == '\\') {
      text += '\\';
    } else {
      reason = std::string("unknown escape \\") + next;
      return false;
    }
  }
  return true;
}

}  // namespace

UBYTE Qv_CatalogDecodeByte(UBYTE stored) {
  return static_cast<UBYTE>(RotateRight(static_cast<UBYTE>(stored - kAddend), kRotation) ^ kXorMask);
}

// The addition wraps at 256, which decoding's subtraction undoes. Plain 0x41 becomes 0x1D after
// the XOR, 0xE8 after the rotation and 0x13 after the addition.
UBYTE Qv_CatalogEncodeByte(UBYTE plain) {
  return static_cast<UBYTE>(RotateLeft(static_cast<UBYTE>(plain ^ kXorMask), kRotation) + kAddend);
}

// Works in place and sums the plain bytes after the carriage return swap, just as Qv_CatalogEncode
// does, so both sides get the same checksum.
UWORD Qv_CatalogDecode(UBYTE *bytes, size_t length) {
  ULONG sum = 0;
  for (size_t i = 0; i < length; ++i) {
    UBYTE plain = Qv_CatalogDecodeByte(bytes[i]);
    if (plain == kCarriageReturn) plain = kBlank;
    bytes[i] = plain;
    sum += plain;
  }
  return static_cast<UWORD>(sum & 0xFFFF);
}

UWORD Qv_CatalogEncode(UBYTE *bytes, size_t length) {
  ULONG sum = 0;
  for (size_t i = 0; i < length; ++i) {
    UBYTE plain = bytes[i] == kCarriageReturn ? kBlank : bytes[i];
    sum += plain;
    bytes[i] = Qv_CatalogEncodeByte(plain);
  }
  return static_cast<UWORD>(sum & 0xFFFF);
}

// The two names are stored without lengths. The reader skips as many bytes as the opened file's
// name has, so baseName must be as long as that name, extension included. A failure part way can
// leave out partly filled.
bool Qv_BuildCatalogFile(const char *baseName, const char *identifier, const Qv_CatalogContents &contents,
                         std::vector<UBYTE> &out, std::string *error) {
  out.clear();
  if (!baseName) return Fail(error, "no base name");
  if (!identifier) identifier = "";
  const size_t stringCount = contents.strings.size();
  const size_t blockCount = contents.blocks.size();
  // Both counts are cast to 16 bits below, where a larger count would lose its high bits.
  if (stringCount > QvCATALOG_MAX_ENTRIES) return Fail(error, "too many strings");
  if (blockCount > QvCATALOG_MAX_ENTRIES) return Fail(error, "too many blocks");

  // The string area: every string and its terminator, then encoded.
  std::vector<UBYTE> area;
  std::vector<uint64_t> stringOffsets;
  for (const std::string &text : contents.strings) {
    // The reader hands out plain C strings, so an inner zero would cut the text short.
    if (text.find('\0') != std::string::npos) return Fail(error, "a string holds a zero byte");
    // Taken before the text is appended: "ab" and "c" get offsets 0 and 3 in an area of 5 bytes.
    stringOffsets.push_back(area.size());
    area.insert(area.end(), text.begin(), text.end());
    area.push_back(0);
  }
  if (area.size() > std::numeric_limits<ULONG>::max()) return Fail(error, "string area too large");
  ULONG sum = Qv_CatalogEncode(area.data(), area.size());

  out.insert(out.end(), baseName, baseName + std::char_traits<char>::length(baseName));
  out.insert(out.end(), identifier, identifier + std::char_traits<char>::length(identifier));
  const size_t checksumAt = out.size();
  // Holds the checksum's place until the blocks have been summed too.
  PutU16(out, 0);
  PutU16(out, static_cast<UWORD>(stringCount));
  PutU16(out, static_cast<UWORD>(blockCount));
  PutU32(out, static_cast<ULONG>(area.size()));
  for (uint64_t offset : stringOffsets) PutU32(out, static_cast<ULONG>(offset));

  // Block offsets are file offsets: the blocks follow the string area.
  const size_t blockTableAt = out.size();
  // One entry more than there are blocks, because a block's length is the next offset minus its
  // own. Two blocks take 12 bytes here.
  if (blockCount > 0) out.resize(out.size() + 4 * (blockCount + 1));
  out.insert(out.end(), area.begin(), area.end());
  for (size_t i = 0; i < blockCount; ++i) {
    if (out.size() > std::numeric_limits<ULONG>::max()) return Fail(error, "file too large");
    PutU32At(out, blockTableAt + 4 * i, static_cast<ULONG>(out.size()));
    // Encoding works in place and contents is const, so a copy is encoded.
    std::vector<UBYTE> block = contents.blocks[i];
    sum += Qv_CatalogEncode(block.data(), block.size());
    out.insert(out.end(), block.begin(), block.end());
  }
  if (blockCount > 0) {
    if (out.size() > std::numeric_limits<ULONG>::max()) return Fail(error, "file too large");
    // The closing entry marks the end of the last block, which is also the end of the file.
    PutU32At(out, blockTableAt + 4 * blockCount, static_cast<ULONG>(out.size()));
  }
  out[checksumAt] = static_cast<UBYTE>(sum & 0xFF);
  out[checksumAt + 1] = static_cast<UBYTE>((sum >> 8) & 0xFF);
  return true;
}

// Entries may come in any order, and numbers left out below the highest become empty strings.
// After a failure the vectors keep what was read before the bad line.
bool Qv_ParseCatalogSource(const std::string &text, std::vector<std::string> &strings, std::string *error,
                           std::vector<std::string> *names) {
  strings.clear();
  if (names) names->clear();
  // Kept apart from strings because an entry given with empty text must still count as given.
  std::vector<bool> named;
  size_t lineNumber = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    // Accepts sources with CR LF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();

    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    if (first != 0) return FailAt(error, lineNumber, "an entry starts with its number");

    size_t digits = 0;
    uint64_t number = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') {
      number = number * 10 + static_cast<uint64_t>(line[digits] - '0');
      // Tested at each digit, so number cannot overflow and the resize below stays bounded.
      if (number >= QvCATALOG_MAX_ENTRIES) return FailAt(error, lineNumber, "entry number too large");
      ++digits;
    }
    if (digits == 0) return FailAt(error, lineNumber, "an entry starts with its number");
    // An entry's own name: one blank after the number, a letter, then
    // letters and digits up to the tab.
    size_t end_of_name = digits;
    if (digits < line.size() && line[digits] == ' ') {
      end_of_name = digits + 1;
      while (end_of_name < line.size() && std::isalnum(static_cast<unsigned char>(line[end_of_name])))
        ++end_of_name;
      // The loop above also accepts digits, so an empty name and a leading digit are refused here.
      if (end_of_name == digits + 1 || !std::isalpha(static_cast<unsigned char>(line[digits + 1])))
        return FailAt(error, lineNumber, "a name after the number starts with a letter");
    }
    // A bare number ending the line is an empty entry, but a name must be followed by a tab: "12"
    // passes, "12 Foo" fails.
    if (end_of_name < line.size() ? line[end_of_name] != '\t' : end_of_name > digits)
      return FailAt(error, lineNumber, "a tab follows the number (and the name)");

    std::string entry;
    std::string reason;
    if (end_of_name < line.size() && !Unescape(line.substr(end_of_name + 1), entry, reason))
      return FailAt(error, lineNumber, reason);
    // The vectors grow together, so number is a valid index into each of them below.
    if (number >= strings.size()) {
      strings.resize(number + 1);
      named.resize(number + 1, false);
      if (names) names->resize(number + 1);
    }
    if (named[number]) return FailAt(error, lineNumber, "entry " + std::to_string(number) + " given twice");
    named[number] = true;
    strings[number] = entry;
    // For "12 Foo" and a tab, digits is 2 and end_of_name 6, so three characters are taken from
    // position 3.
    if (names && end_of_name > digits) (*names)[number] = line.substr(digits + 1, end_of_name - digits - 1);
  }
  return true;
}
