// Replacement files (host/dos/replacement.cpp): every file the program
// writes is written through these. The new contents go to a file hidden
// beside the target (".<name>.saving-XXXXXX"), which is flushed to the disk
// and renamed over the target: if the program stops at any point, the target
// holds its old contents or its new ones, whole, and nothing else appears
// beside it. A replacement file left by a save that was killed is removed
// at the next save of that target.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>

#include "host/exec/types.h"

// Makes that empty file (mode 0600, locked until it is committed) and puts
// its name in out (size bytes); the replacement files of the target which no
// save holds any more are removed first. 1, or 0 when none could be made or
// the target is there and no regular file (a device, a pipe, a folder:
// errno EINVAL or EISDIR), which is never replaced.
ULONG Qv_MakeReplacementFile(const char *target, char *out, size_t size);

// With ok set: flushes the file to the disk, gives it the target's
// permissions (newMode for a new target) and renames it over the target; 1
// on success. Without ok, or when any of that fails, the new file is deleted
// and the target left as it was (0). errno stays as the failed save left it.
ULONG Qv_CommitReplacementFile(const char *replacement, const char *target, ULONG ok, mode_t newMode);

// Replaces the target with what `write` writes to the descriptor it is
// given (it returns false on a failure); the whole round above. 1 on success.
ULONG Qv_WriteReplacing(const char *target, mode_t newMode, const std::function<bool(int fd)> &write);

// The same with the bytes given.
ULONG Qv_WriteBytesReplacing(const char *target, mode_t newMode, const void *bytes, size_t length);
