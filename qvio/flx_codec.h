// The FLX container and codec: the program's own layered animation file.
//
// An IFF-style file ("FORM" ... "FPBM", all numbers big-endian; a chunk of
// odd size is followed by one pad byte) holding a header chunk "FPHD" and
// frames. A frame is a chunk "FLEX" (the number of layer records that
// follow) and its layer records, each a "LYHD" chunk (sample format, slot
// 0..6, bytes per sample, packing method) followed by a "LAYR" chunk with
// the packed plane. A plane is height rows of width x bytes-per-sample
// bytes, samples most significant byte first. Each plane is packed on its
// own by the cheapest of five methods:
//
//   0 raw; 1 rows and 3 columns of run-length lines; 2 and 4 the same
//   applied to the difference (modulo 256) from the same slot's plane N
//   frames earlier (N the reference distance).
//
// A run-length line is a series of packets led by a signed control byte n:
// 0..127 copies the next n + 1 bytes, -128..-1 repeats the next byte 1 - n
// times. Frames whose number within their group of K (the key-frame
// interval) is below N hold every layer without a reference, so a reader
// can start at the group's first frame.
//
// The codec opens its files itself by name; reader and writer are used
// through the two function fields at their start. Every size, count and
// offset read from a file is checked against what the file holds.
#pragma once

#include <cstdio>

#include "host/exec/types.h"

constexpr int kFlxSlots = 7;

struct FlxHeader {
  ULONG width, height;
  UWORD layerCount, frameCount, referenceDistance, sampleFormat, bytesPerSample, keyInterval;
  ULONG extra1, extra2, extra3;
};

struct FlxRingNode;

struct FlxReader {
  int (*Close)(FlxReader *reader);
  // Fills out[slot] with the slot's plane of the frame (null for a slot no
  // frame has used yet); the planes belong to the reader and stay valid
  // until the next read or the close. 1, or 0 on failure.
  int (*ReadFrame)(FlxReader *reader, UBYTE *out[kFlxSlots], LONG frame);
  FILE *stream;
  FlxHeader header;
  ULONG rowBytes;
  uint64_t layerBytes;
  FlxRingNode *rings[kFlxSlots], *current[kFlxSlots];
  FlxRingNode *allocated;  // every node, for freeing
  uint64_t unconsumed;     // FORM bytes not yet read
  uint64_t fileSize;
  LONG lastDecoded;        // -1 before the first frame
};

struct FlxWriter {
  int (*Close)(FlxWriter *writer);
  // Hands over one row of every slot that takes part (null for the others),
  // width samples of bytes-per-sample bytes in the machine's byte order.
  // After height calls the frame is complete and written. 1 or 0.
  int (*WriteFrame)(FlxWriter *writer, const UBYTE *rows[kFlxSlots]);
  FILE *stream;
  FlxHeader header;
  ULONG rowBytes;
  uint64_t layerBytes;
  FlxRingNode *rings[kFlxSlots], *current[kFlxSlots];
  FlxRingNode *allocated;
  ULONG nextRow;
  bool failed;
  char fileName[512];
};

// Opens and checks the file header; null on any failure.
FlxReader *FlxOpenReader(const char *fileName);
// Creates the file and writes its header (layer and frame counts start at
// 0 and are patched in on close); null on any failure.
FlxWriter *FlxOpenWriter(const char *fileName, const FlxHeader *header);

// The line coder, exposed for tests: packs length bytes read stride apart;
// returns the packed size (out may be null to only measure it).
size_t FlxEncodeLine(UBYTE *out, const UBYTE *line, size_t length, size_t stride);
// Unpacks one line of length bytes written stride apart from in (size
// bytes); the bytes read, or 0 when the packets do not fit.
size_t FlxDecodeLine(const UBYTE *in, size_t size, UBYTE *line, size_t length, size_t stride, bool delta);
