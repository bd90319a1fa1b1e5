// The object system: classes, object handles, method dispatch, creation and
// disposal, class libraries, notifications and asynchronous calls.
//
// Everything in the toolkit and the image side is an object named by a 32-bit
// handle and driven by numbered methods. A method id carries the class word in
// its high 16 bits and the method number in its low 16 bits. Method arguments
// and results are IPTR words (host/exec/types.h); a setter takes its value as the
// first argument word, a getter returns it.
//
// Inheritance is composition: every object owns an object of its superclass
// (its "superclass part", header field SuperHandle) and forwards each method it
// does not handle to it with Qv_DoMethodA. The Root class (Qv/Root.h) ends
// every chain.
//
// Writing a class (Qv/Text.h and Qv/Text.cpp are the worked example; the
// macros and helpers are in Qv/main_class.h):
//
// 1. The header declares every method and attribute of the class once, in an
//    X-macro list: M(name, id) for a plain method, A(name, id, access,
//    paired, format, min, max) for an attribute accessor. The list makes the
//    enum of ids and the constexpr method table; nothing else repeats an id
//    or a name, and other files include the header rather than copying ids.
//
//      constexpr ULONG Qv_FooClassID = 0x990000;
//      #define QV_FOO_METHODS(M, A)       (each line but the last ends in a backslash)
//        A(Qv_SetFooValue, 0x99000A, Qv_MethodSetter | Qv_MethodRedraws, Qv_GetFooValue,
//          Qv_FormatLong, 0, 100)
//        A(Qv_GetFooValue, 0x990014, Qv_MethodStoredGetter, Qv_SetFooValue,
//          Qv_FormatLong, QV_ANY)
//        A(Qv_FooSize, 0x99001E, Qv_MethodCreationOnly, 0, Qv_FormatLong, 1, 4096)
//        M(Qv_FooReset, 0x990028)
//      QV_DECLARE_METHODS(QV_FOO_METHODS);
//      QV_METHOD_TABLE(Qv_FooMethods, Qv_FooClassID, QV_FOO_METHODS);
//
//    Access: Qv_MethodSetter (settable any time), Qv_MethodCreationOnly
//    (only as a creation tag), Qv_MethodGetter (readable),
//    Qv_MethodStoredGetter (readable and written to stored-object text; its
//    paired setter reads it back), Qv_MethodRedraws (a change redraws).
//    Formats: Qv_FormatLong, Qv_FormatHex, Qv_FormatFloat, Qv_FormatString.
//    The table is checked at compile time.
//
// 2. The source file holds the instance data (plain data only), a Setup
//    that gives the defaults, an optional Release for what the instance
//    owns, and the dispatcher. Every setter goes through the one attribute
//    path, which refuses a creation-only attribute after creation, clamps
//    to the declared range, returns at once when the value is unchanged,
//    stores, runs the follow-up, redraws and notifies (Qv_SetQuiet: neither):
//
//      struct Qv_FooObject { Qv_Object Header; LONG Value; LONG Size; };
//      using FooAttributes = qv::Attributes<Qv_FooMethods>;
//
//      IPTR Qv_DoFooClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
//        auto *self = reinterpret_cast<Qv_FooObject *>(obj);
//        switch (id) {
//          case Qv_SetFooValue: FooAttributes::Set<Qv_SetFooValue>(obj, self->Value, args[0]); return 1;
//          case Qv_GetFooValue: return qv::ToWord(self->Value);
//          case Qv_FooSize: return FooAttributes::Set<Qv_FooSize>(obj, self->Size, args[0]);
//          default: return Qv_DoMethodA(obj->SuperHandle, id, args);
//        }
//      }
//
// 3. New, Dispose, Init and Cleanup are written once, by qv::ClassOf:
//
//      constexpr qv::ClassInfo kFooInfo{.Name = "Foo", .Super = "Root",
//          .ClassID = Qv_FooClassID, .InstanceSize = sizeof(Qv_FooObject),
//          .Do = Qv_DoFooClassMethod, .Methods = Qv_FooMethods, .Setup = Foo_Setup};
//      using FooClass = qv::ClassOf<kFooInfo>;
//      ULONG Qv_InitFooClass(Qv_GlobalData *gd) { return FooClass::Init(gd); }
//      void Qv_CleanupFooClass() { FooClass::Cleanup(); }
//
//    New allocates the instance, makes the superclass part (Super, or
//    MakeSuper for a part made from the tags) and runs Setup; Dispose runs
//    Release, disposes the superclass part and frees the instance.
//
// An object is "in construction" from its allocation until Qv_NewObjectA
// returns, or until Qv_CreateObjectA has applied its creation tags
// (Qv_IsObjectInConstruction); creation-only attributes are accepted only
// then.
//
// An instance is one zero-filled block (calloc) of the class's instance size:
// the instance data must be plain data (no C++ constructors or destructors);
// whatever it owns is released by the class's Dispose.
//
// Handles start at 1024 and are never given twice, so a stale handle finds
// nothing rather than another object: the handle number is its own
// generation. Disposal waits until no other thread's call runs on the object
// (Qv_DisposeObject).
//
// Lock order (outermost first): a class's own locks and debug semaphores
// (Qv/Semaphore.h), among them the global notify lock -> the class-library
// lock -> the global lock of Qv_GlobalData (class list, search paths,
// shortcut keys) -> the handle-table lock (internal, a leaf). No lock of the
// object system is held while a method runs; the notify lock is released
// around every delivery.
#pragma once

#include <array>
#include <cstddef>

#include "host/exec/exec.h"
#include "host/exec/types.h"

struct Qv_Object;
struct Qv_Class;
struct Qv_GlobalData;
struct Qv_Semaphore;
struct Qv_DrawInfo;
struct Qv_ImageBase;
struct Qv_NotifyRecord;
struct Region;
struct Screen;

// ---------------------------------------------------------------------------
// Class record and method tables

// Constructor: allocates the instance with Qv_AllocObjectMem, makes the
// superclass part, reads its creation tags; null on failure.
typedef Qv_Object *(*Qv_NewFunc)(struct TagItem *tags);
// Destructor: releases what the class owns, disposes the superclass part and
// frees the instance (Qv_DefaultDispose does the last two).
typedef void (*Qv_DisposeFunc)(Qv_Object *instance);
// Dispatcher: handles the class's own ids and forwards the rest to
// instance->SuperHandle with Qv_DoMethodA.
typedef IPTR (*Qv_DispatchFunc)(Qv_Object *instance, ULONG methodId, IPTR *args);

// Kinds of a method-table entry (bits; Qv/main_class.h declares tables).
enum : ULONG {
  Qv_MethodPlain = 1,         // a plain method
  Qv_MethodSetter = 2,        // sets an attribute (value in argument word 0)
  Qv_MethodStoredGetter = 4,  // returns an attribute that stored-object text writes
  Qv_MethodGetter = 8,        // returns an attribute (not stored)
  Qv_MethodCreationOnly = 16, // a setter accepted only while the object is made
  Qv_MethodRedraws = 32,      // a change of the attribute redraws the object
  Qv_MethodRelayouts = 64,    // a change changes the object's size or layout: it is laid
                              // out again in place and redrawn
};

// How a setter reads its value from stored-object text, and how a stored
// getter's value is written. The stored-object text never takes its format
// from the text itself: the table chooses one of these.
enum Qv_ValueFormat : ULONG {
  Qv_FormatNone = 0,
  Qv_FormatString = 1,   // "%s": a text
  Qv_FormatLong = 2,     // "%ld": a signed 32-bit number
  Qv_FormatHex = 3,      // "%lx": an unsigned 32-bit number in hexadecimal
  Qv_FormatFloat = 4,    // "%f": a float, travelling as Qv_FloatToULONG bits
};

// One entry of a class's method table; a table ends with an entry whose
// MethodID is 0. Tables are made by QV_METHOD_TABLE (Qv/main_class.h).
struct Qv_Method {
  ULONG MethodID;
  CONST_STRPTR Name;            // "Qv_" and the method name, e.g. "Qv_SetLabel"
  ULONG Kind;                   // Qv_Method* bits
  ULONG PairedID;               // the getter of a setter, the setter of a getter
  Qv_ValueFormat ReadFormat;    // on setters
  Qv_ValueFormat WriteFormat;   // on getters
  double Min = -__builtin_inf();   // the range a setter clamps a number to
  double Max = __builtin_inf();
};

// One record per class, filled by the class's Init and registered with
// Qv_AddClass (or Qv_RegisterClass).
struct Qv_Class {
  Qv_Class *Succ;               // links in the class list (owned by the registry)
  Qv_Class *Pred;
  CONST_STRPTR Name;            // matched exactly (case-sensitive)
  CONST_STRPTR Credit;          // informational
  ULONG ClassID;                // class word << 16
  ULONG Version;                // 2
  ULONG Registered;             // 1 after a successful Qv_AddClass by Init
  Qv_Class *SuperClass;         // found by name in Init; 0 when not registered yet
  ULONG LiveObjects;            // atomic; successful creations minus disposals
  Qv_NewFunc New;
  Qv_DisposeFunc Dispose;
  Qv_DispatchFunc Do;
  const Qv_Method *Methods;     // ends with an entry whose MethodID is 0; may be null
  ULONG InstanceSize;           // bytes of one instance, header included
  void *Module;                 // the class library that registered it (dlopen handle), else 0
  UWORD SortNumber;             // informational
  CONST_STRPTR SuperName;       // the superclass's name, kept to link SuperClass when it registers later
};

// ---------------------------------------------------------------------------
// Object header and geometry record

// Header flags.
enum : ULONG {
  Qv_ObjectAsyncDisposePending = 1,   // Qv_AsyncDisposeObject has been asked
  Qv_ObjectInConstruction = 2,        // New and the creation tags still run
};

// The header every instance starts with; the class's data follows it.
struct Qv_Object {
  ULONG Handle;                 // own handle
  ULONG SuperHandle;            // superclass part, 0 for Root
  Qv_Class *Class;
  struct Qv_ObjectBox *Box;     // Root only: its geometry record
  Qv_DrawInfo *DrawInfo;        // Root only: drawing context when in an open window
  ULONG DerivedHandle;          // the object whose superclass part this is; 0 outermost
  LONG LockCount;               // calls running on the instance (atomic)
  ULONG Flags;                  // Qv_Object* flags (atomic)
};

// Bits of Qv_ObjectBox::Flags owned by Root; further bits belong to layout.
enum : ULONG {
  Qv_BoxHidden = 1,
};

// The geometry record every object has through its Root part
// (Qv_GetObjectBox). Layout classes read and write it directly.
struct Qv_ObjectBox {
  LONG X, Y;                    // position in window coordinates
  LONG Width, Height;
  LONG MinWidth, MinHeight;     // filled by Qv_AskObjectSize
  LONG MaxWidth, MaxHeight;
  ULONG Parent;                 // containing object, 0 at top level (read by any thread: atomic access)
  ULONG Flags;                  // Qv_BoxHidden, layout bits
  LONG ScrollX, ScrollY;        // negated content position of a virtual group
  struct Region *ClipRegion;
  struct Region *SavedClipRegion;
  ULONG BackgroundColour;       // 0x00BBGGRR, 0xFFFFFFFF = take the nearest ancestor's
  ULONG LightColour;
  ULONG DarkColour;
  WORD Weight;                  // layout weight, 100 by default
  Qv_Semaphore *ObjectLock;
  ULONG Backdrop;               // BitMap object drawn behind, 0 for none
  Qv_NotifyRecord *Notify;      // made on first need (guarded by the notify lock)
  IPTR UserData;
  CONST_STRPTR Label;           // kept, not copied
  STRPTR Name;                  // owned copy
  struct MsgPort *AsyncPort;    // port of the thread that owns the object
  CONST_STRPTR ToolTip;         // kept, not copied
  BYTE HideCount;
  BYTE DisableCount;
};

// ---------------------------------------------------------------------------
// The global record

struct Qv_GlobalData {
  struct SignalSemaphore Lock;  // class list, search paths, shortcut keys; never held during a method
  Qv_Class *FirstClass;         // class list head (walk under Lock; prefer Qv_FindClassFromName)
  struct List SearchPaths;      // class-library folders: nodes whose ln_Name is the folder (owned copies)
  struct List ShortcutKeys;     // global shortcut keys (guarded by Lock)
  struct Qv_ImageBase *ImageBase;   // set by the image side's start-up
  IPTR ImageBaseLib;            // the image library's base word
  IPTR QvBase;                  // the toolkit's base word (copy of the exported QvBase)
  ULONG AlwaysOne;
  ULONG Debug;                  // when set, invalid handles and unknown methods are reported
  ULONG ToolTipsOn;             // 0 at start; the application sets 1
  ULONG ToolTipDelay;           // timer ticks, 5
  LONG PendingWork;             // asynchronous disposals and window threads still running (atomic)
  struct SignalSemaphore Lock2; // spare semaphore
  ULONG SmartRefresh;           // set and read by the window thread
  ULONG TabMode;                // set and read by the page classes
  ULONG Qualifier;              // qualifier of the last input event
  ULONG DialogBorder;           // default dialog border (8)
  ULONG WindowXSpacing;         // spacing of windows placed beside each other
  ULONG WindowYSpacing;
  ULONG ButtonFaceColour;       // 0x00BBGGRR
  ULONG LightColour;
  ULONG DarkColour;
  ULONG WhiteColour1;
  ULONG WhiteColour2;
  ULONG DarkColourCopy;
  LONG BorderLeft, BorderTop, BorderRight, BorderBottom;   // host window borders
  struct Screen *DefaultScreen; // the host screen record
  ULONG InitCount;              // nesting of Qv_Init
  struct List WindowGeometry;   // remembered window positions
  struct SignalSemaphore WindowGeometryLock;
  ULONG NextHandle;             // informational copies of the handle table's state
  ULONG HandleTableSize;
  Qv_DrawInfo *MeasureDrawInfo; // for measuring text outside drawing
  IPTR MeasurementEdit[2];      // words of the measurement edit class
  APTR HostData;                // the host layer's own data
  ULONG HasMMX, HasSSE, HasSSE2;
  ULONG TabletSeen;             // set by a window thread at the first tablet message
  // Resolves the pseudo notification targets (Qv_ActiveImageTarget and its
  // kin) at delivery; installed by the image side; 0 = they resolve to no object.
  ULONG (*ResolvePseudoTarget)(IPTR pseudoTarget);
};

// The record, reachable from every module. Null until Qv_Init or
// Qv_GetGlobalData installs the static record.
extern Qv_GlobalData *Qv_GlobalDataPtr;
// The toolkit's base word that class libraries copy.
extern IPTR QvBase;
// The host layer's library bases, opened by Qv_Init (host/exec/libraries.h).
// The window system's record, IntuitionBase, is declared by host/windows/windows.h.
extern struct Library *DOSBase, *GfxBase, *UtilityBase, *IconBase, *LayersBase,
    *CyberGfxBase;

// ---------------------------------------------------------------------------
// Start and stop (main_globals.cpp)

// Starts the system on the first nested call (handle table, global locks,
// built-in classes); later calls only count. Returns the global record.
Qv_GlobalData *Qv_Init();
// Stops the system when the nesting count falls to 0: waits for pending
// asynchronous disposals, removes the built-in classes.
void Qv_CleanUp();
// The global record, installing the static one when none is installed yet.
Qv_GlobalData *Qv_GetGlobalData();
// The qualifier word of the last input event.
ULONG Qv_GetQualifier();
// Work that Qv_CleanUp waits for (asynchronous disposals, window threads):
// counted in Qv_GlobalData::PendingWork.
void Qv_BeginPendingWork();
void Qv_EndPendingWork();

// ---------------------------------------------------------------------------
// Class registry (main_registry.cpp)

// Appends the class to the class list; 1, or 0 for a null class, a class
// already in the list, or a class whose id (with a class word: 0x10000 and
// up) a registered class carries (reported; Qv/README.md, "Writing a class").
ULONG Qv_AddClass(Qv_Class *cl);
// Unlinks the class; 1.
ULONG Qv_RemoveClass(Qv_Class *cl);
// The first registered class of exactly that name, else 0.
Qv_Class *Qv_FindClassFromName(CONST_STRPTR name);
// Init helper: Qv_AddClass and set Registered; version 2 and the superclass
// record (looked up by superName when it is not null) are filled in. 1 or 0.
ULONG Qv_RegisterClass(Qv_Class *cl, CONST_STRPTR superName = nullptr);
// Cleanup helper: Qv_RemoveClass when Registered is set, then clears it.
void Qv_UnregisterClass(Qv_Class *cl);

// Class libraries: a class that is not registered is loaded from
// "<ClassName>.so" in the program folder or a search folder.
// Adds a folder (the text is copied; a missing trailing '/' is added). 1.
ULONG Qv_AddExternalClassSearchPath(CONST_STRPTR folder);
// Removes the folder when it was added; 1 when removed, else 0.
ULONG Qv_RemoveExternalClassSearchPath(CONST_STRPTR folder);

// The entry every class library exports (extern "C", default visibility):
//   extern "C" ULONG Qv_InitExternalClass(Qv_GlobalData *gd);
// It registers the library's classes and returns non-zero; 0 unloads it.
typedef ULONG (*Qv_InitExternalClassFunc)(Qv_GlobalData *gd);

// ---------------------------------------------------------------------------
// Objects, handles and dispatch (main_handles.cpp, main_objects.cpp, main_dispatch.cpp)

// A zero-filled instance of the class's size with its class and a new handle
// (handles start at 1024 and are never given again); null when out of memory.
void *Qv_AllocObjectMem(Qv_Class *cl);
// Clears the instance's handle and frees it (later, when a call of this thread
// still runs on it); null is ignored.
void Qv_FreeObjectMem(void *instance);

// Creates an object of the named class (loading a class library when it is
// not registered); the tags go to the class's New. The handle or 0.
ULONG Qv_NewObjectA(CONST_STRPTR className, struct TagItem *tags);
// Creates the object without tags, then applies every tag as a method call
// whose argument words start at the tag's value. The handle or 0.
ULONG Qv_CreateObjectA(CONST_STRPTR className, struct TagItem *tags);
// Qv_CreateObjectA, then Qv_AddTail to the parent when it is not 0.
ULONG Qv_AddObjectA(ULONG parent, CONST_STRPTR className, struct TagItem *tags);
// Disposes the object: waits until no call of another thread runs on it,
// then calls its class's Dispose. Calls that begin on other threads once the
// disposal has started see an invalid handle. A method may dispose its own
// object: the instance memory stays until that method returns, but it must
// not use its instance data after the call. 0 or an invalid handle: nothing.
void Qv_DisposeObject(ULONG handle);
// The shared Dispose of classes with nothing of their own to release:
// disposes the superclass part and frees the instance.
void Qv_DefaultDispose(Qv_Object *instance);
// The shared dispatcher of classes without methods of their own: forwards
// every id to the superclass part.
IPTR Qv_DoPassThroughMethod(Qv_Object *instance, ULONG methodId, IPTR *args);

// Calls a method: 0 for handle 0 or an invalid handle; otherwise the instance
// is pinned while its class's dispatcher runs and the result is returned.
// Null args reads as a short list of zero words.
IPTR Qv_DoMethodA(ULONG handle, ULONG methodId, IPTR *args);

// Handle look-up. An invalid handle (below 3, not given yet, or disposed)
// gives null; with the debug flag set it is reported.
Qv_Object *Qv_GetObjectInstance(ULONG handle);
// Look-up that pins the instance (lock count + 1); release with
// Qv_UnlockObjectInstance.
Qv_Object *Qv_LockObjectInstance(ULONG handle);
void Qv_UnlockObjectInstance(Qv_Object *instance);
// Atomic increment and decrement of a 32-bit counter; the new value.
LONG Qv_InterlockedIncrement(LONG *counter);
LONG Qv_InterlockedDecrement(LONG *counter);

// ---------------------------------------------------------------------------
// Queries (main_queries.cpp)

ULONG Qv_GetTopMostObject(ULONG handle);
ULONG Qv_GetParentObject(ULONG handle);
ULONG Qv_GetObjectClassID(ULONG handle);
ULONG Qv_SearchHierachyForClassId(ULONG handle, ULONG classId);
void Qv_DoMethodForAllA(ULONG listObject, ULONG methodId, IPTR *args);
ULONG Qv_IsCoordOverObject(ULONG handle, LONG x, LONG y);
void Qv_RelayoutAndRedrawObject(ULONG handle);
// The Root part of an object (follows the superclass parts inward); 0 for 0.
ULONG Qv_GetRootPart(ULONG handle);
// Debugging aids.
void Qv_DebugDoClassMethod(Qv_Object *instance, ULONG methodId, IPTR *args);
void Qv__ReportObjectUsage();

// ---------------------------------------------------------------------------
// Notifications (main_notify.cpp; the lists live in the Root part)

// Placeholders in a notification's argument words and pseudo targets.
constexpr IPTR Qv_TriggerValue = 0x100C0;        // fired value at the same position; as target: the first fired value
constexpr IPTR Qv_FirstTriggerValue = 0x100C1;
constexpr IPTR Qv_EveryValue = 0x100C2;          // trigger value: any value fires
constexpr IPTR Qv_SecondTriggerValue = 0x100C3;
constexpr IPTR Qv_ActiveImageTarget = 0x130028;
constexpr IPTR Qv_ActiveLayerTarget = 0x1000B5;
constexpr IPTR Qv_ActivePaintLayerTarget = 0x1000B7;

// A callback notification's function.
typedef void (*Qv_NotifyCallBack)(IPTR userData, ULONG source, ULONG attribute, IPTR *values);

// When source fires attribute, send words[0] with words[1..n-1]
// (placeholders replaced) to target. The entry, or 0 when source or target is
// 0, memory ran out or the entry could not be linked.
IPTR Qv_AddNotifyA(ULONG source, ULONG attribute, IPTR triggerValue, IPTR target, ULONG n,
                   const IPTR *words);
// When source fires attribute, call function(userData, source, attribute,
// fired values). The entry or 0.
IPTR Qv_AddCallBackNotify(ULONG source, ULONG attribute, IPTR triggerValue,
                          Qv_NotifyCallBack function, IPTR userData);
// Unlinks and frees an entry; 1 (also when it is gone), 0 for 0 arguments.
IPTR Qv_RemoveNotify(ULONG source, IPTR entry);
// Fires: attrAndValues[0] is the attribute, the words after it the values.
// The array should hold as many words as the longest notification template
// on the attribute reads (the variable-argument form pads with zeros).
IPTR Qv_DoNotifyA(ULONG object, IPTR *attrAndValues);
// The global notify lock (a debug semaphore); 1 when taken.
ULONG Qv_LockObject(ULONG object);
void Qv_UnlockObject(ULONG object);
// The global notify lock itself (null before Qv_Init).
Qv_Semaphore *Qv_GetNotifyLock();
// How many firings lost their deliveries because the deadlock back-off
// refused the notify lock (each is also reported on standard error).
ULONG Qv_RefusedNotifications();

// ---------------------------------------------------------------------------
// Asynchronous calls and disposal (main_async.cpp)

// A method call queued to the thread that owns an object.
struct Qv_AsyncMessage {
  struct Message Msg;           // mn_Length: byte count of the argument words (capped at 0xFFFF)
  ULONG Object;                 // the posting object (top-most)
  ULONG MethodID;               // the method word
  ULONG WordCount;              // number of argument words that follow
  IPTR Words[1];                // WordCount words (at least one, 0 when none)
};

// Queues words[0] with the argument words after it, measured by the classic
// rule: the words are read in pairs up to and including the first pair
// whose second word is 0. 1 when queued; 0 when the object is invalid, has
// no async port, or words is null.
ULONG Qv_DoAsyncMethodA(ULONG object, IPTR *words);
// Queues words[0] with exactly count-1 argument words (zeros anywhere).
ULONG Qv_DoAsyncMethodN(ULONG object, const IPTR *words, ULONG count);
// Frees a message after it was run.
void Qv_FreeAsyncMsg(Qv_AsyncMessage *message);
// Disposes the object in the background, not before 200 ms and not while a
// call runs on it. Returns 0.
ULONG Qv_AsyncDisposeObject(ULONG object);

// Running what arrives on an owner thread's port. Messages are run in the
// order queued:
//  - method word Qv_PostAsyncMethod (0x101B8): a delivery, words (target, id,
//    arguments...) run as Qv_DoMethodA(target, id, arguments);
//  - with Qv_AsyncImageForms: 0x1001E draws and 0x10014 disposes the object
//    in word 0;
//  - anything else goes to ownHandler (freed afterwards), or is dropped.
// With Qv_AsyncCoalesceDraws (window threads) a delivered draw (0x1001E) of
// the same target as the draw before it is skipped, an area redraw (0x10020)
// ends the coalescing, and once the port is empty the last draw target is
// drawn once more. Returns the number of messages taken.
enum : ULONG {
  Qv_AsyncCoalesceDraws = 1,
  Qv_AsyncImageForms = 2,
};
typedef void (*Qv_AsyncOwnHandler)(Qv_AsyncMessage *message, APTR userData);
ULONG Qv_DrainAsyncPort(struct MsgPort *port, ULONG flags, Qv_AsyncOwnHandler ownHandler,
                        APTR userData);
// Runs one message as Qv_DrainAsyncPort would without coalescing (does not
// free it). 1 when it was a form the object system knows, else 0.
ULONG Qv_RunAsyncMessage(Qv_AsyncMessage *message, ULONG flags);

// ---------------------------------------------------------------------------
// Variable-argument forms. Each builds an explicit word array.

namespace qv {
// Tag words (tag, value, ..., [0]) as a TagItem array ending with QvTAG_Done.
template <class... Args>
inline std::array<TagItem, sizeof...(Args) / 2 + 1> TagsFromWords(Args... args) {
  std::array<IPTR, sizeof...(Args) + 1> w{qv::ToWord(args)..., 0};
  std::array<TagItem, sizeof...(Args) / 2 + 1> tags{};
  for (std::size_t i = 0; i + 1 < w.size() && i / 2 < tags.size() - 1; i += 2) {
    tags[i / 2].ti_Tag = static_cast<ULONG>(w[i]);
    tags[i / 2].ti_Data = w[i + 1];
  }
  tags[tags.size() - 1].ti_Tag = QvTAG_Done;
  return tags;
}
}  // namespace qv

// Qv_CreateObject(name, tag, value, ..., [0]): the closing 0 is optional.
template <class... Args>
inline ULONG Qv_CreateObject(CONST_STRPTR className, Args... tagsAndValues) {
  auto tags = qv::TagsFromWords(tagsAndValues...);
  return Qv_CreateObjectA(className, tags.data());
}

template <class... Args>
inline ULONG Qv_AddObject(ULONG parent, CONST_STRPTR className, Args... tagsAndValues) {
  auto tags = qv::TagsFromWords(tagsAndValues...);
  return Qv_AddObjectA(parent, className, tags.data());
}

// The instance of a new object whose instance is its record (images); null on failure.
template <class... Args>
inline void *Qv_CreateImageObject(CONST_STRPTR className, Args... tagsAndValues) {
  ULONG handle = Qv_CreateObject(className, tagsAndValues...);
  return handle ? static_cast<void *>(Qv_GetObjectInstance(handle)) : nullptr;
}

// Qv_DoMethod(handle, id, arguments...): one zero word follows the arguments,
// so that a method reading an optional last word reads 0.
template <class... Args>
inline IPTR Qv_DoMethod(ULONG handle, ULONG methodId, Args... args) {
  std::array<IPTR, sizeof...(Args) + 1> words{qv::ToWord(args)..., 0};
  return Qv_DoMethodA(handle, methodId, words.data());
}

// A method on the object whose handle is the first word of a record (image
// and image-view records start with their object header); 0 for null.
template <class... Args>
inline IPTR Qv_DoImageMethod(const void *record, ULONG methodId, Args... args) {
  if (!record) return 0;
  return Qv_DoMethod(*static_cast<const ULONG *>(record), methodId, args...);
}
template <class... Args>
inline IPTR Qv_DoImageViewMethod(const void *record, ULONG methodId, Args... args) {
  return Qv_DoImageMethod(record, methodId, args...);
}

// Qv_DoAsyncMethod(object, id, arguments..., 0): every word written is
// queued, zeros included (the closing 0 as well).
template <class... Args>
inline ULONG Qv_DoAsyncMethod(ULONG object, ULONG methodId, Args... args) {
  std::array<IPTR, sizeof...(Args) + 1> words{static_cast<IPTR>(methodId), qv::ToWord(args)...};
  return Qv_DoAsyncMethodN(object, words.data(), static_cast<ULONG>(words.size()));
}
template <class... Args>
inline ULONG Qv_DoAsyncImageMethod(const void *record, ULONG methodId, Args... args) {
  if (!record) return 0;
  return Qv_DoAsyncMethod(*static_cast<const ULONG *>(record), methodId, args...);
}

// Qv_AddNotify(source, attribute, trigger, target, n, id, arguments...).
template <class... Args>
inline IPTR Qv_AddNotify(ULONG source, ULONG attribute, IPTR triggerValue, IPTR target, ULONG n,
                         ULONG methodId, Args... args) {
  std::array<IPTR, sizeof...(Args) + 1> words{static_cast<IPTR>(methodId), qv::ToWord(args)...};
  if (n > words.size()) n = static_cast<ULONG>(words.size());
  return Qv_AddNotifyA(source, attribute, triggerValue, target, n, words.data());
}

// Qv_DoNotify(object, attribute, values...): at least seven value words are
// passed (zeros after the given ones).
template <class... Args>
inline IPTR Qv_DoNotify(ULONG object, ULONG attribute, Args... values) {
  constexpr std::size_t count = sizeof...(Args) + 1 < 8 ? 8 : sizeof...(Args) + 1;
  std::array<IPTR, count> words{static_cast<IPTR>(attribute), qv::ToWord(values)...};
  return Qv_DoNotifyA(object, words.data());
}
template <class... Args>
inline IPTR Qv_DoImageNotify(const void *record, ULONG attribute, Args... values) {
  if (!record) return 0;
  return Qv_DoNotify(*static_cast<const ULONG *>(record), attribute, values...);
}

template <class Arg>
inline void Qv_DoMethodForAll(ULONG listObject, ULONG methodId, Arg arg) {
  std::array<IPTR, 2> words{qv::ToWord(arg), 0};
  Qv_DoMethodForAllA(listObject, methodId, words.data());
}

// True while the object (or the object it is the superclass part of) is
// still being made: from Qv_AllocObjectMem until Qv_NewObjectA returns, or
// until Qv_CreateObjectA has applied the creation tags.
bool Qv_IsObjectInConstruction(const Qv_Object *instance);

#include "Qv/main_class.h"
#include "Qv/Root.h"
#include "Qv/Semaphore.h"
