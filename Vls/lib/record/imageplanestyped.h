// Typed plane accessors: the planes of a record picked by channel type, so
// that a pixel algorithm written once over T (UBYTE or float) reaches the
// 8-bit planes (data_*, undo_*) or the float ones (fdata_*, fundo_*) without
// naming either. They work on any record with the field names of Qv_Image
// (Qv_Image itself, and the Qv_ImagePlanes view of the whole-image
// operations).
//
//   T      single depth  colour depth  data planes   undo planes  scratch lines
//   UBYTE  8             24            data_*        undo_*       line_*
//   float  32            96            fdata_*       fundo_*      fline_*
//
// Nothing here locks: the callers hold the image lock (and `processing` for
// the scratch lines), as for the fields themselves.
#pragma once

#include <type_traits>

#include "Vls/lib/record/image.h"

template <class T>
struct Qv_ChannelDepths;
template <>
struct Qv_ChannelDepths<UBYTE> {
  static constexpr ULONG kSingle = 8, kColour = 24;
};
template <>
struct Qv_ChannelDepths<float> {
  static constexpr ULONG kSingle = 32, kColour = 96;
};

// Whether a depth word stores channels of type T.
template <class T>
constexpr bool Qv_IsDepthOf(ULONG depth) {
  return depth == Qv_ChannelDepths<T>::kSingle || depth == Qv_ChannelDepths<T>::kColour;
}

// Red, green, blue and single planes of one kind.
template <class T>
struct Qv_PlaneSet {
  T **r = nullptr, **g = nullptr, **b = nullptr, **single = nullptr;
  bool Colour() const { return r && g && b; }
};

template <class T, class R>
Qv_PlaneSet<T> Qv_DataPlanes(const R &rec) {
  if constexpr (std::is_same_v<T, UBYTE>)
    return {rec.data_r, rec.data_g, rec.data_b, rec.data_single};
  else
    return {rec.fdata_r, rec.fdata_g, rec.fdata_b, rec.fdata_single};
}

template <class T, class R>
Qv_PlaneSet<T> Qv_UndoPlanes(const R &rec) {
  if constexpr (std::is_same_v<T, UBYTE>)
    return {rec.undo_r, rec.undo_g, rec.undo_b, rec.undo_single};
  else
    return {rec.fundo_r, rec.fundo_g, rec.fundo_b, rec.fundo_single};
}

template <class T, class R>
void Qv_SetDataPlanes(R &rec, const Qv_PlaneSet<T> &p) {
  if constexpr (std::is_same_v<T, UBYTE>)
    rec.data_r = p.r, rec.data_g = p.g, rec.data_b = p.b, rec.data_single = p.single;
  else
    rec.fdata_r = p.r, rec.fdata_g = p.g, rec.fdata_b = p.b, rec.fdata_single = p.single;
}

template <class T, class R>
void Qv_SetUndoPlanes(R &rec, const Qv_PlaneSet<T> &p) {
  if constexpr (std::is_same_v<T, UBYTE>)
    rec.undo_r = p.r, rec.undo_g = p.g, rec.undo_b = p.b, rec.undo_single = p.single;
  else
    rec.fundo_r = p.r, rec.fundo_g = p.g, rec.fundo_b = p.b, rec.fundo_single = p.single;
}

// The colour planes of a colour record, or its single plane three times.
template <class T>
Qv_PlaneSet<T> Qv_GreyAsColour(const Qv_PlaneSet<T> &p, bool colour) {
  return colour ? p : Qv_PlaneSet<T>{p.single, p.single, p.single, p.single};
}

// The scratch lines of an image in the spare rows of its data planes
// (Qv__InitImageTempLines).
template <class T>
struct Qv_ScratchLines {
  T *a_r = nullptr, *a_g = nullptr, *a_b = nullptr, *a_single = nullptr;
  T *b_r = nullptr, *b_g = nullptr, *b_b = nullptr, *c = nullptr, *d = nullptr;
  bool Complete() const { return a_r && a_g && a_b && b_r && b_g && b_b && c && d; }
};

template <class T>
Qv_ScratchLines<T> Qv_ImageScratchLines(const Qv_Image &im) {
  if constexpr (std::is_same_v<T, UBYTE>)
    return {im.line_a_r, im.line_a_g, im.line_a_b, im.line_a_single, im.line_b_r,
            im.line_b_g, im.line_b_b, im.line_c,   im.line_d};
  else
    return {im.fline_a_r, im.fline_a_g, im.fline_a_b, im.fline_a_single, im.fline_b_r,
            im.fline_b_g, im.fline_b_b, im.fline_c,   im.fline_d};
}
