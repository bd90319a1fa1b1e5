// The C-source scanner, identifiers from file names and replacement files of
// the text formats (qvio/textformat.h).
#include "qvio/textformat.h"

#include <cctype>
#include <cstring>

#include "qvio/qvio.h"

namespace qvio::text {

namespace {

bool Blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The comment scanner's states.
enum { kOutside, kSlash, kInside, kStar };

// One step of the scanner: the next state, or -1 when c ends the scan (it is
// significant and stays unread).
int Step(int state, int c) {
  if (Blank(c)) return state;
  switch (state) {
    case kOutside: return c == '/' ? kSlash : -1;
    case kSlash: return c == '*' ? kInside : -1;  // a lone '/' is dropped
    case kInside: return c == '*' ? kStar : kInside;
    default: return c == '/' ? kOutside : c == '*' ? kStar : kInside;
  }
}

bool LineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

bool SkipBlanksAndComments(std::FILE *stream) {
  int state = kOutside;
  for (;;) {
    const int c = std::fgetc(stream);
    // A byte of 0xFF ends the scan just as the end of the stream does.
    if (c == EOF || c == 0xFF) return false;
    state = Step(state, c);
    if (state < 0) {
      // Only the ending character goes back, which stays within the single pushback ungetc
      // guarantees.
      std::ungetc(c, stream);
      return true;
    }
  }
}

bool SkipBlanksAndComments(const char **text) {
  int state = kOutside;
  for (const char *p = *text;; ++p) {
    if (*p == 0) {
      *text = p;
      // True here can leave the pointer on the terminating zero; NextLine still answers false
      // then, because ReadLine refuses empty text.
      return state == kOutside || state == kSlash;
    }
    state = Step(state, UBYTE(*p));
    if (state < 0) {
      *text = p;
      return true;
    }
  }
}

bool ReadLine(char *buffer, size_t size, std::FILE *stream) {
  // With size 1, fgets could report success without consuming anything, and a reading loop would
  // never advance.
  return size > 1 && std::fgets(buffer, int(size), stream) != nullptr;
}

bool NextLine(char *buffer, size_t size, std::FILE *stream) {
  return SkipBlanksAndComments(stream) && ReadLine(buffer, size, stream);
}

bool ReadLine(std::string *line, std::FILE *stream) {
  line->clear();
  for (int c; (c = std::fgetc(stream)) != EOF;) {
    line->push_back(char(c));
    if (c == '\n') break;
  }
  // A blank line still holds its line feed, so empty means the stream had ended; a last line
  // without a line feed counts as read.
  return !line->empty();
}

bool NextLine(std::string *line, std::FILE *stream) {
  return SkipBlanksAndComments(stream) && ReadLine(line, stream);
}

bool ReadLine(char *buffer, size_t size, const char **text) {
  const char *p = *text;
  if (!*p || size < 2) return false;
  size_t n = 0;
  while (*p && !LineEnd(*p) && n + 1 < size) buffer[n++] = *p++;
  // "ab\r\n\ncd" fills the buffer with "ab\r\n\n" and leaves the pointer on the second '\n'.
  // NextLine gets past it by skipping blanks, while ReadLine alone would return that '\n' again.
  // When the buffer fills before the run, the pointer stays on the first character not copied.
  bool run = false;
  while (*p && LineEnd(*p) && n + 1 < size) {
    buffer[n++] = *p++;
    run = true;
  }
  buffer[n] = 0;
  *text = run ? p - 1 : p;
  return true;
}

bool NextLine(char *buffer, size_t size, const char **text) {
  return SkipBlanksAndComments(text) && ReadLine(buffer, size, text);
}

std::string BaseName(const char *path) {
  std::string name = path ? path : "";
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  // Cuts at the first dot, so "my-pic.v2.xbm" becomes "my-pic" and then "my_pic", while ".xbm"
  // leaves nothing and gives "image".
  name = name.substr(0, name.find('.')).substr(0, 511);
  for (char &c : name) {
    if (!std::isalnum(UBYTE(c)) && c != '_') c = '_';
  }
  if (name.empty()) return "image";
  // Added after the cut to 511, so the result can reach 512 characters.
  if (std::isdigit(UBYTE(name[0]))) name = "_" + name;  // a C name starts with no digit
  return name;
}

}  // namespace qvio::text
