// File, folder and path functions of the host layer.
//
// Paths are byte strings as the file system stores them. '/' is the only
// separator: on Linux '\' and ':' are ordinary characters of a file name.
// Two exceptions, both for names written in the program's own code or data
// rather than names of the user's files:
//   - a ':' in the first component ends a device or assign part
//     ("Vellichrome:Data/Libs"), so FilePart("c:file") is "file";
//   - Qv_GetDataPath also accepts '\' between the parts of a data name
//     ("Data\\Lingua\\Vellichrome.etf") and writes it as '/'.
//
// Result buffers of paths and names hold QvMAX_PATH characters including
// the terminating zero. A result that does not fit is refused: the call
// fails and never writes past the buffer.
//
// Functions return non-zero for success and 0 (or NULL) for failure;
// nothing is shown to the user.
#pragma once

#include "host/exec/types.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <vector>

// Size of every path and name buffer of this interface, zero included: a
// Linux path (PATH_MAX).
constexpr ULONG QvMAX_PATH = 4096;

// ---------------------------------------------------------------------------
// Paths (host/dos/paths.cpp)

// Appends name to the path in the buffer, with a '/' between them unless
// path is empty, already ends in '/' or is a bare device part ("x:"). size is the size of the whole
// buffer: when the joined path with its zero does not fit, the buffer is
// left as it was and 0 is returned. Returns 1 on success.
LONG AddPart(char *path, const char *name, ULONG size);

// The part behind the last separator (or behind a device part's ':'); the
// whole path when there is none. "dir/file" -> "file", "dir/" -> "".
char *FilePart(char *path);
const char *FilePart(const char *path);

// Where the folder part of path ends: the last separator, or the start of
// the file part when there is no separator (writing a zero there leaves the
// folder). "a/b/c" -> "/c", "c:file" -> "file", "name" -> "name".
char *PathPart(char *path);
const char *PathPart(const char *path);

// 1 when name is a plain relative path that stays inside the folder it is
// joined to: not empty, not absolute, no ".." component. File names read
// from data files are checked with it before they are used.
BOOL Qv_IsPlainRelativePath(const char *name);

// ---------------------------------------------------------------------------
// Folder listings (host/dos/folders.cpp)

// Entry types of a listing.
enum : ULONG {
  QvDIRENT_File = 1,
  QvDIRENT_Folder = 2,
  QvDIRENT_None = 4,      // no entry is current
  QvDIRENT_ReadOnly = 8,  // added to File or Folder: the user cannot write it
};

// A folder listing in progress. name and type describe the current entry.
// A symbolic link is listed as what it points to (a dangling link as a
// file); the tree functions below never follow links into folders.
struct Qv_DirectoryEntry {
  DIR *dir;
  char name[QvMAX_PATH];
  ULONG type;
};

// Starts listing folder; NULL when it cannot be listed or memory fails.
Qv_DirectoryEntry *Qv_OpenDirectory(const char *folder);

// Makes the next entry current: copies its name and sets its type. "." and
// ".." are listed like any other entry. 0 when there are no more entries.
ULONG Qv_ScanDirectory(Qv_DirectoryEntry *entry);

// Ends the listing and frees the record; NULL is ignored.
void Qv_CloseDirectory(Qv_DirectoryEntry *entry);

// Creates the folder. 1 when it exists afterwards (made now or already
// there), 0 when it could not be made or a file has that name.
ULONG Qv_CreateDir(const char *path);

// Creates the folder and whichever folders above it are missing, each new
// one with `mode` (before the umask). 1 when the folder exists afterwards.
ULONG Qv_CreateDirPath(const char *path, ULONG mode);

// Copies a folder tree. When from does not end in '/', its last component
// is made inside to (copying a/b to d makes d/b); when it does, the contents
// of from go straight into to (which is made when missing). Regular files
// are copied, symbolic links are made again as links, other special files
// are skipped. A target inside the source is refused. 1 on success, 0 on
// the first failure.
ULONG Qv_CopyDir(const char *from, const char *to);

// Deletes a folder tree without following links. When path ends in '/',
// the folder is emptied and kept; otherwise it is removed too. 1 when
// everything asked for was deleted, 0 when anything was left.
ULONG Qv_DeleteDir(const char *path);

// ---------------------------------------------------------------------------
// Files (host/dos/files.cpp)

// Opens a file that the program reads by name (catalog, preferences, gamma
// and palette files, stored-object text, images). The open never waits: a
// FIFO or a device at that path fails at once, as does a folder; only a
// regular file is accepted. Returns a descriptor for reading (close-on-exec)
// and fills *info when given, or -1 with errno set (EINVAL for a file that
// is not a regular file).
int Qv_OpenRegularFile(const char *path, struct stat *info);

// Reads a whole regular file opened as above into *out. Refused (0) when the
// file cannot be opened, is larger than maxBytes (errno EFBIG) or changed
// size while it was read. 1 on success.
ULONG Qv_ReadRegularFile(const char *path, size_t maxBytes, std::vector<unsigned char> *out);

// Deletes the file (or link); when that fails, removes an empty folder of
// that name. 1 on success.
ULONG Qv_DeleteFile(const char *path);

// Renames or moves a file or folder, replacing an existing file of the new
// name. Between file systems it copies and then deletes the original; a
// folder is moved that way only to a name that does not exist yet. 1 on
// success, 0 on failure.
ULONG Qv_RenameFile(const char *from, const char *to);

// Copies a regular file, replacing an existing target. The copy is written
// to a new file beside the target and renamed over it, so an interrupted
// copy never leaves a half-written target. A target that is a link is
// replaced where the link points. Non-zero on success.
ULONG Qv_CopyFile(const char *from, const char *to);

// Replaces the file's contents with length bytes: a new file beside it
// (keeping the old file's mode, else Qv_NewFileMode) is written, flushed
// and renamed over it, so a failure at any point leaves the old file whole.
// A path that is a link is replaced where the link points. 1 on success.
ULONG Qv_ReplaceFileContents(const char *path, const void *bytes, size_t length);

// The permission bits a newly created file gets from the process's umask.
mode_t Qv_NewFileMode();

// 1 when a file or folder of that name exists (links are followed).
ULONG Qv_DoesFileExist(const char *path);

// Creates a new, uniquely named empty file (mode 0600) with the prefix
// "Vel" in the temporary folder ($TMPDIR when it is an absolute path, else
// /tmp) and writes its full path to out (QvMAX_PATH characters). Non-zero
// on success, 0 on failure (out is then empty).
ULONG Qv_GetTempFileName(char *out);

// ---------------------------------------------------------------------------
// Standard locations (host/dos/locations.cpp)

// The per-user application-data folder: $XDG_CONFIG_HOME when it is an
// absolute path, else $HOME/.config when HOME is an absolute path. Computed
// on the first call; later calls return the same buffer. NULL when neither
// gives an absolute path: nothing per-user may then be read or written.
const char *Qv_GetHomeDataPath();

// out = the application-data folder, then "Ostrel/Vellichrome/Data", then
// name when it is not NULL. 1 on success; 0 (out empty) when there is no
// application-data folder or the result does not fit in QvMAX_PATH.
ULONG Qv_GetPrefsPath(const char *name, char *out);

// out = the per-user cache folder of the program ($XDG_CACHE_HOME, else
// $HOME/.cache, then "Ostrel/Vellichrome"), then name when it is not NULL.
// The maker and product folders are made (mode 0700) when missing. 1 on
// success; 0 (out empty) as for Qv_GetPrefsPath.
ULONG Qv_GetCachePath(const char *name, char *out);

// The program's data folder (the "Vellichrome:" assign), found from the
// executable: the source tree's data/ when the executable lies in a build
// tree's bin/, <prefix>/share/vellichrome when installed in <prefix>/bin/.
// Never the current directory. NULL when neither exists.
const char *Qv_GetProgramDataFolder();

// out = the data folder, then name when it is not NULL. name is relative to
// the program's folder, as the program's code names its data: a leading
// "Vellichrome:" and a leading "Data" component (any case) are dropped
// because the data folder is that "Data" folder, and '\' separates parts.
// 1 on success; 0 (out empty) when there is no data folder, the name is not
// a plain relative path or the result does not fit in QvMAX_PATH.
ULONG Qv_GetDataPath(const char *name, char *out);
