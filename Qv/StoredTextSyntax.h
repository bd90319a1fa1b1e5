// The lexical layer of stored-object text: the comment stripper, the field
// splitter, value quoting and the number formats. Nothing here knows about
// objects; the reader and the writer (Qv/StoredText*.cpp) build on it.
//
// A text is a sequence of fields separated by commas and line ends. Values
// are normally written raw. A text value that would not read back the same
// when written raw (it holds a comma, a line end, a TAB, a double quote, a
// backslash, "//" or "/*", or it is exactly "{") is written in double quotes:
// inside the quotes commas and line ends do not separate fields, comments are
// not recognised, and the escapes  ""  \\  \n  \t  \r  stand for a double
// quote, a backslash, a line feed, a TAB and a carriage return. Texts in the
// plain form (no quotes) read exactly as they always did.
#pragma once

#include "host/exec/types.h"

#include <string>
#include <string_view>
#include <vector>

namespace qv::storedtext {

// Why a text could not be read. The reader stops at the first one.
enum class SyntaxError {
  None = 0,
  UnterminatedComment,  // a "/*" without its "*/" (the text was cut short)
  UnterminatedQuote,    // a double quote without its partner
};

struct StripResult {
  size_t length = 0;  // kept characters; text[length] is the ending zero
  SyntaxError error = SyntaxError::None;
};

// Strips the text in place, copying kept characters to the front and ending
// them with a zero byte: backslash-n becomes a line feed, "//" comments run
// to the line end, "/*" comments nest, carriage returns and TABs are dropped
// and so is a blank directly before a TAB. Inside double quotes comments are
// not recognised and a backslash pair other than backslash-n is kept whole.
// `size` is the number of characters to look at (the text ends earlier at a
// zero byte); the buffer must hold size + 1 bytes.
StripResult Strip(char *text, size_t size);

// Splits stripped text in place: outside double quotes every comma and line
// feed becomes a zero byte. Returns the start of every field in order, empty
// fields included. An unterminated quote is reported through `error`.
std::vector<char *> SplitFields(char *text, size_t length, SyntaxError *error);

// True when a text value must be quoted to read back the same.
bool NeedsQuoting(std::string_view value);

// The value as written: raw when it reads back the same, else quoted.
std::string QuoteValue(std::string_view value);

// Removes the enclosing quotes of a field that begins with a double quote
// (the first character and the last one, when it is a quote) and decodes the
// escapes, in place. A field without a leading quote is left alone. Returns
// the field.
char *UnquoteInPlace(char *field);

// "%ld" values: base 0 (decimal, "0x" hexadecimal, leading 0 octal), a sign
// allowed. The result is the 32-bit value sign-extended; text beyond the
// 32-bit range (signed or unsigned) is clamped; text that does not parse is 0.
IPTR ParseDecimalWord(const char *field);

// "%lx" values: base 16, with or without "0x"; zero-extended; clamped to
// 0xFFFFFFFF; 0 when it does not parse.
IPTR ParseHexWord(const char *field);

// "%f" values: decimal floating-point text, returned as the float's bits;
// 0.0 when it does not parse.
IPTR ParseFloatWord(const char *field);

// Formats for the writer.
std::string FormatDecimal(IPTR word);  // the low 32 bits as a signed number
std::string FormatHex(IPTR word);      // lower-case hexadecimal, no prefix
// Six decimals, as the format has always been written; a float that six
// decimals would not carry exactly (very small, very large or finely
// fractioned values) is written with nine significant digits instead, which
// every reader of decimal floating-point text reads back to the same bits.
std::string FormatFloat(IPTR bits);

// True for a plain identifier ([A-Za-z0-9_]+), the only class names the
// reader accepts from a text.
bool IsPlainIdentifier(std::string_view name);

}  // namespace qv::storedtext
