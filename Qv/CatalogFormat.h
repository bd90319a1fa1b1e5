// The language catalog file: its layout and its byte step, shared by the
// program's reader (Qv/Catalog.cpp) and the build's writer
// (data/tools/make_catalog.cpp), which must agree on both.
//
// Layout (little-endian, read as a byte stream from the start):
//
//   base name      the file's own name without folder ("Vellichrome.etf"),
//                  as many bytes as that name has, no terminator
//   identifier     as many bytes as the reader's identifier (none in the
//                  program), compared without regard to case
//   checksum       u16  sum of every decoded byte of the string area and of
//                       the blocks, modulo 65536
//   string count   u16
//   block count    u16
//   area size      u32  bytes of the string area
//   string offsets string count x u32, each an offset inside the area
//   block offsets  (block count + 1) x u32 file offsets, present only when
//                  there are blocks; block i spans offset i to offset i + 1
//   string area    the strings, scrambled, each ended by a zero byte
//   blocks         scrambled data at their offsets
//
// The byte step (our own; it only keeps the texts from being read or
// edited by eye, it is no protection): a stored byte s decodes to
//
//   plain = rotate_right_8((s - 0x2B) mod 256, 3) XOR 0x5C
//
// and a plain byte p is stored as rotate_left_8(p XOR 0x5C, 3) + 0x2B. The
// step is a bijection on bytes, so every file decodes to something and the
// checksum decides whether it is ours. A byte that decodes to a carriage
// return is read as a blank; the writer turns carriage returns into blanks
// before it stores them, so that both sides add up the same bytes.
#pragma once

#include "host/exec/types.h"

#include <cstddef>
#include <string>
#include <vector>

// The extension a catalog name without a dot is given.
constexpr const char *QvCATALOG_EXTENSION = ".etf";

// Fixed sizes of the header fields after the two names.
constexpr ULONG QvCATALOG_FIXED_HEADER = 2 + 2 + 2 + 4;

// The most strings and blocks the 16-bit counts can hold.
constexpr ULONG QvCATALOG_MAX_ENTRIES = 0xFFFF;

// One byte through the step, each way.
UBYTE Qv_CatalogDecodeByte(UBYTE stored);
UBYTE Qv_CatalogEncodeByte(UBYTE plain);

// Decodes length bytes in place (carriage returns become blanks) and
// returns the 16-bit sum of the decoded bytes.
UWORD Qv_CatalogDecode(UBYTE *bytes, size_t length);

// Encodes length bytes in place (carriage returns are stored as blanks)
// and returns the 16-bit sum the reader will compute for them.
UWORD Qv_CatalogEncode(UBYTE *bytes, size_t length);

// What a catalog holds before it is stored.
struct Qv_CatalogContents {
  std::vector<std::string> strings;  // no string may contain a zero byte
  std::vector<std::vector<UBYTE>> blocks;
};

// Lays out a whole catalog file in out. baseName is the name the file will
// have (without folder): the reader reads as many bytes for it as the name
// it opens has. identifier may be NULL (empty). Returns true on success;
// false (with a reason in error when it is not NULL) when a count exceeds
// QvCATALOG_MAX_ENTRIES, a string holds a zero byte or the file would not
// fit the 32-bit offsets.
bool Qv_BuildCatalogFile(const char *baseName, const char *identifier, const Qv_CatalogContents &contents,
                         std::vector<UBYTE> &out, std::string *error);

// Reads the readable catalog source: one entry a line, the entry number, a
// tab, the text. Blank lines and lines whose first non-blank character is
// '#' are comments. In the text, "\t" is a tab, "\n" a line break and
// "\\" a backslash; any other backslash is an error. A number alone on its
// line (with or without the tab) is an empty text. Numbers may come in any
// order but only once; the table is dense, so every number below the
// highest that no line names is an empty text. A carriage return at the
// end of a line is dropped. An entry may carry its own name between the
// number and the tab, after one blank ("412 WhitePoint<tab>White Point"):
// the name the build gives the entry in code instead of the one made from
// its text; names (when not NULL) receives them, "" where none is given.
// Returns true and fills strings on success; false with "line N: reason"
// in error otherwise.
bool Qv_ParseCatalogSource(const std::string &text, std::vector<std::string> &strings, std::string *error,
                           std::vector<std::string> *names = nullptr);
