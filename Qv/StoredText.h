// Stored-object text: any object tree written as plain text and built again
// from it. Preferences, panel layouts, the I/O library's class lists, media
// presets, tips and the mode objects inside native image files use it.
//
// The text of one object:
//
//   Window
//   {
//   	Qv_SetObjectName,			main,
//   	Group
//   	{
//   		...
//   	}
//   }
//
// A block is the class name, a line "{", one line per stored attribute (the
// setter's name, a comma, the value, a comma), the member blocks, and "}".
// The method tables drive it: every getter marked as stored is written under
// its paired setter's name, and the reader calls that setter with the value
// read by the setter's format. Values are raw text, decimal ("%ld"),
// hexadecimal without prefix ("%lx") or floats with six decimals ("%f"); a
// text value that would not read back the same written raw is written in
// double quotes (see Qv/StoredTextSyntax.h). Comments are "//" to the line
// end and nesting "/* */" blocks.
//
// Keyword lines add simple members: "Qv_Text" and "Qv_MultiLineText" (label,
// may be quoted), "Qv_FText" (label of weight 0), "Qv_Picture" and
// "Qv_PictureNoMask" (picture file), "Qv_StartPopObject" and
// "Qv_EndPopObject" (no value). Block names "HGroup" and "VGroup" make a
// horizontal or vertical Group.
//
// Texts come from outside (files, images): the reader accepts only class
// names that are plain identifiers, calls only setters of the object's own
// class chain that are paired with a stored getter (never a plain method or
// anything that writes through an address), and refuses damaged or
// truncated text as a whole: nothing is kept of it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/exec/types.h"

struct Qv_Class;
struct Qv_Method;

// The writer's context, handed to Qv_StoreObject and Qv_StoreChildObjects.
struct Qv_StoreObjectData {
  FILE *File;           // output file, or null when writing to Memory
  LONG Depth;           // indent in TABs
  ULONG Flag;           // 1
  std::string *Memory;  // output text when File is null
  ULONG Failed;         // set when a write failed
};

// Method tables.
// The entry with this id in the class's table or, failing that, in its
// superclass's and so on; 0 if none (also for class 0).
const Qv_Method *Qv_FindMethodFromId(const Qv_Class *cl, ULONG methodId);
// The first entry over all registered classes, in registration order (the
// class argument is ignored), whose name equals `name` from the fourth
// character on (the "Qv_" prefix is not compared); 0 if none and for names
// shorter than four characters. Takes the global lock.
const Qv_Method *Qv_FindMethodFromString(const Qv_Class *cl, CONST_STRPTR name);

// Writes the block of the object's top-most object (the Root class's
// Qv_StoreObject answers with it). 1, or 0 for an invalid object.
IPTR Qv__InternalStoreObject(ULONG object, Qv_StoreObjectData *data);

// Writes one attribute line ("name,<TABs>value,") at the writer's depth;
// for classes whose Qv_StoreChildObjects puts attribute lines between
// their member blocks.
void Qv_StoreAttributeLine(Qv_StoreObjectData *data, CONST_STRPTR setterName, CONST_STRPTR value);

// Writes the object's tree to the file: a new file beside it is written and
// renamed over the old one, so an interrupted write loses nothing. 1, or 0
// when the object is invalid or the file cannot be written.
ULONG Qv_StoreObjectToDisk(ULONG object, CONST_STRPTR fileName, IPTR ignored);

// The same text in memory: a zero-filled block holding the text (line ends
// as single line feeds) whose size is stored in *size: the size of the text
// with each line end counted as two bytes, so the block ends in zero bytes.
// Null on failure. Free it with Qv_FreeStoredObjectBuffer.
STRPTR Qv_StoreObjectToBuffer(ULONG object, ULONG *size, IPTR ignored);
void Qv_FreeStoredObjectBuffer(void *block);

// Builds the objects of a text, parsing it in place (it is changed; text
// values are handed to setters as pointers into it, so it must outlive the
// objects). Returns the object of the first top-level block, or 0 when none
// was made or the text is damaged (then nothing made from it is kept).
ULONG Qv_CreateObjectsFromString(STRPTR text);

// Why a text was refused.
enum Qv_StoredTextError : ULONG {
  Qv_StoredTextOK = 0,
  Qv_StoredTextUnterminatedComment,  // a "/*" without its "*/"
  Qv_StoredTextUnterminatedQuote,    // a double quote without its partner
  Qv_StoredTextBadClassName,         // no longer given: such a name is an unknown class
  Qv_StoredTextUnbalancedClose,      // a "}" with no open block
  Qv_StoredTextUnclosedBlock,        // the text ends inside a block
  Qv_StoredTextMissingValue,         // the text ends where a value belongs
  Qv_StoredTextTooDeep,              // blocks nested deeper than Qv_StoredTextMaxDepth
  Qv_StoredTextTooLarge,             // a file larger than Qv_StoredTextMaxFileSize
  Qv_StoredTextBadByte,              // a zero byte inside a file
  Qv_StoredTextCannotRead,           // the file cannot be opened or read
};

constexpr ULONG Qv_StoredTextMaxDepth = 256;
constexpr ULONG Qv_StoredTextMaxFileSize = 64u << 20;

struct Qv_StoredTextResult {
  ULONG Object;               // as Qv_CreateObjectsFromString returns
  Qv_StoredTextError Error;
  std::string Reason;         // a short reason for the log, empty when none
  // Every object the text made that no container took: the top-level
  // blocks (Object among them) and blocks nested in objects that take no
  // members. Only Object is handed out by the plain calls; the others stay
  // alive as they always have.
  std::vector<ULONG> Unowned;
};

// Qv_CreateObjectsFromString with the reason for a refusal.
Qv_StoredTextResult Qv_CreateObjectsFromStringResult(STRPTR text);

// Reads the whole file (a regular file only: a FIFO or device fails at once)
// and builds it; every object made from it keeps the text alive, and it goes
// with the last of them. The first object, or 0 when the file is missing,
// unreadable or damaged (the reason goes to the log).
ULONG Qv_RestoreObjectFromDisk(CONST_STRPTR fileName);
Qv_StoredTextResult Qv_RestoreObjectFromDiskResult(CONST_STRPTR fileName);

// Copies every setter attribute of `from` to `to` (read with the paired
// getter, one argument word each). Both must be objects of the same class.
// 1, or 0 when the classes differ or a handle is invalid.
ULONG Qv_CopyObjectToObject(ULONG to, ULONG from);
