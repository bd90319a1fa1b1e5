// The records that cross between the program and the image I/O library:
// the image buffer, its per-file header, the IPTC caption record, the layer
// descriptor of a layer buffer, the buffer types, the result codes and the
// load flags.
//
// The layout of these records is a contract between the program, the I/O
// library and the camera plug-in: every field keeps its order and meaning in
// all three. They live in memory only (the native file format writes its own
// records field by field), so words are the platform's: pointers and IPTR
// where a pointer travels, ULONG for 32-bit counts and codes.
//
// Ownership on load: the image core moves the plane handles of types 1 and
// 21 (and those of the attached buffers) and the header's IPTCInfo into its
// image records and clears them in the buffer before QVIO_FreeBuffer.
// Ownership on save: the image core allocates buffer and header zeroed
// around its own rows and releases both with a plain free.
#pragma once

#include "host/exec/types.h"
#include "host/exec/exec.h"  // Node, List

#include <cstdio>

#include "qvio/RootQVIO.h"

struct Qv_Image;
struct Qv_ProgressDisplay;
struct QVIO_Header;

// Result codes of the library. Every function of the library that loads or
// saves answers one of these.
enum : ULONG {
  QVIO_OK = 1,
  QVIO_NOMEMORY = 2,
  QVIO_READERROR = 3,
  QVIO_WRITEERROR = 4,
  QVIO_BADDATA = 6,
  QVIO_NOLOADER = 7,
  QVIO_UNKNOWNFORMAT = 8,
  QVIO_CANCELLED = 9,    // never reported to the user
  QVIO_CANTOPEN = 10,
  QVIO_NOSAVER = 12,
  QVIO_RELOADTEMP = 13,  // load the temporary file the class wrote instead
  QVIO_SILENTSTOP = 14,  // the class has done everything itself
  // A load that stopped short (a file cut off or corrupt): the class stored
  // what it could read and the rest stays blank. The drivers hand the
  // buffer over and tell the user that the file is damaged; never taken
  // for a whole, good load.
  QVIO_DAMAGED = 15,
  // A well-formed file of the class's format whose samples are of a kind
  // the class does not read (complex numbers, say): not damaged.
  QVIO_UNSUPPORTED = 16,
};

// Buffer types.
enum : ULONG {
  QVIO_BUF_RGB8PLANAR = 1,
  QVIO_BUF_RGB8 = 3,
  QVIO_BUF_RGBA8 = 4,
  QVIO_BUF_BITPLANES = 8,
  QVIO_BUF_GREY8 = 9,
  QVIO_BUF_CLUT8 = 11,
  QVIO_BUF_RGBA8PLANAR = 13,
  QVIO_BUF_RGBFLOAT = 21,
  QVIO_BUF_FLOAT = 23,
};

// Load flags the library reads. The image core's own bits (0x10 bare image,
// 0x20 save a copy, 0x40 no backup, 0x200 no view, 0x400 no undo planes,
// 0x800 image sequence) travel in the same word and pass the library unread.
enum : ULONG {
  QVIO_LOAD_QUIET = 0x4,
  QVIO_LOAD_INFOONLY = 0x8,
  QVIO_LOAD_PREVIEW = 0x80,
  QVIO_LOAD_LINEAR = 0x1000,
};

// Tags of the load drivers' tag lists; each tag's data points at a ULONG
// that receives the value.
enum : ULONG {
  QVIOA_Result = 7181,         // the result code
  QVIOA_FullWidth = 7201,      // with QVIO_LOAD_PREVIEW: the full image's width
  QVIOA_FullHeight = 7211,     // ... and height
  QVIOA_PreviewLoaded = 7261,  // the buffer's preview_decoded word
};

// Pixel formats of QVIO_SetBufferData and QVIO_GetBufferData: the layout of
// one pixel in the caller's memory.
enum : ULONG {
  QVIO_PIX_RGB24 = 3,        // bytes R, G, B
  QVIO_PIX_RGBX32 = 4,       // bytes R, G, B, x
  QVIO_PIX_RGB565 = 7,       // 16-bit word: red 15-11, green 10-5, blue 4-0
  QVIO_PIX_GREY8 = 9,        // one grey byte
  QVIO_PIX_CLUT8 = 11,       // one palette index
  QVIO_PIX_BGR24 = 12,       // bytes B, G, R
  QVIO_PIX_BGRX32 = 14,      // bytes B, G, R, x
  QVIO_PIX_RGBT32 = 15,      // bytes R, G, B, 255 - mask value
  QVIO_PIX_RGBA32 = 16,      // bytes R, G, B, mask value
  QVIO_PIX_XBGR32 = 17,      // bytes x, B, G, R
  QVIO_PIX_CLUT4 = 18,       // two palette indices a byte, high nibble first
  QVIO_PIX_GREYFLOAT = 23,   // one float
  QVIO_PIX_RGB48 = 24,       // three 16-bit words R, G, B in machine order
  QVIO_PIX_RGBFLOAT = 25,    // floats R, G, B
  QVIO_PIX_BGRFLOAT = 26,    // floats B, G, R
  QVIO_PIX_FLOAT4 = 27,      // floats R, G, B, A
  QVIO_PIX_RED8 = 28,        // one byte of one channel
  QVIO_PIX_GREEN8 = 29,
  QVIO_PIX_BLUE8 = 30,
  QVIO_PIX_REDFLOAT = 31,    // one float of one channel
  QVIO_PIX_GREENFLOAT = 32,
  QVIO_PIX_BLUEFLOAT = 33,
};

// Methods of I/O objects the image core sends that belong to one format
// class; the base class's ids are in qvio/RootQVIO.h.
enum : ULONG {
  Qv_SetJPEGQVIOQuality = 7013,
};

// The fixed caption record (4520 bytes). Text fields are zero-terminated;
// list fields hold their items joined by CR LF.
struct IPTCInfo {
  char object_name[64];
  char city[32];
  char province_state[32];
  char country_code[4];
  char country_name[64];
  char credit[32];
  char object_cycle[2];
  char byline[32];
  char byline_title[32];
  char urgency[2];
  char category[4];
  char caption[2000];
  char supplemental_categories[32];
  char original_transmission_ref[32];
  char keywords[64];
  char headline[256];
  char source[32];
  char date_created[9];
  char time_created[12];
  char release_date[9];
  char release_time[12];
  char writer_editor[32];
  char special_instructions[256];
  char originating_program[32];
  char copyright_notice[128];
  char spare_text[128];
  char fixture_identifier[32];
  char edit_status[64];
  char destination[1024];
  char service_identifier[10];
  char product_identifier[32];
  char envelope_number[9];
  char envelope_priority[2];
  char date_sent[9];
  char reserved[4];  // rounds the record to whole 32-bit words
};
static_assert(sizeof(IPTCInfo) == 4520, "IPTCInfo keeps its fixed size");

// The layer settings a layer buffer carries: 208 32-bit words in which each
// record sits at a fixed word index, present when its type word is non-zero.
struct QVIOLayerDescriptor {
  ULONG words[208];
};
static_assert(sizeof(QVIOLayerDescriptor) == 832);

// Word indexes of the records inside QVIOLayerDescriptor.
enum : ULONG {
  QVIO_LD_Type1 = 5,        // 4 words
  QVIO_LD_Colour = 9,       // type 2: type, length, three colour bytes
  QVIO_LD_Placements = 12,  // type 4: type, length, three raw 232-byte placements
  QVIO_LD_Opacities = 188,  // type 5: type, length, ten u16 from word 190, vignette words 195-198
  QVIO_LD_OpacityData = 190,
  QVIO_LD_Vignette = 195,
  QVIO_LD_Mode = 199,       // type 3: type, length, mode object handle at word 201
  QVIO_LD_ModeObject = 201,
  QVIO_LD_FColour = 202,    // type 6: type, length, three floats
};

struct QVIO_ImageBuffer {
  struct Node node;          // link in the parent buffer's layer list
  QVIO_Header *header;       // owned by the buffer
  ULONG width, height;
  ULONG depth;               // bits per pixel of the source
  ULONG bytes_per_row;       // stride of every plane or block of this buffer
  ULONG type;                // QVIO_BUF_...
  UBYTE *chunky;             // single heap block of types 3, 4, 8, 9, 11
  UBYTE *planes[32];         // bitplanes of type 8
  // Row 0 pointers, one per type and channel.
  UBYTE *rgb8;               // type 3
  UBYTE *rgba8;              // type 4
  UBYTE *red, *green, *blue; // type 1
  UBYTE *grey;               // type 9
  UBYTE *clut;               // type 11
  UBYTE *red4, *green4, *blue4, *alpha4;  // type 13
  float *fred, *fgreen, *fblue;            // type 21
  float *fsingle;                          // type 23
  QVIO_ImageBuffer *attached;   // a layer's alpha image
  QVIO_ImageBuffer *attached2;  // a layer's secondary image
  QVIO_ImageBuffer *mask;       // mask of a layer of kind 2 (type 9 or 23)
  ULONG palette[256];           // 0x00BBGGRR
  struct List layers;           // child buffers, bottom layer first
  UBYTE **plane_handles[4];     // type 1: red, green, blue (fourth unused)
  UBYTE **plane4_handles[4];    // type 13: red, green, blue, alpha
  float **fplane_handles[4];    // type 21: red, green, blue; type 23: the fourth
  ULONG preview_decoded;
  float file_gamma;             // 0 = none
  Qv_Image *source_image;       // on save: the image being saved
  QVIOLayerDescriptor descriptor;
  ULONG layer_kind;             // 1 paint layer, 2 image layer
};

struct QVIO_Header {
  char *file_name;
  FILE *stream;
  UBYTE *peek;
  ULONG peek_length;
  ULONG file_size;
  ULONG extra_image_bits;       // ORed into the new image's flags after a load
  char loader_name[256];        // label of the class that loaded the file
  QVIO_ImageBuffer *buffer;     // back link
  Qv_ProgressDisplay *progress;
  ULONG rows_per_step;
  ULONG pref_rgb_type, pref_grey_type, pref_clut_type, pref_float_type;
  ULONG big_endian;
  IPTCInfo *iptc;
  APTR extra_block;
  float *table16;
  char temp_file[260];
};

// The library's global record, returned by QVIO_Init and kept by the
// program. The list words are LinkedList objects of Text items labelled with
// class names without their "QVIO" ending (qvio/README.md).
struct QVIO_GlobalData {
  ULONG ref_count;      // changed only under the library's start-up lock
  ULONG qvio_list;      // every format class, in the order identification tries them
  ULONG loaders_list;   // classes offered for loading
  ULONG savers_list;    // classes offered for saving (save-format chooser, options dialog)
  ULONG unused;
  ULONG printers_list;  // classes offered for printing
};

struct TagItem;

// The library's entry points the image core calls. Every IPTCInfo is made
// and freed by the library (QVIO_AllocIPTC / QVIO_FreeIPTC).
extern "C" {
QVIO_GlobalData *QVIO_Init(APTR qv_global);
void QVIO_Cleanup(APTR qv_global);
QVIO_ImageBuffer *QVIO_AutoLoadBufferA(const char *file_name, ULONG flags, ULONG *result,
                                       const struct TagItem *tags);
QVIO_ImageBuffer *QVIO_LoadBufferFromQVIOA(ULONG io_object, ULONG flags, ULONG *result,
                                           const struct TagItem *tags);
QVIO_ImageBuffer *QVIO_ConvertBufferFormat(QVIO_ImageBuffer *buffer, ULONG target_type);
void QVIO_FreeBuffer(QVIO_ImageBuffer *buffer);
ULONG QVIO_SaveBufferA(QVIO_Header *header, const char *file_name, const char *format_label,
                       ULONG saver_object, ULONG *save_flags);
// Whether QVIO_SaveBufferA would take the header's buffer with this format
// (QVIO_OK), before anything is written: QVIO_UNKNOWNFORMAT for no such
// class, QVIO_NOSAVER for a buffer depth it does not save (shown unless
// the flags are quiet).
ULONG QVIO_CheckSaveA(QVIO_Header *header, const char *format_label, ULONG saver_object, ULONG *save_flags);
// 1 when that save would keep the values of a float buffer above 1.0
// (brighter than white), with the saver object's options as they stand;
// 0 when the file would hold them cut to white, or there is no such class.
ULONG QVIO_SaveKeepsFloat(QVIO_Header *header, const char *format_label, ULONG saver_object);
IPTCInfo *QVIO_AllocIPTC();
void QVIO_FreeIPTC(IPTCInfo *info);
}
