// What the C-source image formats (X bitmap, X pixmap) share: a scanner that
// steps over blanks and C comments and reads lines, from a stream or from
// text in memory; the C identifier a file's name gives; and the replacement
// file a class that opens its own files saves into.
#pragma once

#include <cstdio>
#include <string>

#include "host/exec/types.h"

namespace qvio::text {

// Skips blanks and /* comments */. True when a significant character was
// found and left unread (for text also when the terminating zero is reached
// outside a comment); false at the end of the stream or inside a comment
// that never ends. On text the pointer is left on that character.
bool SkipBlanksAndComments(std::FILE *stream);
bool SkipBlanksAndComments(const char **text);

// The standard line read: at most size - 1 characters up to and including
// the line feed; true when something was read.
bool ReadLine(char *buffer, size_t size, std::FILE *stream);
// Skips blanks and comments, then reads a line.
bool NextLine(char *buffer, size_t size, std::FILE *stream);
// The same for lines of any length (up to and including the line feed).
bool ReadLine(std::string *line, std::FILE *stream);
bool NextLine(std::string *line, std::FILE *stream);

// A line of text: characters up to its run of CR and LF (the run is copied,
// so blank lines join the line before them), at most size - 1 of them. The
// pointer is left on the last character of the run (the caller steps past
// it by reading on). False when the text is already at its end.
bool ReadLine(char *buffer, size_t size, const char **text);
bool NextLine(char *buffer, size_t size, const char **text);

// The C identifier of a file: its name after the last '/' or '\' and before
// the first '.', at most 511 characters, every character that may not stand
// in an identifier replaced by '_' (a name beginning with a digit gets a
// leading '_'), "image" when nothing is left.
std::string BaseName(const char *path);


}  // namespace qvio::text
