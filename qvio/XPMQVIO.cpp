// XPMQVIO (record id 7005, superclass RootQVIO): X pixmaps in the C-source
// forms XPM 3 ("/* XPM */" and a string array) and XPM 1 (#define lines and
// two string arrays); saves XPM 3. Capabilities 15; class flags 3 (a file
// format that opens its own files); extension "xpm".
//
// | id   | name             | answer                                                  |
// |------|------------------|---------------------------------------------------------|
// | 7051 | Qv_QVIOIdentify  | 1 with the size, depth 24, the RGB type; 8 if not       |
// | 7061 | Qv_QVIOLoad      | 1, 2, 8 the pixmap cannot be decoded, 9, 10             |
// | 7071 | Qv_QVIOSave      | 1, 2, 4 not written, 12 depth not 24, 9, 10              |
//
// Colours: the colour of a line is the one given under its highest-ranked
// key (s 1, m 2, g4 3, g 4, c 5; s alone defines none). Colour names are the
// X11 ones (qvio/xcolours.cpp); "None" loads as grey 127. Saving reduces the
// picture to at most 256 colours (qvio/quickquant.h) and names each with one
// character of a 64-letter alphabet, or two when more than 64 are used.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "qvio/classes.h"
#include "qvio/classutil.h"
#include "qvio/quickquant.h"
#include "qvio/formatsupport.h"
#include "qvio/textformat.h"
#include "qvio/xcolours.h"

namespace {

constexpr ULONG kXPMClassID = 7005;
// Codes of up to eight characters a pixel are accepted. Size::Valid applies the limit before the
// value is used to size a table or cut a code out of a line.
constexpr ULONG kMaxCharsPerPixel = 8;
// These are 64 characters, with neither a quote nor a backslash among them, so a code can stand
// inside a C string without escaping. WriteSymbol divides by 64, so the length and that number
// must change together.
constexpr char kAlphabet[] = ".#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

struct Size {
  long width = 0, height = 0, colours = 0, cpp = 0;
  // A field that was not given stays 0, so a head that leaves out one of the four values is
  // refused here. The readers size the colour table and cut codes out of lines only after this has
  // passed.
  bool Valid() const {
    return width > 0 && height > 0 && colours > 0 && cpp > 0 && cpp <= long(kMaxCharsPerPixel);
  }
};

bool StartsWith(const char *s, const char *prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }
bool Declaration(const char *line) { return StartsWith(line, "static char") || StartsWith(line, "static const char"); }

bool XPM3Mark(const char *line) {
  char word[64];
  return std::sscanf(line, "/* %63s */", word) == 1 && StartsWith(word, "XPM");
}

bool ParseValues(const char *line, Size *size) {
  // The quote must be the first character of the line. %ld skips blanks and tabs, so the widely
  // spaced line that Write produces is read as well, and values after the fourth are ignored.
  return std::sscanf(line, "\"%ld %ld %ld %ld", &size->width, &size->height, &size->colours, &size->cpp) == 4;
}

// An XPM 1 "#define <name>_<key> <value>" line.
void ParseDefine(const char *line, Size *size, long *format) {
  char name[256];
  long value;
  if (std::sscanf(line, "#define %255s %ld", name, &value) != 2) return;
  // The key is what follows the last underscore: "icon_width" gives "width", and
  // "icon_chars_per_pixel" gives "pixel", which is why that word stands for the characters per
  // pixel below. A name without an underscore is the key itself.
  const char *key = std::strrchr(name, '_');
  key = key ? key + 1 : name;
  if (!std::strcmp(key, "format")) *format = value;
  else if (!std::strcmp(key, "width")) size->width = value;
  else if (!std::strcmp(key, "height")) size->height = value;
  else if (!std::strcmp(key, "ncolors")) size->colours = value;
  else if (!std::strcmp(key, "pixel")) size->cpp = value;
}

// ---- colour specifications -------------------------------------------------

struct RGB {
  UBYTE r = 0, g = 0, b = 0;
};

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A group of 1 to 4 hexadecimal digits scaled to 0..255 (a longer group,
// checked for digits, gives 0: its value is not summed, it would overflow).
bool ScaledHex(const char *digits, size_t count, UBYTE *out) {
  long value = 0;
  for (size_t i = 0; i < count; ++i) {
    if (Hex(digits[i]) < 0) return false;
    if (count <= 4) value = value * 16 + Hex(digits[i]);
  }
  // Dividing by the highest value of the group length makes a group of f digits give 255 at each
  // length from 1 to 4. One digit 8 gives 8 * 255 / 15 = 136, and 800 gives 2048 * 255 / 4095 =
  // 127. An empty group passes the loop and gives 0.
  static const long kTop[5] = {1, 15, 255, 4095, 65535};
  *out = count >= 1 && count <= 4 ? UBYTE(value * 255 / kTop[count]) : 0;
  return true;
}

bool ParseUnitTriple(const char *text, const char *format, RGB *out) {
  float v[3];
  if (std::sscanf(text, format, &v[0], &v[1], &v[2]) != 3) return false;
  UBYTE *c[3] = {&out->r, &out->g, &out->b};
  for (int i = 0; i < 3; ++i) {
    // The range test is written as a negation so that NaN, for which both comparisons are false,
    // is refused too. The product is cut, not rounded, so 0.5 becomes 127.
    if (!(v[i] >= 0.0f && v[i] <= 1.0f)) return false;
    *c[i] = UBYTE(v[i] * 255.0f);
  }
  return true;
}

bool ParseName(const std::string &spec, RGB *out) {
  std::string key;
  // Blanks are dropped and letters made small, so "Navy Blue" is looked up as "navyblue". The
  // names in the table must be stored in that form to be found.
  for (char c : spec)
    if (c != ' ' && c != '\t') key += char(std::tolower(UBYTE(c)));
  // This is a binary search over the half-open range lo to hi. It needs the table in ascending
  // strcmp order of its names; an entry out of order can make names that are present go unfound.
  size_t lo = 0, hi = qvio::xpm::kNamedColourCount;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    const int order = std::strcmp(qvio::xpm::kNamedColours[mid].name, key.c_str());
    if (order == 0) {
      const auto &n = qvio::xpm::kNamedColours[mid];
      *out = {n.red, n.green, n.blue};
      return true;
    }
    if (order < 0) lo = mid + 1;
    else hi = mid;
  }
  return false;
}

// The prefixed and numeric forms are recognised by their first characters, and what is left is
// looked up as a name. A refusal can come after one or two channels were written, so a caller must
// not use out when the answer is false.
bool ParseColour(const std::string &spec, RGB *out) {
  const char *s = spec.c_str();
  if (StartsWith(s, "none") || StartsWith(s, "None")) {
    *out = {127, 127, 127};
    return true;
  }
  if (StartsWith(s, "rgb:")) {
    UBYTE *c[3] = {&out->r, &out->g, &out->b};
    const char *p = s + 4;
    for (int i = 0; i < 3; ++i) {
      const size_t n = std::strcspn(p, "/");
      // The first two groups must each be followed by a slash. Each group is scaled by its own
      // length, so "rgb:ff/80/0" gives 255, 128 and 0.
      if (i < 2 && p[n] != '/') return false;
      if (!ScaledHex(p, n, c[i])) return false;
      p += n + (p[n] == '/' ? 1 : 0);
    }
    return true;
  }
  if (StartsWith(s, "rgbi:")) return ParseUnitTriple(s, "rgbi:%f/%f/%f", out);
  if (s[0] == '#') {
    const size_t n = std::strlen(s + 1);
    // The digits must split evenly into three groups of 1 to 4. "#f80" has one digit a channel and
    // gives 255, 136 and 0.
    if (n != 3 && n != 6 && n != 9 && n != 12) return false;
    const size_t d = n / 3;
    return ScaledHex(s + 1, d, &out->r) && ScaledHex(s + 1 + d, d, &out->g) && ScaledHex(s + 1 + 2 * d, d, &out->b);
  }
  // Three bare fractions are accepted as well: "0.5,0,1" gives 127, 0 and 255.
  if (std::isdigit(UBYTE(s[0])) || s[0] == '.') return ParseUnitTriple(s, "%f,%f,%f", out);
  return ParseName(spec, out);
}

// ---- the reader ------------------------------------------------------------

// The colour table: indexed by the code itself for one or two characters a
// pixel, a map of the codes for more.
struct ColourTable {
  ULONG cpp = 1;
  std::vector<RGB> direct;
  std::unordered_map<std::string, RGB> named;
  void Init(ULONG charsPerPixel) {
    cpp = charsPerPixel;
    // One character needs 256 entries and two need 65536, all starting as black. Three would
    // already need 16777216, so longer codes go to the map.
    if (cpp <= 2) direct.assign(cpp == 1 ? 256 : 65536, RGB{});
  }
  static ULONG Code(const char *c, ULONG n) {
    ULONG code = 0;
    // The first character is the most significant: "ab" gives 97 * 256 + 98 = 24930. The cast to
    // UBYTE keeps characters above 127 from becoming negative indices.
    for (ULONG i = 0; i < n; ++i) code = code * 256 + UBYTE(c[i]);
    return code;
  }
  void Define(const char *code, RGB colour) {
    if (cpp <= 2) direct[Code(code, cpp)] = colour;
    else named[std::string(code, cpp)] = colour;
  }
  // A code that no colour line defined gives black from the direct table but is refused from the
  // map. The caller must make sure that cpp characters can be read at code.
  bool Find(const char *code, RGB *out) const {
    if (cpp <= 2) {
      *out = direct[Code(code, cpp)];
      return true;
    }
    const auto at = named.find(std::string(code, cpp));
    if (at == named.end()) return false;
    *out = at->second;
    return true;
  }
};

int KeyRank(const std::string &word) {
  if (word == "s") return 1;
  if (word == "m") return 2;
  if (word == "g4") return 3;
  if (word == "g") return 4;
  if (word == "c") return 5;
  return 0;
}

// The colour of an XPM 3 colour line: the words after the code, up to the
// closing quote.
bool ParseColourWords(const char *p, RGB *out) {
  // For the words s edge m white c dark green, the values are closed with ranks 1, 2 and 5, so
  // best ends as "dark green".
  std::string current, best;
  int currentRank = 0, bestRank = 0;
  bool afterKey = false;
  // Takes over the value collected so far if its key outranks the best one; at equal rank the
  // earlier value stays. It runs at each new key and once more after the loop, because no key
  // follows the last value.
  auto close = [&] {
    if (currentRank > bestRank) {
      bestRank = currentRank;
      best = current;
    }
  };
  while (*p && *p != '"') {
    while (*p == ' ' || *p == '\t') ++p;
    const size_t n = std::strcspn(p, " \t\"");
    // An empty word means that only blanks stood before the closing quote or the end of the line.
    if (n == 0) break;
    const std::string word(p, n);
    p += n;
    // The word directly after a key is its value even when it reads like a key, so in "m c" the c
    // is taken as a colour name.
    const int rank = afterKey ? 0 : KeyRank(word);
    if (rank) {
      close();
      currentRank = rank;
      current.clear();
      afterKey = true;
      continue;
    }
    if (!currentRank) return false;  // a value with no key before it
    // The words of a value are joined by one blank however they were spaced, and ParseName drops
    // that blank again.
    if (!current.empty()) current += ' ';
    current += word;
    afterKey = false;
  }
  close();
  return bestRank >= 2 && ParseColour(best, out);
}

class Reader {
 public:
  // The stream is borrowed: the Load function below opens and closes it.
  explicit Reader(std::FILE *f) : f_(f) {}

  ULONG Load(QVIO_Header *header) {
    if (!ReadHeadAndColours()) return QVIO_UNKNOWNFORMAT;
    QVIO_ImageBuffer *b = header->buffer;
    // The head is parsed anew from the file, and its size must agree with the buffer, because
    // ReadPixels takes the row length and the number of rows from the buffer.
    if (ULONG(size_.width) != b->width || ULONG(size_.height) != b->height) return QVIO_UNKNOWNFORMAT;
    return ReadPixels(header);
  }

 private:
  bool Next() { return qvio::text::NextLine(&line_, f_); }
  const char *Line() const { return line_.c_str(); }

  bool ReadHeadAndColours() {
    if (!qvio::text::ReadLine(&line_, f_)) return false;
    // For XPM 1 the line just read is not a mark but may already be the first #define, so ReadXPM1
    // starts with the line still held in line_.
    return XPM3Mark(Line()) ? ReadXPM3() : ReadXPM1();
  }

  bool ReadXPM3() {
    // Each Next replaces line_, so the order of these conditions is the order of the lines in the
    // file: the declaration, then the values. The size must be valid before the table is set up
    // from it.
    if (!Next() || !Declaration(Line()) || !Next() || !ParseValues(Line(), &size_) || !size_.Valid()) return false;
    table_.Init(ULONG(size_.cpp));
    for (long i = 0; i < size_.colours; ++i) {
      if (!Next()) return false;
      const char *quote = std::strchr(Line(), '"');
      // The length is tested first so that the code and the quote search below stay inside the
      // line. The code is not trimmed, since a blank can be one of its characters.
      if (!quote || std::strlen(quote + 1) < size_t(size_.cpp)) return false;
      const char *code = quote + 1;
      if (std::memchr(code, '"', size_t(size_.cpp))) return false;
      RGB colour;
      if (!ParseColourWords(code + size_.cpp, &colour)) return false;
      table_.Define(code, colour);
    }
    return Next();  // the first pixel line
  }

  bool ReadXPM1() {
    long format = 0;
    // Each pass handles the line already held before it reads another, so the declaration must be
    // among the first ten lines. The #define lines may come in any order.
    for (int i = 0; i < 10 && !Declaration(Line()); ++i) {
      ParseDefine(Line(), &size_, &format);
      if (i < 9 && !Next()) return false;
    }
    if (format != 1 || !size_.Valid() || !Declaration(Line())) return false;
    const char *suffix = std::strrchr(Line(), '_');
    if (suffix && StartsWith(suffix + 1, "mono")) {  // the monochrome array is passed over
      // The loop moves on before it tests, or the declaration of the monochrome array itself would
      // end it at once.
      do {
        if (!Next()) return false;
      } while (!Declaration(Line()));
    }
    table_.Init(ULONG(size_.cpp));
    for (long i = 0; i < size_.colours; ++i) {
      if (!Next()) return false;
      std::string strings[2];
      const char *p = Line();
      // The code and its colour must stand on the same line: "a", "#ff0000" gives a and #ff0000.
      // The search goes on behind the closing quote, which would otherwise be taken for the next
      // opening one.
      for (std::string &s : strings) {
        const char *open = std::strchr(p, '"');
        const char *close = open ? std::strchr(open + 1, '"') : nullptr;
        if (!close) return false;
        s.assign(open + 1, close);
        p = close + 1;
      }
      RGB colour;
      if (strings[0].size() != size_t(size_.cpp) || !ParseColour(strings[1], &colour)) return false;
      table_.Define(strings[0].c_str(), colour);
    }
    // Passes over whatever stands between the last colour and the next declaration, then leaves
    // the first pixel line in line_, as ReadXPM3 does.
    do {
      if (!Next()) return false;
    } while (!Declaration(Line()));
    return Next();
  }

  // The pixels are read as one stream: x and y carry over from string to string, so a row may be
  // split over strings or share one. At width 4, strings of 6 and 2 pixels give two rows. On entry
  // line_ must already hold the first pixel line, hence the first flag.
  ULONG ReadPixels(QVIO_Header *header) {
    QVIO_ImageBuffer *b = header->buffer;
    const ULONG cpp = ULONG(size_.cpp), width = b->width;
    std::vector<UBYTE> row(size_t(width) * 3);
    ULONG x = 0, y = 0;
    for (bool first = true; y < b->height; first = false) {
      if (!first && !Next()) return QVIO_UNKNOWNFORMAT;
      const char *p = std::strchr(Line(), '"');
      if (!p) return QVIO_UNKNOWNFORMAT;
      for (++p; y < b->height && *p && *p != '"'; p += cpp) {
        // A rest shorter than one code is dropped and reading goes on with the next line. This
        // test also keeps p += cpp from stepping over the end of the string.
        if (std::strlen(p) < cpp || std::memchr(p, '"', cpp)) break;
        RGB c;
        if (!table_.Find(p, &c)) return QVIO_UNKNOWNFORMAT;
        row[3 * x] = c.r, row[3 * x + 1] = c.g, row[3 * x + 2] = c.b;
        // A row goes to the buffer once it is full. After the last one the inner loop stops, and
        // further characters on the line are ignored.
        if (++x < width) continue;
        QVIO_SetBufferData(b, 0, LONG(y), LONG(width), 1, width * 3, QVIO_PIX_RGB24, row.data());
        x = 0;
        if (!qvio::StepProgress(header, y++, b->height)) return QVIO_CANCELLED;
      }
    }
    return QVIO_OK;
  }

  std::FILE *f_;
  std::string line_;
  Size size_;
  ColourTable table_;
};

// ---- the class ---------------------------------------------------------------

ULONG Identify(Qv_Object *, QVIO_Header *header) {
  char text[512];
  // The peek block must hold at least 511 bytes. The added zero turns the copy into a string that
  // the line functions can scan.
  std::memcpy(text, header->peek, sizeof text - 1);
  text[sizeof text - 1] = 0;
  const char *p = text;
  char line[512];
  Size size;
  if (!qvio::text::ReadLine(line, 100, &p)) return QVIO_UNKNOWNFORMAT;
  if (XPM3Mark(line)) {
    if (!qvio::text::NextLine(line, sizeof line, &p) || !Declaration(line)) return QVIO_UNKNOWNFORMAT;
    if (!qvio::text::NextLine(line, sizeof line, &p) || !ParseValues(line, &size)) return QVIO_UNKNOWNFORMAT;
  } else {
    long format = 0;
    // This uses the same ten-line window as ReadXPM1, but running out of peeked text ends the loop
    // without a refusal, and the head is judged by the values found so far.
    for (int i = 0; i < 10 && !Declaration(line); ++i) {
      ParseDefine(line, &size, &format);
      if (!qvio::text::NextLine(line, sizeof line, &p)) break;
    }
    if (format != 1) return QVIO_UNKNOWNFORMAT;
  }
  if (!size.Valid() || size.width > 65536 || size.height > 65536) return QVIO_UNKNOWNFORMAT;
  // The depth is 24 even for a pixmap of two colours, because ReadPixels delivers RGB rows.
  qvio::SetIdentified(header, ULONG(size.width), ULONG(size.height), 24, header->pref_rgb_type);
  return QVIO_OK;
}

ULONG Load(Qv_Object *, QVIO_Header *header) {
  std::FILE *f = header->file_name ? std::fopen(header->file_name, "rb") : nullptr;
  if (!f) return QVIO_CANTOPEN;
  ULONG rc;
  // Strings and tables grow with what the file says, so running out of memory is caught here and
  // fclose is still reached.
  try {
    rc = Reader(f).Load(header);
  } catch (const std::bad_alloc &) {
    rc = QVIO_NOMEMORY;
  }
  std::fclose(f);
  return rc;
}

void WriteSymbol(std::FILE *f, ULONG index, ULONG cpp) {
  // With two characters, index 70 is written as entry 1 and then entry 6 of the alphabet, "#e".
  // With one character the index must be below 64.
  if (cpp == 2) std::fputc(kAlphabet[index / 64], f);
  std::fputc(kAlphabet[index % 64], f);
}

ULONG Write(QVIO_Header *header, const qvio::Reduced &reduced, std::FILE *f) {
  const QVIO_ImageBuffer *b = header->buffer;
  // Only the colours that occur, in palette order.
  std::vector<LONG> number(reduced.palette.size(), -1);
  // Occurring entries are first marked 0 and then numbered in palette order, while -1 stays on the
  // others. If only indices 5 and 2 occur, entry 2 becomes 0, entry 5 becomes 1 and used is 2.
  for (UBYTE i : reduced.indices) number[i] = 0;
  ULONG used = 0;
  for (LONG &n : number)
    if (n == 0) n = LONG(used++);
  // The code length is one value for the whole file, so a 65th colour gives all the codes a second
  // character.
  const ULONG cpp = used <= 64 ? 1 : 2;
  const std::string name = qvio::text::BaseName(header->file_name);
  std::fprintf(f, "/* XPM */\nstatic char *%s[] = {\n/* width height num_colors chars_per_pixel */\n", name.c_str());
  std::fprintf(f, "\"\t %3lu\t %3lu\t %6lu\t\t\t\t\t\t%1lu\",\n/* colors */\n", (unsigned long)b->width,
               (unsigned long)b->height, (unsigned long)used, (unsigned long)cpp);
  for (size_t i = 0; i < number.size(); ++i) {
    if (number[i] < 0) continue;
    std::fputc('"', f);
    WriteSymbol(f, ULONG(number[i]), cpp);
    // The entry is printed as one number, so it must hold red in bits 16 to 23 and blue in the
    // lowest byte to read as #rrggbb.
    std::fprintf(f, " c #%06lx\",\n", (unsigned long)reduced.palette[i]);
  }
  std::fputs("/* pixels */\n", f);
  for (ULONG y = 0; y < b->height; ++y) {
    std::fputc('"', f);
    for (ULONG x = 0; x < b->width; ++x) WriteSymbol(f, ULONG(number[reduced.indices[size_t(y) * b->width + x]]), cpp);
    // The last row has no comma after it and closes the array.
    std::fputs(y + 1 < b->height ? "\",\n" : "\"\n};\n", f);
    if (!qvio::StepProgress(header, y, b->height)) return QVIO_CANCELLED;
  }
  return QVIO_OK;
}

ULONG Save(Qv_Object *, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  if (b->depth != 24) return QVIO_NOSAVER;
  std::vector<UBYTE> rgb;
  qvio::Reduced reduced;
  try {
    // The pixels are fetched and reduced before the output file object is made, so a lack of
    // memory in these steps is reported before the file is touched.
    rgb.resize(size_t(b->width) * b->height * 3);
  } catch (const std::bad_alloc &) {
    return QVIO_NOMEMORY;
  }
  QVIO_GetBufferData(b, 0, 0, LONG(b->width), LONG(b->height), b->width * 3, QVIO_PIX_RGB24, rgb.data());
  if (!qvio::ReduceColours(rgb.data(), b->width, b->height, &reduced)) return QVIO_NOMEMORY;
  qvio::ReplacementFile file(header->file_name);
  if (!file.Stream()) return QVIO_CANTOPEN;
  return file.Finish(Write(header, reduced, file.Stream()));
}


ULONG MakeSuper(struct TagItem *) {
  return qvio::MakeFormatSuper(QVIO_CAPS_LOADSAVE, QVIO_FLAG_FILEFORMAT | QVIO_FLAG_OWNFILE, "xpm", QVIO_SAVES_RGB8);
}

// The instance is a bare Qv_Object: Identify keeps nothing of what it parsed, which is why Load
// goes through the head again.
constexpr qv::ClassInfo kXPMInfo{.Name = "XPMQVIO",
                                 .Super = "RootQVIO",
                                 .ClassID = kXPMClassID,
                                 .InstanceSize = sizeof(Qv_Object),
                                 .Do = qvio::DispatchFormat<Qv_Object, Identify, Load, Save>,
                                 .MakeSuper = MakeSuper};
using XPMClass = qv::ClassOf<kXPMInfo>;

}  // namespace

ULONG Qv_InitXPMQVIOClass(Qv_GlobalData *gd) { return XPMClass::Init(gd); }
void Qv_CleanupXPMQVIOClass() { XPMClass::Cleanup(); }
