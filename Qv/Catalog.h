// The language catalog: the program's interface texts, numbered, read from
// a scrambled catalog file in the data folder (layout and byte step in
// Qv/CatalogFormat.h; the readable source is data/Lingua/Vellichrome.txt,
// turned into the file at build time).
//
// One catalog is open at a time for the whole process. Open and close run
// at start-up and shutdown on the main thread; the texts may be read from
// any thread while the catalog is open. Every call takes the catalog lock
// briefly; it is never held while another lock is taken.
#pragma once

#include "Qv/CatalogTexts.h"
#include "host/exec/types.h"

// The catalog the image side opens at start-up, as a data name (the data
// folder is found from the executable; see Qv_GetDataPath).
constexpr const char *QvCATALOG_NAME = "Data\\Lingua\\Vellichrome.etf";

// Opens and checks a catalog. name is an absolute path or a data name
// ("Data\\Lingua\\Vellichrome", resolved in the program's data folder, never
// the current directory); a name whose file part has no dot gets ".etf".
// identifier must equal the one in the file, without regard to case; NULL
// counts as empty. Returns 1 when the file was read and its checksum
// matches. Returns 0 when a catalog is already open (that one stays), or
// when the file is missing, short, damaged or has another identifier; a
// failed open leaves nothing behind.
// Files are outside input: every count and offset is checked against the
// file's size before anything is allocated or read.
ULONG Qv__OpenCatalog(const char *name, const char *identifier);

// The decoded bytes of block n, through a one-block cache (asking again for
// the same block reads nothing). The bytes stay valid until the next call
// for another block or Qv__CloseCatalog; length (when not NULL) receives
// their count. NULL when no catalog is open, n is not a block or the read
// fails.
const UBYTE *Qv__GetCatalogBlock(ULONG n, ULONG *length = nullptr);

// Frees the string table, the string area, the block table and the block
// cache and closes the file. Nothing happens when no catalog is open.
void Qv__CloseCatalog();

// 1 while a catalog is open.
ULONG Qv_IsCatalogOpen();

// Text n of the open catalog; fallback (by default "") when no catalog is
// open or n is past the table. The text stays valid until
// Qv__CloseCatalog. Code names its texts with the next form; this one is
// for tables walked by number.
const char *Qv_GetCatalogString(ULONG n, const char *fallback = "");

// The text a name from Qv/CatalogTexts.h stands for (kTextAmount): the
// open catalog's, or the English text of the catalog source when none is
// open. A text the catalog does not hold (Qv_UncataloguedText) is shown as
// it stands; Qv_NO_TEXT gives "". Qv/CatalogTexts.h is made at build time
// from data/Lingua/Vellichrome.txt.
const char *Qv_GetCatalogString(const Qv_CatalogText &text);

// The string table itself (one pointer per text, into the decoded string
// area), as the interface code indexes it; count (when not NULL) receives
// the number of texts. NULL (count 0) when no catalog is open.
const char *const *Qv_GetCatalogStrings(ULONG *count);
