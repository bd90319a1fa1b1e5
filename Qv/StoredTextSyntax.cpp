// The lexical layer of stored-object text (see StoredTextSyntax.h).
//
// Numbers are converted with std::from_chars / std::to_chars so that a text
// written under one locale reads the same under any other (a locale with a
// decimal comma would otherwise break every float and, worse, add a field).
#include "Qv/StoredTextSyntax.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace qv::storedtext {

// Reads at r and writes at w in the same buffer. No step writes more characters than it reads, so
// w never passes r and unread text is not overwritten.
StripResult Strip(char *text, size_t size) {
  StripResult result;
  size_t r = 0;
  size_t w = 0;
  bool inQuote = false;
  auto at = [&](size_t i) -> char { return i < size ? text[i] : '\0'; };

  while (r < size && text[r] != '\0') {
    char c = text[r];
    char next = at(r + 1);

    // Tested before backslash-n, or the second backslash of a pair followed by n would be taken
    // for the start of a line feed.
    if (inQuote && c == '\\' && next == '\\') {
      // An escaped backslash stays a pair, so that "\\n" is not a line end.
      text[w++] = c;
      text[w++] = next;
      r += 2;
      continue;
    }
    // Applies inside quotes too: the line feed made there is not a separator to SplitFields, and
    // UnquoteInPlace therefore has no case for n.
    if (c == '\\' && next == 'n') {
      text[w++] = '\n';
      r += 2;
      continue;
    }
    // Stops at the line feed without taking it, so the feed is still copied and ends the field. A
    // written backslash-n does not end the comment.
    if (!inQuote && c == '/' && next == '/') {
      while (r < size && text[r] != '\0' && text[r] != '\n') r++;
      continue;
    }
    if (!inQuote && c == '/' && next == '*') {
      int depth = 1;
      r += 2;
      while (r < size && text[r] != '\0') {
        if (text[r] == '/' && at(r + 1) == '*') {
          depth++;
          r += 2;
        } else if (text[r] == '*' && at(r + 1) == '/') {
          depth--;
          r += 2;
          if (depth == 0) break;
        } else {
          r++;
        }
      }
      if (depth > 0 && result.error == SyntaxError::None) result.error = SyntaxError::UnterminatedComment;
      continue;
    }
    // A doubled quote toggles twice and so leaves the state as it was; SplitFields relies on the
    // same.
    if (c == '"') inQuote = !inQuote;
    // Holds inside quotes as well, which is why QuoteValue writes TABs and carriage returns as
    // escapes.
    if (c == '\r' || c == '\t' || (c == ' ' && next == '\t')) {
      r++;
      continue;
    }
    text[w++] = c;
    r++;
  }
  text[w] = '\0';
  result.length = w;
  if (inQuote && result.error == SyntaxError::None) result.error = SyntaxError::UnterminatedQuote;
  return result;
}

// The fields point into the text, so the buffer must outlive them. "a,5,\nb" gives "a", "5", ""
// and "b"; an empty text gives one empty field.
std::vector<char *> SplitFields(char *text, size_t length, SyntaxError *error) {
  std::vector<char *> fields;
  fields.push_back(text);
  bool inQuote = false;
  for (size_t i = 0; i < length; i++) {
    char c = text[i];
    if (c == '"') {
      inQuote = !inQuote;
    } else if (!inQuote && (c == ',' || c == '\n')) {
      text[i] = '\0';
      fields.push_back(text + i + 1);
    }
  }
  if (error) *error = inQuote ? SyntaxError::UnterminatedQuote : SyntaxError::None;
  return fields;
}

bool NeedsQuoting(std::string_view value) {
  // The reader compares the field after a name with a bare "{"; with quotes around it the
  // comparison fails and it stays a value.
  if (value == "{") return true;  // would read as the opening line of a block
  if (value.find_first_of(",\n\r\t\"\\") != std::string_view::npos) return true;
  return value.find("//") != std::string_view::npos || value.find("/*") != std::string_view::npos;
}

// A backslash followed by the letter n becomes two backslashes and n: Strip keeps the pair and
// UnquoteInPlace reduces it to one, so no line feed appears.
std::string QuoteValue(std::string_view value) {
  if (!NeedsQuoting(value)) return std::string(value);
  std::string out;
  out.reserve(value.size() + 8);
  out += '"';
  for (char c : value) {
    switch (c) {
      case '"': out += "\"\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c; break;
    }
  }
  out += '"';
  return out;
}

char *UnquoteInPlace(char *field) {
  if (field == nullptr || field[0] != '"') return field;
  size_t length = std::strlen(field);
  // A lone quote has length 1 and is not counted as its own closing quote; the result is an empty
  // string.
  size_t end = (length >= 2 && field[length - 1] == '"') ? length - 1 : length;
  size_t w = 0;
  for (size_t r = 1; r < end; r++) {
    char c = field[r];
    // Looks no further than the content, so its last character is never paired with the closing
    // quote.
    char next = r + 1 < end ? field[r + 1] : '\0';
    if (c == '"' && next == '"') {
      field[w++] = '"';
      r++;
    } else if (c == '\\' && next == '\\') {
      field[w++] = '\\';
      r++;
    } else if (c == '\\' && next == 't') {
      field[w++] = '\t';
      r++;
    } else if (c == '\\' && next == 'r') {
      field[w++] = '\r';
      r++;
    } else {
      field[w++] = c;
    }
  }
  field[w] = '\0';
  return field;
}

namespace {

const char *SkipBlanks(const char *p) {
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') p++;
  return p;
}

IPTR SignExtend(LONG value) { return static_cast<IPTR>(static_cast<SIPTR>(value)); }

}  // namespace

IPTR ParseDecimalWord(const char *field) {
  if (field == nullptr) return 0;
  const char *p = SkipBlanks(field);
  bool negative = false;
  // The sign is taken by hand because from_chars accepts no plus, and no minus for an unsigned
  // target.
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    p++;
  }
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  } else if (p[0] == '0') {
    // The zero is not skipped, so a plain "0" still has a digit to parse; "010" gives 8.
    base = 8;
  }
  unsigned long long magnitude = 0;
  auto [end, ec] = std::from_chars(p, p + std::strlen(p), magnitude, base);
  if (end == p) return 0;
  constexpr unsigned long long kUnsignedMax = 0xFFFFFFFFull;
  // On overflow from_chars leaves magnitude at 0; the largest value sends it into the clamps
  // below.
  if (ec == std::errc::result_out_of_range) magnitude = std::numeric_limits<unsigned long long>::max();
  if (negative) {
    // Down to -2^31; anything beyond is clamped there.
    if (magnitude >= 0x80000000ull) return SignExtend(std::numeric_limits<LONG>::min());
    return SignExtend(-static_cast<LONG>(magnitude));
  }
  // Up to 2^32 - 1: values above the signed range are the same 32 bits
  // (colours such as 0xFFB6AA or 0xFFFFFFFF); beyond that, clamped.
  if (magnitude > kUnsignedMax) return SignExtend(std::numeric_limits<LONG>::max());
  // "4294967295" becomes -1, while "4294967296" was already clamped to 2147483647.
  return SignExtend(static_cast<LONG>(static_cast<ULONG>(magnitude)));
}

// A minus sign does not parse here and gives 0. Unlike ParseDecimalWord, the result is not
// sign-extended: "ffffffff" stays 0xFFFFFFFF.
IPTR ParseHexWord(const char *field) {
  if (field == nullptr) return 0;
  const char *p = SkipBlanks(field);
  if (*p == '+') p++;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  unsigned long long value = 0;
  auto [end, ec] = std::from_chars(p, p + std::strlen(p), value, 16);
  if (end == p) return 0;
  if (ec == std::errc::result_out_of_range || value > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  return static_cast<IPTR>(value);
}

IPTR ParseFloatWord(const char *field) {
  if (field == nullptr) return 0;
  const char *p = SkipBlanks(field);
  if (*p == '+') p++;
  float value = 0.0f;
  auto [end, ec] = std::from_chars(p, p + std::strlen(p), value, std::chars_format::general);
  if (end == p) return Qv_FloatToULONG(0.0f);
  if (ec == std::errc::result_out_of_range) {
    // from_chars leaves the value untouched; give what strtof would.
    bool negative = *p == '-';
    // A double reaches further than a float: "1e39" is at least 1 and becomes infinity, "1e-50" is
    // below 1 and becomes zero.
    double magnitude = std::strtod(p, nullptr);
    value = std::fabs(magnitude) >= 1.0 ? (negative ? -HUGE_VALF : HUGE_VALF) : (negative ? -0.0f : 0.0f);
  }
  return Qv_FloatToULONG(value);
}

std::string FormatDecimal(IPTR word) {
  // The longest result, "-2147483648", has 11 characters, so the conversion cannot run out of
  // room.
  char buffer[16];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, Qv_WordToLONG(word));
  return std::string(buffer, result.ptr);
}

std::string FormatHex(IPTR word) {
  char buffer[16];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, Qv_Low32(word), 16);
  return std::string(buffer, result.ptr);
}

// Tries six decimals and reads them back: 0.5 passes as "0.500000", but 1e-7 gives "0.000000",
// fails, and is written in the shortest form that restores it.
std::string FormatFloat(IPTR bits) {
  float value = Qv_ULONGToFloat(bits);
  char buffer[64];
  auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (fixed.ec == std::errc()) {
    float back = 0.0f;
    auto parsed = std::from_chars(buffer, fixed.ptr, back, std::chars_format::general);
    // Compares bits, not values, so that a negative zero keeps its sign and a NaN can match.
    if (parsed.ec == std::errc() && Qv_FloatToULONG(back) == Qv_Low32(bits)) {
      return std::string(buffer, fixed.ptr);
    }
  }
  if (std::isnan(value)) return "nan";
  auto shortest = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, shortest.ptr);
}

// OpenBlock makes no object for a name refused here. The explicit ranges do not depend on the
// locale, and a leading digit is allowed.
bool IsPlainIdentifier(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace qv::storedtext
