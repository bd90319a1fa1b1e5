// The file cipher: scrambles or unscrambles a whole file with the Twofish
// block cipher (nettle) under a key the program builds at every call.
//
// This is scrambling, not protection: the key is derived from constants
// built into the program, so anyone with the program (or this source) can
// undo it. It keeps casual readers out of files the program ships or
// exchanges with its helpers; nothing secret belongs in such a file.
//
// Layout of a scrambled file: as long as the plain file. With N its length,
// the first 16 x floor((N - 512) / 16) bytes are enciphered block by block
// (electronic-codebook mode, no initialisation vector) when N is at least
// 512; the rest, at least the last 512 bytes, stays as it was. A file
// shorter than 512 bytes is not changed.
//
// The new contents are written to a file beside the old one and renamed
// over it, so a failure at any point leaves the original whole. No state is
// shared between calls; two calls on the same file at once are not guarded.
#pragma once

#include <cstddef>

#include "host/exec/types.h"

// 1 when the file was rewritten, or left alone because it is shorter than
// 512 bytes; 0 when it is missing, unreadable or could not be replaced.
ULONG Qv_EncryptFile(const char *path);
ULONG Qv_DecryptFile(const char *path);

// The enciphered part of a file of `length` bytes, in bytes (a multiple of
// 16; 0 below 528 bytes).
size_t Qv_CipherPartLength(size_t length);

// Qv_DecryptFile under an undecorated name, for other modules that look it
// up by name.
extern "C" __attribute__((visibility("default"))) ULONG Qv_ExportDecryptFile(const char *path);
