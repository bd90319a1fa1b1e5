// make_catalog: turns the readable catalog source into the scrambled
// catalog file the program reads.
//
//   make_catalog <source.txt> <output.etf> [identifier]
//   make_catalog --names <source.txt> <output.h>
//
// The second form writes the header that names each entry in code: a
// constant kText<Name> holding the entry's number and its English text,
// Name being the entry's own name from the source or else its text in
// CamelCase ("White Point" -> kTextWhitePoint; printf codes, escapes and
// punctuation dropped). Two entries that would get one name, or a name
// made from a text longer than kLongestMadeName, are refused until the
// source names the entry. The header includes nothing, so every layer may
// include it; it is rewritten only when its contents change, so that an
// edited comment in the source rebuilds nothing.
//
// The source format is described with Qv_ParseCatalogSource and the file
// layout and byte step with Qv/CatalogFormat.h, whose code this tool shares
// with the program's reader so that both always agree. The base name stored
// in the header is the output's own file name, as the reader expects.
//
// The file is written beside the output under a temporary name and renamed
// over it, so two builds writing the same catalog at once never leave a
// half-written file behind.
#include "Qv/CatalogFormat.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool ReadWholeFile(const std::string &path, std::string &text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteReplacing(const std::string &path, const std::vector<unsigned char> &bytes) {
  std::string temporary = path + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

std::string BaseName(const std::string &path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name made from a text may have at most this many characters; a longer
// text (a message, a question) is named in the source.
constexpr size_t kLongestMadeName = 40;

// The name made from a text: its words in CamelCase, printf codes and
// escapes dropped, an apostrophe joining its word ("Program's" ->
// "Programs").
std::string NameFromText(const std::string &text) {
  std::string name;
  bool word_start = true;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      // A printf code: the flags, width and length up to its letter.
      while (i + 1 < text.size() && !std::isalpha(static_cast<unsigned char>(text[i + 1])) && text[i + 1] != '%')
        ++i;
      while (i + 1 < text.size() && (text[i + 1] == 'l' || text[i + 1] == 'h')) ++i;
      ++i;
      word_start = true;
    } else if (c == '\'') {
      continue;
    } else if (std::isalnum(c)) {
      name += word_start ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
      word_start = false;
    } else {
      word_start = true;
    }
  }
  return name;
}

// The C++ form of a text: a string literal.
std::string Literal(const std::string &text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

bool MakeNamesHeader(const std::vector<std::string> &strings, const std::vector<std::string> &own,
                     std::string &header, std::string &error) {
  std::ostringstream out;
  out << "// The language catalog's entries by name, made by data/tools/make_catalog from\n"
         "// data/Lingua/Vellichrome.txt at build time; edit the source, not this file.\n"
         "// Each kText<Name> holds the entry's number and its English text, which a\n"
         "// lookup (Qv_GetCatalogString in Qv/Catalog.h) shows when no catalog is open.\n"
         "#pragma once\n"
         "\n"
         "struct Qv_CatalogText {\n"
         "  unsigned entry;        // Qv_CATALOG_NO_ENTRY: a text the catalog does not hold\n"
         "  const char *english;  // nullptr: no text\n"
         "};\n"
         "\n"
         "inline constexpr unsigned Qv_CATALOG_NO_ENTRY = 0xFFFFFFFFu;\n"
         "\n"
         "// No text at all.\n"
         "inline constexpr Qv_CatalogText Qv_NO_TEXT{Qv_CATALOG_NO_ENTRY, nullptr};\n"
         "\n"
         "// A text shown as it stands, in every language (a technical name, a\n"
         "// label no catalog entry holds yet).\n"
         "constexpr Qv_CatalogText Qv_UncataloguedText(const char *text) { return {Qv_CATALOG_NO_ENTRY, text}; }\n"
         "\n";
  std::map<std::string, size_t> taken;
  std::vector<std::string> in_entry_order;
  for (size_t n = 0; n < strings.size(); ++n) {
    const bool has_own = n < own.size() && !own[n].empty();
    if (strings[n].empty() && !has_own) continue;
    const std::string name = has_own ? own[n] : NameFromText(strings[n]);
    if (name.empty() || (!has_own && name.size() > kLongestMadeName)) {
      error = "entry " + std::to_string(n) + " needs a name of its own (\"" + std::to_string(n) + " Name<tab>text\")";
      return false;
    }
    auto [at, fresh] = taken.emplace(name, n);
    if (!fresh) {
      error = "entries " + std::to_string(at->second) + " and " + std::to_string(n) + " are both named " + name +
              "; give one a name of its own";
      return false;
    }
    out << "inline constexpr Qv_CatalogText kText" << name << "{" << n << ", " << Literal(strings[n]) << "};\n";
    in_entry_order.push_back(name);
  }
  // Every name once more, for the test that holds them to the catalog.
  out << "\n// Every entry named above, in entry order.\n"
         "inline constexpr Qv_CatalogText Qv_CATALOG_TEXTS[] = {\n";
  for (const std::string &name : in_entry_order) out << "    kText" << name << ",\n";
  out << "};\n";
  header = out.str();
  return true;
}

// Reads and parses the catalog source (names when not null); false after
// telling why.
bool ReadSource(const std::string &source, std::vector<std::string> &strings, std::vector<std::string> *names) {
  std::string text;
  if (!ReadWholeFile(source, text)) {
    std::cerr << source << ": cannot be read\n";
    return false;
  }
  std::string error;
  if (!Qv_ParseCatalogSource(text, strings, &error, names)) {
    std::cerr << source << ": " << error << "\n";
    return false;
  }
  return true;
}

int WriteNamesHeader(const std::string &source, const std::string &output) {
  std::vector<std::string> strings;
  std::vector<std::string> names;
  if (!ReadSource(source, strings, &names)) return 1;
  std::string error;
  std::string header;
  if (!MakeNamesHeader(strings, names, header, error)) {
    std::cerr << source << ": " << error << "\n";
    return 1;
  }
  std::string old;
  if (ReadWholeFile(output, old) && old == header) return 0;
  if (!WriteReplacing(output, std::vector<unsigned char>(header.begin(), header.end()))) {
    std::cerr << output << ": cannot be written\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 4 && std::string(argv[1]) == "--names") return WriteNamesHeader(argv[2], argv[3]);
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: make_catalog <source.txt> <output.etf> [identifier]\n"
                 "       make_catalog --names <source.txt> <output.h>\n";
    return 2;
  }
  const std::string source = argv[1];
  const std::string output = argv[2];
  const char *identifier = argc == 4 ? argv[3] : "";

  Qv_CatalogContents contents;
  if (!ReadSource(source, contents.strings, nullptr)) return 1;
  std::string error;
  std::vector<UBYTE> file;
  if (!Qv_BuildCatalogFile(BaseName(output).c_str(), identifier, contents, file, &error)) {
    std::cerr << output << ": " << error << "\n";
    return 1;
  }
  if (!WriteReplacing(output, file)) {
    std::cerr << output << ": cannot be written\n";
    return 1;
  }
  return 0;
}
