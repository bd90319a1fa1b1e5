// The default font's file as fontconfig found it in an earlier run, kept in
// the cache folder so that a start draws its first window without waiting
// for fontconfig's set-up; checked against fontconfig after that window.
#pragma once

#include <string>

// The font file the memo names: an absolute path of a regular file, else
// empty (no memo, or one naming nothing usable).
std::string Qv_ReadFontMemo(const char *memoPath);
// Replaces the memo with `fontFile` as a whole (a reader never sees half a
// memo); false when it could not be written.
bool Qv_WriteFontMemo(const char *memoPath, const std::string &fontFile);
